// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/keychain/Keychain.h"

#include <QMap>

namespace scrivlet {

// A keychain held in memory, for tests: it forgets everything with the process. A test can make
// it unavailable to see how callers take a keyring that is not there.
class MemoryKeychain final : public Keychain {
public:
    std::optional<QString> string(const QString& key, Error* error = nullptr) override;
    std::optional<Error> setString(const QString& key, const QString& value) override;
    std::optional<Error> remove(const QString& key) override;

    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    const QMap<QString, QString>& entries() const { return m_entries; }

private:
    std::optional<Error> unavailable() const;

    QMap<QString, QString> m_entries;
    bool m_unavailable = false;
};

} // namespace scrivlet
