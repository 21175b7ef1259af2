// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Log.h"

#include <gtest/gtest.h>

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
