// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QJsonDocument>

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
    };

    // 0 when no answer arrived.
    int status = 0;
    QByteArray body;
    // The body as JSON when it is a JSON object or array.
    std::optional<QJsonDocument> json;
    std::optional<Error> error;

    bool ok() const { return !error.has_value(); }
    bool hasError(ErrorCode code) const { return error && error->code == int(code); }

    static Error makeError(ErrorCode code, const QString& description)
    {
        return Error{errorDomain, int(code), description};
    }
};

} // namespace scrivlet
