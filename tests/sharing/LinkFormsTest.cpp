// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/LinkForms.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

TEST(LinkFormsTest, ScaleIsWrittenWithSixteenSignificantDigits)
{
    // The digits are printed without trailing zeros: 2.0 gives "2", and 220/72 = 3.0555… gives
    // 3.055555555555555 at sixteen significant digits.
    EXPECT_EQ(LinkForms::scaleText(2.0), "2");
    EXPECT_EQ(LinkForms::scaleText(1.5), "1.5");
    EXPECT_EQ(LinkForms::scaleText(220.0 / 72.0), "3.055555555555555");
}

// form is the one-letter query key ('d' or 'c') that comes before "=" in the share page link.
struct SharePageCase {
    const char* name;
    char form;
    const char* fileLink;
    double scale;
    const char* expected; // nullptr: no share page can be formed
};

class SharePageTest : public ::testing::TestWithParam<SharePageCase> {};

// Per the table: at scale exactly 1.0 the link ends in "/" with no s parameter; any other scale
// adds "&s=" and scaleText. 1.0000000000000002 prints as "1" but is not 1.0, so it still gets
// "&s=1": the choice compares the number, not its text.
TEST_P(SharePageTest, IsFormedFromTheLastTwoPathSegments)
{
    const SharePageCase& c = GetParam();
    const std::optional<QString> link =
        LinkForms::sharePageLink(QStringLiteral("https://short.test"), QChar::fromLatin1(c.form),
                                 QString::fromUtf8(c.fileLink), c.scale);
    if (!c.expected) {
        EXPECT_FALSE(link.has_value()) << link->toStdString();
        return;
    }
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, QString::fromUtf8(c.expected));
}

// Path segments are decoded and re-encoded: %20 stays, parentheses become %28 and %29, a bare "&"
// becomes %26 and %23 stays, so a name never splits the query. A trailing slash is ignored, and
// fewer than two segments gives no link.
const SharePageCase kSharePages[] = {
    {"DropboxAtScaleOne", 'd', "https://www.dropbox.test/s/abc123/Shot.png", 1.0,
     "https://short.test/?d=abc123/Shot.png/"},
    {"DropboxRetina", 'd', "https://www.dropbox.test/s/abc123/Shot.png", 2.0,
     "https://short.test/?d=abc123/Shot.png&s=2"},
    {"CloudAppOddScale", 'c', "https://f.cl.test/items/0X1a/Shot.png", 220.0 / 72.0,
     "https://short.test/?c=0X1a/Shot.png&s=3.055555555555555"},
    {"AlmostOneIsNotOne", 'c', "https://f.cl.test/items/a/b.png", 1.0000000000000002,
     "https://short.test/?c=a/b.png&s=1"},
    // Names from users and services stay one value of the share page's query.
    {"SpacesAndParentheses", 'd', "https://www.dropbox.test/s/abc/Shot%20(1).png", 1.0,
     "https://short.test/?d=abc/Shot%20%281%29.png/"},
    {"AmpersandAndHash", 'c', "https://f.cl.test/x/R&D%23notes.png", 1.0,
     "https://short.test/?c=x/R%26D%23notes.png/"},
    {"TrailingSlashIgnored", 'd', "https://www.dropbox.test/s/abc/Shot.png/", 1.0,
     "https://short.test/?d=abc/Shot.png/"},
    {"OneSegment", 'd', "https://www.dropbox.test/Shot.png", 1.0, nullptr},
    {"NoPath", 'c', "https://f.cl.test", 1.0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Links, SharePageTest, ::testing::ValuesIn(kSharePages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFormsTest, DirectLinkDropsTheDl0SwitchAndMovesToTheContentHost)
{
    // Only a "?dl=0" that is the whole query is removed; the rlkey link below keeps "dl=0" along
    // with its key.
    const QString page =
        LinkForms::withoutDl0(QStringLiteral("https://www.dropbox.test/s/abc/Shot.png?dl=0"));
    EXPECT_EQ(page, "https://www.dropbox.test/s/abc/Shot.png");
    // Only the host changes; the path is kept as is.
    EXPECT_EQ(LinkForms::directContentLink(page, QStringLiteral("www.dropbox.test"),
                                           QStringLiteral("dl.dropbox.test")),
              "https://dl.dropbox.test/s/abc/Shot.png");
    // Newer links keep their query, key and all.
    EXPECT_EQ(LinkForms::withoutDl0(
                  QStringLiteral("https://www.dropbox.test/scl/fi/x/S.png?rlkey=k&dl=0")),
              "https://www.dropbox.test/scl/fi/x/S.png?rlkey=k&dl=0");
}

TEST(LinkFormsTest, NoSharePageWithoutAHost)
{
    // An empty host gives no share page, whatever the file link.
    EXPECT_FALSE(
        LinkForms::sharePageLink(QString(), u'd', QStringLiteral("https://a.test/b/c"), 1.0));
}

} // namespace
} // namespace scrivlet
