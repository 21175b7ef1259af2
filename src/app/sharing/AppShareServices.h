// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/share/ShareServices.h"

namespace scrivlet {

class UserNotificationCenter;

// The editor's share actions served by the upload clients of the sharing layer and the program's
// notifications: the selected client, the service chooser, each service's sign-in and the
// "Upload Complete" notification, whose answers (shown while active, the click) the application
// delegate gives.
//
// Errors an upload hands back that are not the services' own (a transport or file failure that no
// client mapped) reach the editor as they are; it shows them as a general failure.
class AppShareServices final : public ShareServices {
public:
    explicit AppShareServices(UserNotificationCenter* notifications = nullptr);

    // Registers the share settings and installs the program's services for every editor window.
    static void install();

    ServiceState selectedServiceState() override;
    MissingSettings missingSettings() override;
    QString signInMessage() override;
    void chooseService(QWidget* window, ChooserCompletion completion) override;
    void signIn(QWidget* window, SignInCompletion completion) override;
    void uploadFile(const QString& filePath, const Document* document,
                    UploadCompletion completion) override;
    void postUploadNotification(const QString& fileName, const QString& link,
                                bool forceShow) override;

private:
    UserNotificationCenter& notifications() const;

    UserNotificationCenter* m_notifications;
};

} // namespace scrivlet
