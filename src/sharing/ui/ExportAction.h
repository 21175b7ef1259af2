// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;

namespace scrivlet {

// Stored and shown as numbers; the values never change.
enum class ExportActionType : int {
    Upload = 0,
    Email = 1,
    Copy = 2,
    Message = 3,
    Drag = 4,
    Save = 5,
    Tweet = 6,
    Post = 7,
};

// One way of sharing a document (upload, e-mail, copy, ...) and every item that starts it: an
// item and, for the four that can share a link, its Shift alternate in each of the three "Share"
// menus (main menu, share button, canvas), and a toolbar action. The items carry no target: they
// send their action through the responder chain, where the editor window answers it.
//
// The action also keeps whether the user wants it in the editor toolbar
// ("kShowActionInToolbar<Title>"); an action in the toolbar leaves the share-button menu. The
// Upload action's images follow the selected upload service.
class ExportAction : public QObject {
    Q_OBJECT
public:
    // Modifier flags as stored with key equivalents: Command (Ctrl here) and Shift.
    static constexpr quint32 kCommandMask = 0x100000;
    static constexpr quint32 kShiftMask = 0x20000;

    explicit ExportAction(ExportActionType type);
    ~ExportAction() override;

    ExportActionType exportActionType() const { return m_type; }
    QString title() const;
    // "<Title> Link".
    QString alternateTitle() const;
    // The responder-chain action ("uploadImage"); the alternate one is empty for actions
    // without an alternate.
    QString action() const;
    QString alternateAction() const;
    bool hasAlternate() const { return !alternateAction().isEmpty(); }
    // "\r", "i", "c", "s" or "".
    QString keyEquivalent() const;
    quint32 keyEquivalentModifierMask() const;
    quint32 alternateKeyEquivalentModifierMask() const
    {
        return keyEquivalentModifierMask() | kShiftMask;
    }
    // "kShowActionInToolbar<Title>".
    QString key() const;
    // "Action <Title>" / "Toolbar <Title>"; for Upload the selected service's name stands in.
    QString menuItemImageName() const;
    QString toolbarItemImageName() const;

    // Whether this desktop can share the exported file this way, and the link (the alternate).
    // It has no messaging service and nothing that posts a file to a social network, so
    // Message is not offered at all, and Tweet and Post only for a link: their menus list the
    // link item as an ordinary item, and their toolbar items are never shown.
    bool offersFile() const;
    bool offersLink() const;

    bool showInToolbar() const { return m_showInToolbar && offersFile(); }
    // Stores the flag, moves the action out of (or back into) the share-button menu, writes the
    // setting, and announces showInToolbarChanged on every call, changed or not.
    void setShowInToolbar(bool show);

    QAction* mainMenuMenuItem() const { return m_mainMenuItem.get(); }
    QAction* mainMenuAltarnateMenuItem() const { return m_mainMenuAlternate.get(); }
    QAction* shareButtonMenuItem() const { return m_shareButtonItem.get(); }
    QAction* shareButtonAltarnateMenuItem() const { return m_shareButtonAlternate.get(); }
    QAction* contextualMenuItem() const { return m_contextualItem.get(); }
    QAction* contextualAltarnateMenuItem() const { return m_contextualAlternate.get(); }
    // The toolbar's action: object name "Action<Title>", the title as text and tool tip.
    QAction* toolbarItem() const { return m_toolbarItem.get(); }

    void addToMainMenu(QMenu* menu) const;
    void addToShareButtonMenu(QMenu* menu) const;
    void addToContextualMenu(QMenu* menu) const;

    // The shortcut for a key equivalent and modifier flags; empty without a key.
    static QKeySequence shortcutFor(const QString& keyEquivalent, quint32 modifierMask);

signals:
    void showInToolbarChanged(bool show);

private:
    std::unique_ptr<QAction> makeItem(const QString& title, const QString& action) const;
    void refreshImages();
    // Hides what this desktop does not offer among `item` and its `alternate` (may be null).
    void applyOffers(QAction* item, QAction* alternate) const;

    ExportActionType m_type;
    bool m_showInToolbar = false;
    std::unique_ptr<QAction> m_mainMenuItem;
    std::unique_ptr<QAction> m_mainMenuAlternate;
    std::unique_ptr<QAction> m_shareButtonItem;
    std::unique_ptr<QAction> m_shareButtonAlternate;
    std::unique_ptr<QAction> m_contextualItem;
    std::unique_ptr<QAction> m_contextualAlternate;
    std::unique_ptr<QAction> m_toolbarItem;
    Observation m_serviceObservation;
};

} // namespace scrivlet
