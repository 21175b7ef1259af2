// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class HttpClient;
struct HttpReply;

// One file as CloudApp lists it: its name, its page and the file itself.
struct CloudAppItem {
    QString name;
    QString pageUrl;
    QString remoteUrl;
};

// CloudApp's JSON API, reached with HTTP digest authentication: the account's e-mail, and the
// upload of one file, which takes three steps. The API names a storage form (an address and its
// fields); the file is posted there, without our credentials; the storage answers with a
// redirect back to the API, which is followed (only to the API's own host) to read the new item.
//
// The password is given only in answer to the API's digest challenge, so it never travels in a
// header of its own or in an address. An item whose page or file link is not one to hand out
// (ServiceLink) is a failed upload. A password the API turns down shows as the URL-loading
// code -1012 (ServiceError), the others as HTTP status or URL-loading codes.
//
// The API host is a setting. Each engine has its own connection and keeps no cookies. Replies
// to an engine that has gone are dropped.
class CloudAppEngine {
public:
    template <typename T>
    using Completion =
        std::function<void(const std::optional<T>& value, const std::optional<Error>& error)>;

    CloudAppEngine();
    ~CloudAppEngine();
    CloudAppEngine(const CloudAppEngine&) = delete;
    CloudAppEngine& operator=(const CloudAppEngine&) = delete;

    bool isConfigured() const;
    void setCredentials(const QString& email, const QString& password);

    // The e-mail of the account the credentials belong to.
    void loadAccountInfo(Completion<QString> completion);
    // Uploads `data` under `fileName`.
    void uploadData(const QByteArray& data, const QString& fileName,
                    Completion<CloudAppItem> completion);

private:
    void postToStorage(const HttpReply& form, const QByteArray& data, const QString& fileName,
                       Completion<CloudAppItem> completion);
    void readItem(const HttpReply& storage, Completion<CloudAppItem> completion);

    QString m_host;
    std::unique_ptr<HttpClient> m_api;
    std::unique_ptr<HttpClient> m_storage;
};

} // namespace scrivlet
