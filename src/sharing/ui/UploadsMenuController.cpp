// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/UploadsMenuController.h"

#include "platform/services/desktop/LinkOpener.h"
#include "sharing/history/HistoryManager.h"

#include <QAction>
#include <QMenu>

namespace scrivlet {

// Uses the program-wide history manager.
UploadsMenuController::UploadsMenuController(QMenu* menu)
    : UploadsMenuController(menu, HistoryManager::sharedManager())
{
}

UploadsMenuController::UploadsMenuController(QMenu* menu, HistoryManager& manager)
    : m_menu(menu), m_manager(manager)
{
    // With `initial` set the menu is filled at once, and again on each change of the recent
    // uploads.
    m_observation = m_manager.observe(
        HistoryManager::recentUploadsKey, [this](const Change&) { updateRecenUploadMenuItems(); },
        ObserveOptions{.initial = true});
}

UploadsMenuController::~UploadsMenuController() = default;

QString UploadsMenuController::menuText(const QString& text)
{
    QString out = text;
    // "R&D.png" becomes "R&&D.png", which the menu shows as "R&D.png" with no mnemonic.
    out.replace(u'&', QStringLiteral("&&"));
    // A tab would split the text into a title and a shortcut.
    out.replace(u'\t', u' ');
    return out;
}

void UploadsMenuController::updateRecenUploadMenuItems()
{
    // The QPointer reads null once the menu is deleted, so later changes do nothing.
    if (!m_menu)
        return;
    m_menu->clear();
    const std::vector<HistoryItem>& items = m_manager.recentUploads();
    if (items.empty()) {
        m_menu->addAction(QStringLiteral("No uploads"))->setEnabled(false);
        return;
    }
    for (const HistoryItem& item : items) {
        QAction* action = m_menu->addAction(menuText(item.filename));
        action->setData(item.link);
        // The action itself is the connection's context, so the connection goes away with the
        // action on the next refill.
        QObject::connect(action, &QAction::triggered, action, [this, action] { openLink(action); });
    }
    m_menu->addSeparator();
    QAction* clear = m_menu->addAction(QStringLiteral("Clear Menu"));
    // Clearing refills the menu, which deletes this item; so not from inside its own signal.
    QObject::connect(clear, &QAction::triggered, m_menu, [this] {
        QMetaObject::invokeMethod(
            m_menu, [this] { clearMenu(); }, Qt::QueuedConnection);
    });
}

void UploadsMenuController::clearMenu()
{
    m_manager.clearHistory();
}

void UploadsMenuController::openLink(const QAction* item)
{
    // A link that is not a valid URL under strict parsing gives an invalid QUrl.
    LinkOpener::openWebLink(QUrl(item->data().toString(), QUrl::StrictMode));
}

} // namespace scrivlet
