// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsLeakCheck.h"

#include "platform/formats/plist/PropertyList.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QFile>
#include <QStringList>

namespace scrivlet::test {

namespace {

// The stored settings as the file holds them once every change is written; nullopt when they
// cannot be read, so that a test breaking the file on purpose is not blamed for a leak.
std::optional<Value::Map> storedSettings()
{
    UserDefaults& settings = UserDefaults::standard();
    if (!settings.synchronize())
        return std::nullopt;
    QFile file(settings.filePath());
    if (!file.exists())
        return Value::Map();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PropertyList::readMap(file.readAll()).map;
}

QString shown(const Value::Map& map, const QString& key)
{
    const auto it = map.find(key);
    return it == map.end() ? QStringLiteral("unset") : it->second.debugString();
}

} // namespace

void SettingsLeakCheck::OnTestStart(const testing::TestInfo&)
{
    m_before = storedSettings();
}

void SettingsLeakCheck::OnTestEnd(const testing::TestInfo& test)
{
    const std::optional<Value::Map> after = storedSettings();
    if (!m_before || !after)
        return;
    QStringList changed;
    for (const auto& [key, value] : *m_before) {
        const auto it = after->find(key);
        if (it == after->end() || it->second.kind() != value.kind() || !(it->second == value))
            changed << QStringLiteral("%1 (%2 -> %3)")
                           .arg(key, value.debugString(), shown(*after, key));
    }
    for (const auto& [key, value] : *after)
        if (!m_before->contains(key))
            changed << QStringLiteral("%1 (unset -> %2)").arg(key, value.debugString());
    if (changed.isEmpty())
        return;
    // Put back, so the tests after this one start from the settings they would have had.
    for (const auto& [key, value] : *after)
        if (!m_before->contains(key))
            UserDefaults::standard().remove(key);
    for (const auto& [key, value] : *m_before)
        UserDefaults::standard().setValue(key, value);
    ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                  << " left settings changed; hold a SettingsGuard for: "
                  << changed.join(QStringLiteral(", ")).toStdString();
}

} // namespace scrivlet::test
