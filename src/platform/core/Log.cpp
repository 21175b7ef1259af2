// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Log.h"

#include "platform/core/ControlCharacters.h"

#include <QDebug>

#include <algorithm>
#include <mutex>
#include <vector>

namespace scrivlet {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Log::Listener>> listeners;
    bool echoDebug = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

Log::Subscription::~Subscription() = default;

Log::Subscription& Log::Subscription::operator=(Subscription&& o) noexcept
{
    m_listener = std::move(o.m_listener);
    return *this;
}

// Live listeners are copied out under the lock and called only after it is released, so a listener
// may itself log or subscribe without blocking on the registry's mutex; entries whose listener is
// gone are dropped on every write.
void Log::write(LogLevel level, const QString& category, const QString& text)
{
    std::vector<std::shared_ptr<Listener>> live;
    bool echo = true;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        std::erase_if(r.listeners, [](const auto& w) { return w.expired(); });
        for (const auto& w : r.listeners)
            if (auto l = w.lock())
                live.push_back(std::move(l));
        // Every line reaches the listeners, but a Debug line is echoed to Qt's log only while
        // echoDebug is on; other levels are always echoed.
        echo = level != LogLevel::Debug || r.echoDebug;
    }
    const LogLine line{level, category, text};
    for (const auto& l : live)
        (*l)(line);
    if (!echo)
        return;
    // noquote() keeps the text as written, without the quotes and escapes QDebug would add to a
    // QString.
    const QByteArray cat = category.toUtf8();
    switch (level) {
    case LogLevel::Debug:
    case LogLevel::Info:
        qInfo().noquote() << cat << text;
        break;
    case LogLevel::Warning:
        qWarning().noquote() << cat << text;
        break;
    case LogLevel::Error:
        qCritical().noquote() << cat << text;
        break;
    }
}

// The registry keeps only a weak reference; the returned Subscription is built from the shared
// pointer, so the entry lapses once no shared owner is left.
Log::Subscription Log::listen(Listener listener)
{
    auto shared = std::make_shared<Listener>(std::move(listener));
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.listeners.push_back(shared);
    return Subscription(shared);
}

// For example, "Foo" at address 0x1a2b gives "Foo(0x1a2b)": lowercase hex with no padding.
QString Log::describe(const char* className, const void* object)
{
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

void Log::setEchoDebug(bool on)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.echoDebug = on;
}

} // namespace scrivlet
