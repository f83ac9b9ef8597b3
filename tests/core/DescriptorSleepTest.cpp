#include <core/DescriptorSleep.h>
#include <core/MessageThreadCalls.h>
#include <core/ModuleMessageThread.h>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;

TEST (DescriptorSleep, AWakeBeforeOrDuringTheSleepEndsItWithoutADescriptor)
{
    vantrel::core::DescriptorSleep sleep;

    // Before: the next sleep returns at once.
    sleep.wake();
    EXPECT_FALSE (sleep.sleep (false));

    // During, from another thread.
    std::atomic<bool> returned {false};
    std::thread sleeper ([&]
                         {
                             sleep.sleep (false);
                             returned = true; });

    std::this_thread::sleep_for (50ms);
    EXPECT_FALSE (returned.load());
    sleep.wake();
    sleeper.join();
    EXPECT_TRUE (returned.load());
}

/** The module's own message thread takes over the framework's queue from the test's main
    thread, and gives it back. */
class OwnMessageThread : public ::testing::Test
{
protected:
    void TearDown() override { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
};

TEST_F (OwnMessageThread, RunsPostedWorkSettlesAndStopsWhenWoken)
{
    vantrel::core::ModuleMessageThread thread ("Vantrel core");
    thread.start();

    const auto ranOn = vantrel::core::resultOnMessageThread ([]
                                                             { return std::this_thread::get_id(); });
    EXPECT_NE (ranOn, std::this_thread::get_id());

    // Posted without waiting, then waited for through the settle check.
    std::atomic<int> ran {0};
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (vantrel::core::postToMessageThread ([&ran]
                                                         { ++ran; }));

    vantrel::core::waitForMessageThread (5000);
    EXPECT_EQ (ran.load(), 10);

    // Asleep with nothing ready, the thread says so within a moment.
    auto settled = false;
    for (int i = 0; i < 200 && !settled; ++i)
    {
        settled = vantrel::core::messageThreadHasSettled();
        std::this_thread::sleep_for (5ms);
    }
    EXPECT_TRUE (settled);

    // The sleep has no timeout: a stop that did not wake it would never return.
    thread.stop();
    EXPECT_FALSE (thread.isThreadRunning());
}
} // namespace
