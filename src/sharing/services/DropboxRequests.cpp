// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/services/DropboxRequests.h"

#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/net/HttpClient.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/services/DropboxSession.h"
#include "sharing/services/ServiceLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace scrivlet {

namespace {

// Builds an HTTPS client for the host stored under `hostKey`. The setting is read once here, so a
// requester keeps the hosts it was made with.
std::unique_ptr<HttpClient> clientFor(const QString& hostKey)
{
    return std::make_unique<HttpClient>(
        QUrl(QStringLiteral("https://") + sharing::setting(hostKey)));
}

// A POST to `path` with `body` as compact JSON. The bearer token is added later by sendAuthorized,
// not here.
HttpRequest jsonPost(const QString& path, const QJsonObject& body)
{
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.header("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

// The failure for a reply that arrived but lacks what the caller needs: an empty name, a malformed
// path or a link that ServiceLink turns down.
Error badReply()
{
    return ServiceError::urlLoadingError(ServiceError::Unknown,
                                         QStringLiteral("Dropbox answered with something else "
                                                        "than expected."));
}

// Hands on a shared link Dropbox named, when it is one to hand out.
void answerLink(const QString& link, const DropboxRequests::Completion<QString>& completion)
{
    // An empty string fails here too, which is how a missing url in any reply becomes badReply.
    if (ServiceLink::isAcceptable(link))
        completion(link, std::nullopt);
    else
        completion(std::nullopt, badReply());
}

} // namespace

// The API client serves the JSON calls, and the content client serves only uploads, which go to
// their own host setting.
DropboxRequests::DropboxRequests(DropboxSession& session)
    : m_session(session), m_api(clientFor(sharing::keys::dropboxApiHost)),
      m_content(clientFor(sharing::keys::dropboxContentHost))
{
}

// Once the requester is gone, its m_alive member goes with it, and every weak copy taken in
// sendAuthorized expires.
DropboxRequests::~DropboxRequests()
{
    *m_alive = false;
}

QByteArray DropboxRequests::uploadArgument(const QString& path)
{
    // In "add" mode with autorename, a file of the same name is kept and the new one is stored
    // under another name.
    const QJsonObject arg{{"path", path}, {"mode", "add"}, {"autorename", true}, {"mute", false}};
    const QString json = QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact));
    QByteArray out;
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out;
}

// `retried` goes to authorize as forceRefresh, so the second attempt gets a newly refreshed token
// instead of the cached one.
void DropboxRequests::sendAuthorized(HttpClient& client, HttpRequest request, ReplyHandler handler,
                                     bool retried)
{
    std::weak_ptr<bool> alive = m_alive;
    m_session.authorize(
        [this, alive, &client, request, handler, retried](const std::optional<QString>& token,
                                                          const std::optional<Error>& error) {
            // Checked when the token arrives, since authorize may answer only after a network
            // refresh.
            if (alive.expired())
                return;
            if (!token) {
                // Handed on as a reply, so every caller has one failure path.
                HttpReply refused;
                refused.error = error;
                handler(refused);
                return;
            }
            // The token is set on the shared client just before each send, so the request carries
            // the token that was last handed out.
            client.setBearerToken(*token);
            client.send(request,
                        [this, &client, request, handler, retried](const HttpReply& reply) {
                            // Only a 401 naming an expired token is retried. Any other 401 or
                            // failure goes straight to the handler.
                            const bool expired =
                                reply.status == 401 && reply.body.contains("expired_access_token");
                            // The retry passes retried = true, so a second expiry reaches the
                            // handler instead of looping.
                            if (expired && !retried) {
                                sendAuthorized(client, request, handler, true);
                                return;
                            }
                            handler(reply);
                        });
        },
        retried);
}

void DropboxRequests::loadAccountInfo(Completion<QString> completion)
{
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/2/users/get_current_account");
    // The request has no body. The account is the one the token belongs to.
    sendAuthorized(*m_api, request, [completion](const HttpReply& reply) {
        if (!reply.ok()) {
            completion(std::nullopt, ServiceError::transportError(reply));
            return;
        }
        // Read from name.display_name. An empty or missing value counts as a bad reply.
        const QString name =
            reply.jsonObject().value(u"name").toObject().value(u"display_name").toString();
        if (name.isEmpty())
            completion(std::nullopt, badReply());
        else
            completion(name, std::nullopt);
    });
}

void DropboxRequests::uploadFile(const QString& fileName, const QByteArray& data,
                                 Completion<QString> completion)
{
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/2/files/upload");
    request.header("Content-Type", "application/octet-stream");
    // The file goes to the top of the application's folder, so "notes.txt" is sent as
    // "/notes.txt".
    request.header("Dropbox-API-Arg", uploadArgument(u'/' + fileName));
    request.body = data;
    sendAuthorized(*m_content, request, [completion](const HttpReply& reply) {
        if (!reply.ok()) {
            completion(std::nullopt, ServiceError::transportError(reply));
            return;
        }
        const QString path = reply.jsonObject().value(u"path_display").toString();
        // Accepts a path of at least two characters that starts with a slash. "/" alone or a name
        // without a leading slash fails.
        if (!path.startsWith(u'/') || path.size() < 2)
            completion(std::nullopt, badReply());
        else
            completion(path, std::nullopt);
    });
}

void DropboxRequests::loadSharableLink(const QString& path, Completion<QString> completion)
{
    // Dropbox answers either a new link or, with status 409, an error saying a link already
    // exists, which is handled below.
    sendAuthorized(
        *m_api,
        jsonPost(QStringLiteral("/2/sharing/create_shared_link_with_settings"), {{"path", path}}),
        [this, path, completion](const HttpReply& reply) {
            const QJsonObject json = reply.jsonObject();
            if (reply.ok()) {
                answerLink(json.value(u"url").toString(), completion);
                return;
            }
            // The file has a link already: Dropbox may name it in the error, else it is listed.
            if (reply.status == 409 &&
                json.value(u"error_summary").toString().startsWith(u"shared_link_already_exists")) {
                // The existing url sits at error.shared_link_already_exists.metadata.url. When it
                // is absent, listSharedLink asks for it in a second request.
                const QString existing = json.value(u"error")
                                             .toObject()
                                             .value(u"shared_link_already_exists")
                                             .toObject()
                                             .value(u"metadata")
                                             .toObject()
                                             .value(u"url")
                                             .toString();
                if (!existing.isEmpty())
                    answerLink(existing, completion);
                else
                    listSharedLink(path, completion);
                return;
            }
            // Any other failure, including a 409 for another reason, is passed on with its status.
            completion(std::nullopt, ServiceError::transportError(reply));
        });
}

void DropboxRequests::listSharedLink(const QString& path, Completion<QString> completion)
{
    // direct_only keeps only links to the file itself, not links to a folder above it.
    sendAuthorized(*m_api,
                   jsonPost(QStringLiteral("/2/sharing/list_shared_links"),
                            {{"path", path}, {"direct_only", true}}),
                   [completion](const HttpReply& reply) {
                       if (!reply.ok()) {
                           completion(std::nullopt, ServiceError::transportError(reply));
                           return;
                       }
                       const QJsonArray links = reply.jsonObject().value(u"links").toArray();
                       // The first listed link is taken. An empty list gives an empty string,
                       // which answerLink turns into badReply.
                       answerLink(links.isEmpty()
                                      ? QString()
                                      : links.first().toObject().value(u"url").toString(),
                                  completion);
                   });
}

} // namespace scrivlet
