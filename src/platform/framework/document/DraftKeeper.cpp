// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/document/DraftKeeper.h"

#include "platform/base/concurrency/WorkerPool.h"
#include "platform/base/core/Log.h"
#include "platform/base/files/AtomicFile.h"
#include "platform/framework/document/DocumentBase.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"
#include "platform/framework/ui/Alert.h"

#include <QFile>
#include <QMutex>
#include <QUuid>

#include <algorithm>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("scrivlet.document");

Error documentError(const QString& text, const QString& reason = QString())
{
    return Error{DocumentBase::errorDomain, 1, text, reason};
}

} // namespace

// What the main thread and the writes on the worker share about the file. Whoever holds the
// mutex is the only one touching the file.
struct DraftKeeper::FileState {
    QMutex mutex;
    // The generation of the draft on disk; 0 before the first write.
    quint64 committed = 0;
    // Discarded, or the document went: nothing more is written.
    bool stopped = false;
};

DraftKeeper::DraftKeeper(DocumentBase& document)
    : m_document(document), m_file(std::make_shared<FileState>())
{
}

DraftKeeper::~DraftKeeper()
{
    // A write still on its way is dropped; one under way ends before the document goes.
    const QMutexLocker lock(&m_file->mutex);
    m_file->stopped = true;
}

WorkerPool& DraftKeeper::pool() const
{
    return m_pool ? *m_pool : WorkerPool::shared();
}

void DraftKeeper::documentChanged()
{
    ++m_changes;
    if (m_discarded || !m_document.autosavesDrafts())
        return;
    // Each change starts the wait again: a burst of edits is written once, after its last one.
    m_timer =
        Clock::shared().schedule(delay, m_document.context(), [this] { writeInBackground(); });
}

void DraftKeeper::markCurrent()
{
    m_written = m_changes;
}

std::optional<DraftKeeper::Job> DraftKeeper::takeSnapshot(Error* error)
{
    Error why;
    auto encode = m_document.draftEncoder(&why);
    if (!encode) {
        if (why.description.isEmpty())
            why = documentError(QStringLiteral("The document could not be turned into data."));
        if (error)
            *error = why;
        return std::nullopt;
    }
    if (m_path.isEmpty()) {
        const auto folder = DocumentController::draftsFolder(error);
        if (!folder)
            return std::nullopt;
        m_path = *folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                 extension;
    }
    return Job{m_path, ++m_generation, m_changes, std::move(*encode)};
}

// On any thread.
DraftKeeper::Outcome DraftKeeper::run(const std::shared_ptr<FileState>& file, const Job& job)
{
    Error error;
    const std::optional<QByteArray> bytes = job.encode(&error);
    if (!bytes) {
        if (error.description.isEmpty())
            error = documentError(QStringLiteral("The document could not be turned into data."));
        return {false, error};
    }
    const QMutexLocker lock(&file->mutex);
    if (file->stopped)
        return {false, documentError(QStringLiteral("The draft was discarded."))};
    // A later state is on disk already: this one is out of date.
    if (job.generation <= file->committed)
        return {true, Error{}};
    QString reason;
    // Written next to the draft and renamed over it, so a crash never leaves half a draft.
    if (!writeFileAtomically(job.path, *bytes, &reason,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {false, documentError(
                           QStringLiteral("Could not write the draft %1: %2").arg(job.path, reason),
                           reason)};
    file->committed = job.generation;
    return {true, Error{}};
}

bool DraftKeeper::writeNow(Error* error)
{
    Error why;
    if (write(&why))
        return true;
    writeFailed(why);
    if (error)
        *error = why;
    return false;
}

bool DraftKeeper::write(Error* error)
{
    auto job = takeSnapshot(error);
    if (!job)
        return false;
    const Outcome outcome = run(m_file, *job);
    if (!outcome.written) {
        if (error)
            *error = outcome.error;
        return false;
    }
    m_written = std::max(m_written, job->changes);
    m_failureTold = false;
    // The draft holds the latest change; the write waiting for it has nothing left to do.
    if (isCurrent())
        m_timer.cancel();
    return true;
}

void DraftKeeper::writeSoon()
{
    if (m_discarded || !m_document.autosavesDrafts())
        return;
    m_timer.cancel();
    writeInBackground();
}

void DraftKeeper::flush()
{
    if (m_discarded || !m_document.autosavesDrafts() || isCurrent())
        return;
    m_timer.cancel();
    // The program is ending: an alert now would go with it unread.
    Error error;
    if (!write(&error))
        Log::warning(kCategory, QStringLiteral("Autosave failed: %1").arg(error.description));
}

void DraftKeeper::writeFailed(const Error& error)
{
    Log::warning(kCategory, QStringLiteral("Autosave failed: %1").arg(error.description));
    // One alert for a run of failures: every change tries again, and an alert at each would
    // stand in the way of the work the draft is there to keep.
    if (std::exchange(m_failureTold, true))
        return;
    AlertPresenter* alerts = AlertPresenter::shared();
    if (!alerts)
        return;
    const auto& windows = m_document.windowControllers();
    QObject* window = windows.empty() ? nullptr : windows.front()->windowObject();
    const QString reason = error.failureReason.isEmpty() ? error.description : error.failureReason;
    alerts->present(
        window,
        Alert{QStringLiteral("The document “%1” could not be autosaved.")
                  .arg(m_document.displayName()),
              QStringLiteral("%1 The draft is tried again at the next change.").arg(reason),
              AlertStyle::Warning,
              {QStringLiteral("OK")}},
        [](int) {});
}

void DraftKeeper::writeInBackground()
{
    if (m_discarded || isCurrent())
        return;
    if (m_writing) {
        m_writeAgain = true;
        return;
    }
    Error error;
    auto job = takeSnapshot(&error);
    if (!job) {
        writeFailed(error);
        return;
    }
    m_writing = true;
    const quint64 changes = job->changes;
    pool().run(
        m_document.context(), [file = m_file, job = std::move(*job)] { return run(file, job); },
        [this, changes](const Outcome& outcome) { finishedInBackground(changes, outcome); });
}

void DraftKeeper::finishedInBackground(quint64 changes, const Outcome& outcome)
{
    m_writing = false;
    if (outcome.written) {
        m_written = std::max(m_written, changes);
        m_failureTold = false;
    } else if (!m_discarded) {
        writeFailed(outcome.error);
    }
    if (std::exchange(m_writeAgain, false))
        writeInBackground();
}

void DraftKeeper::discard()
{
    m_discarded = true;
    m_timer.cancel();
    const QMutexLocker lock(&m_file->mutex);
    m_file->stopped = true;
    if (!m_path.isEmpty() && QFile::exists(m_path) && !QFile::remove(m_path))
        Log::warning(kCategory, QStringLiteral("Could not delete the draft %1").arg(m_path));
}

} // namespace scrivlet
