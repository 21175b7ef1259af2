// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/LinkShortener.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/MixpanelEventt.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/net/HttpClient.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/services/ServiceLink.h"

#include <QJsonObject>
#include <QJsonParseError>
#include <QTimer>

namespace scrivlet {

namespace {

// "integerValue" reading: a number truncated, a string by its leading digits, else 0.
qint64 integerOf(const QJsonValue& value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        qsizetype end = 0;
        if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
            ++end;
        while (end < text.size() && text[end].isDigit())
            ++end;
        return text.left(end).toLongLong();
    }
    return 0;
}

// A reply may hold up to HttpClient::kMaxReplyBytes of anything; the log gets its start.
constexpr qsizetype kLoggedBodyBytes = 256;

// "(HTTP 200, 5120 bytes) "{\"status_code\":500,…"…": the status, the size and the quoted start
// of the body, on one line.
QString describe(const HttpReply& reply)
{
    const QString start = QString::fromUtf8(reply.body.left(kLoggedBodyBytes));
    return QStringLiteral("(HTTP %1, %2 bytes) %3%4")
        .arg(reply.status)
        .arg(reply.body.size())
        .arg(Log::quoted(start),
             reply.body.size() > kLoggedBodyBytes ? QStringLiteral("…") : QString());
}

void logBadResponse(const HttpReply& reply)
{
    Log::warning(sharing::logCategory,
                 QStringLiteral("Bad Bitly response %1").arg(describe(reply)));
}

} // namespace

LinkShortener::LinkShortener() = default;
LinkShortener::~LinkShortener() = default;

QString LinkShortener::query(const QString& token, const QString& longLink)
{
    return QStringLiteral("access_token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)) +
           QStringLiteral("&longUrl=") + QString::fromLatin1(QUrl::toPercentEncoding(longLink));
}

void LinkShortener::shorten(const QString& longLink, Completion completion)
{
    const QString host = sharing::setting(sharing::keys::bitlyHost);
    const QString token = sharing::setting(sharing::keys::bitlyAccessToken);
    m_http = std::make_unique<HttpClient>(QUrl(QStringLiteral("https://") + host));
    if (host.isEmpty() || token.isEmpty()) {
        Log::info(sharing::logCategory, QStringLiteral("The link shortener is not configured."));
        QTimer::singleShot(0, &m_context, [completion, longLink] { completion(longLink); });
        return;
    }
    HttpRequest request;
    request.path = QStringLiteral("/v3/shorten");
    request.query = query(token, longLink);
    // Within the time, not within that much silence: a service that answers a byte at a time
    // would otherwise hold the upload for the client's own deadline.
    request.timeoutMs = m_timeoutMs;
    request.deadlineMs = m_timeoutMs;
    m_http->send(request, [completion, longLink](const HttpReply& reply) {
        completion(linkFromReply(reply, longLink));
    });
}

QString LinkShortener::linkFromReply(const HttpReply& reply, const QString& longLink)
{
    if (reply.body.isEmpty()) {
        Log::warning(sharing::logCategory, QStringLiteral("Received no bitly data"));
        return longLink;
    }
    QJsonParseError parseError{};
    const QJsonDocument json = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        Log::warning(sharing::logCategory,
                     QStringLiteral("Error parsing bitly JSON: %1").arg(parseError.errorString()));
        return longLink;
    }
    const QJsonObject object = json.object();
    if (!json.isObject()) {
        logBadResponse(reply);
        return longLink;
    }
    if (integerOf(object.value(u"status_code")) != 200) {
        logBadResponse(reply);
        QJsonObject properties;
        for (const QString& key : {QStringLiteral("status_code"), QStringLiteral("status_txt")}) {
            if (object.contains(key))
                properties.insert(key, object.value(key));
        }
        MixpanelEventt::track(analytics::events::bitlyError, properties);
        return longLink;
    }
    // The short link is handed out as the upload's result.
    const QString shortLink = object.value(u"data").toObject().value(u"url").toString();
    if (!ServiceLink::isAcceptable(shortLink)) {
        logBadResponse(reply);
        return longLink;
    }
    return shortLink;
}

} // namespace scrivlet
