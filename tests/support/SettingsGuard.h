// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace scrivlet::test {

// Puts the named keys of the program's settings back as they were when the guard was made, when
// it goes: a test that changes a process-wide setting leaves nothing behind for the tests after
// it, even when it stops half-way at a failed assertion.
class SettingsGuard {
public:
    explicit SettingsGuard(std::initializer_list<QString> keys,
                           UserDefaults& settings = UserDefaults::standard())
        : SettingsGuard(QStringList(keys), settings)
    {
    }
    explicit SettingsGuard(const QStringList& keys,
                           UserDefaults& settings = UserDefaults::standard())
        : m_settings(settings)
    {
        for (const QString& key : keys)
            m_saved.emplace_back(key, settings.persistentValue(key));
    }
    ~SettingsGuard()
    {
        for (const auto& [key, value] : m_saved)
            m_settings.setValue(key, value); // nil removes the key
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    UserDefaults& m_settings;
    std::vector<std::pair<QString, Value>> m_saved;
};

} // namespace scrivlet::test
