// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keychain/Keychain.h"

#include "platform/services/keychain/SecretServiceKeychain.h"

namespace scrivlet {

namespace {

// The service name entries are filed under in the keyring.
const QString kService = QStringLiteral("se.kestov.Vorn");

std::shared_ptr<Keychain>& slot()
{
    static std::shared_ptr<Keychain> keychain;
    return keychain;
}

} // namespace

Keychain& Keychain::shared()
{
    if (!slot())
        slot() = std::make_shared<SecretServiceKeychain>(kService);
    return *slot();
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain)
{
    slot() = std::move(keychain);
}

} // namespace scrivlet
