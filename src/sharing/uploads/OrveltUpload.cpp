// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/OrveltUpload.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/SegmentAnalytics.h"
#include "platform/services/net/HttpClient.h"
#include "platform/services/net/MultipartForm.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/uploads/Upload.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

// The service answered, but not with what the protocol promises: treated like a reply that
// could not be read.
Error unusableAnswer(const QString& description)
{
    // The service's answer is well formed but unusable, so it is reported as an Unknown
    // URL-loading error.
    return ServiceError::urlLoadingError(ServiceError::Unknown, description);
}

// A form field's text: strings as they are, other JSON values as JSON writes them.
QString fieldText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // Whole numbers below 9e15 are written as integer digits (5120.0 → "5120"). Other numbers
        // get 17 significant digits, so 0.1 → "0.10000000000000001".
        const double number = value.toDouble();
        return number == std::floor(number) && std::abs(number) < 9.0e15
                   ? QString::number(qint64(number))
                   : QString::number(number, 'g', 17);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects give an empty string.
    return QString();
}

// One POST of `body` to `path` on the API, whose value is the answer's JSON object.
Signal<QJsonObject> postJson(const std::shared_ptr<HttpClient>& client, const QString& path,
                             const QJsonObject& body)
{
    // The request is made inside the subscriber function, so nothing is sent until the signal is
    // subscribed.
    return Signal<QJsonObject>([client, path, body](const Subscriber<QJsonObject>& s) {
        // The completion keeps the client: a client that goes drops its replies.
        client->postJson(path, QJsonDocument(body), [s, client](const HttpReply& reply) {
            // A reply that is not ok never reaches the JSON check.
            if (!reply.ok()) {
                s.sendError(ServiceError::transportError(reply));
                return;
            }
            if (!reply.json || !reply.json->isObject()) {
                s.sendError(unusableAnswer(QStringLiteral("The service sent an answer that is "
                                                          "not a JSON object.")));
                return;
            }
            // Exactly one value is sent, followed by completion.
            s.sendNext(reply.json->object());
            s.sendCompleted();
        });
    });
}

} // namespace

bool OrveltUpload::isValidBucketName(const QString& bucket)
{
    // The regex is compiled once. Anchoring makes it match the whole name, and 1 + {1,61} + 1
    // gives a length of 3 to 63.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9.-]{1,61}[a-z0-9]")));
    // The pattern alone accepts "a..b", so consecutive dots are rejected separately.
    return pattern.match(bucket).hasMatch() && !bucket.contains(QStringLiteral(".."));
}

std::optional<QString> OrveltUpload::pathSegment(const QJsonValue& value)
{
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        // Rejects fractions (12.5) and magnitudes of 9e15 or more (1e16). Below that bound, every
        // whole double converts to qint64 exactly.
        if (number != std::floor(number) || std::abs(number) >= 9.0e15)
            return std::nullopt;
        text = QString::number(qint64(number));
    }
    // Booleans, null, arrays and objects leave `text` empty and so give nullopt, just like an
    // empty string.
    if (text.isEmpty() || text == u"." || text == u"..")
        return std::nullopt;
    // Percent-encoding keeps the value inside one segment: "a/b?c" becomes "a%2Fb%3Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::vector<std::pair<QString, QString>>
OrveltUpload::storageFormFields(const QJsonObject& permission)
{
    std::vector<std::pair<QString, QString>> fields;
    // Only these keys are copied, and any key the permission lacks is skipped.
    for (const char* key :
         {"AWSAccessKeyId", "acl", "Content-Type", "key", "policy", "signature"}) {
        const QString name = QString::fromLatin1(key);
        if (permission.contains(name))
            fields.emplace_back(name, fieldText(permission.value(name)));
    }
    // The permission's "sessionToken" is sent under the storage service's own field name.
    if (permission.contains(QStringLiteral("sessionToken")))
        fields.emplace_back(QStringLiteral("x-amz-security-token"),
                            fieldText(permission.value(QStringLiteral("sessionToken"))));
    // By code unit, never by locale or ignoring case: the storage service checks the order.
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        // Resulting order: AWSAccessKeyId, Content-Type, acl, key, policy, signature,
        // x-amz-security-token ('A' 65 < 'C' 67 < 'a' 97).
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    return fields;
}

Signal<QByteArray> OrveltUpload::dataSignalForFileURL(const QString& filePath)
{
    return Signal<QByteArray>([filePath](const Subscriber<QByteArray>& s) {
        // The file is opened at subscription time and read into memory in one piece.
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            s.sendError(ServiceError::urlLoadingError(
                ServiceError::Unknown, QStringLiteral("The exported file could not be read.")));
            return;
        }
        s.sendNext(file.readAll());
        s.sendCompleted();
    });
}

Signal<OrveltUpload::Permission>
OrveltUpload::requestUploadPermission(const QString& fileName, const QByteArray& fileData,
                                      std::shared_ptr<HttpClient> sessionManager)
{
    // Always PNG, whatever the export: the service's protocol has it so.
    const QJsonObject body{{"fileName", fileName},
                           {"mimeType", QStringLiteral("image/png")},
                           {"bytes", double(fileData.size())}};
    // JSON has only doubles, so the size is sent as one.
    return postJson(sessionManager, QStringLiteral("/files"), body)
        .retry(kApiAttempts)
        .map([fileData](const QJsonObject& permission) {
            // The bytes travel with the permission so that the storage step receives both
            // together.
            return Permission{permission, fileData};
        });
}

