// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"
#include "platform/base/core/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class DocumentBase;
class WorkerPool;

// Keeps one document's draft current, as the platform's document machinery keeps the drafts of
// untitled documents: a change is written `delay` after the last change of a burst, on a worker
// thread, and whatever is not yet written is written at once when the program ends.
//
// The document says what the draft holds. On the main thread it hands over a function that makes
// the bytes from what it has copied (DocumentBase::draftEncoder); that function and the file
// write run on the worker. One background write is under way at a time: changes made meanwhile
// are written when it is done, so a slow write never loses a later change. Every write carries
// the generation it was taken at, and the file only moves forward: a write older than the one
// already on disk is dropped, so two writes of one draft never race and an old state never comes
// back. Nothing is written once the draft was discarded (the document closed) or the document
// went.
//
// A failed write is logged, and the person is told in an alert on the document's window, once:
// the next change tries again, and only a failure after a write that went through tells again.
//
// Writing the draft leaves the document's edited state alone: a draft is no answer to "Discard
// image?". Only the explicit autosave after an output counts as saved.
//
// Main thread only, except the encoding and the file write it starts.
class DraftKeeper {
public:
    // How long after the last change the draft is written.
    static constexpr Clock::Duration delay{1000};
    static inline const QString extension = QStringLiteral(".scrivlet");

    explicit DraftKeeper(DocumentBase& document);
    ~DraftKeeper();
    DraftKeeper(const DraftKeeper&) = delete;
    DraftKeeper& operator=(const DraftKeeper&) = delete;

    // Where the draft is kept; empty until the first write, or set when reopened from one.
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // The background writes go to `pool` (not owned; nullptr: the program's shared pool).
    void setPool(WorkerPool* pool) { m_pool = pool; }

    // The document changed: its draft is written `delay` after the last such call, when the
    // document keeps a draft (DocumentBase::autosavesDrafts).
    void documentChanged();
    // Writes the draft now, on this thread. False with the reason in *error (logged and told, as
    // a failed write in the background is).
    bool writeNow(Error* error);
    // Starts writing the draft on a worker thread now, without the wait after a change, if it
    // does not hold the document as it is, for a document that keeps one. Only taking what the
    // write needs (DocumentBase::draftEncoder) runs on this thread. A failure is logged and told
    // as a failed write in the background is.
    void writeSoon();
    // Writes the draft now if it does not hold the document as it is, for a document that keeps
    // one. A failure is logged only: this is for the end of the program.
    void flush();
    // The draft holds the document as it is (it was just read from it).
    void markCurrent();
    // Whether the draft holds the document as it is.
    bool isCurrent() const { return m_written >= m_changes; }
    // Deletes the draft; nothing is written after it.
    void discard();

private:
    struct FileState;
    struct Job {
        QString path;
        quint64 generation = 0;
        quint64 changes = 0;
        std::function<std::optional<QByteArray>(Error*)> encode;
    };
    struct Outcome {
        bool written = false;
        Error error;
    };

    std::optional<Job> takeSnapshot(Error* error);
    // writeNow without telling anyone of a failure.
    bool write(Error* error);
    void writeFailed(const Error& error);
    static Outcome run(const std::shared_ptr<FileState>& file, const Job& job);
    void writeInBackground();
    void finishedInBackground(quint64 changes, const Outcome& outcome);
    WorkerPool& pool() const;

    DocumentBase& m_document;
    QString m_path;
    WorkerPool* m_pool = nullptr;
    std::shared_ptr<FileState> m_file;
    ClockTimer m_timer;
    quint64 m_generation = 0;
    // Counts the document's states: the one it is in (m_changes) and the one the draft holds.
    // A document that was never written is one state ahead of its draft.
    quint64 m_changes = 1;
    quint64 m_written = 0;
    bool m_writing = false;
    bool m_writeAgain = false;
    bool m_discarded = false;
    // The person heard of a failure, and no write went through since.
    bool m_failureTold = false;
};

} // namespace scrivlet
