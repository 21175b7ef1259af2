// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace scrivlet {

class Document;

// What a window's share actions ask of the program's upload service: which service is selected
// and whether it is signed in, the chooser and the sign-in, the upload of an exported file and
// the "Upload Complete" notification. The editor asks, the sharing layer answers, and the two are
// peers, so the question is put here, below both; the application installs the sharing layer's
// service with setShared. Until then a minimal one knows no service, and an upload stops at the
// chooser it cannot show.
//
// Main thread only; every completion runs on the main thread, at most once.
class Uploader {
public:
    // NotConfigured: the service's settings (hosts, application keys) are not filled in, so it can
    // neither sign in nor upload.
    enum class ServiceState { None, NotConfigured, SignedOut, SignedIn };
    // How a sign-in ended: signed in (the action runs again), not signed in (nothing more
    // happens) or failed with an error the user is shown.
    enum class SignInOutcome { SignedIn, NotSignedIn, Failed };

    // The selected service and the settings it lacks: the keys to fill in.
    struct MissingSettings {
        QString serviceName;
        QStringList keys;
    };

    using ChooserCompletion = std::function<void(bool chosen)>;
    using SignInCompletion =
        std::function<void(SignInOutcome outcome, const std::optional<Error>& error)>;
    // The link and the uploaded file's name, or an error (then both are empty).
    using UploadCompletion = std::function<void(const QString& link, const QString& fileName,
                                                const std::optional<Error>& error)>;

    virtual ~Uploader() = default;

    // The selected upload service: none chosen, not set up, chosen but signed out, or signed in.
    virtual ServiceState selectedServiceState() = 0;
    // What the selected service lacks while it is NotConfigured; no keys otherwise.
    virtual MissingSettings missingSettings() = 0;
    // Shown over the canvas while the selected service's sign-in runs elsewhere (the browser);
    // empty when its sign-in needs no word.
    virtual QString signInMessage() = 0;
    // Asks the user, in a sheet on `window`, which service to use; `chosen` is true once one was
    // chosen and stored.
    virtual void chooseService(QObject* window, ChooserCompletion completion) = 0;
    // Signs in to the selected service, with any sheet on `window`.
    virtual void signIn(QObject* window, SignInCompletion completion) = 0;
    // Uploads the exported file at `filePath` of `document` to the selected, signed-in service.
    virtual void uploadFile(const QString& filePath, const Document* document,
                            UploadCompletion completion) = 0;
    // Posts "Upload Complete" for `fileName` with `link`; `forceShow` shows it even while the
    // program is the active one.
    virtual void postUploadNotification(const QString& fileName, const QString& link,
                                        bool forceShow) = 0;

    // The installed service, or the minimal one.
    static Uploader& shared();
    // Installs `uploader` (not owned; nullptr goes back to the minimal one).
    static void setShared(Uploader* uploader);
};

} // namespace scrivlet
