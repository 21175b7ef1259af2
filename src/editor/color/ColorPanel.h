// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <QColorDialog>

namespace scrivlet {

// The program's one colour panel: a colour dialog without buttons that stays open beside the
// editor windows and reports every change of its colour, continuously, to its present target
// (the colour-panel box of the popover that opened it last).
//
// A session runs from the moment a target takes the panel until the panel closes or another
// target takes it; the target hears sessionEnded then, so it can record what it changed as one
// step.
//
// Main thread only.
class ColorPanel : public QObject {
    Q_OBJECT
public:
    using Target = std::function<void(const Color&)>;

    static ColorPanel& shared();
    // Whether the panel was ever made (closing an editor window closes it only then).
    static bool exists();

    // Makes `context`'s `target` the receiver of the panel's colours (ending the session of the
    // previous target), sets the panel to `initial` and brings it to the front.
    void open(QObject* context, Target target, const Color& initial);
    // Closes the panel, which ends the session.
    void close();
    bool isOpen() const;
    // The panel's dialog, for tests.
    QColorDialog* dialog() const { return m_dialog.data(); }

signals:
    // The session of `context` ended (the panel closed or was taken by another target).
    void sessionEnded(QObject* context);

private:
    ColorPanel();
    void endSession();
    void colorChanged(const QColor& color);

    QPointer<QColorDialog> m_dialog;
    QPointer<QObject> m_context;
    Target m_target;
    // Set while the panel's own colour is set from here, which is no choice of the user.
    bool m_settingInitial = false;
};

} // namespace scrivlet
