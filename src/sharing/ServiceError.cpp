// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ServiceError.h"

#include "platform/services/net/HttpReply.h"
#include "sharing/SharingConstants.h"

namespace scrivlet::ServiceError {

Error urlLoadingError(int code, const QString& description)
{
    return Error{urlLoadingDomain, code, description};
}

// An error already in one of these three domains passes through unchanged. Otherwise the failure
// kind picks a URL-loading code, and only with no failure does the HTTP status count. For example,
// Failure::None with status 404 gives HTTPStatus 404.
Error transportError(const HttpReply& reply)
{
    // A failure that never reached the wire (no token) is already in this form.
    if (reply.error && (reply.error->domain == httpStatusDomain ||
                        reply.error->domain == urlLoadingDomain || isServiceError(*reply.error)))
        return *reply.error;
    // A reply error from any other domain keeps only its description; its domain and code are
    // replaced.
    const QString description = reply.error ? reply.error->description : QString();
    switch (reply.failure) {
    case HttpReply::Failure::Offline:
        return urlLoadingError(NotConnectedToInternet, description);
    case HttpReply::Failure::HostNotFound:
        return urlLoadingError(CannotFindHost, description);
    case HttpReply::Failure::AuthenticationRejected:
        return urlLoadingError(UserCancelledAuthentication, description);
    case HttpReply::Failure::TimedOut:
        return urlLoadingError(TimedOut, description);
    case HttpReply::Failure::Other:
        return urlLoadingError(Unknown, description);
    case HttpReply::Failure::None:
        break;
    }
    // Status 0 means no status arrived. Both it and a 2xx status fall through to URL-loading -1.
    if (reply.status != 0 && (reply.status < 200 || reply.status > 299))
        return Error{httpStatusDomain, reply.status, description};
    return urlLoadingError(Unknown, description);
}

Error make(int code, const QString& name, const QString& description)
{
    // The service name travels in userInfo under serviceNameKey, where serviceName() reads it
    // back.
    Error error{sharing::serviceErrorDomain, code, description};
    error.userInfo.insert(sharing::serviceNameKey, name);
    return error;
}

bool isServiceError(const Error& error)
{
    return error.domain == sharing::serviceErrorDomain;
}

QString serviceName(const Error& error)
{
    return error.userInfo.value(sharing::serviceNameKey);
}

} // namespace scrivlet::ServiceError
