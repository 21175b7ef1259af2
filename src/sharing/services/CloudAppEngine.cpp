// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/services/CloudAppEngine.h"

#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/net/HttpClient.h"
#include "platform/services/net/MultipartForm.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/services/ServiceLink.h"

#include <QJsonObject>

namespace scrivlet {

namespace {

// For replies that arrived but lack what the flow needs, as distinct from transport failures,
// which use transportError.
Error badReply(const QString& what)
{
    return ServiceError::urlLoadingError(ServiceError::Unknown, what);
}

// A form field's value as text: strings as they are, numbers and booleans as JSON writes them.
QString fieldText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Seventeen significant digits keep a double exact when written back, and 'g' keeps whole
    // numbers plain: 3600 becomes "3600", not "3.6e+03".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects become an empty field value.
    return QString();
}

} // namespace

CloudAppEngine::CloudAppEngine()
    : m_host(sharing::setting(sharing::keys::cloudAppApiHost)),
      m_api(std::make_unique<HttpClient>(QUrl(QStringLiteral("https://") + m_host))),
      m_storage(std::make_unique<HttpClient>(QUrl()))
{
    // Only API replies are read as JSON; from the storage only the status and the location header
    // are used.
    m_api->setExpectsJsonReply(true);
}

CloudAppEngine::~CloudAppEngine() = default;

bool CloudAppEngine::isConfigured() const
{
    return !m_host.isEmpty();
}

void CloudAppEngine::setCredentials(const QString& email, const QString& password)
{
    // The digest credentials are set on the API client only; the storage client never gets them.
    m_api->setDigestCredentials(email, password);
}

void CloudAppEngine::loadAccountInfo(Completion<QString> completion)
{
    // A successful reply without an e-mail counts as a failure, so this call also checks the
    // credentials.
    m_api->get(QStringLiteral("/account"), [completion](const HttpReply& reply) {
        if (!reply.ok()) {
            completion(std::nullopt, ServiceError::transportError(reply));
            return;
        }
        const QString email = reply.jsonObject().value(u"email").toString();
        if (email.isEmpty())
            completion(std::nullopt, badReply(QStringLiteral("CloudApp sent no account.")));
        else
            completion(email, std::nullopt);
    });
}

void CloudAppEngine::uploadData(const QByteArray& data, const QString& fileName,
                                Completion<CloudAppItem> completion)
{
    // The first of two steps: the API hands out a form (target URL and fields), then postToStorage
    // sends the file to that target.
    m_api->get(QStringLiteral("/items/new"),
               [this, data, fileName, completion](const HttpReply& reply) {
                   if (!reply.ok()) {
                       completion(std::nullopt, ServiceError::transportError(reply));
                       return;
                   }
                   postToStorage(reply, data, fileName, completion);
               });
}

void CloudAppEngine::postToStorage(const HttpReply& form, const QByteArray& data,
                                   const QString& fileName, Completion<CloudAppItem> completion)
{
    const QJsonObject json = form.jsonObject();
    // StrictMode makes a malformed URL invalid, so it ends in the no-more-uploads error below.
    const QUrl target(json.value(u"url").toString(), QUrl::StrictMode);
    // Without fields the account may upload no more.
    if (!json.value(u"params").isObject() || !target.isValid()) {
        completion(std::nullopt, badReply(QStringLiteral("CloudApp takes no more uploads now.")));
        return;
    }
    MultipartForm multipart;
    const QJsonObject params = json.value(u"params").toObject();
    // Each param becomes a form field, in the key order QJsonObject iterates.
    for (auto it = params.begin(); it != params.end(); ++it)
        multipart.addField(it.key(), fieldText(it.value()));
    // The storage reads the fields before the file, so the file comes last.
    multipart.addFile(QStringLiteral("file"), data, fileName, "application/octet-stream");

    HttpRequest request;
    request.method = "POST";
    request.url = target;
    request.header("Content-Type", multipart.contentType());
    request.body = multipart.body();
    // The storage client has an empty base URL and no credentials, so the request goes to the
    // target exactly as given.
    m_storage->send(request,
                    [this, completion](const HttpReply& reply) { readItem(reply, completion); });
}

void CloudAppEngine::readItem(const HttpReply& storage, Completion<CloudAppItem> completion)
{
    // The storage reports success by redirecting to the new item: a 303 goes on, a successful
    // status outside 301 to 303, such as 200, is reported as a missing location, and a failed one
    // such as 500 as a transport error.
    const bool redirected = storage.status >= 301 && storage.status <= 303;
    if (!redirected) {
        completion(std::nullopt, storage.ok() ? badReply(QStringLiteral("The storage did not say "
                                                                        "where the item is."))
                                              : ServiceError::transportError(storage));
        return;
    }
    // Followed only back to the API: the digest answer must not go anywhere else.
    const QUrl location(QString::fromUtf8(storage.header("location")), QUrl::StrictMode);
    if (!location.isValid() || location.scheme() != u"https" ||
        location.host().compare(m_host, Qt::CaseInsensitive) != 0) {
        completion(std::nullopt, badReply(QStringLiteral("The storage sent the upload to an "
                                                         "unknown address.")));
        return;
    }
    HttpRequest request;
    request.url = location;
    // Sent through the API client, so the request carries the digest credentials and the reply is
    // read as JSON.
    m_api->send(request, [completion](const HttpReply& reply) {
        if (!reply.ok()) {
            completion(std::nullopt, ServiceError::transportError(reply));
            return;
        }
        const QJsonObject item = reply.jsonObject();
        CloudAppItem out{item.value(u"name").toString(), item.value(u"url").toString(),
                         item.value(u"remote_url").toString()};
        // Both web links must pass ServiceLink::isAcceptable; the name may be empty.
        if (!ServiceLink::isAcceptable(out.pageUrl) || !ServiceLink::isAcceptable(out.remoteUrl))
            completion(std::nullopt,
                       badReply(QStringLiteral("CloudApp sent an item without web links.")));
        else
            completion(out, std::nullopt);
    });
}

} // namespace scrivlet
