// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keychain/MemoryKeychain.h"

namespace scrivlet {

// Shared gate for the three operations: while a test has set the flag, each of them returns this
// same Unavailable error and leaves the entries untouched.
std::optional<Error> MemoryKeychain::unavailable() const
{
    if (!m_unavailable)
        return std::nullopt;
    return Error{errorDomain, int(ErrorCode::Unavailable),
                 QStringLiteral("The keyring is not available.")};
}

std::optional<QString> MemoryKeychain::string(const QString& key, Error* error)
{
    if (std::optional<Error> failure = unavailable()) {
        // The error is reported only when the caller passed a place for it.
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    const auto found = m_entries.constFind(key);
    // A missing key gives nullopt and leaves `error` as it was.
    if (found == m_entries.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<Error> MemoryKeychain::setString(const QString& key, const QString& value)
{
    if (std::optional<Error> failure = unavailable())
        return failure;
    // QMap::insert replaces any value already under the key.
    m_entries.insert(key, value);
    return std::nullopt;
}

std::optional<Error> MemoryKeychain::remove(const QString& key)
{
    if (std::optional<Error> failure = unavailable())
        return failure;
    // Removing a key that is not there changes nothing and still succeeds.
    m_entries.remove(key);
    return std::nullopt;
}

} // namespace scrivlet
