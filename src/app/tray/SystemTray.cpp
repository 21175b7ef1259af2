// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/SystemTray.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace scrivlet {

namespace {

// Shown once it has an icon (a tray entry without one is blank). A click opens the menu, as
// the status items of other desktops do; trays that show a context menu on their own keep
// doing so on the other button.
class SystemTrayItem final : public TrayIcon {
public:
    SystemTrayItem()
    {
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger && m_menu)
                                 m_menu->popup(QCursor::pos());
                         });
    }
    ~SystemTrayItem() override { m_icon.hide(); }

    void setMenu(QMenu* menu) override
    {
        m_menu = menu;
        m_icon.setContextMenu(menu);
    }
    void setIcon(const QIcon& icon) override
    {
        m_icon.setIcon(icon);
        m_icon.setVisible(!icon.isNull());
    }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }

private:
    QSystemTrayIcon m_icon;
    QPointer<QMenu> m_menu;
};

} // namespace

bool SystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<TrayIcon> SystemTray::makeItem()
{
    return std::make_unique<SystemTrayItem>();
}

} // namespace scrivlet
