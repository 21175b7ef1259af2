// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keychain/SecretServiceKeychain.h"

#include "DesktopTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace scrivlet {
namespace {

// A real keyring daemon on the session bus this suite runs in, unlocked with a password on its
// standard input, and stopped at the end. Its keyrings are kept in a folder of its own: the
// user's data folder is shared with other test sessions running at the same time, and a keyring
// there with another password would stay locked and open a prompt nobody answers.
class SecretServiceKeychainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            return;
        dataHome = new QTemporaryDir();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome->path());
        daemon = new QProcess();
        daemon->setProcessEnvironment(environment);
        daemon->start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        if (!daemon->waitForStarted(5000))
            return;
        daemon->write("test-keyring-password");
        daemon->closeWriteChannel();
        // A request made before the daemon has its name would find no keyring: the suite's bus
        // starts no services of its own.
        named = test::waitUntil(
            [] {
                return QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                    .value();
            },
            10000);
    }
    static void TearDownTestSuite()
    {
        if (daemon) {
            daemon->terminate();
            daemon->waitForFinished(5000);
        }
        delete daemon;
        daemon = nullptr;
        delete dataHome;
        dataHome = nullptr;
    }

    void SetUp() override
    {
        if (!daemon || daemon->state() != QProcess::Running)
            GTEST_SKIP() << "gnome-keyring-daemon could not be started";
        ASSERT_TRUE(named) << "gnome-keyring-daemon did not take its bus name";
    }

    static inline QProcess* daemon = nullptr;
    static inline QTemporaryDir* dataHome = nullptr;
    static inline bool named = false;
};

TEST_F(SecretServiceKeychainTest, StoresReadsAndRemovesAString)
{
    // A keyring that hangs fails the test instead of holding up the suite.
    SecretServiceKeychain keychain(QStringLiteral("se.kestov.Vorn.tests"),
                                   std::chrono::seconds(20));
    const QString key = QStringLiteral("CloudApp/ada@example.com");
    const std::optional<Error> stored = keychain.setString(key, QStringLiteral("pässword \"1\""));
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
