// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/HttpClient.h"

#include "platform/base/concurrency/Clock.h"
#include "platform/services/net/NetworkReachability.h"

#include <QAuthenticator>

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace scrivlet {

namespace {

using Code = HttpReply::ErrorCode;

// Host (lower case) → loopback base. Only the C++ test API writes here.
std::map<QString, QUrl>& routes()
{
    static std::map<QString, QUrl> map;
    return map;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == u"http" || scheme == u"https";
}

// "/base/" + "/v1/track" → "/base/v1/track", keeping any percent-encoding the caller made.
QString joinPath(const QUrl& base, const QString& path)
{
    QString prefix = base.path(QUrl::FullyEncoded);
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    return prefix + path;
}

// Properties of a reply while it runs: whether a challenge may be answered, whether one was,
// and whether a second one came.
constexpr const char* kMayAuthenticate = "scrivletMayAuthenticate";
constexpr const char* kAnswered = "scrivletAuthenticationAnswered";
constexpr const char* kAuthenticationRejected = "scrivletAuthenticationRejected";

HttpReply::Failure failureOf(QNetworkReply::NetworkError error)
{
    using Failure = HttpReply::Failure;
    if (NetworkReachability::isOffline())
        return Failure::Offline;
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return Failure::HostNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return Failure::TimedOut;
    default:
        return Failure::Other;
    }
}

// Our own texts: Qt's errorString() names the whole address, and addresses can carry tokens.
QString describe(HttpReply::Failure failure)
{
    using Failure = HttpReply::Failure;
    switch (failure) {
    case Failure::Offline:
        return QStringLiteral("The computer is not connected to the Internet.");
    case Failure::HostNotFound:
        return QStringLiteral("The server could not be found.");
    case Failure::TimedOut:
        return QStringLiteral("The server did not answer in time.");
    default:
        return QStringLiteral("The server could not be reached.");
    }
}

void drop(QByteArray& body)
{
    body.clear();
    body.squeeze();
}

std::optional<QJsonDocument> parseJson(const QByteArray& body)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return document;
}

} // namespace

struct HttpClient::Transfer {
    enum class Cut { None, TooLarge, PastDeadline };

    QByteArray body;
    Cut cut = Cut::None;
    ClockTimer deadline;

    // Ends the request for `why`. Qt reports the end at once, so nothing may touch the
    // transfer after this.
    void cutOff(QNetworkReply* reply, Cut why)
    {
        cut = why;
        drop(body);
        reply->abort();
    }

    // Refuses an answer whose head promises more than the limit before any of it is read.
    void checkDeclaredLength(QNetworkReply* reply)
    {
        bool known = false;
        const qint64 declared =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (cut == Cut::None && known && declared > kMaxReplyBytes)
            return cutOff(reply, Cut::TooLarge);
    }

    // Takes what Qt holds of the answer, no more than one byte past the limit.
    void read(QNetworkReply* reply)
    {
        while (cut == Cut::None && reply->bytesAvailable() > 0) {
            body +=
                reply->read(std::min(reply->bytesAvailable(), kMaxReplyBytes + 1 - body.size()));
            if (body.size() > kMaxReplyBytes)
                return cutOff(reply, Cut::TooLarge);
        }
    }
};

HttpClient::HttpClient(QUrl apiRoot) : m_apiRoot(std::move(apiRoot)) {}

HttpClient::~HttpClient()
{
    // Connections whose context is the manager go first, so no completion runs from here.
    delete m_manager.data();
}

void HttpClient::setBasicAuth(const QString& user, const QString& password)
{
    m_authorization = "Basic " + (user + u':' + password).toUtf8().toBase64();
}

void HttpClient::setBearerToken(const QString& token)
{
    m_authorization = "Bearer " + token.toUtf8();
}

void HttpClient::setDigestCredentials(const QString& user, const QString& password)
{
    m_digestUser = user;
    m_digestPassword = password;
}

void HttpClient::postJson(const QString& path, const QJsonDocument& body, Completion completion)
{
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.header("Content-Type", "application/json");
    request.body = body.toJson(QJsonDocument::Compact);
    send(request, std::move(completion));
}

