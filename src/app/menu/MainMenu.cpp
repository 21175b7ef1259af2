// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/MainMenu.h"

#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/menu/QuitCommand.h"
#include "editor/EditorConstants.h"
#include "editor/protips/ProTipController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>

namespace scrivlet {

namespace {

// This style answers 0 to the menu bar's Alt-key navigation hint and passes every other hint to
// the base style.
class NoAltNavigationStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The four menus have no parent widget. This object owns them and deletes them in its destructor.
MainMenu::MainMenu(UserDefaults& defaults, ResponderChain& chain, const KeyboardLayout& layout)
    : m_defaults(defaults), m_chain(chain), m_layout(layout),
      m_file(new QMenu(QStringLiteral("File"))), m_edit(new QMenu(QStringLiteral("Edit"))),
      m_help(new QMenu(QStringLiteral("Help"))),
      m_uploads(new QMenu(QStringLiteral("Recent Uploads")))
{
    m_file->setObjectName(fileMenuName);
    m_edit->setObjectName(editMenuName);
    m_help->setObjectName(helpMenuName);
    m_uploads->setObjectName(uploadsMenuName);
    // Entries 0–3 of `ShortcutSettings::all()` give the capture items in the order of that list:
    // crosshair, window, clipboard, video.
    const auto& shortcuts = ShortcutSettings::all();
    m_crosshair = addCommand(m_file, shortcuts[0].title, shortcuts[0].action);
    m_window = addCommand(m_file, shortcuts[1].title, shortcuts[1].action);
    m_clipboard = addCommand(m_file, shortcuts[2].title, shortcuts[2].action);
    m_video = addCommand(m_file, shortcuts[3].title, shortcuts[3].action);
    m_file->addSeparator();
    // Share stays disabled until `setupMainMenu` gives it a submenu.
    m_share = m_file->addAction(QStringLiteral("Share"));
    m_share->setEnabled(false);
    m_file->addMenu(m_uploads);
    m_rename = addCommand(m_file, QStringLiteral("Rename"), app::actions::renameImage);
    m_file->addSeparator();
    m_preferences =
        addCommand(m_file, QStringLiteral("Preferences"), app::actions::openPreferences);
    m_preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_preferences->setMenuRole(QAction::PreferencesRole);
    m_file->addSeparator();
    m_quit = m_file->addAction(QStringLiteral("Quit Scrivlet"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    // Quit is bound through `QuitCommand` and not through `addCommand`'s action binding.
    QuitCommand::bind(m_quit, m_chain);

    m_undo = addCommand(m_edit, QStringLiteral("Undo"), app::actions::undo);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = addCommand(m_edit, QStringLiteral("Redo"), app::actions::redo);
    // Ctrl+Y too, as other programs on this desktop redo with it.
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_edit->addSeparator();
    // Delete gets its key only in `setupMainMenu`.
    m_delete = addCommand(m_edit, QStringLiteral("Delete"), app::actions::deleteSelection);

    m_feedback = addCommand(m_help, QStringLiteral("Send Feedback"), app::actions::sendFeedback);
    m_website = addCommand(m_help, QStringLiteral("Scrivlet Website"), app::actions::openWebsite);
    m_help->addSeparator();
    // Its submenu comes from the pro tips, attached when the first menu bar is made.
    m_help->addAction(proTips::menuTitle);

    // The responder chain revalidates the items before any of the three top menus opens, so their
    // enabled states are current. The uploads submenu opens from File, which has already
    // revalidated.
    for (QMenu* menu : menus())
        connect(menu, &QMenu::aboutToShow, this, [this] { m_chain.revalidate(); });
}

// Observations are dropped first, so no change notification can reach `shortcutChanged` while the
// items are being deleted. Uploads is deleted on its own, because adding it to File did not give
// File ownership of it.
MainMenu::~MainMenu()
{
    m_observations.clear();
    delete m_file;
    delete m_edit;
    delete m_help;
    delete m_uploads;
}

// The item sends `action` through the responder chain, which also decides whether it is enabled.
QAction* MainMenu::addCommand(QMenu* menu, const QString& title, const QString& action)
{
    QAction* item = menu->addAction(title);
    m_chain.bindAction(item, action);
    return item;
}

std::vector<QMenu*> MainMenu::menus() const
{
    return {m_file, m_edit, m_help};
}

QMenuBar* MainMenu::createMenuBar(QWidget* parent) const
{
    auto* bar = new QMenuBar(parent);
    // Option (Alt) is a drawing modifier in the editor: a tap of it must not move the focus
    // into the menu bar, and menu titles carry no Alt mnemonics for the same reason.
    static NoAltNavigationStyle style;
    // `setStyle` does not take ownership, so one static style serves every menu bar and outlives
    // them all.
    bar->setStyle(&style);
    for (QMenu* menu : menus())
        bar->addMenu(menu);
    // Each new bar shows the same three menus, and the pro-tips controller is attached to every
    // one of them.
    ProTipController::sharedController().attachToMenuBar(bar);
    return bar;
}

void MainMenu::setupMainMenu(QMenu* shareMenu)
{
    // The key that deletes backwards, with no modifier.
    m_delete->setShortcut(QKeySequence(Qt::Key_Backspace));

    // Cleared first, so that calling this again does not leave two observers on each key.
    m_observations.clear();
    for (const QString& key :
         {app::keys::crosshairSnapshotShortcut, app::keys::windowSnapshotShortcut,
          app::keys::imageFromClipboardShortcut, app::keys::crosshairVideoShortcut}) {
        // Each capture key is watched, and a change updates that key's menu item. Bring to Front
        // is not watched, because this menu has no item for it.
        m_observations.push_back(m_defaults.observe(
            key, [this, key](const Change&) { shortcutChanged(key); }, {.initial = true}));
    }

    m_share->setMenu(shareMenu);
    // Share is enabled exactly when a submenu is given, and passing null disables it again.
    m_share->setEnabled(shareMenu != nullptr);
}

void MainMenu::stopFollowingShortcuts()
{
    m_observations.clear();
}

// Any key other than the four capture keys returns null, Bring to Front's included.
// `shortcutChanged` then does nothing.
QAction* MainMenu::itemForKey(const QString& defaultsKey) const
{
    if (defaultsKey == app::keys::crosshairSnapshotShortcut)
        return m_crosshair;
    if (defaultsKey == app::keys::windowSnapshotShortcut)
        return m_window;
    if (defaultsKey == app::keys::imageFromClipboardShortcut)
        return m_clipboard;
    if (defaultsKey == app::keys::crosshairVideoShortcut)
        return m_video;
    return nullptr;
}

void MainMenu::shortcutChanged(const QString& defaultsKey)
{
    QAction* item = itemForKey(defaultsKey);
    if (!item)
        return;
    // An unreadable or missing shortcut gives an empty sequence, which removes the item's
    // shortcut.
    item->setShortcut(ShortcutSettings::keySequence(m_defaults, defaultsKey, m_layout));
}

} // namespace scrivlet
