// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace scrivlet {

enum class AlertStyle { Warning, Informational, Critical };

// A question put to the user in a sheet on a window: a message, a line of detail and buttons,
// the first of which is the default. The answer is the index of the button pressed.
struct Alert {
    QString messageText;
    QString informativeText;
    AlertStyle style = AlertStyle::Warning;
    QStringList buttons;
};

// Shows alerts. The model asks through this so it never touches widgets; the application installs
// the widget presenter at start-up and tests install one that answers as they choose.
class AlertPresenter {
public:
    using Answer = std::function<void(int buttonIndex)>;

    virtual ~AlertPresenter() = default;

    // Shows `alert` attached to `window` (a top-level widget, or nullptr for none) without
    // blocking, and calls `answer` once with the button pressed.
    virtual void present(QObject* window, const Alert& alert, Answer answer) = 0;

    // The installed presenter, or nullptr.
    static AlertPresenter* shared();
    // Installs `presenter` (not owned; nullptr removes it).
    static void setShared(AlertPresenter* presenter);
};

} // namespace scrivlet
