// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/settings/StoredShortcut.h"

#include "platform/base/core/Log.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedEncodable.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/framework/settings/UserDefaults.h"

#include <limits>

namespace scrivlet {

namespace {

// Key names under which encode writes the two integers and fromData reads them back.
const QString kKeyCodeKey = QStringLiteral("KeyCode");
const QString kModifierFlagsKey = QStringLiteral("ModifierFlags");

// Holds a copy of the shortcut so the archiver can write it as the root object, with class
// kClassName and NSObject as its superclass.
class ShortcutRecord final : public KeyedEncodable {
public:
    explicit ShortcutRecord(const Shortcut& shortcut) : m_shortcut(shortcut) {}

    ArchiveClass archiveClass() const override
    {
        return ArchiveClass{StoredShortcut::kClassName, {QStringLiteral("NSObject")}};
    }

    void encode(KeyedArchiver& archiver) const override
    {
        archiver.encodeInt(kKeyCodeKey, m_shortcut.keyCode());
        archiver.encodeInt(kModifierFlagsKey, m_shortcut.modifierFlags());
    }

private:
    Shortcut m_shortcut;
};

} // namespace

std::optional<QByteArray> StoredShortcut::data(const Shortcut& shortcut)
{
    // The result comes straight from archiveRoot, so a failed archive gives nullopt.
    return KeyedArchiver::archiveRoot(ShortcutRecord(shortcut));
}

std::optional<Shortcut> StoredShortcut::fromData(const QByteArray& data, QString* error)
{
    auto opened = KeyedUnarchiver::open(data);
    if (!opened.archive) {
        if (error)
            *error = opened.error;
        return std::nullopt;
    }
    KeyedUnarchiver& archive = *opened.archive;
    // Any class name is accepted here; only the two integer fields are checked.
    const auto record = archive.decodeRootObjectOfAnyClass();
    std::optional<qint64> keyCode;
    std::optional<qint64> flags;
    if (record) {
        // The key code must fit a signed 32-bit int, since it is narrowed to int below.
        keyCode = record->decodeInt(kKeyCodeKey, std::numeric_limits<qint32>::min(),
                                    std::numeric_limits<qint32>::max());
        // Writers store the bits as a signed or an unsigned word; only the mask's bits count.
        flags = record->decodeInt(kModifierFlagsKey, std::numeric_limits<qint64>::min(),
                                  std::numeric_limits<qint64>::max());
    }
    // Tested after both decodes, so a failure in either integer read is reported as well as a
    // failed root; the archive's own error wins over the missing-record message.
    if (archive.failed() || !record) {
        if (error)
            *error = archive.failed() ? archive.error() : QStringLiteral("it holds no record");
        return std::nullopt;
    }
    // A missing value falls back to -1 (no key) or 0 (no flags). The flags keep only their low 32
    // bits, so a signed -1 becomes 0xFFFFFFFF.
    return Shortcut(int(keyCode.value_or(-1)), quint32(quint64(flags.value_or(0))));
}

std::optional<Shortcut> StoredShortcut::read(const UserDefaults& defaults, const QString& key)
{
    const auto data = defaults.dataValue(key);
    // A key with no data value is simply absent and is not logged.
    if (!data)
        return std::nullopt;
    QString error;
    auto shortcut = fromData(*data, &error);
    if (!shortcut)
        Log::warning(
            QStringLiteral("shortcuts"),
            QStringLiteral("The shortcut stored under %1 cannot be read: %2").arg(key, error));
    return shortcut;
}

} // namespace scrivlet
