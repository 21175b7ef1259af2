// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/document/DocumentController.h"

#include "platform/base/core/Log.h"
#include "platform/base/files/BoundedFileReader.h"
#include "platform/base/files/PrivateFolder.h"
#include "platform/framework/document/DocumentBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace scrivlet {

namespace {
const QString kCategory = QStringLiteral("scrivlet.document");
// Drafts bigger than this are not ours: a document's picture archive is capped well below it.
constexpr qint64 kMaxDraftBytes = qint64(1) << 30;
} // namespace

// A single instance, made on the first call and shared by every caller.
DocumentController& DocumentController::shared()
{
    static DocumentController controller;
    return controller;
}

void DocumentController::addDocument(std::shared_ptr<DocumentBase> document)
{
    // Null documents are ignored. So is a document that is already listed, compared by pointer, so
    // none is listed twice.
    if (!document || std::any_of(m_documents.begin(), m_documents.end(),
                                 [&](const auto& d) { return d == document; }))
        return;
    m_documents.push_back(std::move(document));
}

void DocumentController::removeDocument(const DocumentBase* document)
{
    // Released after the vector is consistent: a document's destructor may call back in.
    std::vector<std::shared_ptr<DocumentBase>> removed;
    // Every entry for `document` is removed. The iterator only advances when nothing was erased,
    // because erase returns the element that follows.
    for (auto it = m_documents.begin(); it != m_documents.end();) {
        if (it->get() == document) {
            removed.push_back(std::move(*it));
            it = m_documents.erase(it);
        } else {
            ++it;
        }
    }
}

bool DocumentController::hasEditedDocuments() const
{
    return std::any_of(m_documents.begin(), m_documents.end(),
                       [](const auto& d) { return d->isDocumentEdited(); });
}

void DocumentController::closeAllDocuments(std::function<void(bool allClosed)> done)
{
    // closeNext takes a copy of the list, so documents that leave m_documents as they close do not
    // disturb the walk.
    closeNext(m_documents, std::move(done));
}

void DocumentController::closeNext(DocumentList left, std::function<void(bool)> done)
{
    if (left.empty()) {
        // The answer is whether the controller is empty now. A document added while the chain ran
        // makes it false.
        if (done)
            done(m_documents.empty());
        return;
    }
    std::shared_ptr<DocumentBase> document = std::move(left.front());
    left.erase(left.begin());
    if (document->isClosed()) {
        closeNext(std::move(left), std::move(done));
        return;
    }
    // The callback holds the document and the rest of the list, so the chain can go on whenever
    // the answer comes. A "no" ends the chain, and the documents after it are not asked.
    document->canClose(
        [this, document, left = std::move(left), done = std::move(done)](bool shouldClose) mutable {
            if (!shouldClose) {
                if (done)
                    done(false);
                return;
            }
            document->close();
            closeNext(std::move(left), std::move(done));
        });
}

void DocumentController::reviewUnsavedDocuments(std::function<void(bool didReviewAll)> done)
{
    // Nothing closes until every document has said yes. Then only the documents that were edited
    // are closed. For example, with A edited and B unedited, two yeses close A and leave B open.
    // If either says no, neither closes and done gets false.
    reviewNext(m_documents, {}, std::move(done));
}

void DocumentController::reviewNext(DocumentList left, DocumentList discarded,
                                    std::function<void(bool)> done)
{
    if (left.empty()) {
        for (const auto& document : discarded)
            document->close();
        if (done)
            done(true);
        return;
    }
    std::shared_ptr<DocumentBase> document = std::move(left.front());
    left.erase(left.begin());
    if (document->isClosed()) {
        reviewNext(std::move(left), std::move(discarded), std::move(done));
        return;
    }
    // Whether it agrees to lose its changes or has none to lose is known only now.
    const bool edited = document->isDocumentEdited();
    document->canClose([this, document, edited, left = std::move(left),
                        discarded = std::move(discarded),
                        done = std::move(done)](bool shouldClose) mutable {
        if (!shouldClose) {
            if (done)
                done(false);
            return;
        }
        // Only a document that had changes to lose joins the ones closed at the end.
        if (edited)
            discarded.push_back(document);
        reviewNext(std::move(left), std::move(discarded), std::move(done));
    });
}

void DocumentController::flushDrafts()
{
    // A copy is walked, so a change to m_documents during a flush does not disturb the loop.
    const DocumentList open = m_documents;
    for (const auto& document : open)
        document->flushDraft();
}

std::optional<QString> DocumentController::draftsFolder(Error* error)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Error code 1 means there is no data folder. Code 2 is used for drafts that cannot be
    // reopened.
    if (data.isEmpty()) {
        if (error)
            *error = Error{DocumentBase::errorDomain, 1,
                           QStringLiteral("There is no data folder for drafts.")};
        return std::nullopt;
    }
    const QString folder = data + QStringLiteral("/scrivlet/Drafts");
    if (!PrivateFolder::ensure(folder, error))
        return std::nullopt;
    return folder;
}

QStringList DocumentController::draftFiles()
{
    // When the folder cannot be had, there are simply no drafts. No error is reported.
    const auto folder = draftsFolder();
    if (!folder)
        return {};
    QStringList paths;
    // Only regular files ending in .scrivlet are listed. QDir::Time sorts newest first, and
    // Reversed turns that into oldest first, so drafts reopen in the order they were last written.
    const QFileInfoList files = QDir(*folder).entryInfoList(
        {QStringLiteral("*.scrivlet")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files)
        paths << info.absoluteFilePath();
    return paths;
}

std::vector<std::shared_ptr<DocumentBase>>
DocumentController::reopenDrafts(const DocumentFactory& make, std::vector<Error>* errors)
{
    std::vector<std::shared_ptr<DocumentBase>> reopened;
    for (const QString& path : draftFiles()) {
        // A draft that cannot be read is logged and reported with code 2. It is then renamed to
        // end in .unreadable, which the *.scrivlet filter no longer matches, so it is not tried
        // again.
        const auto setAside = [&](const QString& reason) {
            Log::warning(kCategory,
                         QStringLiteral("Could not reopen the draft %1: %2").arg(path, reason));
            if (errors)
                errors->push_back(Error{DocumentBase::errorDomain, 2, reason});
            QFile::rename(path, path + QStringLiteral(".unreadable"));
        };
        // Drafts are written here by us, never as links: a link is planted.
        Error why;
        // The read stops at kMaxDraftBytes and refuses a path that is a link. Either refusal sets
        // the draft aside with the reader's reason.
        const std::optional<QByteArray> bytes =
            BoundedFileReader::read(path, kMaxDraftBytes, BoundedFileReader::Links::Refuse, &why);
        if (!bytes) {
            setAside(why.description);
            continue;
        }
        std::shared_ptr<DocumentBase> document = make();
        // When the factory makes nothing, the draft is left where it is and no error is recorded.
        if (!document)
            continue;
        Error error;
        if (!document->readFromData(*bytes, document->fileType(), &error)) {
            // A document that fails without saying why still gets a reason.
            setAside(error.description.isEmpty() ? QStringLiteral("it could not be read")
                                                 : error.description);
            continue;
        }
        // The path ties the document to this file. Marking it current keeps the draft keeper from
        // rewriting what was just read.
        document->setDraftPath(path);
        document->markDraftCurrent();
        // The document is both listed by the controller and returned to the caller.
        addDocument(document);
        reopened.push_back(std::move(document));
    }
    return reopened;
}

} // namespace scrivlet
