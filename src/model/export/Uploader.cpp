// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/Uploader.h"

#include "model/ModelConstants.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"

namespace scrivlet {

namespace {

// No service at all: what a window has until the application installs the sharing layer's.
class NoUploader final : public Uploader {
public:
    ServiceState selectedServiceState() override { return ServiceState::None; }
    MissingSettings missingSettings() override { return {}; }
    QString signInMessage() override { return QString(); }
    // Logs and answers false at once, with no sheet shown: without a service, every share action
    // stops at the chooser.
    void chooseService(QObject*, ChooserCompletion completion) override
    {
        Log::warning(logs::category, QStringLiteral("No upload services are installed"));
        completion(false);
    }
    void signIn(QObject*, SignInCompletion completion) override
    {
        // NotSignedIn with no error, so nothing more happens and the user sees no message.
        completion(SignInOutcome::NotSignedIn, std::nullopt);
    }
    void uploadFile(const QString&, const Document*, UploadCompletion completion) override
    {
        // Both strings are left empty, as the completion's contract requires whenever an error is
        // passed.
        completion(
            QString(), QString(),
            Error(Document::errorDomain, 0, QStringLiteral("No upload service is available.")));
    }
    void postUploadNotification(const QString&, const QString&, bool) override {}
};

Uploader* g_installed = nullptr;

} // namespace

Uploader& Uploader::shared()
{
    // Made on first call and kept for the program's life, so shared() has a service to return even
    // after setShared(nullptr).
    static NoUploader minimal;
    return g_installed ? *g_installed : minimal;
}

void Uploader::setShared(Uploader* uploader)
{
    // Stored without ownership; the caller keeps it alive while it is installed.
    g_installed = uploader;
}

} // namespace scrivlet
