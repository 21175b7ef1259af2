// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Signal.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace scrivlet {

class Document;
class HttpClient;

// An upload to the maker's service, as one chain of three requests, each started by the value of
// the one before:
//
//   1. POST /files on the API with the file's name and size, which answers with a permission to
//      store it: a storage bucket, a file id and the fields of a storage form;
//   2. the storage form POSTed to https://<bucket>.<storage host>, its fields in byte order and
//      the file last, answered by exactly 204 (anything else is a failure);
//   3. POST /files/<file id>/complete on the API, which answers with the id of the short link.
//
// The API steps are tried twice each, the storage step once. The link is
// https://<short-link host>/<id>; "upload-orvelt" is sent before the subscriber hears it.
//
// The permission and the completion come from outside: a bucket that is not a storage bucket name
// would send the file (and the storage token) to another host, and a file id or link id with "/"
// or "?" would send the API token to another resource or hand out a link that leads elsewhere. A
// value that is missing or unfit fails the upload rather than forming a bogus address.
//
// Holds no state; main thread only (the requests answer there).
class OrveltUpload {
public:
    struct Result {
        QString link;
        QString fileName;
    };
    // A permission and the file it was granted for.
    using Permission = std::pair<QJsonObject, QByteArray>;

    // The whole chain for the exported file at `filePath` (`document` is the document it came
    // from, which the service does not need). Nothing is sent until it is subscribed.
    static Signal<Result> uploadDocument(const Document* document, const QString& filePath,
                                         std::shared_ptr<HttpClient> sessionManager);

    // The file's bytes, read when subscribed.
    static Signal<QByteArray> dataSignalForFileURL(const QString& filePath);
    static Signal<Permission> requestUploadPermission(const QString& fileName,
                                                      const QByteArray& fileData,
                                                      std::shared_ptr<HttpClient> sessionManager);
    // Sends the storage form; its value is the permission's file id, as the service sent it.
    static Signal<QJsonValue> uploadData(const QByteArray& data, const QJsonObject& permission,
                                         std::shared_ptr<HttpClient> sessionManager);
    // Its value is the completion's answer.
    static Signal<QJsonObject> completeUpload(const QJsonValue& fileId,
                                              std::shared_ptr<HttpClient> sessionManager);

    // The storage form's fields taken from `permission`, sorted by name in byte order (capitals
    // first), as the storage service wants them before the file.
    static std::vector<std::pair<QString, QString>>
    storageFormFields(const QJsonObject& permission);
    // A storage bucket name: 3 to 63 lower-case letters, digits, dots and hyphens, starting and
    // ending with a letter or a digit.
    static bool isValidBucketName(const QString& bucket);
    // `value` (a non-empty string or a whole number) as one percent-encoded path segment; none
    // for anything else, "." and "..".
    static std::optional<QString> pathSegment(const QJsonValue& value);

    // How many times each API request is sent before its failure counts.
    static constexpr int kApiAttempts = 2;
};

} // namespace scrivlet
