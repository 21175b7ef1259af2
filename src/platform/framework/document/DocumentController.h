// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class DocumentBase;

// The open documents of the program. It holds them (a document lives until it closes and nobody
// else holds it), reviews them before the program ends, and knows the drafts folder.
//
// Main thread only.
class DocumentController {
public:
    static DocumentController& shared();

    DocumentController() = default;
    DocumentController(const DocumentController&) = delete;
    DocumentController& operator=(const DocumentController&) = delete;

    const std::vector<std::shared_ptr<DocumentBase>>& documents() const { return m_documents; }
    void addDocument(std::shared_ptr<DocumentBase> document);
    void removeDocument(const DocumentBase* document);
    bool hasEditedDocuments() const;

    // Asks every open document, one after the other, whether it may close, and closes those that
    // agree. The first refusal stops the round; `done` learns whether all of them closed.
    void closeAllDocuments(std::function<void(bool allClosed)> done);

    // Before the program ends: asks every open document, one after the other, whether it may
    // close (an edited one puts its close alert), and acts only once all have answered. The first
    // refusal stops the round and changes nothing: no document closes. When all agree, the ones
    // that were edited (their changes were discarded) close, which deletes their drafts; the
    // others stay open, so their drafts are kept for the next start. `done` learns whether all
    // agreed.
    void reviewUnsavedDocuments(std::function<void(bool didReviewAll)> done);
    // Writes every draft that is behind its document, now (the program is ending).
    void flushDrafts();

    // $XDG_DATA_HOME/scrivlet/Drafts (private), made when missing.
    static std::optional<QString> draftsFolder(Error* error = nullptr);
    // The drafts an earlier run left behind, oldest first.
    static QStringList draftFiles();

    using DocumentFactory = std::function<std::shared_ptr<DocumentBase>()>;
    // Reads every draft left behind into a document made by `make` and adds it. A draft that
    // cannot be read is set aside (renamed with ".unreadable") rather than deleted, and reported
    // in *errors.
    std::vector<std::shared_ptr<DocumentBase>> reopenDrafts(const DocumentFactory& make,
                                                            std::vector<Error>* errors = nullptr);

private:
    using DocumentList = std::vector<std::shared_ptr<DocumentBase>>;
    void closeNext(DocumentList left, std::function<void(bool)> done);
    void reviewNext(DocumentList left, DocumentList discarded, std::function<void(bool)> done);

    std::vector<std::shared_ptr<DocumentBase>> m_documents;
};

} // namespace scrivlet
