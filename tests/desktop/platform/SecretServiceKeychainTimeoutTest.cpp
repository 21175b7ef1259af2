// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keychain/SecretServiceKeychain.h"

#include "DesktopTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kService = QStringLiteral("se.kestov.Vorn.tests");
const QString kKey = QStringLiteral("CloudApp/ada@example.com");

// What a request gave back: a value (only a read has one) and the error.
struct Outcome {
    bool gaveValue = false;
    std::optional<Error> error;
};

struct Request {
    const char* name;
    std::function<Outcome(Keychain&)> send;
};

const Request kRequests[] = {
    {"read",
     [](Keychain& keychain) {
         Error error;
         const std::optional<QString> value = keychain.string(kKey, &error);
         return Outcome{value.has_value(), error.code != 0 ? std::optional(error) : std::nullopt};
     }},
    {"write",
     [](Keychain& keychain) {
         return Outcome{false, keychain.setString(kKey, QStringLiteral("new"))};
     }},
    {"remove",
     [](Keychain& keychain) {
         return Outcome{false, keychain.remove(kKey)};
     }},
};

// A secret service on the suite's session bus that holds every request without an answer until
// the test releases it (fake_secret_service.py).
class SecretServiceKeychainTimeoutTest : public ::testing::TestWithParam<Request> {
protected:
    void SetUp() override
    {
        m_fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fake.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(SCRIVLET_FAKE_SECRET_SERVICE)});
        ASSERT_TRUE(m_fake.waitForStarted(5000)) << "python3 did not start";
        // The name may still belong to a keyring an earlier test stopped: wait for ours.
        ASSERT_TRUE(waitUntil(
            [&] {
                return QDBusConnection::sessionBus().interface()->servicePid(kSecrets).value() ==
                       quint32(m_fake.processId());
            },
            10000))
            << "the fake secret service did not take its name";
    }

    void TearDown() override
    {
        release();
        // Whatever request is still out must end before the next test, or it would hold up
        // QtKeychain's queue.
        EXPECT_TRUE(waitUntil([] { return !SecretServiceKeychain::hasUnansweredRequest(); }, 10000))
            << "the abandoned request never ended";
        m_fake.terminate();
        m_fake.waitForFinished(5000);
        EXPECT_TRUE(waitUntil(
            [] {
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets);
            },
            5000));
    }

    // The fake refuses what it holds and everything after: the answers arrive late.
    void release() { m_fake.closeWriteChannel(); }

    QProcess m_fake;
};

TEST_P(SecretServiceKeychainTimeoutTest, FailsAsUnavailableWhenTheKeyringDoesNotAnswer)
{
    SecretServiceKeychain keychain(kService, 300ms);
    const Outcome outcome = GetParam().send(keychain);
    EXPECT_FALSE(outcome.gaveValue);
    // Never "nothing stored" (no error) nor success: the caller must keep what it has.
    ASSERT_TRUE(outcome.error.has_value()) << "a request without an answer reported no failure";
    EXPECT_EQ(outcome.error->domain, Keychain::errorDomain);
    EXPECT_EQ(outcome.error->code, int(Keychain::ErrorCode::Unavailable));
    EXPECT_EQ(outcome.error->description, QStringLiteral("The keyring did not answer."));
    EXPECT_TRUE(SecretServiceKeychain::hasUnansweredRequest());

    // Another request meanwhile would only queue behind the first: it fails at once instead of
    // waiting out its own, longer limit.
    SecretServiceKeychain patient(kService, 20s);
    QElapsedTimer clock;
    clock.start();
    Error error;
    EXPECT_EQ(patient.string(kKey, &error), std::nullopt);
    EXPECT_EQ(error.code, int(Keychain::ErrorCode::Unavailable));
    EXPECT_LT(clock.elapsed(), 20000) << "the second request waited for its limit";

    // The late answer ends the abandoned request and is dropped; requests go through again and
    // get the keyring's own answer (here, a refusal).
    release();
    ASSERT_TRUE(waitUntil([] { return !SecretServiceKeychain::hasUnansweredRequest(); }, 10000))
        << "the late answer did not end the abandoned request";
    const Outcome again = GetParam().send(patient);
    EXPECT_FALSE(again.gaveValue);
    ASSERT_TRUE(again.error.has_value());
    EXPECT_EQ(again.error->code, int(Keychain::ErrorCode::Failed));
}

INSTANTIATE_TEST_SUITE_P(Requests, SecretServiceKeychainTimeoutTest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace scrivlet
