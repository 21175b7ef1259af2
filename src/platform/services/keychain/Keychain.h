// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QString>

#include <memory>
#include <optional>

namespace scrivlet {

// The user's secrets (service passwords, sign-in tokens), kept by key in the desktop's keyring.
// Nothing here writes a secret anywhere else: no file, no log line, no error text. When the
// keyring cannot be reached the operations fail with an error; they never fall back to storing
// in the clear.
//
// Main thread only. The calls answer at once: callers ask "is this account signed in?" in the
// middle of building a menu, the way they read a setting.
class Keychain {
public:
    static inline const QString errorDomain = QStringLiteral("Keychain");
    enum class ErrorCode : int {
        // No keyring service is running, it refused us, or it did not answer in time. Nothing
        // is known about the entry then: callers keep what they have.
        Unavailable = 1,
        // The keyring answered with a failure of its own.
        Failed = 2,
    };

    virtual ~Keychain() = default;

    // The string under `key`; nullopt when there is none, or when the keyring could not be read
    // (then `error`, when given, says why).
    virtual std::optional<QString> string(const QString& key, Error* error = nullptr) = 0;
    // Stores `value` under `key`, replacing what was there.
    virtual std::optional<Error> setString(const QString& key, const QString& value) = 0;
    // Removes the string under `key`; removing a missing key succeeds.
    virtual std::optional<Error> remove(const QString& key) = 0;

    // The program's keychain: the desktop's Secret Service unless another was installed.
    static Keychain& shared();
    // Installs `keychain` (a MemoryKeychain in tests); nullptr goes back to the default.
    static void setShared(std::shared_ptr<Keychain> keychain);
};

} // namespace scrivlet
