// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/LocalInstanceChannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Every test gets its own temporary folder, so its socket path is unique and nothing from an
// earlier test lies in the way.
class LocalInstanceChannelTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString socketPath() const { return m_folder.filePath(QStringLiteral("instance")); }

    QTemporaryDir m_folder;
    QList<InstanceRequest> m_received;
    // Requests arrive through the event loop, not during handOver, so the tests poll m_received
    // with qWaitFor.
    InstanceChannel::Receiver receiver()
    {
        return [this](const InstanceRequest& r) { m_received.append(r); };
    }
};

TEST_F(LocalInstanceChannelTest, ALaterLaunchHandsItsRequestToTheRunningOne)
{
    LocalInstanceChannel running(socketPath());
    ASSERT_TRUE(running.listen(receiver()));

    LocalInstanceChannel later(socketPath());
    // A server already listens on the path, so listen fails and this instance must not become a
    // receiver; the lambda fails the test if it is ever called.
    EXPECT_FALSE(later.listen([](const InstanceRequest&) { FAIL(); }));
    // A path with a space checks that file names survive the hand-over intact; the command is left
    // empty.
    const InstanceRequest request{{"/home/a/one shot.png", "/home/a/two.png"}, {}};
    ASSERT_TRUE(later.handOver(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received.isEmpty(); }, 5000));
    EXPECT_EQ(m_received.first(), request);

    // A request may carry a command and no files.
    ASSERT_TRUE(later.handOver({{}, QStringLiteral("crosshairSnapshot")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() == 2; }, 5000));
    EXPECT_EQ(m_received.last().command, QStringLiteral("crosshairSnapshot"));
}

TEST_F(LocalInstanceChannelTest, ASocketLeftByACrashIsTakenOver)
{
    // An ordinary empty file at the socket path stands for what a crashed instance leaves; listen
    // must still succeed, and a later hand-over must reach it.
    QFile stale(socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    LocalInstanceChannel channel(socketPath());
    EXPECT_TRUE(channel.listen(receiver()));
    EXPECT_TRUE(LocalInstanceChannel(socketPath()).handOver({{"/a.png"}, {}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.size() == 1; }, 5000));
}

TEST_F(LocalInstanceChannelTest, NothingToHandOverToWithoutARunningInstance)
{
    // Nothing listens on the fresh path, so handOver reports failure.
    EXPECT_FALSE(LocalInstanceChannel(socketPath()).handOver({{"/a.png"}, {}}));
}

TEST_F(LocalInstanceChannelTest, BytesThatAreNoRequestAreIgnored)
{
    LocalInstanceChannel running(socketPath());
    ASSERT_TRUE(running.listen(receiver()));
    // Raw writes that bypass handOver: text that is no JSON, files given as numbers, and files
    // given as one string instead of a list; each connection is closed before the next.
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray(R"({"files":[1]})"),
                                    QByteArray(R"({"files":"/a.png"})")}) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
    }
    // A good request after them still arrives, and alone.
    ASSERT_TRUE(LocalInstanceChannel(socketPath()).handOver({{"/b.png"}, {}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received.isEmpty(); }, 5000));
    // A short extra wait after the first arrival gives any bad input a chance to show up as a
    // request before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(m_received.size(), 1);
    EXPECT_EQ(m_received.first().files, QStringList{"/b.png"});
}

} // namespace
