// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace scrivlet {

// The application delegate's window and help commands: Preferences, Send Feedback and the
// website. The support address and the web page are settings handed in by the application.
class ShellCommands {
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    ShellCommands(QString supportAddress, QUrl website, OpenUrl openUrl = {});

    // Logs the titles of the open document windows, centres the preferences window on the
    // screen unless it is already shown, then shows it in front and active.
    void openPreferences(QWidget* preferencesWindow) const;
    // A new e-mail to the support address, in the user's mail program.
    void sendFeedback() const;
    void openWebsite() const;

private:
    QString m_supportAddress;
    QUrl m_website;
    OpenUrl m_openUrl;
};

} // namespace scrivlet
