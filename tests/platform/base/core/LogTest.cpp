// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/Log.h"

#include "support/LogCapture.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace scrivlet;

TEST(Log, QuotedNamesKeepTheirControlCharactersOutOfTheLine)
{
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        {"Shot", R"("Shot")"},
        {"", R"("")"},
        {"two\nlines", R"("two\nlines")"},
        {"a\tb\rc", R"("a\tb\rc")"},
        {"\x1b[2J", R"("\u001b[2J")"},
        {"del\x7f", R"("del\u007f")"},
        {QString::fromUtf16(u"c1\u009b"), R"("c1\u009b")"},
        {QString::fromUtf16(u"nul\0", 4), R"("nul\u0000")"},
        {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
        {QString::fromUtf16(u"caf\u00e9 \u00a0"), QString::fromUtf16(u"\"caf\u00e9 \u00a0\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::quoted(c.text), c.quoted) << c.quoted.toStdString();
}

namespace {

// One message as the handler received it. The defaulted == lets whole vectors of messages be
// compared.
struct HandledMessage {
    QtMsgType type;
    QString category;
    QString text;
    bool operator==(const HandledMessage&) const = default;
};

// Lets the test framework print a mismatching message readably.
void PrintTo(const HandledMessage& m, std::ostream* out)
{
    *out << "{" << int(m.type) << ", " << m.category.toStdString() << ", " << m.text.toStdString()
         << "}";
}

// The handler is a captureless lambda passed as a plain function pointer, so it reaches the
// current capture only through this file-level pointer.
std::vector<HandledMessage>* handled = nullptr;

// What reaches Qt's message handler: what the terminal or the journal would show.
class HandlerCapture {
public:
    HandlerCapture()
    {
        handled = &m_messages;
        // Keeps the previous handler so the destructor can put it back.
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                handled->push_back({type, QString::fromUtf8(context.category), text});
            });
    }
    ~HandlerCapture()
    {
        qInstallMessageHandler(m_previous);
        // Clears any filter rules the test set, so later tests start from the default rules.
        QLoggingCategory::setFilterRules(QString());
        handled = nullptr;
    }
    HandlerCapture(const HandlerCapture&) = delete;
    HandlerCapture& operator=(const HandlerCapture&) = delete;

    // Returns everything collected so far and leaves the capture empty for the next step.
    std::vector<HandledMessage> take() { return std::exchange(m_messages, {}); }

private:
    std::vector<HandledMessage> m_messages;
    QtMessageHandler m_previous = nullptr;
};

// Writes one line at each level. The expected categories show that a name without the "scrivlet."
// prefix gets it, while "scrivlet.model" keeps a single prefix.
void writeOneOfEach()
{
    Log::debug(QStringLiteral("scrivlet.model"), QStringLiteral("dealloc: Image(0x1)"));
    Log::info(QStringLiteral("scrivlet.model"), QStringLiteral("PPI: 72"));
    Log::info(QStringLiteral("app"), QStringLiteral("######### Open windows ##############"));
    Log::warning(QStringLiteral("app"), QStringLiteral("Could not read the picture"));
    Log::error(QStringLiteral("settings"), QStringLiteral("Cannot write the settings"));
}

} // namespace

TEST(Log, DiagnosticsStayOffTheTerminalUnlessTheLoggingRulesAskForThem)
{
    HandlerCapture terminal;
    test::LogCapture listener;
    writeOneOfEach();
    const std::vector<HandledMessage> byDefault{
        {QtWarningMsg, "scrivlet.app", "Could not read the picture"},
        {QtCriticalMsg, "scrivlet.settings", "Cannot write the settings"},
    };
    // With the default rules, the debug and info lines never reach the handler.
    EXPECT_EQ(terminal.take(), byDefault) << "warnings and errors only, under scrivlet.";
    // The listener gets all five lines whatever the rules are.
    EXPECT_EQ(listener.lines().size(), 5u) << "listeners get every line";

    // Debug is turned on for every scrivlet category but info only for scrivlet.app, so the
    // model's "PPI: 72" info line still stays out.
    QLoggingCategory::setFilterRules(QStringLiteral("scrivlet.*.debug=true\n"
                                                    "scrivlet.app.info=true"));
    writeOneOfEach();
    const std::vector<HandledMessage> turnedOn{
        {QtDebugMsg, "scrivlet.model", "dealloc: Image(0x1)"},
        {QtInfoMsg, "scrivlet.app", "######### Open windows ##############"},
        {QtWarningMsg, "scrivlet.app", "Could not read the picture"},
        {QtCriticalMsg, "scrivlet.settings", "Cannot write the settings"},
    };
    EXPECT_EQ(terminal.take(), turnedOn);

    // Turning every level off for all scrivlet categories also silences the warning and the error.
    QLoggingCategory::setFilterRules(QStringLiteral("scrivlet.*=false"));
    writeOneOfEach();
    EXPECT_TRUE(terminal.take().empty()) << "the rules can silence warnings too";
}
