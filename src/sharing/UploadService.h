// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/export/Uploader.h"

#include <QObject>

#include <memory>
#include <vector>

namespace scrivlet {

class Client;
class LinkShortener;
class UserNotificationCenter;

// The program's upload service, the one door to sharing: it picks the selected service's client,
// its chooser and sign-in, runs the upload, shortens a share page, checks the link it hands out
// and records it in the recent uploads, and posts "Upload Complete". The clients and their
// uploads only send files and form links; what happens to a link afterwards happens here.
//
// A link is the upload's result only if it is a link to hand out (ServiceLink) and a record the
// recent uploads can keep; anything else ends the upload as the service's problem. The record is
// added after the completion has run, so whoever gets the link sees it first.
//
// Errors an upload hands back that are not the services' own (a transport or file failure that no
// client mapped) reach the caller as they are.
//
// Main thread only.
class UploadService final : public Uploader {
public:
    // `notifications` (not owned) gets "Upload Complete"; by default the program's.
    explicit UploadService(UserNotificationCenter* notifications = nullptr);
    ~UploadService() override;
    UploadService(const UploadService&) = delete;
    UploadService& operator=(const UploadService&) = delete;

    static UploadService& shared();
    // Installs the program's service for every window (Uploader::setShared).
    static void install();

    ServiceState selectedServiceState() override;
    MissingSettings missingSettings() override;
    QString signInMessage() override;
    void chooseService(QObject* window, ChooserCompletion completion) override;
    void signIn(QObject* window, SignInCompletion completion) override;
    // Uploads to the selected client; an error at once when none is signed in.
    void uploadFile(const QString& filePath, const Document* document,
                    UploadCompletion completion) override;
    // Uploads to `client`, which must be signed in (a client that is not starts nothing and never
    // answers). The link type is read now, as the upload reads it.
    void uploadFile(Client& client, const QString& filePath, const Document* document,
                    UploadCompletion completion);
    void postUploadNotification(const QString& fileName, const QString& link,
                                bool forceShow) override;

private:
    // Shortens `link`; `completion` gets the short link or, when shortening fails, `link`. Never
    // called once the service has gone.
    void getShortVornLink(const QString& link, std::function<void(const QString&)> completion);
    UserNotificationCenter& notifications() const;

    UserNotificationCenter* m_notifications;
    std::vector<std::unique_ptr<LinkShortener>> m_shorteners;
    // Owns the queued clean-ups, so none runs after the service has gone.
    QObject m_context;
};

} // namespace scrivlet
