// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShellCommands.h"

#include "app/AppConstants.h"
#include "platform/base/core/Log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScreen>
#include <QWidget>

namespace scrivlet {

ShellCommands::ShellCommands(QString supportAddress, QUrl website, OpenUrl openUrl)
    : m_supportAddress(std::move(supportAddress)), m_website(std::move(website)),
      m_openUrl(std::move(openUrl))
{
    // When no opener is given, URLs go to the desktop through `QDesktopServices`. A caller may
    // pass its own opener in place of it.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void ShellCommands::openPreferences(QWidget* preferencesWindow) const
{
    Log::debug(app::log::category, app::log::openWindowsHeader);
    // Only widgets whose type is exactly `Qt::Window` are logged, so dialogs and tool windows are
    // left out, as are the preferences window itself and any window titled "Preferences".
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::Window && window != preferencesWindow &&
            window->windowTitle() != QLatin1String("Preferences"))
            Log::debug(app::log::category, window->windowTitle());
    }
    Log::debug(app::log::category, app::log::openWindowsFooter);
    // When the window is null, only the list of windows is logged.
    if (!preferencesWindow)
        return;
    // The window is centred only when hidden, so a window already on screen is not moved. The
    // whole frame is centred on the primary screen's available area, which leaves panels out.
    if (!preferencesWindow->isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = preferencesWindow->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            preferencesWindow->move(frame.topLeft());
        }
    }
    // It is shown before being raised and activated, because a hidden window cannot be brought to
    // the front.
    preferencesWindow->show();
    preferencesWindow->raise();
    preferencesWindow->activateWindow();
}

void ShellCommands::sendFeedback() const
{
    if (m_supportAddress.isEmpty()) {
        Log::warning(app::log::category, QStringLiteral("No support address is configured"));
        return;
    }
    // Builds a `mailto` URL with the address as its path and nothing else, so no subject or body
    // is filled in.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(m_supportAddress);
    m_openUrl(mail);
}

void ShellCommands::openWebsite() const
{
    // An invalid or empty address is logged and nothing is opened.
    if (!m_website.isValid() || m_website.isEmpty()) {
        Log::warning(app::log::category, QStringLiteral("No website is configured"));
        return;
    }
    m_openUrl(m_website);
}

} // namespace scrivlet
