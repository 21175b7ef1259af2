// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Log.h"

#include <QStringList>

namespace scrivlet::test {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() : m_subscription(Log::listen([this](const LogLine& l) { m_lines.push_back(l); }))
    {
    }

    const std::vector<LogLine>& lines() const { return m_lines; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& l : m_lines)
            out << l.text;
        return out;
    }
    // This matches a whole line's text exactly, not a part of it.
    bool contains(const QString& text) const { return texts().contains(text); }

private:
    std::vector<LogLine> m_lines;
    // Declared last, the subscription is destroyed first, so the callback stops before m_lines
    // goes away.
    Log::Subscription m_subscription;
};

} // namespace scrivlet::test
