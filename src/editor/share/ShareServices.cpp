// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/share/ShareServices.h"

#include "editor/EditorConstants.h"
#include "platform/core/Log.h"

namespace scrivlet {

namespace {

// No service at all: what the editor has until the application installs its services.
class NoShareServices final : public ShareServices {
public:
    // With None, an upload goes to the chooser, which this class cannot show.
    ServiceState selectedServiceState() override { return ServiceState::None; }
    MissingSettings missingSettings() override { return {}; }
    QString signInMessage() override { return QString(); }
    void chooseService(QWidget*, ChooserCompletion completion) override
    {
        // The chooser reports that nothing was chosen, so the action stops there.
        Log::warning(editorLogs::category, QStringLiteral("No upload services are installed"));
        completion(false);
    }
    void signIn(QWidget*, SignInCompletion completion) override
    {
        // NotSignedIn with no error ends the sign-in quietly.
        completion(SignInOutcome::NotSignedIn, std::nullopt);
    }
    void uploadFile(const QString&, const Document*, UploadCompletion completion) override
    {
        // The link and the file name stay empty beside the error, as UploadCompletion requires.
        completion(QString(), QString(),
                   Error(QStringLiteral("ScrivletError"), 0,
                         QStringLiteral("No upload service is available.")));
    }
    void postUploadNotification(const QString&, const QString&, bool) override {}
};

ShareServices* g_installed = nullptr;

} // namespace

ShareServices& ShareServices::shared()
{
    // This static is built on first use, so shared() can return a reference before anything is
    // installed.
    static NoShareServices minimal;
    return g_installed ? *g_installed : minimal;
}

void ShareServices::setShared(ShareServices* services)
{
    // Only the pointer is kept; the caller must keep the object alive until it calls
    // setShared(nullptr).
    g_installed = services;
}

} // namespace scrivlet
