// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"
#include "platform/base/core/Value.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace scrivlet {

// The program's settings. Two domains are searched in turn: the persistent one, kept in a
// property-list file, and the registration domain, the built-in values the program registers at
// start and never writes. Removing a key from the persistent domain lets the registered value
// show through again.
//
// Every change of a key's effective value is announced through Observable, with the old and new
// values, whether it comes from setValue, remove or registerDefaults. Changes are written
// together on the next turn of the event loop (one write for a burst of changes), by
// synchronize(), and by the destructor.
//
// The file is outside input: a file that cannot be read or is not a sound property list is
// reported, moved aside to "<name>.corrupt" so that nothing is lost silently, and the store goes
// on with the registered values.
//
// Main thread only.
class UserDefaults : public Observable {
public:
    // Loads `filePath` if it exists; the file and its folder are created on the first write.
    // Every write leaves the file readable by this user only (0600) in a folder only this user
    // may enter (0700), whatever modes an older version left them with.
    explicit UserDefaults(QString filePath);
    ~UserDefaults() override;

    // The program's store, on defaultFilePath(). Pending changes are written when the
    // application object goes away.
    static UserDefaults& standard();
    // $XDG_CONFIG_HOME/scrivlet/defaults.plist.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // Merges `defaults` into the registration domain (a later registration of a key wins). Nil
    // entries are ignored. Announces every key whose effective value changes.
    void registerDefaults(const Value::Map& defaults);

    // The persistent value, else the registered one, else nil.
    Value value(const QString& key) const override;
    // Stores `value` in the persistent domain; nil removes the key. Answers false, changing
    // nothing, for values a property list cannot hold (see PropertyList::isStorable).
    bool setValue(const QString& key, const Value& value) override;
    // Removes the persistent value, so the registered one (or nil) shows through.
    void remove(const QString& key);
    // The value of the persistent domain alone; nil when the key is not set there, so that
    // setValue(key, persistentValue(key)) puts a key back exactly as it was.
    Value persistentValue(const QString& key) const;

    // Typed reads with the classic coercions.
    //
    // boolValue: a number is true when nonzero. A string is true for "YES" or "true" and false
    // for "NO" or "false" (any case, surrounding blanks ignored); any other string is read as an
    // integer (below) and is true when nonzero, so "1" is true and "0" or "maybe" false.
    // Anything else, and a missing key, is false.
    bool boolValue(const QString& key) const;
    // A number is truncated toward zero (NaN or out of range gives 0). A string gives the
    // integer its start spells: blanks, an optional sign, digits ("12abc" is 12, "3.9" is 3,
    // "abc" is 0), clamped to the 64-bit range. Anything else gives 0.
    qint64 integerValue(const QString& key) const;
    // A number as is; a string gives the decimal number its start spells ("2.5e3 units" is
    // 2500), else 0. Anything else gives 0.
    double doubleValue(const QString& key) const;
    // doubleValue() through single precision.
    float floatValue(const QString& key) const;
    // A string as is; a number in its string form (integers in decimal, reals in the shortest
    // form that reads back the same, booleans as "1" and "0"). Anything else gives nullopt.
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<Value::List> listValue(const QString& key) const;
    std::optional<Value::Map> mapValue(const QString& key) const;

    // Writes pending changes now. Answers whether the file is up to date; a failed write is
    // logged and tried again by the next change or call.
    bool synchronize();

private:
    void load();
    void setAside(const QString& reason);
    void scheduleWrite();
    Value registeredValue(const QString& key) const;

    QString m_filePath;
    Value::Map m_registered;
    Value::Map m_persistent;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    // Owns the next-turn write, so a write never runs after the store has gone.
    QObject m_writeContext;
};

} // namespace scrivlet
