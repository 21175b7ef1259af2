// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/document/DocumentBase.h"

#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"

namespace scrivlet {

DocumentBase::DocumentBase(QString fileType) : m_fileType(std::move(fileType))
{
    // Each observer listens only to this document's own undo manager. Its token is kept for as
    // long as the document lives.
    auto& center = NotificationCenter::defaultCenter();
    m_undoTokens.push_back(center.observe(
        UndoManager::didCloseGroupNotification, &m_undoManager, [this](const Notification& n) {
            const auto it = n.userInfo.find(UndoManager::stepRecordedKey);
            // Only a group that recorded a step counts. It must also be the outermost group,
            // leaving the grouping level at 0. An outer group that closes two nested groups
            // therefore adds one change, not three: when a nested group closes, the level is still
            // 1.
            if (it != n.userInfo.end() && it->second.toBool() && m_undoManager.groupingLevel() == 0)
                updateChangeCount(ChangeType::Done);
        }));
    m_undoTokens.push_back(
        center.observe(UndoManager::didUndoChangeNotification, &m_undoManager,
                       [this](const Notification&) { updateChangeCount(ChangeType::Undone); }));
    m_undoTokens.push_back(
        center.observe(UndoManager::didRedoChangeNotification, &m_undoManager,
                       [this](const Notification&) { updateChangeCount(ChangeType::Redone); }));
}

DocumentBase::~DocumentBase() = default;

void DocumentBase::updateChangeCount(ChangeType change)
{
    // The count may go below zero. For example, a clear followed by an undo gives 0 and then -1.
    // That still counts as edited, because edited means "not zero".
    switch (change) {
    case ChangeType::Done:
    case ChangeType::Redone:
        setChangeCount(m_changeCount + 1);
        break;
    case ChangeType::Undone:
        setChangeCount(m_changeCount - 1);
        break;
    // A clear returns before the draft keeper is told, so it does not mark the draft as behind.
    case ChangeType::Cleared:
        setChangeCount(0);
        return;
    }
    // Every other kind of change tells the draft keeper that the draft no longer matches the
    // document.
    m_drafts.documentChanged();
}

void DocumentBase::setChangeCount(int count)
{
    // Only a flip between zero and non-zero touches documentEdited. Going from 1 to 2 just stores
    // the count. Going from 0 to 1, or from 1 to 0, sets the count inside a ChangeScope on
    // documentEditedKey.
    if ((count != 0) == (m_changeCount != 0)) {
        m_changeCount = count;
        return;
    }
    ChangeScope scope(*this, documentEditedKey);
    m_changeCount = count;
}

QString DocumentBase::displayName() const
{
    return QStringLiteral("Untitled");
}

Value DocumentBase::value(const QString& key) const
{
    // documentEdited is answered from the change count rather than from anything Observable
    // stores.
    if (key == documentEditedKey)
        return isDocumentEdited();
    return Observable::value(key);
}

void DocumentBase::autosaveWithCompletion(const AutosaveCompletion& completion)
{
    Error error;
    // A failure is logged and told by the draft keeper.
    const bool saved = m_drafts.writeNow(&error);
    // On success the completion gets an empty Error, even if writeNow filled one in.
    if (completion)
        completion(saved, saved ? Error{} : error);
}

std::optional<DocumentBase::DraftEncoder> DocumentBase::draftEncoder(Error* error)
{
    std::optional<QByteArray> data = dataOfType(m_fileType, error);
    if (!data)
        return std::nullopt;
    // The bytes are made once, here. The returned function ignores its Error* and gives the same
    // bytes on every call.
    return [data = std::move(*data)](Error*) { return std::optional<QByteArray>(data); };
}

void DocumentBase::addWindowController(std::shared_ptr<DocumentWindow> window)
{
    if (window)
        m_windows.push_back(std::move(window));
}

void DocumentBase::showWindows()
{
    for (const auto& window : m_windows)
        window->showWindow();
}

void DocumentBase::canClose(std::function<void(bool shouldClose)> answer)
{
    if (answer)
        answer(true);
}

void DocumentBase::close()
{
    // The flag is set first, so a second close(), even one reached from within this one, returns
    // at once.
    if (m_closed)
        return;
    m_closed = true;
    // Keeps this alive until the end, even when the controller held the last reference.
    std::shared_ptr<DocumentBase> self;
    // If the controller does not list this document, `self` stays empty.
    for (const auto& document : DocumentController::shared().documents()) {
        if (document.get() == this)
            self = document;
    }
    // The windows are moved out before any is closed, so a window that asks for
    // windowControllers() while closing sees an empty list.
    const auto windows = std::move(m_windows);
    m_windows.clear();
    for (const auto& window : windows)
        window->closeWindow();
    m_drafts.discard();
    m_undoManager.removeAllActions();
    // This may drop the controller's last reference. `self` keeps the document alive until close()
    // returns.
    DocumentController::shared().removeDocument(this);
}

} // namespace scrivlet
