// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

class QMenu;

namespace scrivlet {

// The program's icon in the desktop's status area (the tray), with a menu. It stays there for as
// long as the object lives.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;

    // The menu shown when the icon is clicked; not owned, and must outlive the item.
    virtual void setMenu(QMenu* menu) = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    // The name the desktop shows on hovering and reads out.
    virtual void setToolTip(const QString& text) = 0;
};

} // namespace scrivlet
