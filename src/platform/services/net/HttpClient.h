// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/net/HttpReply.h"
#include "platform/services/net/HttpRequest.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace scrivlet {

// The program's one way to talk HTTP to a service: requests relative to an API root (a setting,
// never a literal) or to an address a service handed out, JSON, form, multipart or raw bodies,
// optional basic, bearer or digest authorisation, and the reply handed back on the main thread
// as an HttpReply. Nothing is retried, queued or cached, and redirects are not followed, so a
// key in the Authorization header never travels on to a host it was not meant for. Credentials
// go only to the API root's host: a request to any other address (a storage form) carries none,
// and a digest challenge from elsewhere is not answered.
//
// Digest credentials are given only in answer to the server's challenge, never up front; a
// second challenge for the same request means the server turned them down, which the reply
// reports as Failure::AuthenticationRejected. No cookies are kept or sent.
//
// The root must be https unless it names this machine: the Authorization header carries a
// service key, and plain http would show it to everyone on the way. Such a request is refused
// with an error before anything is sent.
//
// Tests point a service's host at a loopback fake server through setRouteForTesting(); there is
// deliberately no environment variable or setting for this, so a user's configuration can never
// send keys somewhere else.
//
// A request ends within its deadline, however the server behaves: the idle timeout alone would let
// a server that sends one byte every few seconds hold a request, and the window waiting on it,
// for ever. An answer is read in pieces of kReadChunkBytes as it comes, and cut off once it
// passes kMaxReplyBytes (or declares more than that in its head), so a flood stays in the
// network's buffers instead of ours. That holds for HTTP/1.1 over TLS, the only way this client
// talks beyond this machine: Qt's HTTP/2 and its plain-http reading of chunked answers take in
// whatever arrives, so HTTP/2 is never offered.
//
// Nothing here is logged: the callers decide what to report, and request headers hold secrets.
//
// Main thread only. Replies to a client that has gone are dropped, never delivered.
class HttpClient {
public:
    using Completion = std::function<void(const HttpReply&)>;

    // Replies are service answers (JSON documents, short texts); anything larger is refused
    // rather than held in memory.
    static constexpr qint64 kMaxReplyBytes = qint64(4) << 20;
    // Qt stops reading from the network while this much of an answer waits unread. Each piece
    // is a hand-over between Qt's network thread and ours: 64 KiB took a second for a reply at
    // the limit, this about half of that, and a flood still leaves the client holding about
    // kMaxReplyBytes.
    static constexpr qint64 kReadChunkBytes = qint64(256) << 10;
    // A server that accepts a connection and then says nothing gives up after this long.
    static constexpr int kTransferTimeoutMs = 60'000;

    // The overall deadline of a request: kAnswerDeadlineMs, plus the time its body takes at
    // kSlowUplinkBytesPerSecond (about 2 Mbit/s, the slow end of the DSL and mobile uplinks
    // people upload from), so that an upload is never cut off on a slow but working line.
    // Uploads are exports read whole: the largest picture export (Picture::kMaxPixels, 66
    // megapixels) is at most about 265 MB as a PNG, 2 + 17 = 19 minutes; a GIF export may
    // reach GifWriter::kMaxBytes (1 GiB), 2 + 68 = 70 minutes; a usual screenshot of a few
    // megabytes, a little over 2 minutes. Requests without a body end after 2 minutes.
    static constexpr int kAnswerDeadlineMs = 120'000;
    static constexpr qint64 kSlowUplinkBytesPerSecond = qint64(256) << 10;
    // The deadline of `request`: its own, or the one worked out above.
    static std::chrono::milliseconds deadlineFor(const HttpRequest& request);

    explicit HttpClient(QUrl apiRoot);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const QUrl& apiRoot() const { return m_apiRoot; }

    // Sends "Authorization: Basic base64(user:password)" with every request to the API root.
    void setBasicAuth(const QString& user, const QString& password);
    // Sends "Authorization: Bearer <token>" with every request to the API root.
    void setBearerToken(const QString& token);
    // Answers the API root's digest challenges with these.
    void setDigestCredentials(const QString& user, const QString& password);
    // When on, a non-empty body that is not a JSON object or array fails with NotJson.
    void setExpectsJsonReply(bool expects) { m_expectsJson = expects; }

    // POSTs `body` as application/json to `path` (starting with "/") under the API root.
    // `completion` runs once, on a later turn of the event loop, also when the request is
    // refused before sending.
    void postJson(const QString& path, const QJsonDocument& body, Completion completion);
    // GETs `path` (with `query`, already encoded) under the API root.
    void get(const QString& path, Completion completion, const QString& query = QString());
    // Sends any request; `completion` runs once, as for postJson.
    void send(const HttpRequest& request, Completion completion);

    // Sends requests for `host` to `loopbackBase` instead (its scheme, host, port and path
    // prefix). Answers false, changing nothing, unless the base is an http or https address on
    // this machine.
    static bool setRouteForTesting(const QString& host, const QUrl& loopbackBase);
    static void clearRoutesForTesting();

    // "localhost" or a loopback address (127.0.0.0/8, ::1).
    static bool isLoopbackHost(const QString& host);

private:
    // What a running request keeps besides Qt's reply: the answer read so far, why it was cut
    // off, if it was, and its deadline.
    struct Transfer;

    std::optional<Error> resolve(const HttpRequest& request, QUrl* url, bool* toApiRoot) const;
    void finish(QNetworkReply* reply, Transfer& transfer, const Completion& completion) const;
    QNetworkAccessManager* manager();

    QUrl m_apiRoot;
    QByteArray m_authorization;
    QString m_digestUser;
    QString m_digestPassword;
    bool m_expectsJson = false;
    // Made on first use as a child of the application object, so a client kept in a static
    // never outlives the network stack; replies to a gone client die with it.
    QPointer<QNetworkAccessManager> m_manager;
};

} // namespace scrivlet
