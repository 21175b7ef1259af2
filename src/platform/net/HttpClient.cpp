// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <map>
#include <memory>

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
    // The fully encoded form keeps the caller's percent escapes. Trailing slashes are stripped so
    // that "/base/" + "/v1" gives "/base/v1", not "/base//v1".
    QString prefix = base.path(QUrl::FullyEncoded);
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    return prefix + path;
}

std::optional<QJsonDocument> parseJson(const QByteArray& body)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Qt accepts only an object or an array at the top level, so an empty or scalar body leaves
    // json as nullopt.
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return document;
}

} // namespace

HttpClient::HttpClient(QUrl apiRoot) : m_apiRoot(std::move(apiRoot)) {}

HttpClient::~HttpClient()
{
    // Connections whose context is the manager go first, so no completion runs from here.
    delete m_manager.data();
}

void HttpClient::setBasicAuth(const QString& user, const QString& password)
{
    // The value is "user:password" in UTF-8, then Base64: "a" and "b" give "a:b", which becomes
    // "Basic YTpi".
    m_authorization = "Basic " + (user + u':' + password).toUtf8().toBase64();
}

void HttpClient::postJson(const QString& path, const QJsonDocument& body, Completion completion)
{
    // The manager is created first even for a refused request, because it is the context that the
    // queued refusal is delivered on.
    QNetworkAccessManager* nam = manager();
    QUrl url;
    if (std::optional<Error> refused = resolve(path, &url)) {
        HttpReply reply;
        reply.error = std::move(refused);
        // Same order as a real answer: the caller's code after postJson runs first.
        QTimer::singleShot(0, nam, [reply, completion = std::move(completion)] {
            if (completion)
                completion(reply);
        });
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (m_expectsJson)
        request.setRawHeader("Accept", "application/json");
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    // Redirects are not followed: a 3xx reaches finish() as a Status error, and Authorization is
    // never resent to the new location.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);

    QNetworkReply* reply = nam->post(request, body.toJson(QJsonDocument::Compact));
    // The progress and finish handlers share this flag, so finish() can tell an abort caused by
    // size from a network failure.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, nam,
                     [reply, tooLarge](qint64 received, qint64 total) {
                         // total is -1 when the server announces no length, so the size is then
                         // judged by `received` alone. The flag makes abort() run only once.
                         if (*tooLarge || (received <= kMaxReplyBytes && total <= kMaxReplyBytes))
                             return;
                         *tooLarge = true;
                         reply->abort();
                     });
    QObject::connect(reply, &QNetworkReply::finished, nam,
                     [this, reply, tooLarge, completion = std::move(completion)] {
                         finish(reply, *tooLarge, completion);
                     });
}

std::optional<Error> HttpClient::resolve(const QString& path, QUrl* url) const
{
    if (!m_apiRoot.isValid() || m_apiRoot.host().isEmpty() || !isWebScheme(m_apiRoot.scheme()))
        return HttpReply::makeError(Code::InvalidAddress,
                                    QStringLiteral("The service address is not an http or https "
                                                   "address."));
    // QNetworkAccessManager would send these as credentials of its own, and they would sit in
    // the settings file in the clear.
    if (!m_apiRoot.userInfo().isEmpty())
        return HttpReply::makeError(Code::InvalidAddress,
                                    QStringLiteral("The service address must not hold a user "
                                                   "name or password."));
    if (!path.startsWith(u'/'))
        return HttpReply::makeError(Code::InvalidAddress,
                                    QStringLiteral("The request path must start with \"/\"."));

    // The fragment is dropped and the path is joined onto the root's own path, in tolerant mode.
    QUrl target = m_apiRoot;
    target.setFragment(QString());
    target.setPath(joinPath(m_apiRoot, path), QUrl::TolerantMode);
    const auto route = routes().find(target.host());
    if (route != routes().end()) {
        const QUrl& base = route->second;
        target.setScheme(base.scheme());
        target.setHost(base.host());
        // A base without a port gives -1, which clears the original port.
        target.setPort(base.port());
        target.setPath(joinPath(base, target.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    }
    // The check runs after routing, so test traffic to loopback over plain http is allowed.
    if (target.scheme() != u"https" && !isLoopbackHost(target.host()))
        return HttpReply::makeError(Code::InsecureAddress,
                                    QStringLiteral("Refusing plain http to %1: the request would "
                                                   "carry credentials in the clear. Use an "
                                                   "https address.")
                                        .arg(target.host()));
    *url = target;
    return std::nullopt;
}

void HttpClient::finish(QNetworkReply* reply, bool tooLarge, const Completion& completion) const
{
    // The reply is freed later, so it stays readable for the rest of this call.
    reply->deleteLater();
    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The byte count catches bodies whose progress never went past the cap before finishing.
    if (tooLarge || reply->bytesAvailable() > kMaxReplyBytes) {
        out.error = HttpReply::makeError(
            Code::TooLarge,
            QStringLiteral("The server's reply is larger than %1 MiB.").arg(kMaxReplyBytes >> 20));
    } else {
        out.body = reply->readAll();
        out.json = parseJson(out.body);
        // Qt's own text for a status failure names the whole address; ours names the status.
        if (out.status != 0 && (out.status < 200 || out.status > 299))
            out.error = HttpReply::makeError(
                Code::Status,
                QStringLiteral("The server answered with HTTP status %1.").arg(out.status));
        else if (reply->error() != QNetworkReply::NoError || out.status == 0)
            out.error = HttpReply::makeError(Code::Network, reply->errorString());
        else if (m_expectsJson && !out.json && !out.body.trimmed().isEmpty())
            out.error = HttpReply::makeError(Code::NotJson,
                                             QStringLiteral("The server's reply is not JSON."));
    }
    if (completion)
        completion(out);
}

QNetworkAccessManager* HttpClient::manager()
{
    // The manager is created on first use and parented to the application object.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(QCoreApplication::instance());
    return m_manager;
}

bool HttpClient::setRouteForTesting(const QString& host, const QUrl& loopbackBase)
{
    // Only loopback bases are accepted, so a test route can never redirect traffic to another
    // machine.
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
