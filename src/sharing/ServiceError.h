// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QString>

namespace scrivlet {

struct HttpReply;

// The errors the sharing layer hands out, and the transport errors they are made from.
//
// A request that failed is first described the way the services' client libraries describe it:
// an HTTP status failure keeps its status as the code (domain "HTTPStatus"), a failure without
// an answer gets a URL-loading code (domain "URLLoading"): -1009 no Internet connection, -1003
// host not found, -1012 credentials turned down, -1001 timed out, -1 anything else. Each client
// then maps those codes to its service error (codes 1, 2, 3) by its own table. Nothing of the
// request's address reaches the description, since addresses can carry tokens.
namespace ServiceError {

inline const QString httpStatusDomain = QStringLiteral("HTTPStatus");
inline const QString urlLoadingDomain = QStringLiteral("URLLoading");

enum UrlLoadingCode : int {
    Unknown = -1,
    TimedOut = -1001,
    CannotFindHost = -1003,
    NotConnectedToInternet = -1009,
    UserCancelledAuthentication = -1012,
};

enum Code : int {
    AuthenticationFailed = 1,
    NoInternetConnection = 2,
    ServiceProblem = 3,
};

// The transport error of a failed reply (the reply must carry an error).
Error transportError(const HttpReply& reply);
// A URL-loading error with our own description.
Error urlLoadingError(int code, const QString& description);

// A service error of `serviceName`; the description stays empty unless given (the overlay words
// each code itself).
Error make(int code, const QString& serviceName, const QString& description = QString());
bool isServiceError(const Error& error);
QString serviceName(const Error& error);

} // namespace ServiceError

} // namespace scrivlet
