// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-offs to the desktop: e-mail through xdg-email (a fake on PATH that records its
// argument vector), the link variants of tweet and post through the services' web share pages,
// and the sharing services this desktop does not have.
#include "app/sharing/ShareFixture.h"

#include <QStandardPaths>

namespace scrivlet::test {
namespace {

class HandOffTest : public ShareFixture {
protected:
    void SetUp() override
    {
        ShareFixture::SetUp();
        ASSERT_TRUE(m_bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toUtf8() + ":" + m_path);
        installMailer(0);
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        ShareFixture::TearDown();
    }

    // A fake xdg-email that writes each argument, NUL-terminated, to a file (whole, through a
    // rename, so the test never reads half of it) and exits with `status`.
    void installMailer(int status)
    {
        const QString script = m_bin.filePath(QStringLiteral("xdg-email"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done "
                                  "> '%1.part'\nmv '%1.part' '%1'\nexit %2\n")
                       .arg(argvFile())
                       .arg(status)
                       .toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
    QString argvFile() const { return m_bin.filePath(QStringLiteral("argv")); }

    // The argument vector the fake was started with, once it has run.
    QStringList mailerArguments() const
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(argvFile()); }, 5000))
            return {};
        QFile file(argvFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        for (const QByteArray& a : file.readAll().split('\0'))
            arguments << QString::fromUtf8(a);
        arguments.removeLast();
        return arguments;
    }

    void linkedDropbox()
    {
        defaults().setValue(sharing::keys::uploadServiceType, 1);
        linkDropbox();
        serveUpload(QStringLiteral("https://www.dropbox.test/s/x/Shot.png?dl=0&a=1"));
    }

    QTemporaryDir m_bin;
    QByteArray m_path;
};

// The file's name comes from the user: with quotes, "$(...)" and spaces it is still one
// argument, and nothing of it runs.
TEST_F(HandOffTest, EmailAttachesTheExportedFileAsOneArgument)
{
    const QString hostile = QStringLiteral("it's \"$(touch pwned)\" `id`; x");
    m_document->exportSettings()->setFilenameWithoutExtension(hostile);
    const size_t events = segmentEvents(analytics::events::shareEmailImage);

    choose(ExportActionType::Email);
    const QStringList arguments = mailerArguments();
    ASSERT_EQ(arguments.size(), 3) << arguments.join('|').toStdString();
    EXPECT_EQ(arguments[0], "--utf8");
    EXPECT_EQ(arguments[1], "--attach");
    EXPECT_EQ(QFileInfo(arguments[2]).fileName(), hostile + ".png");
    QFile attached(arguments[2]);
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    EXPECT_TRUE(attached.readAll().startsWith("\x89PNG"));
    EXPECT_FALSE(QFile::exists(m_bin.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));

    // Sent once the mail program took it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs().empty(); }, 5000));
    EXPECT_EQ(outputs(), (std::vector<std::pair<QString, QString>>{{"Email", "Image"}}));
    EXPECT_TRUE(draftWritten());
    EXPECT_TRUE(m_alerts.shown.empty());
    expectSegment(analytics::events::shareEmailImage, events, 1);
}

// Email with Shift held is Email Link: the upload, then the link as the body.
TEST_F(HandOffTest, EmailWithShiftSendsTheLink)
{
    linkedDropbox();
    const size_t images = segmentEvents(analytics::events::shareEmailImage);
    const size_t links = segmentEvents(analytics::events::shareEmailLink);
    Modifiers::overrideForTesting(Qt::ShiftModifier);

    choose(ExportActionType::Email);
    EXPECT_EQ(mailerArguments(),
              (QStringList{"--utf8", "--body", "https://www.dropbox.test/s/x/Shot.png?dl=0&a=1"}));
    EXPECT_EQ(m_clipboard.texts, QStringList{"https://www.dropbox.test/s/x/Shot.png?dl=0&a=1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs().empty(); }, 5000));
    EXPECT_EQ(outputs(), (std::vector<std::pair<QString, QString>>{{"Email", "Image Link"}}));
    ASSERT_EQ(m_notifier.shown.size(), 1u);
    EXPECT_EQ(m_notifier.shown[0].userInfo.value("forceShow"), QVariant(false));
    expectUnlocked();
    expectSegment(analytics::events::shareEmailLink, links, 1);
    expectSegment(analytics::events::shareEmailImage, images, 0);
}

TEST_F(HandOffTest, AMailerThatFailsSaysNoMailProgramIsSetUp)
{
    installMailer(3);
    choose(ExportActionType::Email);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_alerts.shown.empty(); }, 5000));
    EXPECT_EQ(m_alerts.shown[0].messageText, "No e-mail program is set up.");
    settle();
    EXPECT_TRUE(outputs().empty());
}

