// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/settings/UserDefaults.h"

#include "platform/base/core/Log.h"
#include "platform/base/files/AtomicFile.h"
#include "platform/base/files/BoundedFileReader.h"
#include "platform/base/files/PrivateFolder.h"
#include "platform/formats/plist/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <limits>
#include <vector>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("settings");

qsizetype skipBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// The integer a string starts with: blanks, an optional sign, decimal digits. Clamped to the
// 64-bit range rather than wrapped, so "99999999999999999999" does not turn negative.
qint64 integerPrefix(const QString& s)
{
    qsizetype i = skipBlanks(s);
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
    quint64 magnitude = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + quint64(s[i].unicode() - u'0');
        if (magnitude > limit) {
            magnitude = limit;
            break;
        }
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return magnitude == limit ? std::numeric_limits<qint64>::max() : qint64(magnitude);
}

// The decimal number a string starts with, or 0.
double doublePrefix(const QString& s)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(s);
    if (!m.hasMatch())
        return 0;
    // C locale: a settings file reads the same whatever the user's language.
    return QLocale::c().toDouble(m.captured(0).trimmed());
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath))
{
    load();
}

UserDefaults::~UserDefaults()
{
    synchronize();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance(defaultFilePath());
    // The static itself is destroyed after the application object and possibly after the log,
    // so the last write happens while both still exist.
    static const bool flushOnExit = [] {
        qAddPostRoutine([] { standard().synchronize(); });
        return true;
    }();
    Q_UNUSED(flushOnExit);
    return instance;
}

QString UserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/scrivlet/defaults.plist");
}

void UserDefaults::load()
{
    // The person may keep the file elsewhere behind a link; a FIFO or a device at the path is
    // refused without blocking or reading on for ever.
    Error error;
    const std::optional<QByteArray> bytes = BoundedFileReader::read(
        m_filePath, PropertyList::kMaxBytes, BoundedFileReader::Links::Follow, &error);
    if (!bytes) {
        if (error.code != BoundedFileReader::Missing)
            setAside(error.description);
        return;
    }
    PropertyList::ReadResult result = PropertyList::readMap(*bytes);
    if (!result.map)
        return setAside(result.error);
    m_persistent = std::move(*result.map);
}

void UserDefaults::setAside(const QString& reason)
{
    const QString aside = m_filePath + QStringLiteral(".corrupt");
    // The last bad file is kept; an older one has already been reported.
    QFile::remove(aside);
    if (QDir().rename(m_filePath, aside)) {
        Log::warning(kCategory, QStringLiteral("Could not read the settings file %1: %2. It was "
                                               "moved to %3 and the built-in settings are used.")
                                    .arg(m_filePath, reason, aside));
    } else {
        Log::warning(kCategory,
                     QStringLiteral("Could not read the settings file %1: %2. It could not be "
                                    "moved to %3 either; the built-in settings are used and the "
                                    "file will be replaced on the next change.")
                         .arg(m_filePath, reason, aside));
    }
}

Value UserDefaults::registeredValue(const QString& key) const
{
    const auto it = m_registered.find(key);
    return it == m_registered.end() ? Value() : it->second;
}

void UserDefaults::registerDefaults(const Value::Map& defaults)
{
    std::vector<QString> changed;
    for (const auto& [key, value] : defaults)
        if (!value.isNil() && !m_persistent.contains(key) && !(registeredValue(key) == value))
            changed.push_back(key);
    // The announcements bracket the whole merge, so an observer of one key already sees the
    // other new registrations. Brackets close innermost first, so they open in reverse to
    // announce in key order.
    for (auto it = changed.rbegin(); it != changed.rend(); ++it)
        willChange(*it);
    for (const auto& [key, value] : defaults)
        if (!value.isNil())
            m_registered.insert_or_assign(key, value);
    for (const QString& key : changed)
        didChange(key);
}

Value UserDefaults::value(const QString& key) const
{
    const auto it = m_persistent.find(key);
    return it != m_persistent.end() ? it->second : registeredValue(key);
}

Value UserDefaults::persistentValue(const QString& key) const
{
    const auto it = m_persistent.find(key);
    return it == m_persistent.end() ? Value() : it->second;
}