Signal<QJsonValue> OrveltUpload::uploadData(const QByteArray& data, const QJsonObject& permission,
                                            std::shared_ptr<HttpClient> sessionManager)
{
    // A non-string bucket gives an empty string, which fails the name check.
    const QString bucket = permission.value(QStringLiteral("bucket")).toString();
    if (!isValidBucketName(bucket))
        return Signal<QJsonValue>::failure(unusableAnswer(
            QStringLiteral("The service's upload permission names no valid storage bucket.")));
    // The id is kept as raw JSON because the completion request sends it back unchanged. Here it
    // is only validated.
    const QJsonValue fileId = permission.value(QStringLiteral("fileId"));
    if (!pathSegment(fileId))
        return Signal<QJsonValue>::failure(
            unusableAnswer(QStringLiteral("The service's upload permission has no file id.")));
    // All three checks happen before any request is built, so a bad permission sends nothing to
    // storage.
    const QString storageHost = sharing::setting(sharing::keys::amazonS3Host);
    if (storageHost.isEmpty())
        return Signal<QJsonValue>::failure(unusableAnswer(
            QStringLiteral("Uploads to the storage service are not configured: its host is not "
                           "set.")));

    MultipartForm form;
    for (const auto& [name, value] : storageFormFields(permission))
        form.addField(name, value);
    // Last: the storage service ignores the fields that follow the file.
    form.addFile(QStringLiteral("file"), data);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://") + bucket + u'.' + storageHost);
    request.header("Content-Type", form.contentType());
    request.body = form.body();

    // The request is captured by value and sent once per subscription. No retry is applied to this
    // step.
    return Signal<QJsonValue>([request, fileId, sessionManager](const Subscriber<QJsonValue>& s) {
        // Another host than the API's: the client sends no Authorization header there.
        sessionManager->send(request, [s, fileId, sessionManager](const HttpReply& reply) {
            if (!reply.ok()) {
                s.sendError(ServiceError::transportError(reply));
                return;
            }
            // A reply that is ok but has a status other than 204, such as 200, still fails, with
            // OrveltUploadNot204.
            if (reply.status != 204) {
                s.sendError(Error(sharing::orveltServiceDomain, sharing::OrveltUploadNot204,
                                  QStringLiteral("Upload responded with status non 204 status "
                                                 "code")));
                return;
            }
            // The value passed on is the permission's file id exactly as the service sent it.
            s.sendNext(fileId);
            s.sendCompleted();
        });
    });
}

Signal<QJsonObject> OrveltUpload::completeUpload(const QJsonValue& fileId,
                                                 std::shared_ptr<HttpClient> sessionManager)
{
    // The id is checked again because the method can be called on its own. The URL uses the
    // encoded segment, while the body carries the raw value.
    const std::optional<QString> segment = pathSegment(fileId);
    if (!segment)
        return Signal<QJsonObject>::failure(
            unusableAnswer(QStringLiteral("The service's upload permission has no file id.")));
    return postJson(sessionManager, QStringLiteral("/files/%1/complete").arg(*segment),
                    QJsonObject{{"fileId", fileId}})
        .retry(kApiAttempts);
}

Signal<OrveltUpload::Result>
OrveltUpload::uploadDocument(const Document*, const QString& filePath,
                             std::shared_ptr<HttpClient> sessionManager)
{
    // The name sent to the service is the last component of the exported file's path.
    const QString fileName = QFileInfo(filePath).fileName();
    // Each step starts only when the one before it gives its value; an error at any step ends the
    // chain and reaches the subscriber.
    return dataSignalForFileURL(filePath)
        .flattenMap([fileName, sessionManager](const QByteArray& data) {
            return requestUploadPermission(fileName, data, sessionManager);
        })
        .flattenMap([sessionManager](const Permission& permission) {
            // `second` holds the file's bytes and `first` the permission's JSON.
            return uploadData(permission.second, permission.first, sessionManager);
        })
        .flattenMap([sessionManager](const QJsonValue& fileId) {
            return completeUpload(fileId, sessionManager);
        })
        .flattenMap([fileName](const QJsonObject& completion) {
            // A numeric id such as 42 becomes "42", which gives the link "<base>/42".
            const std::optional<QString> id = pathSegment(completion.value(QStringLiteral("id")));
            const QString base = Upload::shortLinkBase();
            // The short-link base is checked only here, after the file has already been stored and
            // completed.
            if (!id || base.isEmpty())
                return Signal<Result>::failure(unusableAnswer(
                    base.isEmpty() ? QStringLiteral("The short-link host is not configured.")
                                   : QStringLiteral("The service's answer has no link id.")));
            // The event is sent each time this signal is subscribed, immediately before the
            // result.
            return Signal<Result>(
                [result = Result{base + u'/' + *id, fileName}](const Subscriber<Result>& s) {
                    // Sent before the subscriber hears of the link.
                    SegmentAnalytics::sharedInstance().track(analytics::events::uploadOrvelt);
                    s.sendNext(result);
                    s.sendCompleted();
                });
        });
}

} // namespace scrivlet
