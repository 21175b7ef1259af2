// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/ExportAction.h"

#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"
#include "sharing/ui/AlternateMenu.h"
#include "sharing/ui/NamedImage.h"

#include <QAction>
#include <QMenu>

namespace scrivlet {

namespace {

// Empty strings mean absence: an empty alternateAction gives no alternate items, and an empty
// keyEquivalent gives no shortcut.
struct Row {
    const char* title;
    const char* action;
    const char* alternateAction;
    const char* keyEquivalent;
};

// By type.
constexpr Row kRows[] = {
    {"Upload", "uploadImage", "", "\r"},
    {"Email", "emailImage", "emailLink", "i"},
    {"Copy", "copyImage", "", "c"},
    {"Message", "messageImage", "messageLink", ""},
    {"Drag", "dragImage", "", ""},
    {"Save", "saveImage", "", "s"},
    {"Tweet", "tweetImage", "tweetLink", ""},
    {"Post", "postImage", "postLink", ""},
};

// Modifier flags by type; types past the table have none.
constexpr quint32 kMasks[] = {0x100000, 0x100000, 0x120000, 0, 0, 0x100000};

// The table is indexed by the enum's value, so kRows must stay in the same order as
// ExportActionType (eight types, eight rows).
const Row& rowOf(ExportActionType type)
{
    return kRows[int(type)];
}

} // namespace

ExportAction::ExportAction(ExportActionType type) : m_type(type)
{
    // Only main-menu items carry shortcuts. Email's "i" with kMasks[1], which equals kCommandMask,
    // gives Ctrl+I, and its alternate adds kShiftMask for Ctrl+Shift+I. Copy's mask 0x120000
    // already holds both flags, giving Ctrl+Shift+C.
    m_mainMenuItem = makeItem(title(), action());
    m_mainMenuItem->setShortcut(shortcutFor(keyEquivalent(), keyEquivalentModifierMask()));
    if (hasAlternate()) {
        m_mainMenuAlternate = makeItem(alternateTitle(), alternateAction());
        m_mainMenuAlternate->setShortcut(
            shortcutFor(keyEquivalent(), alternateKeyEquivalentModifierMask()));
        // AlternateMenu pairs an alternate with the item just before it, which is why the add
        // functions always append the alternate right after its item.
        AlternateMenu::setAlternate(m_mainMenuAlternate.get(), true);
    }

    // Pop-up menus show no shortcuts; their alternates answer Shift alone.
    m_shareButtonItem = makeItem(title(), action());
    // Each menu gets its own QActions because visibility belongs to the action: hiding the
    // share-button item for the toolbar must not hide it in the other menus.
    m_contextualItem = makeItem(title(), action());
    if (hasAlternate()) {
        m_shareButtonAlternate = makeItem(alternateTitle(), alternateAction());
        m_contextualAlternate = makeItem(alternateTitle(), alternateAction());
        AlternateMenu::setAlternate(m_shareButtonAlternate.get(), true);
        AlternateMenu::setAlternate(m_contextualAlternate.get(), true);
    }

    m_toolbarItem = makeItem(title(), action());
    m_toolbarItem->setObjectName(QStringLiteral("Action") + title());
    m_toolbarItem->setToolTip(title());
    m_toolbarItem->setIcon(NamedImage::icon(toolbarItemImageName()));

    // The share-button items are not handled here; setShowInToolbar at the end of the constructor
    // applies the same offers to them together with the toolbar flag.
    applyOffers(m_mainMenuItem.get(), m_mainMenuAlternate.get());
    applyOffers(m_contextualItem.get(), m_contextualAlternate.get());
    m_toolbarItem->setVisible(offersFile());

    // Only Upload's pictures depend on the selected service, so only Upload watches that setting.
    if (m_type == ExportActionType::Upload)
        m_serviceObservation = UserDefaults::standard().observe(
            sharing::keys::uploadServiceType, [this](const Change&) { refreshImages(); });

    // This reads the stored preference. The call also writes it back and emits
    // showInToolbarChanged, though nothing can be connected yet.
    setShowInToolbar(UserDefaults::standard().boolValue(key()));
}

ExportAction::~ExportAction() = default;

bool ExportAction::offersFile() const
{
    return m_type != ExportActionType::Message && m_type != ExportActionType::Tweet &&
           m_type != ExportActionType::Post;
}

// The result is true for Email, Tweet and Post: the types with an alternate, minus Message.
bool ExportAction::offersLink() const
{
    return hasAlternate() && m_type != ExportActionType::Message;
}

// Outcomes: Email keeps both items; Tweet and Post hide the file item and turn the link item into
// an ordinary one; Message hides both. setHidden keeps AlternateMenu from bringing an item back,
// and setVisible hides it now.
void ExportAction::applyOffers(QAction* item, QAction* alternate) const
{
    if (!offersFile()) {
        AlternateMenu::setHidden(item, true);
        item->setVisible(false);
    }
    if (!alternate)
        return;
    if (!offersLink()) {
        AlternateMenu::setHidden(alternate, true);
        alternate->setVisible(false);
    } else if (!offersFile()) {
        // The link item takes the place of the file item that is not offered.
        AlternateMenu::setAlternate(alternate, false);
    }
}

// The item has no parent: the unique_ptr owns it, and adding it to a QMenu does not transfer
// ownership. Its data holds the type's number.
std::unique_ptr<QAction> ExportAction::makeItem(const QString& text, const QString& name) const
{
    auto item = std::make_unique<QAction>(text);
    item->setIcon(NamedImage::icon(menuItemImageName()));
    item->setData(int(m_type));
    ResponderChain::shared().bindAction(item.get(), name);
    return item;
}

QString ExportAction::title() const
{
    return QString::fromLatin1(rowOf(m_type).title);
}

QString ExportAction::alternateTitle() const
{
    // This produces, for example, "Email Link".
    return QStringLiteral("%1 Link").arg(title());
}

QString ExportAction::action() const
{
    return QString::fromLatin1(rowOf(m_type).action);
}

QString ExportAction::alternateAction() const
{
    return QString::fromLatin1(rowOf(m_type).alternateAction);
}

QString ExportAction::keyEquivalent() const
{
    return QString::fromLatin1(rowOf(m_type).keyEquivalent);
}

quint32 ExportAction::keyEquivalentModifierMask() const
{
    const int index = int(m_type);
    // Types past the mask table (Tweet, Post) get 0, meaning no modifier; they have no key anyway.
    return index >= 0 && index < int(std::size(kMasks)) ? kMasks[index] : 0;
}

QString ExportAction::key() const
{
    // This produces, for example, "kShowActionInToolbarUpload".
    return QStringLiteral("kShowActionInToolbar%1").arg(title());
}

namespace {

// The Upload images show the selected service; others, and Upload with no such service, the
// action's title.
QString imageSubject(ExportActionType type, const QString& title)
{
    if (type != ExportActionType::Upload)
        return title;
    // A stored 1 picks the Dropbox pictures and 2 picks the CloudApp ones. Any other value keeps
    // "Upload", for example "Action Upload".
    switch (UserDefaults::standard().integerValue(sharing::keys::uploadServiceType)) {
    case 1:
        return QStringLiteral("Dropbox");
    case 2:
        return QStringLiteral("CloudApp");
    default:
        return title;
    }
}

} // namespace

QString ExportAction::menuItemImageName() const
{
    return QStringLiteral("Action ") + imageSubject(m_type, title());
}

QString ExportAction::toolbarItemImageName() const
{
    return QStringLiteral("Toolbar ") + imageSubject(m_type, title());
}

void ExportAction::refreshImages()
{
    // Upload has no alternates, so the three file items and the toolbar item are all the pictures
    // that need updating.
    const QIcon menuIcon = NamedImage::icon(menuItemImageName());
    for (QAction* item : {m_mainMenuItem.get(), m_shareButtonItem.get(), m_contextualItem.get()})
        item->setIcon(menuIcon);
    m_toolbarItem->setIcon(NamedImage::icon(toolbarItemImageName()));
}

void ExportAction::setShowInToolbar(bool show)
{
    m_showInToolbar = show;
    // An action in the toolbar leaves the share-button menu; its alternate stops being one, so
    // Shift cannot bring it back. What this desktop does not offer stays out whatever the flag.
    const bool inToolbar = showInToolbar();
    // For Email placed in the toolbar, the item and its alternate are hidden and the alternate
    // flag turns off. Taken out again, the flag returns and AlternateMenu picks by Shift. For
    // Tweet, showInToolbar is always false and offersFile false, so the item stays hidden and the
    // link shows as an ordinary item.
    const bool itemHidden = inToolbar || !offersFile();
    AlternateMenu::setHidden(m_shareButtonItem.get(), itemHidden);
    m_shareButtonItem->setVisible(!itemHidden);
    if (m_shareButtonAlternate) {
        const bool alternateHidden = inToolbar || !offersLink();
        AlternateMenu::setAlternate(m_shareButtonAlternate.get(), !inToolbar && offersFile());
        AlternateMenu::setHidden(m_shareButtonAlternate.get(), alternateHidden);
        m_shareButtonAlternate->setVisible(!alternateHidden);
    }
    // Every menu already holding the share-button item is re-applied, so an open menu updates at
    // once and a closed one keeps its shortcuts.
    for (QObject* owner : m_shareButtonItem->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner))
            AlternateMenu::refresh(menu);
    }
    // The raw flag is stored, not the effective one, so the preference survives even where the
    // action is not offered.
    UserDefaults::standard().setValue(key(), show);
    // The effective value is announced, so listeners never put an unoffered action in the toolbar.
    emit showInToolbarChanged(inToolbar);
}

