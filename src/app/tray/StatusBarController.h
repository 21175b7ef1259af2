// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/tray/RecentUpload.h"
#include "platform/base/core/Observable.h"

#include <QIcon>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace scrivlet {

class KeyboardLayout;
class ResponderChain;
class Tray;
class TrayIcon;
class UserDefaults;

// The program's icon in the status area and its menu: the four captures, Bring to Front, the
// three newest uploads, Preferences and Quit, with the stored shortcuts shown beside the items.
// The icon exists exactly while the application type is 1 or 2; an icon made while the program
// runs looks exactly like one made at launch.
//
// Menu items carry tags in their data (1 to 4 the captures, 5 Bring to Front, 6 the separator
// after it); hidden items still count as positions, so recent uploads always go right after
// the separator tagged 6.
class StatusBarController final : public QObject {
public:
    enum Tag {
        Crosshair = 1,
        Window = 2,
        Clipboard = 3,
        Video = 4,
        BringToFront = 5,
        Separator = 6
    };
    using OpenUrl = std::function<void(const QUrl&)>;

    // Starts following the application type (making the item at once in types 1 and 2), the
    // five shortcuts and the recent uploads.
    StatusBarController(UserDefaults& defaults, ResponderChain& chain, Tray& tray,
                        const KeyboardLayout& layout, RecentUploadsSource uploads, QIcon icon = {},
                        OpenUrl openUrl = {});
    ~StatusBarController() override;

    // The item's menu, or nullptr in application type 0.
    QMenu* menu() const { return m_menu.get(); }
    bool hasStatusItem() const { return m_item != nullptr; }
    QAction* itemWithTag(int tag) const;

    void updateRecentUploadMenuItems();
    // Opens the link an upload item represents; only web links are opened.
    void openLink(QAction* sender);

private:
    void applicationTypeChanged();
    void makeStatusItem();
    void shortcutChanged(const QString& defaultsKey);
    QAction* addCommand(const QString& title, const QString& action, int tag);

    UserDefaults& m_defaults;
    ResponderChain& m_chain;
    Tray& m_tray;
    const KeyboardLayout& m_layout;
    RecentUploadsSource m_uploads;
    QIcon m_icon;
    OpenUrl m_openUrl;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TrayIcon> m_item;
    std::vector<QAction*> m_recentUploadMenuItems;
    std::vector<Observation> m_observations;
};

} // namespace scrivlet
