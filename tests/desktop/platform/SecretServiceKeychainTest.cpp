// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keychain/SecretServiceKeychain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// A real keyring daemon on the session bus this suite runs in, unlocked with a password on its
// standard input, and stopped at the end.
class SecretServiceKeychainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            return;
        daemon = new QProcess();
        daemon->start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        if (!daemon->waitForStarted(5000))
            return;
        daemon->write("test-keyring-password");
        daemon->closeWriteChannel();
    }
    static void TearDownTestSuite()
    {
        if (!daemon)
            return;
        daemon->terminate();
        daemon->waitForFinished(5000);
        delete daemon;
        daemon = nullptr;
    }

    void SetUp() override
    {
        if (!daemon || daemon->state() != QProcess::Running)
            GTEST_SKIP() << "gnome-keyring-daemon could not be started";
    }

    static inline QProcess* daemon = nullptr;
};

TEST_F(SecretServiceKeychainTest, StoresReadsAndRemovesAString)
{
    SecretServiceKeychain keychain(QStringLiteral("se.kestov.Vorn.tests"));
    const QString key = QStringLiteral("CloudApp/ada@example.com");
    // The daemon may still be claiming its bus name: the first write waits for it.
    std::optional<Error> stored;
    for (int attempt = 0; attempt < 50; ++attempt) {
        stored = keychain.setString(key, QStringLiteral("pässword \"1\""));
        if (!stored)
            break;
        QThread::msleep(100);
    }
    ASSERT_FALSE(stored.has_value())
        << stored->description.toStdString() << ": " << stored->failureReason.toStdString();
    Error error;
    EXPECT_EQ(keychain.string(key, &error), QStringLiteral("pässword \"1\""));
    EXPECT_EQ(keychain.setString(key, QStringLiteral("second")), std::nullopt);
    EXPECT_EQ(keychain.string(key), QStringLiteral("second"));
    EXPECT_EQ(keychain.remove(key), std::nullopt);
    EXPECT_EQ(keychain.string(key, &error), std::nullopt);
    EXPECT_EQ(error.code, 0) << "a missing entry is no failure";
    EXPECT_EQ(keychain.remove(key), std::nullopt) << "removing a missing entry succeeds";
}

} // namespace
} // namespace scrivlet
