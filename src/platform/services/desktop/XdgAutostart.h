// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/LoginItem.h"

#include <QString>
#include <QStringList>

namespace scrivlet {

// Starting at login the freedesktop way: an autostart entry, <autostart folder>/<id>.desktop,
// that runs the program's command. The file is the state; removing it turns the start off.
class XdgAutostart final : public LoginItem {
public:
    // `command` is the program and its arguments, written as given (see DesktopEntry).
    XdgAutostart(QString id, QString name, QStringList command,
                 QString autostartFolder = defaultFolder());

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultFolder();

    QString filePath() const;

    bool isEnabled() const override;
    std::optional<Error> setEnabled(bool enabled) override;

    // The entry's text.
    QByteArray entry() const;

private:
    QString m_id;
    QString m_name;
    QStringList m_command;
    QString m_folder;
};

} // namespace scrivlet
