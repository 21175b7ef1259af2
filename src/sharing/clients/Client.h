// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/export/Uploader.h"
#include "platform/base/core/Error.h"
#include "sharing/clients/ClientClass.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace scrivlet {

class Document;
class Upload;

// The end of an upload: the link and the file name, or an error (then both are empty).
using UploadCompletion = Uploader::UploadCompletion;

// The process-wide representative of one file-sharing service: it signs the user in and out,
// keeps the credentials, starts uploads and turns the service's failures into service errors
// (ServiceError). One client per service, made on first use; the selected service is a setting
// ("kUploadServiceTypeKey").
//
// Main thread only.
class Client {
public:
    virtual ~Client() = default;

    // Registers "kUploadServiceTypeKey" = 0 and each service's link type, and tells the usage
    // events which service is selected. Called once at start-up.
    static void registerDefaults();
    // The class of a stored service type; nullptr for none and unknown values.
    static const ClientClass* clientClassForSerivceType(qint64 serviceType);
    // The client of the selected service, or nullptr.
    static Client* selectedClient();

    virtual const ClientClass& clientClass() const = 0;
    // The service settings (hosts, application keys) that an upload to this service needs, with
    // the link type it makes now, and that are empty; none when the service is set up. A service
    // that is not set up can neither sign in nor upload.
    virtual QStringList missingSettings() const = 0;
    // Signed in: uploads can start.
    virtual bool isLinked() = 0;
    // The account label shown in the Services pane, when known.
    virtual std::optional<QString> user() const = 0;
    // Signs out and posts "kServiceDidSignOutNotification".
    virtual void revoke() = 0;
    // Uploads the exported file at `filePath` of `document` (which may be null); does nothing
    // when not signed in. `completion` runs once, on the main thread, with the link of the chosen
    // type as the service made it: a share page comes back long, and nothing is recorded
    // (UploadService shortens and records).
    virtual void uploadFile(const QString& filePath, const Document* document,
                            UploadCompletion completion) = 0;
    // Lets a finished upload go, on a later turn of the event loop: uploads ask for this from
    // inside their own callbacks.
    virtual void removeUpload(Upload* upload) = 0;
};

} // namespace scrivlet
