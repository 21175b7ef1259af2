// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/XdgAutostart.h"

#include "platform/services/desktop/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace scrivlet {

namespace {
// Code 1 is used when enabling fails, code 2 when disabling fails.
const QString kDomain = QStringLiteral("LoginItemErrorDomain");
} // namespace

XdgAutostart::XdgAutostart(QString id, QString name, QStringList command, QString autostartFolder)
    : m_id(std::move(id)), m_name(std::move(name)), m_command(std::move(command)),
      m_folder(std::move(autostartFolder))
{
}

// On Linux, GenericConfigLocation is $XDG_CONFIG_HOME, or ~/.config when that is unset.
QString XdgAutostart::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostart::filePath() const
{
    // The id becomes the file name as given. For example, id "x" in folder F gives F/x.desktop.
    return m_folder + QLatin1Char('/') + m_id + QStringLiteral(".desktop");
}

bool XdgAutostart::isEnabled() const
{
    // Only the file's existence counts; its contents are not checked.
    return QFileInfo(filePath()).isFile();
}

QByteArray XdgAutostart::entry() const
{
    // Name is escaped and Exec is quoted through DesktopEntry, so spaces or special characters in
    // the name or command survive.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + DesktopEntry::escapeValue(m_name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopEntry::execLine(m_command) + QLatin1Char('\n');
    // Marks the entry as enabled for desktops that read this key.
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

std::optional<Error> XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(filePath());
        // A missing file counts as success, so disabling twice is harmless.
        if (file.exists() && !file.remove())
            return Error(kDomain, 2, QStringLiteral("Scrivlet could not stop starting at login."),
                         file.errorString());
        return std::nullopt;
    }
    // mkpath also makes missing parents, and succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        return Error(kDomain, 1, QStringLiteral("Scrivlet could not be set to start at login."),
                     QStringLiteral("The folder %1 cannot be made.").arg(m_folder));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any previous entry as it was. Enabling always rewrites the entry.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entry()) < 0 || !file.commit())
        return Error(kDomain, 1, QStringLiteral("Scrivlet could not be set to start at login."),
                     file.errorString());
    return std::nullopt;
}

} // namespace scrivlet
