// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>

using namespace scrivlet;

namespace {

// Tags each call with the observer's label, so tests read who was called and in which order.
class NotificationCenterTest : public ::testing::Test {
protected:
    // Callers must keep the returned token. The TokensUnregister test expects the registration to
    // end as soon as the token is reset, destroyed or replaced.
    NotificationCenter::Token watch(const QString& label, const QString& name,
                                    const void* object = nullptr)
    {
        // The callback captures the fixture by pointer, so any token made here must not outlive
        // the fixture.
        return m_center.observe(name, object, [this, label](const Notification& n) {
            m_calls.push_back(label);
            // Only the most recent notification is kept. ObserversGetTheNotificationAsPosted reads
            // its fields back from here.
            m_last = n;
        });
    }

    NotificationCenter m_center;
    std::vector<QString> m_calls;
    std::optional<Notification> m_last;
    // These two members serve only as addresses. As two distinct members they give two distinct
    // object identities, so their equal values do not matter.
    const int m_first = 0;
    const int m_second = 0;
};

using Calls = std::vector<QString>;

} // namespace

TEST_F(NotificationCenterTest, DeliversByNameAndObjectInRegistrationOrder)
{
    // The registration order is any A, first A, any B, second A, any A again. Each expected list
    // below follows this order.
    const auto anyA = watch("any A", "A");
    const auto firstA = watch("first A", "A", &m_first);
    const auto anyB = watch("any B", "B");
    const auto secondA = watch("second A", "A", &m_second);
    const auto anyA2 = watch("any A again", "A");

    struct Case {
        QString name;
        const void* object;
        Calls expected;
    };
    // An observer given nullptr hears every post of its name. One given an object hears only posts
    // with that same object. A post with nullptr reaches only the nullptr observers. The row for
    // "a" shows that names are case-sensitive. For example, post("A", &m_first) calls any A, first
    // A and any A again, and skips second A.
    const Case cases[] = {
        {"A", &m_first, {"any A", "first A", "any A again"}},
        {"A", &m_second, {"any A", "second A", "any A again"}},
        {"A", nullptr, {"any A", "any A again"}},
        {"B", &m_first, {"any B"}},
        {"C", nullptr, {}},
        {"a", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Clearing the calls before each case keeps every case's expectation independent of the
        // earlier ones.
        m_calls.clear();
        m_center.post(c.name, c.object);
        EXPECT_EQ(m_calls, c.expected) << c.name.toStdString();
    }
}

TEST_F(NotificationCenterTest, ObserversGetTheNotificationAsPosted)
{
    const auto token = watch("x", "Changed");
    // The third argument is the userInfo map. Name, object and map are all expected to reach the
    // observer unchanged.
    m_center.post("Changed", &m_first, {{"count", 3}, {"name", "n"}});
    ASSERT_TRUE(m_last);
    EXPECT_EQ(m_last->name, "Changed");
    EXPECT_EQ(m_last->object, &m_first);
    EXPECT_EQ(m_last->userInfo, (Value::Map{{"count", 3}, {"name", "n"}}));
}

TEST_F(NotificationCenterTest, TokensUnregisterWhenResetDestroyedOrReplaced)
{
    auto reset = watch("reset", "N");
    std::optional<NotificationCenter::Token> destroyed = watch("destroyed", "N");
    auto replaced = watch("replaced", "N");
    auto moved = watch("moved", "N");
    const auto kept = watch("kept", "N");

    reset.reset();
    destroyed.reset();
    // Assigning a new token drops the old registration. The replacement is registered last, so it
    // is called after "kept".
    replaced = watch("replacement", "N");
    // The registration moves to target and keeps its original place, so "moved" is still called
    // before "kept".
    const NotificationCenter::Token target = std::move(moved);
    EXPECT_FALSE(reset.isActive());
    // A moved-from token is defined to be inactive; that is what is checked here.
    EXPECT_FALSE(moved.isActive()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(target.isActive());

    m_center.post("N");
    // reset, destroyed and replaced are gone. What remains runs in registration order, with the
    // replacement at the end.
    EXPECT_EQ(m_calls, (Calls{"moved", "kept", "replacement"}));
}

TEST_F(NotificationCenterTest, ObserversMayChangeTheRegistrationsDuringAPost)
{
    // These tokens are declared before the callbacks that capture them by reference, so they
    // outlive every post.
    NotificationCenter::Token later;
    NotificationCenter::Token added;
    NotificationCenter::Token self;
    self = m_center.observe("N", nullptr, [&](const Notification&) {
        m_calls.push_back("self");
        self.reset(); // removes itself while running
    });
    const auto remover = m_center.observe("N", nullptr, [&](const Notification&) {
        m_calls.push_back("remover");
        // Inside the same post, remover drops "later" before it is reached. It adds "added" only
        // once, because the isActive check fails on later posts.
        later.reset();
        if (!added.isActive())
            added = watch("added", "N");
    });
    later = watch("later", "N");

    m_center.post("N");
    // On the first post, self removes itself after being called, "later" is skipped because
    // remover already removed it, and "added" is not called until the next post.
    EXPECT_EQ(m_calls, (Calls{"self", "remover"})) << "removed ones are skipped, added ones wait";
    m_calls.clear();
    m_center.post("N");
    // On the second post, self and later are gone, so only remover and then added remain, in
    // registration order.
    EXPECT_EQ(m_calls, (Calls{"remover", "added"}));
}

TEST_F(NotificationCenterTest, ObserversMayPostWhileBeingCalled)
{
    const auto outer = m_center.observe("Outer", nullptr, [&](const Notification&) {
        m_calls.push_back("outer begins");
        // The nested post runs at once, inside the outer callback.
        m_center.post("Inner");
        m_calls.push_back("outer ends");
    });
    const auto inner = watch("inner", "Inner");
    m_center.post("Outer");
    // The inner observer runs completely before the outer callback resumes.
    EXPECT_EQ(m_calls, (Calls{"outer begins", "inner", "outer ends"}));
}

TEST(NotificationCenter, TokensMayOutliveTheirCentre)
{
    // The token is declared outside the block so that it outlives the centre.
    NotificationCenter::Token token;
    {
        NotificationCenter center;
        token = center.observe("N", nullptr, [](const Notification&) {});
        EXPECT_TRUE(token.isActive());
    }
    // Once the centre is destroyed, the token reports itself inactive, and reset() on it is
    // expected to do nothing.
    EXPECT_FALSE(token.isActive());
    token.reset();
}

TEST(NotificationCenter, TheDefaultCentreIsOneObject)
{
    int calls = 0;
    // A name specific to this test keeps this post away from other observers of the shared default
    // centre.
    const auto token = NotificationCenter::defaultCenter().observe(
        "NotificationCenterTest.Default", nullptr, [&](const Notification&) { ++calls; });
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    NotificationCenter::defaultCenter().post("NotificationCenterTest.Default");
    // Exactly one call is expected, so the post reached this observer once.
    EXPECT_EQ(calls, 1);
}
