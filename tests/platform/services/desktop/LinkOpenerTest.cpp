// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/LinkOpener.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Takes the place of the shared opener so a test sees each URL handed on for opening; opened keeps
// them in call order.
class RecordingOpener : public LinkOpener {
public:
    void open(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};

struct LinkCase {
    const char* link;
    bool opens;
};

// Each parameter case installs its own RecordingOpener as the shared opener in SetUp and clears
// the shared pointer in TearDown, so no case sees another case's URLs and no pointer outlives the
// fixture.
class LinkOpenerTest : public testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override { LinkOpener::setShared(&m_opener); }
    void TearDown() override { LinkOpener::setShared(nullptr); }
    RecordingOpener m_opener;
};

TEST_P(LinkOpenerTest, OpensOnlyWebAddressesFromServices)
{
    const LinkCase& c = GetParam();
    // The return value must agree with the opener: an accepted link reaches it exactly once and
    // unchanged as a QUrl, while a refused one never reaches it.
    EXPECT_EQ(LinkOpener::openServiceLink(QString::fromUtf8(c.link)), c.opens);
    if (c.opens) {
        ASSERT_EQ(m_opener.opened.size(), 1);
        EXPECT_EQ(m_opener.opened.first(), QUrl(QString::fromUtf8(c.link)));
    } else {
        EXPECT_TRUE(m_opener.opened.isEmpty());
    }
}

// Accepted links are http and https in any letter case. Refused ones are the empty string, local
// file and network share schemes, a script URL, a scheme with no host, and text that is no URL at
// all.
INSTANTIATE_TEST_SUITE_P(Links, LinkOpenerTest,
                         testing::Values(LinkCase{"https://example.org/u/AbC", true},
                                         LinkCase{"http://example.org/u/1?x=2", true},
                                         LinkCase{"HTTPS://EXAMPLE.ORG/", true},
                                         LinkCase{"", false}, LinkCase{"file:///etc/passwd", false},
                                         LinkCase{"smb://host/share", false},
                                         LinkCase{"javascript:alert(1)", false},
                                         LinkCase{"https://", false},
                                         LinkCase{"not a link", false}));

TEST(LinkOpener, ARefusedLinkIsLogged)
{
    test::LogCapture log;
    RecordingOpener opener;
    LinkOpener::setShared(&opener);
    EXPECT_FALSE(LinkOpener::openServiceLink(QStringLiteral("file:///etc/passwd")));
    // Cleared while opener is still alive, since the shared pointer would otherwise point at a
    // destroyed object once the test returns.
    LinkOpener::setShared(nullptr);
    // The message names only the scheme, file, and not the whole link.
    EXPECT_TRUE(log.contains(QStringLiteral("Not opening a link that is not a web address: file")));
}

} // namespace
