#include "AaxTestHost.h"

#include <helpers/ProcessWakeups.h>

#include <chrono>
#include <thread>

namespace aaxtest
{
// An idle instance must let the host process sleep: a message loop that polls wakes it about
// a thousand times a second on any machine, one that waits not at all.

using AaxIdleTest = AaxHostTest;

// ctest: RUN_SERIAL, as it counts every wake-up of the process.
TEST_F (AaxIdleTest, APreparedInstanceWithoutEditorLetsTheProcessSleep)
{
    if (!processWakeups::isSupported())
        GTEST_SKIP() << "needs /proc/self/task";

    auto instance = createInstance();
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 512), Result::ok);
    setDelay (*instance, 350);
    ASSERT_TRUE (controller.waitForReports (5));
    waitForMessageThread();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    const auto perSecond = processWakeups::quietestPerSecondOfOtherThreads();
    RecordProperty ("wakeUpsPerSecond", std::to_string (perSecond));
    EXPECT_LE (perSecond, processWakeups::allowedPerSecondAtRest);

    // The waiting loop still wakes for work.
    controller.clear();
    setDelay (*instance, 500);
    ASSERT_TRUE (controller.waitForReports (1));
    EXPECT_EQ (controller.reports().back().samples, 24000);
}
} // namespace aaxtest
