// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/StatusBarController.h"

#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/menu/QuitCommand.h"
#include "platform/base/core/Log.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/Tray.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>

#include <algorithm>

namespace scrivlet {

namespace {
// At most this many uploads are listed; since the source lists newest first, these are the newest.
constexpr size_t kRecentUploadCount = 3;
} // namespace

StatusBarController::StatusBarController(UserDefaults& defaults, ResponderChain& chain, Tray& tray,
                                         const KeyboardLayout& layout, RecentUploadsSource uploads,
                                         QIcon icon, OpenUrl openUrl)
    : m_defaults(defaults), m_chain(chain), m_tray(tray), m_layout(layout),
      m_uploads(std::move(uploads)), m_icon(std::move(icon)), m_openUrl(std::move(openUrl))
{
    // Without a given opener, links go to the desktop's default handler.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // The type first, so the item exists before the shortcuts are first delivered.
    m_observations.push_back(m_defaults.observe(app::keys::applicationType,
                                                [this](const Change&) { applicationTypeChanged(); },
                                                {.initial = true}));
    // Each shortcut setting is delivered at once. Until the item exists shortcutChanged returns
    // early, and applicationTypeChanged applies them all when it builds the item.
    for (const ShortcutSetting& setting : ShortcutSettings::all()) {
        m_observations.push_back(m_defaults.observe(
            setting.defaultsKey,
            [this, key = setting.defaultsKey](const Change&) { shortcutChanged(key); },
            {.initial = true}));
    }
    // The upload source's observer is optional. Without it, the list is only filled when the item
    // is built.
    if (m_uploads.observe)
        m_observations.push_back(m_uploads.observe([this] { updateRecentUploadMenuItems(); }));
}

StatusBarController::~StatusBarController()
{
    // The observations are ended first, so no callback reaches the controller while its members
    // are being torn down.
    m_observations.clear();
    m_item.reset();
}

QAction* StatusBarController::itemWithTag(int tag) const
{
    // Returns the menu action carrying the tag as integer data, or null when the menu does not
    // exist or no action has that tag.
    if (!m_menu)
        return nullptr;
    const auto actions = m_menu->actions();
    // Recent-upload data is a string, and a link such as "5" would read as 5 with toInt. The type
    // test keeps it from matching tag 5.
    const auto it = std::find_if(actions.begin(), actions.end(), [tag](QAction* a) {
        // Recent-upload items hold their link there instead.
        return a->data().typeId() == QMetaType::Int && a->data().toInt() == tag;
    });
    return it != actions.end() ? *it : nullptr;
}

QAction* StatusBarController::addCommand(const QString& title, const QString& action, int tag)
{
    // The tag is stored as the action's data, and triggering runs the named action through the
    // responder chain. m_menu must already exist.
    QAction* item = m_menu->addAction(title);
    item->setData(tag);
    m_chain.bindAction(item, action);
    return item;
}

void StatusBarController::makeStatusItem()
{
    // Builds the menu in a fixed order that the tags and the upload insertion rely on: four
    // shortcut items, a separator, BringToFront, a tagged separator, Preferences, Quit.
    m_menu = std::make_unique<QMenu>(QStringLiteral("Scrivlet"));
    const auto& shortcuts = ShortcutSettings::all();
    // Setting i becomes tag Crosshair + i, so shortcutChanged finds an item from a setting's
    // position. For example, the setting at index 2 is tag Crosshair + 2.
    for (int i = 0; i < 4; ++i)
        addCommand(shortcuts[size_t(i)].title, shortcuts[size_t(i)].action, Crosshair + i);
    m_menu->addSeparator();
    addCommand(shortcuts[4].title, shortcuts[4].action, BringToFront);
    // Tagged so it can be hidden together with BringToFront.
    m_menu->addSeparator()->setData(int(Separator));
    QAction* preferences = m_menu->addAction(QStringLiteral("Preferences"));
    m_chain.bindAction(preferences, app::actions::openPreferences);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* quit = m_menu->addAction(QStringLiteral("Quit Scrivlet"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QuitCommand::bind(quit, m_chain);
    // Shortcuts in this menu only label its items; the system-wide ones do the work.
    for (QAction* action : m_menu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);

    // The tray item is made only once the menu is complete.
    m_item = m_tray.makeItem();
    m_item->setMenu(m_menu.get());
    m_item->setToolTip(QStringLiteral("Scrivlet"));
    m_item->setIcon(m_icon);
}

void StatusBarController::applicationTypeChanged()
{
    // Type 0 removes the tray item and the menu; any other value builds them if they are missing.
    // Types 1 and 2 then show or hide BringToFront and its separator: shown for 1, hidden for 2.
    const qint64 type = m_defaults.integerValue(app::keys::applicationType);
    if (type == 0) {
        // The recent-upload actions are children of the menu, so the pointers are dropped before
        // the menu is destroyed.
        m_recentUploadMenuItems.clear();
        m_item.reset();
        m_menu.reset();
        return;
    }
    // A new menu is filled at once with the uploads and every shortcut, since their observers may
    // have fired while there was no item.
    if (!m_item) {
        makeStatusItem();
        updateRecentUploadMenuItems();
        for (const ShortcutSetting& setting : ShortcutSettings::all())
            shortcutChanged(setting.defaultsKey);
    }
    if (type == 1 || type == 2) {
        itemWithTag(BringToFront)->setVisible(type == 1);
        itemWithTag(Separator)->setVisible(type == 1);
    }
}

void StatusBarController::shortcutChanged(const QString& defaultsKey)
{
    // Maps a defaults key to its position in the settings list and updates the item with the
    // matching tag. Unknown keys and missing items are ignored.
    if (!m_item)
        return;
    const auto& all = ShortcutSettings::all();
    const auto it = std::find_if(all.begin(), all.end(), [&](const ShortcutSetting& s) {
        return s.defaultsKey == defaultsKey;
    });
    if (it == all.end())
        return;
    if (QAction* item = itemWithTag(Crosshair + int(it - all.begin())))
        item->setShortcut(ShortcutSettings::keySequence(m_defaults, defaultsKey, m_layout));
}

void StatusBarController::updateRecentUploadMenuItems()
{
    // Rebuilds the upload section from scratch: the old actions are removed and deleted, then up
    // to three new ones and a closing separator are inserted.
    if (!m_item)
        return;
    for (QAction* item : m_recentUploadMenuItems) {
        m_menu->removeAction(item);
        delete item;
    }
    m_recentUploadMenuItems.clear();
    const std::vector<RecentUpload> uploads =
        m_uploads.list ? m_uploads.list() : std::vector<RecentUpload>{};
    if (uploads.empty())
        return;
    const auto actions = m_menu->actions();
    // The section goes two places after BringToFront. With BringToFront at index 5, at is 7, so
    // the uploads and their separator go just before Preferences.
    const qsizetype at = actions.indexOf(itemWithTag(BringToFront)) + 2;
    // When at is past the end, a null position makes insertAction append.
    QAction* before = at < actions.size() ? actions[at] : nullptr;
    for (size_t i = 0; i < std::min(uploads.size(), kRecentUploadCount); ++i) {
        auto* item = new QAction(uploads[i].filename, m_menu.get());
        // The link is kept as string data, which itemWithTag skips because it is not an Int.
        item->setData(uploads[i].link);
        // The handler captures the item, and openLink reads the link back from it.
        connect(item, &QAction::triggered, this, [this, item] { openLink(item); });
        m_menu->insertAction(before, item);
        m_recentUploadMenuItems.push_back(item);
    }
    auto* separator = new QAction(m_menu.get());
    separator->setSeparator(true);
    m_menu->insertAction(before, separator);
    m_recentUploadMenuItems.push_back(separator);
}

void StatusBarController::openLink(QAction* sender)
{
    // The links come from upload services by way of a settings file anyone can edit: only web
    // links are handed to the desktop.
    const QUrl url(sender->data().toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        Log::warning(app::log::category, QStringLiteral("Not opening a recent upload's link that "
                                                        "is not a web address"));
        return;
    }
    // Goes through the opener passed in, or the desktop default.
    m_openUrl(url);
}

} // namespace scrivlet