QKeySequence ExportAction::shortcutFor(const QString& keyEquivalent, quint32 modifierMask)
{
    if (keyEquivalent.isEmpty())
        return QKeySequence();
    const Qt::Key key =
        keyEquivalent == u"\r" ? Qt::Key_Return : QKeySequence(keyEquivalent.toUpper())[0].key();
    Qt::KeyboardModifiers modifiers;
    // Only the Command and Shift flags are mapped; any other bit in the mask is ignored.
    if (modifierMask & kCommandMask)
        modifiers |= Qt::ControlModifier;
    if (modifierMask & kShiftMask)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

void ExportAction::addToMainMenu(QMenu* menu) const
{
    menu->addAction(m_mainMenuItem.get());
    if (m_mainMenuAlternate)
        menu->addAction(m_mainMenuAlternate.get());
}

void ExportAction::addToShareButtonMenu(QMenu* menu) const
{
    menu->addAction(m_shareButtonItem.get());
    if (m_shareButtonAlternate)
        menu->addAction(m_shareButtonAlternate.get());
    // Unlike the other two add functions, this one re-applies the menu state, so the new items
    // follow the toolbar flag and Shift straight away.
    AlternateMenu::refresh(menu);
}

void ExportAction::addToContextualMenu(QMenu* menu) const
{
    menu->addAction(m_contextualItem.get());
    if (m_contextualAlternate)
        menu->addAction(m_contextualAlternate.get());
}

} // namespace scrivlet
