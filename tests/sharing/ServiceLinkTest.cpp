// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "sharing/services/ServiceLink.h"

namespace scrivlet::test {
namespace {

// Runs every entry of hostileLinks() as its own case, named after the kind of link.
class RefusedServiceLinkTest : public ::testing::TestWithParam<HostileLink> {};

TEST_P(RefusedServiceLinkTest, IsNotHandedOut)
{
    EXPECT_FALSE(ServiceLink::isAcceptable(GetParam().link));
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedServiceLinkTest, ::testing::ValuesIn(hostileLinks()),
                         [](const auto& info) { return std::string(info.param.name); });

// Accepted links are http or https in any letter case, with percent-encoded paths and queries, up
// to exactly kMaxLinkLength characters; the last case is padded to that length. Refused links
// include other schemes, an empty host, tab, U+0085 and DEL characters, and a bare path.
TEST(ServiceLinkTest, TakesWebLinksUpToTheLengthARecordHolds)
{
    const QString start = QStringLiteral("https://bit.ly/");
    for (const QString& link :
         {QStringLiteral("https://www.dropbox.test/s/abc123/Shot%20(1).png?dl=0"),
          QStringLiteral("http://bit.ly/xyz"), QStringLiteral("HTTPS://cl.test/p4g3"),
          QStringLiteral("https://f.cl.test/items/7X/Caf%C3%A9.png"),
          start + QString(HistoryItem::kMaxLinkLength - start.size(), u'a')})
        EXPECT_TRUE(ServiceLink::isAcceptable(link)) << link.left(80).toStdString();

    // Other ways out of a web page, or into a terminal.
    for (const QString& link :
         {QStringLiteral("ftp://files.test/Shot.png"), QStringLiteral("https:///Shot.png"),
          QStringLiteral("smb://server/share/Shot.png"), QStringLiteral("https://x.test/a\tb"),
          QStringLiteral("https://x.test/a") + QChar(0x85) + u'b',
          QStringLiteral("https://x.test/a") + QChar(0x7F) + u'b',
          QStringLiteral("/s/abc/Shot.png")})
        EXPECT_FALSE(ServiceLink::isAcceptable(link)) << link.toStdString();
}

} // namespace
} // namespace scrivlet::test
