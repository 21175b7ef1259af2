// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace scrivlet {

// One request for HttpClient::send. It names its target either by a path under the client's API
// root or, for addresses a service hands out (a storage form, a redirect), by a whole URL; both
// pass the same checks (http or https, no user info, https unless on this machine).
struct HttpRequest {
    QByteArray method = "GET";
    // A path under the API root, starting with "/", percent-encoded where it needs to be.
    QString path;
    // The whole address, used when `path` is empty.
    QUrl url;
    // The query, already percent-encoded, without the "?".
    QString query;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // How long the server may stay silent; 0 means HttpClient::kTransferTimeoutMs.
    int timeoutMs = 0;
    // How long the whole request may take; 0 means HttpClient::deadlineFor's, worked out from
    // the body's size.
    int deadlineMs = 0;

    HttpRequest& header(const QByteArray& name, const QByteArray& value)
    {
        headers.emplace_back(name, value);
        return *this;
    }

    // "a=1&b=x%20y": each name and value percent-encoded (everything but the unreserved
    // characters), for a query or an application/x-www-form-urlencoded body.
    static QString encodeForm(const std::vector<std::pair<QString, QString>>& fields)
    {
        QString out;
        for (const auto& [name, value] : fields) {
            if (!out.isEmpty())
                out += u'&';
            out += QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        return out;
    }
};

} // namespace scrivlet
