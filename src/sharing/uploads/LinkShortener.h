// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace scrivlet {

class HttpClient;
struct HttpReply;

// Shortens a link through a Bitly v3 compatible service (host and access token are settings):
// "GET https://<host>/v3/shorten?access_token=<token>&longUrl=<link>". The link is
// percent-encoded as a whole, so the service reads it back unchanged.
//
// Shortening never fails an upload: no reply within 15 seconds, a reply that is not JSON, a
// status other than 200 (also reported as "Bitly Error") or a reply without a link to hand out
// (ServiceLink) all give the unshortened link. The request's address holds the token, so it is
// never logged; of a bad reply, the log gets the status and the start of the body.
//
// The completion runs once, on the main thread, on a later turn; never when the shortener has
// gone first.
class LinkShortener {
public:
    using Completion = std::function<void(const QString& link)>;

    static constexpr int kTimeoutMs = 15'000;

    LinkShortener();
    ~LinkShortener();
    LinkShortener(const LinkShortener&) = delete;
    LinkShortener& operator=(const LinkShortener&) = delete;

    void shorten(const QString& longLink, Completion completion);

    // "access_token=<token>&longUrl=<encoded link>".
    static QString query(const QString& token, const QString& longLink);
    // The link a reply gives; logs and reports what went wrong.
    static QString linkFromReply(const HttpReply& reply, const QString& longLink);

    // Tests shorten the wait.
    void setTimeoutForTesting(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    std::unique_ptr<HttpClient> m_http;
    int m_timeoutMs = kTimeoutMs;
    // Owns the next-turn answer when nothing is sent.
    QObject m_context;
};

} // namespace scrivlet
