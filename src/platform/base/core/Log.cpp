// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/Log.h"

#include "platform/base/core/ControlCharacters.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace scrivlet {

namespace {

// One of our categories as Qt's logging rules see it. Qt keeps only the name's pointer, so the
// name lives beside the category.
struct QtCategory {
    // The name member is declared before the category, so it is built first and its pointer is
    // valid when the category takes it; QtWarningMsg leaves warnings and errors on and debug and
    // info off until Qt's rules say otherwise.
    explicit QtCategory(QByteArray qtName)
        : name(std::move(qtName)), category(name.constData(), QtWarningMsg)
    {
    }
    const QByteArray name;
    const QLoggingCategory category;
};

// One mutex guards both the listener list and the category map; listeners are held weakly, so
// dropping a Subscription detaches its listener.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Log::Listener>> listeners;
    std::map<QString, std::unique_ptr<QtCategory>> categories;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Every category sits under "scrivlet." in Qt's rules, so "scrivlet.*.debug=true" turns all of
// the program's debug lines on.
QByteArray qtName(const QString& category)
{
    static const QString prefix = QStringLiteral("scrivlet");
    // For example, "" and "scrivlet" both give "scrivlet", "scrivlet.app" stays as it is, and
    // "app" becomes "scrivlet.app".
    if (category.isEmpty() || category == prefix)
        return prefix.toUtf8();
    if (category.startsWith(prefix + QLatin1Char('.')))
        return category.toUtf8();
    return (prefix + QLatin1Char('.') + category).toUtf8();
}

// Called with the registry locked.
const QLoggingCategory& qtCategory(Registry& r, const QString& category)
{
    // The first use of a name inserts an empty entry and fills it; entries are never erased, so
    // the returned reference stays valid after the lock is released.
    auto& entry = r.categories[category];
    if (!entry)
        entry = std::make_unique<QtCategory>(qtName(category));
    return entry->category;
}

} // namespace

Log::Subscription::~Subscription() = default;

// The listener this subscription held is released here, so it is detached unless another reference
// still holds it.
Log::Subscription& Log::Subscription::operator=(Subscription&& o) noexcept
{
    m_listener = std::move(o.m_listener);
    return *this;
}

void Log::write(LogLevel level, const QString& category, const QString& text)
{
    // Live listeners are copied out under the lock and called after it is released, so a listener
    // may itself log or listen without locking the mutex twice.
    std::vector<std::shared_ptr<Listener>> live;
    const QLoggingCategory* qt = nullptr;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Expired entries are pruned on every write, so the list never keeps more than the
        // listeners still alive since the last line.
        std::erase_if(r.listeners, [](const auto& w) { return w.expired(); });
        for (const auto& w : r.listeners)
            if (auto l = w.lock())
                live.push_back(std::move(l));
        qt = &qtCategory(r, category);
    }
    const LogLine line{level, category, text};
    for (const auto& l : live)
        (*l)(line);
    // Qt's handler writes the category before the text. A disabled level costs no formatting.
    const QMessageLogger logger;
    switch (level) {
    case LogLevel::Debug:
        if (qt->isDebugEnabled())
            logger.debug(*qt).noquote() << text;
        break;
    case LogLevel::Info:
        if (qt->isInfoEnabled())
            logger.info(*qt).noquote() << text;
        break;
    case LogLevel::Warning:
        if (qt->isWarningEnabled())
            logger.warning(*qt).noquote() << text;
        break;
    // Error lines go to Qt's critical level.
    case LogLevel::Error:
        if (qt->isCriticalEnabled())
            logger.critical(*qt).noquote() << text;
        break;
    }
}

Log::Subscription Log::listen(Listener listener)
{
    auto shared = std::make_shared<Listener>(std::move(listener));
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.listeners.push_back(shared);
    return Subscription(shared);
}

QString Log::describe(const char* className, const void* object)
{
    // For example, class "Canvas" at address 0x1f40 gives "Canvas(0x1f40)", in lower-case hex with
    // no padding.
    return QStringLiteral("%1(0x%2)")
        .arg(QString::fromLatin1(className))
        .arg(quintptr(object), 0, 16);
}

QString Log::quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out.append(QLatin1Char('\\')).append(c);
        } else if (c == QLatin1Char('\n')) {
            out.append(QLatin1String("\\n"));
        } else if (c == QLatin1Char('\t')) {
            out.append(QLatin1String("\\t"));
        } else if (c == QLatin1Char('\r')) {
            out.append(QLatin1String("\\r"));
        } else if (isControlCharacter(c)) {
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        } else {
            out.append(c);
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

} // namespace scrivlet
