// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace scrivlet {

class Document;

// What the editor's share actions need of the upload services and of the application: which
// service is selected and whether it is signed in, the chooser and the sign-in, the upload itself
// and the "Upload Complete" notification. The services live in the sharing layer and the
// notifications' answers in the application, both beside or above the editor, so the application
// installs its implementation with setShared; until then a minimal one knows no service, and an
// upload stops at the chooser it cannot show.
//
// Main thread only; every completion runs on the main thread, at most once.
class ShareServices {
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

    virtual ~ShareServices() = default;

    // The selected upload service: none chosen, not set up, chosen but signed out, or signed in.
    virtual ServiceState selectedServiceState() = 0;
    // What the selected service lacks while it is NotConfigured; no keys otherwise.
    virtual MissingSettings missingSettings() = 0;
    // Shown over the canvas while the selected service's sign-in runs elsewhere (the browser);
    // empty when its sign-in needs no word.
    virtual QString signInMessage() = 0;
    // Asks the user, in a sheet on `window`, which service to use; `chosen` is true once one was
    // chosen and stored.
    virtual void chooseService(QWidget* window, ChooserCompletion completion) = 0;
    // Signs in to the selected service, with any sheet on `window`.
    virtual void signIn(QWidget* window, SignInCompletion completion) = 0;
    // Uploads the exported file at `filePath` of `document` to the selected, signed-in service.
    virtual void uploadFile(const QString& filePath, const Document* document,
                            UploadCompletion completion) = 0;
    // Posts "Upload Complete" for `fileName` with `link`; `forceShow` shows it even while the
    // program is the active one.
    virtual void postUploadNotification(const QString& fileName, const QString& link,
                                        bool forceShow) = 0;

    // The installed implementation, or the minimal one.
    static ShareServices& shared();
    // Installs `services` (not owned; nullptr goes back to the minimal one).
    static void setShared(ShareServices* services);
};

} // namespace scrivlet
