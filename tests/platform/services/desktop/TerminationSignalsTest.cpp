// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/TerminationSignals.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace scrivlet;

namespace {

// Signals that reached the earlier handler, in arrival order; noteBefore only appends to it.
std::vector<int> g_before;

void noteBefore(int signal)
{
    g_before.push_back(signal);
}

// A handler of the test's own stands for whatever handled the signals before.
class TerminationSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_before.clear();
        // Saves each earlier handler in the order of handledSignals, so TearDown can put each one
        // back by its index.
        for (const int signal : TerminationSignals::handledSignals)
            m_saved.push_back(std::signal(signal, noteBefore));
    }
    void TearDown() override
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
            std::signal(TerminationSignals::handledSignals[i], m_saved[i]);
    }

    std::vector<void (*)(int)> m_saved;
};

} // namespace

TEST_F(TerminationSignalsTest, EachSignalArrivesOnTheEventLoopAndTheOldHandlingComesBack)
{
    for (const int signal : TerminationSignals::handledSignals) {
        SCOPED_TRACE(signal);
        std::vector<int> received;
        {
            // The handlers are taken over in the constructor and given back in the destructor at
            // the end of this block.
            TerminationSignals watched([&](int s) { received.push_back(s); });
            ASSERT_TRUE(watched.isInstalled());
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
            // The callback runs only once the event loop turns, which qWaitFor does while it
            // waits.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
            EXPECT_EQ(received, std::vector<int>{signal});
            // While watched is alive the signal must not also reach the earlier handler.
            EXPECT_TRUE(g_before.empty());
        }
        // Gone: the signal is handled as before.
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(g_before, std::vector<int>{signal});
        g_before.clear();
    }
}

TEST_F(TerminationSignalsTest, OnlyOneTakesTheSignalsAtATime)
{
    std::vector<int> received;
    TerminationSignals first([&](int s) { received.push_back(s); });
    // Built while first still holds the signals, so second is not installed and its callback must
    // never run; the SIGTERM below reaches only first.
    TerminationSignals second([](int) { ADD_FAILURE() << "the second one must not answer"; });
    EXPECT_TRUE(first.isInstalled());
    EXPECT_FALSE(second.isInstalled());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    EXPECT_EQ(received, std::vector<int>{SIGTERM});
}
