// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/keychain/Keychain.h"

namespace scrivlet {

// The desktop keyring through QtKeychain (the Secret Service on Linux: GNOME Keyring, KWallet).
// Entries are filed under the program's identifier as the service and the key as the account.
//
// QtKeychain works by jobs that finish later; each call here waits for its job in a local event
// loop, which the keyring normally answers within milliseconds. The insecure fallback (a plain
// settings file) is off.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(QString service);

    std::optional<QString> string(const QString& key, Error* error = nullptr) override;
    std::optional<Error> setString(const QString& key, const QString& value) override;
    std::optional<Error> remove(const QString& key) override;

private:
    QString m_service;
};

} // namespace scrivlet
