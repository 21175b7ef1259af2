// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/clients/UploadingClient.h"

#include "platform/base/core/NotificationCenter.h"
#include "sharing/SharingConstants.h"
#include "sharing/uploads/Upload.h"

#include <QTimer>

#include <algorithm>

namespace scrivlet {

// Nothing to release by hand: the owned uploads go with the vector, and queued removals go with
// m_context, so none runs after the client has gone.
UploadingClient::~UploadingClient() = default;

void UploadingClient::addUpload(std::unique_ptr<Upload> upload)
{
    // A null upload is ignored, so uploadCount counts only real uploads.
    if (upload)
        m_uploads.push_back(std::move(upload));
}

void UploadingClient::removeUpload(Upload* upload)
{
    // The upload usually asks from inside its own callback, so it must outlive this call.
    QTimer::singleShot(0, &m_context, [this, upload] {
        const auto found =
            std::find_if(m_uploads.begin(), m_uploads.end(),
                         [upload](const auto& owned) { return owned.get() == upload; });
        // A second removal queued for the same upload finds nothing and does nothing.
        if (found != m_uploads.end())
            m_uploads.erase(found);
    });
}

bool UploadingClient::beginSignIn(SignInCompletion completion)
{
    // Only the state is checked, so a completion left over from an ended sign-in that was never
    // called is replaced by the new one.
    if (m_signIn == SignIn::Running)
        return false;
    m_signIn = SignIn::Running;
    m_signInCompletion = std::move(completion);
    return true;
}

bool UploadingClient::completeSignIn(const std::optional<Error>& error)
{
    if (!m_signInCompletion)
        return false;
    // Moved out and cleared before the call, because a moved-from std::function is not reliably
    // empty; a completion that starts a new sign-in from inside itself keeps its own, and a nested
    // completeSignIn finds nothing to call.
    SignInCompletion completion = std::move(m_signInCompletion);
    m_signInCompletion = nullptr;
    // The Running state is left as it is; callers end it with endSignIn.
    completion(error);
    return true;
}

void UploadingClient::postSignedIn() const
{
    NotificationCenter::defaultCenter().post(sharing::notifications::serviceDidSignIn);
}

void UploadingClient::postSignedOut() const
{
    NotificationCenter::defaultCenter().post(sharing::notifications::serviceDidSignOut);
}

} // namespace scrivlet
