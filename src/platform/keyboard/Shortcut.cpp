// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keyboard/Shortcut.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/keyboard/ModifierFlags.h"
#include "platform/settings/UserDefaults.h"

#include <limits>

namespace scrivlet {

namespace {
const QString kKeyCodeKey = QStringLiteral("KeyCode");
const QString kModifierFlagsKey = QStringLiteral("ModifierFlags");
} // namespace

// Every negative code collapses to -1, so hasKey() and operator== see a single "no key" value.
// Masking drops bits other writers may set, so such bits never make two shortcuts differ.
Shortcut::Shortcut(int keyCode, quint32 modifierFlags)
    : m_keyCode(keyCode < 0 ? -1 : keyCode), m_modifierFlags(modifierFlags & ModifierFlags::kMask)
{
}

Qt::KeyboardModifiers Shortcut::modifiers() const
{
    return ModifierFlags::toQt(m_modifierFlags);
}

QKeySequence Shortcut::keySequence(const KeyboardLayout& layout) const
{
    if (!hasKey())
        return {};
    // The layout maps the stored key position to the Qt key it types; it is empty where the layout
    // has no key at that position.
    const auto key = layout.qtKey(m_keyCode);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(modifiers(), *key));
}

ArchiveClass Shortcut::archiveClass() const
{
    // The record is archived under kClassName, with NSObject listed as its superclass.
    return ArchiveClass{kClassName, {QStringLiteral("NSObject")}};
}

void Shortcut::encode(KeyedArchiver& archiver) const
{
    archiver.encodeInt(kKeyCodeKey, m_keyCode);
    archiver.encodeInt(kModifierFlagsKey, m_modifierFlags);
}

std::optional<QByteArray> Shortcut::data() const
{
    return KeyedArchiver::archiveRoot(*this);
}

std::optional<Shortcut> Shortcut::fromData(const QByteArray& data, QString* error)
{
    auto opened = KeyedUnarchiver::open(data);
    if (!opened.archive) {
        if (error)
            *error = opened.error;
        return std::nullopt;
    }
    KeyedUnarchiver& archive = *opened.archive;
    const auto record = archive.decodeRootObjectOfAnyClass();
    std::optional<qint64> keyCode;
    std::optional<qint64> flags;
    if (record) {
        // The bounds match int, so the int cast below cannot lose bits.
        keyCode = record->decodeInt(kKeyCodeKey, std::numeric_limits<qint32>::min(),
                                    std::numeric_limits<qint32>::max());
        // Writers store the bits as a signed or an unsigned word; only the mask's bits count.
        flags = record->decodeInt(kModifierFlagsKey, std::numeric_limits<qint64>::min(),
                                  std::numeric_limits<qint64>::max());
    }
    // This is checked after both decodes, so a failure while reading either field also rejects the
    // record.
    if (archive.failed() || !record) {
        if (error)
            *error = archive.failed() ? archive.error() : QStringLiteral("it holds no record");
        return std::nullopt;
    }
    // A missing key code gives no key, and missing flags give no modifiers. Flags stored as signed
    // -1 pass through quint64 to 0xFFFFFFFF, and the constructor then keeps only the kMask bits.
    return Shortcut(int(keyCode.value_or(-1)), quint32(quint64(flags.value_or(0))));
}

std::optional<Shortcut> Shortcut::stored(const UserDefaults& defaults, const QString& key)
{
    const auto data = defaults.dataValue(key);
    if (!data)
        return std::nullopt;
    QString error;
    // An unreadable record is logged and treated like a missing one, so callers fall back to their
    // default.
    auto shortcut = fromData(*data, &error);
    if (!shortcut)
        Log::warning(
            QStringLiteral("shortcuts"),
            QStringLiteral("The shortcut stored under %1 cannot be read: %2").arg(key, error));
    return shortcut;
}

} // namespace scrivlet
