// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/base/core/Observable.h"
#include "platform/framework/document/DraftKeeper.h"
#include "platform/framework/undo/UndoManager.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class DocumentWindow;
class WorkerPool;

// What every kind of document has: a type, an undo history, a change count, the windows that
// show it, its draft, and the way it closes. A subclass says how it turns into bytes and back
// (dataOfType / readFromData) and may ask before it closes (canClose).
//
// The change count follows the undo history by itself: a finished group that left a step counts
// as a change, undo takes one back, redo puts it again. updateChangeCount() is for changes made
// outside the history. The document is edited while the count is not zero; "documentEdited" is
// announced when that flips.
//
// Our documents are never saved in place: they are kept as drafts in the user's data folder
// (DocumentController::draftsFolder()), reopened after a restart and deleted when the document
// closes. A draft follows every change on its own, shortly after the last one and off the main
// thread (DraftKeeper), and is written at once by autosaveWithCompletion() and when the program
// ends (flushDraft). Keeping the draft does not make the document unedited: that is for the
// caller of autosaveWithCompletion to decide. A draft is private to the user (file 0600 in a
// 0700 folder).
//
// Main thread only.
class DocumentBase : public Observable {
public:
    enum class ChangeType { Done, Undone, Redone, Cleared };
    static inline const QString documentEditedKey = QStringLiteral("documentEdited");
    static inline const QString errorDomain = QStringLiteral("DocumentError");

    explicit DocumentBase(QString fileType);
    ~DocumentBase() override;

    // The type the document is saved as (its type identifier).
    QString fileType() const { return m_fileType; }

    UndoManager& undoManager() { return m_undoManager; }

    bool isDocumentEdited() const { return m_changeCount != 0; }
    void updateChangeCount(ChangeType change);

    // The title of the document's windows.
    virtual QString displayName() const;

    // The document as bytes of `type`, or nullopt with the reason in *error. Answering nothing
    // is always a failure, whether or not an error was given.
    virtual std::optional<QByteArray> dataOfType(const QString& type, Error* error) = 0;
    // Replaces the contents with what `data` holds.
    virtual bool readFromData(const QByteArray& data, const QString& type, Error* error) = 0;

    // Where the draft is kept; empty until the first write (or set when reopened from one).
    QString draftPath() const { return m_drafts.path(); }
    void setDraftPath(const QString& path) { m_drafts.setPath(path); }

    using AutosaveCompletion = std::function<void(bool saved, const Error& error)>;
    // Writes the document to its draft now and then calls `completion`, which also runs when
    // nothing could be written (saved false, with the reason). Does not touch the change count:
    // that is for the caller to decide.
    void autosaveWithCompletion(const AutosaveCompletion& completion);

    // Whether the draft follows every change (and is written when the program ends).
    virtual bool autosavesDrafts() const { return true; }
    using DraftEncoder = std::function<std::optional<QByteArray>(Error* error)>;
    // What writing the draft needs, taken now, on the main thread: a function that makes the
    // draft's bytes from what it holds, on any thread, while the document goes on changing. Its
    // bytes are those dataOfType gives for the document's own type. Nullopt with the reason in
    // *error when there is nothing to write. The base encodes everything here and now; a
    // document whose saved form takes long to make hands over the slow part.
    virtual std::optional<DraftEncoder> draftEncoder(Error* error);
    // Writes the draft now if it is behind the document (for one that autosaves drafts).
    void flushDraft() { m_drafts.flush(); }
    // Starts writing the draft on a worker thread if it is behind the document (for one that
    // autosaves drafts), without waiting for a change; the main thread only takes what the write
    // needs.
    void writeDraftSoon() { m_drafts.writeSoon(); }
    // Whether the draft holds the document as it is now.
    bool isDraftCurrent() const { return m_drafts.isCurrent(); }
    // The document was just read from its draft, which therefore holds it as it is.
    void markDraftCurrent() { m_drafts.markCurrent(); }
    // Where the draft's background writes run (not owned); the program's shared pool unless a
    // test holds the jobs back.
    void setDraftPool(WorkerPool* pool) { m_drafts.setPool(pool); }

    // Windows: made by the subclass, shown and closed with the document.
    virtual void makeWindowControllers() {}
    void addWindowController(std::shared_ptr<DocumentWindow> window);
    const std::vector<std::shared_ptr<DocumentWindow>>& windowControllers() const
    {
        return m_windows;
    }
    void showWindows();

    // Asks whether the document may close and calls `answer` with the decision (maybe later, for
    // example once an alert has been answered). The base answers yes at once.
    virtual void canClose(std::function<void(bool shouldClose)> answer);
    // Closes the windows, deletes the draft and leaves the document controller. The document
    // lives on while someone still holds it. Closing twice does nothing.
    void close();
    bool isClosed() const { return m_closed; }

    // Tied to the document's life: jobs queued with it as context never run after it is gone.
    QObject* context() { return &m_context; }

    Value value(const QString& key) const override;

private:
    void setChangeCount(int count);

    QString m_fileType;
    UndoManager m_undoManager;
    int m_changeCount = 0;
    bool m_closed = false;
    std::vector<std::shared_ptr<DocumentWindow>> m_windows;
    std::vector<NotificationCenter::Token> m_undoTokens;
    QObject m_context;
    // Last: it goes first, while the document it asks is still whole.
    DraftKeeper m_drafts{*this};
};

} // namespace scrivlet
