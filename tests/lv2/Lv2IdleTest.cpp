// At rest an LV2 instance costs its host nothing: the framework's message thread, which this
// module's binding shares with the editor, waits instead of polling.

#include "Lv2TestHost.h"

#include <helpers/ProcessWakeups.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace lv2_test;

// ctest: RUN_SERIAL, as it counts every wake-up of the process.
TEST (Lv2AtRest, AnInstanceBetweenBlocksLetsTheProcessSleepAndStillTakesChanges)
{
    if (!processWakeups::isSupported())
        GTEST_SKIP() << "needs /proc/self/task";

    World world;
    Instance instance (world, 48000.0);
    ASSERT_EQ (instance.setDelay (350.0f, 16800), 16800);

    // What the change set off is over well within this.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    const auto perSecond = processWakeups::quietestPerSecondOfOtherThreads();
    RecordProperty ("wakeUpsPerSecond", std::to_string (perSecond));
    EXPECT_LE (perSecond, processWakeups::allowedPerSecondAtRest);

    // The waiting thread still wakes for the next change.
    EXPECT_EQ (instance.setDelay (500.0f, 24000), 24000);
}