bool UserDefaults::setValue(const QString& key, const Value& value)
{
    if (value.isNil()) {
        remove(key);
        return true;
    }
    if (key.contains(QChar(0)) || !PropertyList::isStorable(value)) {
        Log::warning(kCategory, QStringLiteral("Refused to store %1 for the setting \"%2\": a "
                                               "settings file cannot hold it.")
                                    .arg(value.debugString(), key));
        return false;
    }
    const auto it = m_persistent.find(key);
    if (it != m_persistent.end() && it->second.kind() == value.kind() && it->second == value)
        return true;
    // Writing the registered value still stores it (a later registration must not change it),
    // but observers hear only of changes they can see.
    std::optional<ChangeScope> scope;
    if (!(this->value(key) == value))
        scope.emplace(*this, key);
    m_persistent.insert_or_assign(key, value);
    scheduleWrite();
    return true;
}

void UserDefaults::remove(const QString& key)
{
    const auto it = m_persistent.find(key);
    if (it == m_persistent.end())
        return;
    std::optional<ChangeScope> scope;
    if (!(it->second == registeredValue(key)))
        scope.emplace(*this, key);
    m_persistent.erase(key);
    scheduleWrite();
}

bool UserDefaults::boolValue(const QString& key) const
{
    const Value v = value(key);
    if (v.isNumber())
        return v.toBool();
    const QString* s = v.string();
    if (!s)
        return false;
    const QString word = s->trimmed();
    if (word.compare(u"yes", Qt::CaseInsensitive) == 0 ||
        word.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"no", Qt::CaseInsensitive) == 0 ||
        word.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return integerPrefix(word) != 0;
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    const Value v = value(key);
    if (v.isNumber())
        return v.toInt(0);
    const QString* s = v.string();
    return s ? integerPrefix(*s) : 0;
}

double UserDefaults::doubleValue(const QString& key) const
{
    const Value v = value(key);
    if (v.isNumber())
        return v.toDouble();
    const QString* s = v.string();
    return s ? doublePrefix(*s) : 0;
}

float UserDefaults::floatValue(const QString& key) const
{
    const double d = doubleValue(key);
    // Converting a double beyond float's range is undefined; the classic answer is infinity.
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (d > maxFloat || d < -maxFloat)
        return d > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
    return float(d);
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const Value v = value(key);
    switch (v.kind()) {
    case Value::Kind::String:
        return *v.string();
    case Value::Kind::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Value::Kind::Int:
        return QString::number(v.toInt());
    case Value::Kind::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const Value v = value(key);
    return v.data() ? std::optional(*v.data()) : std::nullopt;
}

std::optional<Value::List> UserDefaults::listValue(const QString& key) const
{
    const Value v = value(key);
    return v.list() ? std::optional(*v.list()) : std::nullopt;
}

std::optional<Value::Map> UserDefaults::mapValue(const QString& key) const
{
    const Value v = value(key);
    return v.map() ? std::optional(*v.map()) : std::nullopt;
}

void UserDefaults::scheduleWrite()
{
    m_dirty = true;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    QTimer::singleShot(0, &m_writeContext, [this] {
        m_writeScheduled = false;
        synchronize();
    });
}

bool UserDefaults::synchronize()
{
    if (!m_dirty)
        return true;
    QString error;
    const std::optional<QByteArray> bytes = PropertyList::writeBinary(m_persistent);
    Error folderError;
    if (!bytes) {
        // Cannot happen: setValue lets only storable values in.
        error = QStringLiteral("a value cannot be written");
    } else if (!PrivateFolder::ensure(QFileInfo(m_filePath).absolutePath(), &folderError)) {
        // The file holds links to uploaded pictures and account names: it is kept from other
        // users as the drafts are, and a folder an older version left open is closed.
        error = folderError.description;
    } else if (!writeFileAtomically(m_filePath, *bytes, &error,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
               error.isEmpty()) {
        error = QStringLiteral("it cannot be written");
    }
    if (!error.isEmpty()) {
        Log::warning(
            kCategory,
            QStringLiteral("Could not write the settings file %1: %2.").arg(m_filePath, error));
        return false;
    }
    m_dirty = false;
    return true;
}

} // namespace scrivlet