void HttpClient::get(const QString& path, Completion completion, const QString& query)
{
    HttpRequest request;
    request.path = path;
    request.query = query;
    send(request, std::move(completion));
}

void HttpClient::send(const HttpRequest& out, Completion completion)
{
    QNetworkAccessManager* nam = manager();
    QUrl url;
    bool toApiRoot = false;
    if (std::optional<Error> refused = resolve(out, &url, &toApiRoot)) {
        HttpReply reply;
        reply.error = std::move(refused);
        // Same order as a real answer: the caller's code after send runs first.
        QTimer::singleShot(0, nam, [reply, completion = std::move(completion)] {
            if (completion)
                completion(reply);
        });
        return;
    }

    QNetworkRequest request(url);
    for (const auto& [name, value] : out.headers)
        request.setRawHeader(name, value);
    if (m_expectsJson)
        request.setRawHeader("Accept", "application/json");
    if (toApiRoot && !m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Qt's HTTP/2 takes in a stream's data as fast as the server sends it, whatever is left
    // unread; over HTTP/1.1 the read buffer size below holds the server back.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(out.timeoutMs > 0 ? out.timeoutMs : kTransferTimeoutMs);

    QNetworkReply* reply = nam->sendCustomRequest(request, out.method, out.body);
    reply->setProperty(kMayAuthenticate, toApiRoot && !m_digestUser.isEmpty());
    // Qt tells its network thread of the size only once the request has started there, on a
    // later turn: set now, the size would limit nothing but this side, so it is set again then.
    reply->setReadBufferSize(kReadChunkBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadChunkBytes); }, Qt::QueuedConnection);
    // Held by the connections below, which go with the reply; the deadline's task is cancelled
    // with the transfer and never runs once the reply has gone, so it may hold plain pointers.
    auto transfer = std::make_shared<Transfer>();
    transfer->deadline =
        Clock::shared().schedule(deadlineFor(out), reply, [reply, t = transfer.get()] {
            if (!reply->isFinished())
                t->cutOff(reply, Transfer::Cut::PastDeadline);
        });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, nam,
                     [reply, transfer] { transfer->checkDeclaredLength(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, nam,
                     [reply, transfer] { transfer->read(reply); });
    QObject::connect(reply, &QNetworkReply::finished, nam,
                     [this, reply, transfer, completion = std::move(completion)] {
                         finish(reply, *transfer, completion);
                     });
}

std::chrono::milliseconds HttpClient::deadlineFor(const HttpRequest& request)
{
    if (request.deadlineMs > 0)
        return std::chrono::milliseconds(request.deadlineMs);
    return std::chrono::milliseconds(kAnswerDeadlineMs +
                                     request.body.size() * 1000 / kSlowUplinkBytesPerSecond);
}

