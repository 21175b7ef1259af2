// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <optional>

namespace scrivlet {

// What came back for one request, handed to the caller on the main thread. A request that never
// reached a server has status 0 and an error; one that did keeps the status and the body even
// when the status is a failure, so a caller can read a service's own error text.
struct HttpReply {
    static inline const QString errorDomain = QStringLiteral("HTTP");

    enum class ErrorCode : int {
        // The address is empty, not http or https, or carries a user name or password.
        InvalidAddress = 1,
        // Plain http to a host other than this machine: credentials would travel in the clear.
        InsecureAddress = 2,
        // No answer: refused, unreachable, timed out, TLS failure.
        Network = 3,
        // An answer with a status outside 200-299.
        Status = 4,
        // The client expects JSON and the body is something else.
        NotJson = 5,
        // The body grew past HttpClient::kMaxReplyBytes.
        TooLarge = 6,
        // The server turned the given credentials down (its challenge came again).
        AuthenticationRejected = 7,
    };

    // Why no usable answer arrived, for callers that report a missing connection, an unknown
    // host or turned-down credentials differently from other failures.
    enum class Failure : int {
        None = 0,
        Offline = 1,
        HostNotFound = 2,
        AuthenticationRejected = 3,
        TimedOut = 4,
        Other = 5,
    };

    // 0 when no answer arrived.
    int status = 0;
    QByteArray body;
    // The body as JSON when it is a JSON object or array.
    std::optional<QJsonDocument> json;
    std::optional<Error> error;
    Failure failure = Failure::None;
    // The reply's header fields, names in lower case.
    QMap<QByteArray, QByteArray> headers;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // The body's JSON object; empty when the body is not one.
    QJsonObject jsonObject() const
    {
        return json && json->isObject() ? json->object() : QJsonObject();
    }
    bool ok() const { return !error.has_value(); }
    bool hasError(ErrorCode code) const { return error && error->code == int(code); }

    static Error makeError(ErrorCode code, const QString& description)
    {
        return Error{errorDomain, int(code), description};
    }
};

} // namespace scrivlet