struct LinkPage {
    const char* name;
    ExportActionType type;
    const char* setting;
    const char* outputType;
    const char* linkEvent;
};

class WebSharePageTest : public HandOffTest, public ::testing::WithParamInterface<LinkPage> {};

// Tweet and Post with Shift held upload and open the service's share page with the link.
TEST_P(WebSharePageTest, OpensTheSharePageWithTheEncodedLink)
{
    const LinkPage& c = GetParam();
    linkedDropbox();
    defaults().setValue(QString::fromUtf8(c.setting),
                        QStringLiteral("https://share.test/intent?text=Look&url={link}"));
    const size_t links = segmentEvents(QString::fromUtf8(c.linkEvent));
    Modifiers::overrideForTesting(Qt::ShiftModifier);

    choose(c.type);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.empty(); }, 5000));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].toString(QUrl::FullyEncoded),
              "https://share.test/intent?text=Look&url="
              "https%3A%2F%2Fwww.dropbox.test%2Fs%2Fx%2FShot.png%3Fdl%3D0%26a%3D1");
    EXPECT_EQ(outputs(), (std::vector<std::pair<QString, QString>>{
                             {QString::fromUtf8(c.outputType), "Image Link"}}));
    EXPECT_TRUE(overlayTexts().isEmpty()) << "the link variants take \"Uploading\" down";
    expectUnlocked();
    expectSegment(QString::fromUtf8(c.linkEvent), links, 1);
}

const LinkPage kLinkPages[] = {
    {"Tweet", ExportActionType::Tweet, "kTwitterSharePageKey", "Twitter", "share-twitter-link"},
    {"Post", ExportActionType::Post, "kFacebookSharePageKey", "Facebook", "share-facebook-link"},
};

INSTANTIATE_TEST_SUITE_P(Links, WebSharePageTest, ::testing::ValuesIn(kLinkPages),
                         [](const auto& info) { return std::string(info.param.name); });

// This desktop has no service for these: they end in the sharing alert, and nothing is sent.
TEST_F(HandOffTest, ServicesTheDesktopLacksEndInTheSharingAlert)
{
    linkedDropbox();
    defaults().setValue(share::keys::supportAddress, QStringLiteral("help@scrivlet.test"));
    for (const QString& action : {QStringLiteral("tweetImage"), QStringLiteral("postImage"),
                                  QStringLiteral("messageImage"), QStringLiteral("messageLink")}) {
        m_alerts.shown.clear();
        ASSERT_TRUE(ResponderChain::shared().sendAction(action, nullptr, widget()))
            << action.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_alerts.shown.empty(); }, 5000))
            << action.toStdString();
        EXPECT_EQ(m_alerts.shown[0].messageText,
                  "Something went wrong with the sharing service you selected.");
        EXPECT_EQ(m_alerts.shown[0].informativeText,
                  "Contact us at help@scrivlet.test with questions.");
        expectUnlocked();
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(outputs().empty());
    defaults().remove(share::keys::supportAddress);
}

} // namespace
} // namespace scrivlet::test
