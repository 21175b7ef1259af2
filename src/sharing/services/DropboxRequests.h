// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"
#include "platform/services/net/HttpRequest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class DropboxSession;
class HttpClient;
struct HttpReply;

// The Dropbox calls one requester makes, each with a fresh access token from the session: the
// account's name, a file upload into the application's folder, and the shared link of a file.
// A request whose token Dropbox calls expired is sent once more after a refresh.
//
// Failures come back as transport errors (ServiceError): Dropbox's HTTP status as the code, or a
// URL-loading code. A shared link that is not one to hand out (ServiceLink) is such a failure. The
// requester's replies die with it, so an owner that goes away is never called back.
class DropboxRequests {
public:
    template <typename T>
    using Completion =
        std::function<void(const std::optional<T>& value, const std::optional<Error>& error)>;

    explicit DropboxRequests(DropboxSession& session);
    ~DropboxRequests();
    DropboxRequests(const DropboxRequests&) = delete;
    DropboxRequests& operator=(const DropboxRequests&) = delete;

    // The account's display name.
    void loadAccountInfo(Completion<QString> completion);
    // Uploads `data` as "/<fileName>" (renamed by Dropbox when the name is taken); answers the
    // path Dropbox stored it under.
    void uploadFile(const QString& fileName, const QByteArray& data,
                    Completion<QString> completion);
    // The shared link of `path`, made or, when it exists already, looked up.
    void loadSharableLink(const QString& path, Completion<QString> completion);

    // The Dropbox-API-Arg header value of an upload: JSON with every character outside ASCII
    // escaped, since header values must be ASCII.
    static QByteArray uploadArgument(const QString& path);

private:
    using ReplyHandler = std::function<void(const HttpReply& reply)>;

    // Sends `request` on `client` with a token; retries once after a refresh on an expired one.
    void sendAuthorized(HttpClient& client, HttpRequest request, ReplyHandler handler,
                        bool retried = false);
    void listSharedLink(const QString& path, Completion<QString> completion);

    DropboxSession& m_session;
    std::unique_ptr<HttpClient> m_api;
    std::unique_ptr<HttpClient> m_content;
    // Cleared on destruction, so a token that arrives for a gone requester is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace scrivlet
