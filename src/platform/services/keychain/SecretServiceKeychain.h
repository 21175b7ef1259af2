// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/keychain/Keychain.h"

#include <chrono>

namespace scrivlet {

// The desktop keyring through QtKeychain (the Secret Service on Linux: GNOME Keyring, KWallet).
// Entries are filed under the program's identifier as the service and the key as the account.
//
// QtKeychain works by jobs that finish later; each call here waits for its job in a local event
// loop, which the keyring normally answers within milliseconds. The wait has a limit: a keyring
// that hangs, or a prompt nobody answers, fails the call as Unavailable instead of holding the
// program (whose user input the wait shuts out) for ever. The insecure fallback (a plain settings
// file) is off.
class SecretServiceKeychain final : public Keychain {
public:
    // How long a call waits. Generous, because the keyring may be asking the user for its
    // password first (a locked login keyring shows a prompt): a person needs time to notice the
    // prompt, recall the password and type it. Two minutes covers that, and still frees the
    // program when nobody is there.
    static constexpr std::chrono::milliseconds defaultAnswerLimit = std::chrono::minutes(2);

    explicit SecretServiceKeychain(QString service,
                                   std::chrono::milliseconds answerLimit = defaultAnswerLimit);

    std::optional<QString> string(const QString& key, Error* error = nullptr) override;
    std::optional<Error> setString(const QString& key, const QString& value) override;
    std::optional<Error> remove(const QString& key) override;

    // Whether a request the program stopped waiting for is still with the keyring. QtKeychain
    // runs requests one after the other, so until it ends a new call could only time out behind
    // it: new calls fail at once instead, as Unavailable.
    static bool hasUnansweredRequest();

private:
    QString m_service;
    std::chrono::milliseconds m_answerLimit;
};

} // namespace scrivlet