std::optional<Error> HttpClient::resolve(const HttpRequest& request, QUrl* url,
                                         bool* toApiRoot) const
{
    const bool relative = !request.path.isEmpty();
    const QUrl& base = relative ? m_apiRoot : request.url;
    if (!base.isValid() || base.host().isEmpty() || !isWebScheme(base.scheme()))
        return HttpReply::makeError(Code::InvalidAddress,
                                    QStringLiteral("The service address is not an http or https "
                                                   "address."));
    // QNetworkAccessManager would send these as credentials of its own, and they would sit in
    // the settings file in the clear.
    if (!base.userInfo().isEmpty())
        return HttpReply::makeError(Code::InvalidAddress,
                                    QStringLiteral("The service address must not hold a user "
                                                   "name or password."));
    if (relative && !request.path.startsWith(u'/'))
        return HttpReply::makeError(Code::InvalidAddress,
                                    QStringLiteral("The request path must start with \"/\"."));

    QUrl target = base;
    target.setFragment(QString());
    if (relative)
        target.setPath(joinPath(m_apiRoot, request.path), QUrl::TolerantMode);
    if (!request.query.isEmpty())
        target.setQuery(request.query, QUrl::TolerantMode);
    *toApiRoot = m_apiRoot.isValid() && target.scheme() == m_apiRoot.scheme() &&
                 target.host().compare(m_apiRoot.host(), Qt::CaseInsensitive) == 0 &&
                 target.port() == m_apiRoot.port();
    const auto route = routes().find(target.host().toLower());
    if (route != routes().end()) {
        const QUrl& loopback = route->second;
        target.setScheme(loopback.scheme());
        target.setHost(loopback.host());
        target.setPort(loopback.port());
        target.setPath(joinPath(loopback, target.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    }
    if (target.scheme() != u"https" && !isLoopbackHost(target.host()))
        return HttpReply::makeError(Code::InsecureAddress,
                                    QStringLiteral("Refusing plain http to %1: the request would "
                                                   "carry credentials in the clear. Use an "
                                                   "https address.")
                                        .arg(target.host()));
    *url = target;
    return std::nullopt;
}

void HttpClient::finish(QNetworkReply* reply, Transfer& transfer,
                        const Completion& completion) const
{
    reply->deleteLater();
    transfer.deadline.cancel();
    transfer.read(reply);
    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        out.headers.insert(name.toLower(), value);
    if (transfer.cut == Transfer::Cut::TooLarge) {
        out.error = HttpReply::makeError(
            Code::TooLarge,
            QStringLiteral("The server's reply is larger than %1 MiB.").arg(kMaxReplyBytes >> 20));
        out.failure = HttpReply::Failure::Other;
    } else if (transfer.cut == Transfer::Cut::PastDeadline) {
        out.failure = HttpReply::Failure::TimedOut;
        out.error = HttpReply::makeError(Code::Network, describe(out.failure));
    } else {
        out.body = std::exchange(transfer.body, QByteArray());
        out.json = parseJson(out.body);
        if (reply->property(kAuthenticationRejected).toBool()) {
            out.error = HttpReply::makeError(Code::AuthenticationRejected,
                                             QStringLiteral("The server turned the user name or "
                                                            "password down."));
            out.failure = HttpReply::Failure::AuthenticationRejected;
        } else if (out.status != 0 && (out.status < 200 || out.status > 299)) {
            // Qt's own text for a status failure names the whole address; ours names the status.
            out.error = HttpReply::makeError(
                Code::Status,
                QStringLiteral("The server answered with HTTP status %1.").arg(out.status));
        } else if (reply->error() != QNetworkReply::NoError || out.status == 0) {
            out.failure = failureOf(reply->error());
            out.error = HttpReply::makeError(Code::Network, describe(out.failure));
        } else if (m_expectsJson && !out.json && !out.body.trimmed().isEmpty()) {
            out.error = HttpReply::makeError(Code::NotJson,
                                             QStringLiteral("The server's reply is not JSON."));
        }
    }
    if (completion)
        completion(out);
}

QNetworkAccessManager* HttpClient::manager()
{
    if (m_manager)
        return m_manager;
    m_manager = new QNetworkAccessManager(QCoreApplication::instance());
    QObject::connect(m_manager, &QNetworkAccessManager::authenticationRequired, m_manager,
                     [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                         // Left unanswered, the request ends with the challenge's 401.
                         if (!reply->property(kMayAuthenticate).toBool())
                             return;
                         if (reply->property(kAnswered).toBool()) {
                             reply->setProperty(kAuthenticationRejected, true);
                             return;
                         }
                         reply->setProperty(kAnswered, true);
                         authenticator->setUser(m_digestUser);
                         authenticator->setPassword(m_digestPassword);
                     });
    return m_manager;
}

bool HttpClient::setRouteForTesting(const QString& host, const QUrl& loopbackBase)
{
    if (host.isEmpty() || !loopbackBase.isValid() || !isWebScheme(loopbackBase.scheme()) ||
        !isLoopbackHost(loopbackBase.host()))
        return false;
    routes()[host.toLower()] = loopbackBase;
    return true;
}

void HttpClient::clearRoutesForTesting()
{
    routes().clear();
}

bool HttpClient::isLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace scrivlet
