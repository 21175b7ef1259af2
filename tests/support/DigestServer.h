// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeHttpServer.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace scrivlet::test {

// The server side of HTTP digest authentication (RFC 7616 with MD5 and qop "auth"), for fakes of
// services that use it: a request without a valid answer gets the challenge, one with the right
// answer for `user` and `password` passes.
class DigestServer {
public:
    // Holds the credentials that accepted requests must prove, for one realm.
    DigestServer(QByteArray user, QByteArray password, QByteArray realm = "Application")
        : m_user(std::move(user)), m_password(std::move(password)), m_realm(std::move(realm))
    {
    }

    // A 401 with a JSON body whose WWW-Authenticate names the realm, qop "auth", the fixed nonce
    // and an opaque value that clients echo back.
    FakeHttpResponse challenge() const
    {
        return FakeHttpResponse{401,
                                "{}",
                                "application/json",
                                {{"WWW-Authenticate", "Digest realm=\"" + m_realm +
                                                          "\", qop=\"auth\", "
                                                          "nonce=\"" +
                                                          m_nonce + "\", opaque=\"0pq\""}}};
    }

    // Parameters of an Authorization: Digest header.
    static QMap<QByteArray, QByteArray> parameters(const QByteArray& header)
    {
        QMap<QByteArray, QByteArray> out;
        // Any other scheme, or no header at all, yields an empty map.
        if (!header.startsWith("Digest "))
            return out;
        // Matches key=value where the value is either quoted, kept without its quotes, or bare up
        // to a comma or space. It is static, so it is compiled once.
        static const QRegularExpression pair(QStringLiteral("(\\w+)=(\"([^\"]*)\"|([^,\\s]*))"));
        auto it = pair.globalMatch(QString::fromLatin1(header.mid(7)));
        while (it.hasNext()) {
            const auto m = it.next();
            // Group 3 is null when the bare form matched, so group 4 is used; a quoted empty value
            // stays empty rather than falling through. QMap::insert replaces, so a repeated key
            // keeps its last value.
            out.insert(m.captured(1).toLatin1(),
                       (m.captured(3).isNull() ? m.captured(4) : m.captured(3)).toLatin1());
        }
        return out;
    }

    // Whether `request` carries the right answer to our challenge.
    bool accepts(const FakeHttpRequest& request) const
    {
        const auto p = parameters(request.header("authorization"));
        // A missing parameter reads as an empty QByteArray, so a request without a username or
        // nonce fails here.
        if (p.value("username") != m_user || p.value("nonce") != m_nonce)
            return false;
        // HA1 is MD5(user:realm:password) and HA2 is MD5(method:uri), each as lowercase hex. The
        // response is MD5(HA1:nonce:nc:cnonce:qop:HA2), built from the values the client sent.
        const QByteArray ha1 = md5(m_user + ':' + m_realm + ':' + m_password);
        const QByteArray ha2 = md5(request.method + ':' + p.value("uri"));
        const QByteArray expected = md5(ha1 + ':' + m_nonce + ':' + p.value("nc") + ':' +
                                        p.value("cnonce") + ':' + p.value("qop") + ':' + ha2);
        // The comparison is byte for byte, so the client's response must be in lowercase hex too.
        return p.value("response") == expected;
    }

    // Answers `ok` when the request is authenticated, else the challenge.
    FakeHttpResponse guard(const FakeHttpRequest& request, FakeHttpResponse ok) const
    {
        return accepts(request) ? std::move(ok) : challenge();
    }

private:
    static QByteArray md5(const QByteArray& data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    }

    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_realm;
    // Every challenge uses this one nonce, and accepts() requires it.
    QByteArray m_nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
};

// The parts of a multipart/form-data body, in order.
struct MultipartPart {
    // The header values after their names, trimmed; `data` is the raw bytes after the blank line.
    QByteArray disposition;
    QByteArray contentType;
    QByteArray data;
};

// Returns nothing when the content type names no boundary. Otherwise each part runs from a
// delimiter to the CRLF before the next delimiter.
inline std::vector<MultipartPart> parseMultipart(const FakeHttpRequest& request)
{
    std::vector<MultipartPart> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    // Everything after "boundary=" (9 characters) is taken as the boundary.
    const QByteArray delimiter = "--" + type.mid(at + 9);
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        // "--" right after a delimiter marks the closing one.
        if (request.body.mid(start, 2) == "--")
            break;
        // The CRLF before the next delimiter belongs to the delimiter, so it is not part of the
        // data.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        // Skips the CRLF that ends the delimiter line.
        const QByteArray part = request.body.mid(start + 2, next - start - 2);
        const qsizetype headerEnd = part.indexOf("\r\n\r\n");
        MultipartPart out;
        // Splitting on '\n' and trimming also drops the '\r' of each header line.
        for (const QByteArray& line : part.left(headerEnd).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            // The header names are matched in lower case, and 20 and 13 are the lengths of
            // "content-disposition:" and "content-type:".
            if (trimmed.toLower().startsWith("content-disposition:"))
                out.disposition = trimmed.mid(20).trimmed();
            else if (trimmed.toLower().startsWith("content-type:"))
                out.contentType = trimmed.mid(13).trimmed();
        }
        out.data = part.mid(headerEnd + 4);
        parts.push_back(out);
        // Moves past the CRLF to the next delimiter, where the loop continues.
        pos = next + 2;
    }
    return parts;
}

} // namespace scrivlet::test
