// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace scrivlet {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Debug;
    QString category;
    QString text;
};

// The one log sink of the program. Lines go to every attached listener, which is how tests read
// the exact texts, and to Qt's message handler (the terminal or the journal) through a Qt logging
// category named after theirs, under "scrivlet." ("app" is "scrivlet.app").
//
// Warnings and errors always reach the handler. Debug and info lines are the program's
// diagnostics (object lifetimes, picture densities, window lists): a busy canvas would flood the
// terminal with them, so they stay off until Qt's logging rules turn them on, e.g.
// QT_LOGGING_RULES="scrivlet.*.debug=true" or "scrivlet.model.info=true".
class Log {
public:
    using Listener = std::function<void(const LogLine&)>;

    // Keeps a listener attached for as long as it lives.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription();
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        friend class Log;
        explicit Subscription(std::shared_ptr<Listener> l) : m_listener(std::move(l)) {}
        std::shared_ptr<Listener> m_listener;
    };

    static void write(LogLevel level, const QString& category, const QString& text);
    static void debug(const QString& category, const QString& text)
    {
        write(LogLevel::Debug, category, text);
    }
    static void info(const QString& category, const QString& text)
    {
        write(LogLevel::Info, category, text);
    }
    static void warning(const QString& category, const QString& text)
    {
        write(LogLevel::Warning, category, text);
    }
    static void error(const QString& category, const QString& text)
    {
        write(LogLevel::Error, category, text);
    }

    [[nodiscard]] static Subscription listen(Listener listener);

    // "ClassName(0x...)", the form the "dealloc: %@" style lines describe an object in.
    static QString describe(const char* className, const void* object);
    // `text` in double quotes, with backslashes, quotes and control characters escaped ("\n",
    // "\t", "\r", else "\u001b"), so a name or path taken from outside can neither split a log
    // line nor send escape sequences to a terminal.
    static QString quoted(const QString& text);
};

} // namespace scrivlet
