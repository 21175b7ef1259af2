// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

// The folders exports are written into for other programs to take (uploads, the clipboard,
// e-mail, drags), and when they go. Each export is a folder of its own in
// <temporary base>/exports/<run>/, where <run> is this run of the program: the run holds a lock on
// its folder for as long as it lives, and the kernel lets go of it however the program ends, so a
// later run tells the folders of ended runs from those of runs still going.
//
// Whoever an export was handed to may still read it after the hand-off: a drop target or a paste
// at its own pace, a mail client often only when the mail is sent. So a document's folders are
// removed `gracePeriod` after its export settings went (the document closed), never at once, and
// not when the program ends; a later run removes the folders of ended runs once they are
// `gracePeriod` old by their last change (at start-up, or when they come of age). The base is in
// memory on most desktops and emptied at logout.
//
// Only folders named as this class names them are removed, and only inside the base: the work
// goes through descriptors opened without following links, so a link inside leads nowhere.
// Main thread only.
class ExportFolders {
public:
    static constexpr std::chrono::minutes gracePeriod{60};

    // The program's folders.
    static ExportFolders& shared();

    ExportFolders();
    ~ExportFolders();
    ExportFolders(const ExportFolders&) = delete;
    ExportFolders& operator=(const ExportFolders&) = delete;

    // A new private folder for an export of `owner` (an address naming whoever owns it). Made in
    // the temporary base of the moment (PrivateFolder::temporaryBase).
    std::optional<QString> makeFolder(const void* owner, Error* error = nullptr);
    // `owner` makes no more exports: its folders are removed gracePeriod from now.
    void ownerWent(const void* owner);
    // Removes the export folders of runs that ended: at once those at least gracePeriod old, the
    // others when they are.
    void removeStale();

private:
    struct Run;
    struct Folder {
        std::shared_ptr<Run> run;
        QByteArray name;
    };

    std::shared_ptr<Run> currentRun(Error* error);
    void removeLater(std::vector<Folder> folders, std::chrono::milliseconds delay);
    void removeStaleRun(int exportsFd, const QByteArray& name);

    std::shared_ptr<Run> m_run;
    std::map<const void*, std::vector<Folder>> m_folders;
    // Removals waiting on the clock go with this.
    QObject m_context;
};

} // namespace scrivlet
