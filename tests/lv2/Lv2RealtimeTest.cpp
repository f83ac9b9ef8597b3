// The LV2 run callback on the audio thread: no allocation, and no lock but the one the
// framework's binding takes around the processor. The counting allocator and mutex entry
// points of helpers/RealtimeCounters are exported from this program, so the loaded module's
// calls land there too.

#include "Lv2TestHost.h"
#include "helpers/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

using namespace realtime_counters;
using namespace lv2_test;

TEST (Lv2RealtimeHarness, SeesTheModulesAllocationsAndLocks)
{
    // A new instance allocates and locks inside the module: the counters must see that, or
    // the zero counts below would prove nothing.
    World world;
    int seenAllocations = 0, seenLocks = 0;
    {
        const Watch watch;
        Instance instance (world, 48000.0);
        seenAllocations = allocations;
        seenLocks = locks;
    }
    EXPECT_GT (seenAllocations, 10);
    EXPECT_GT (seenLocks, 0);
}

TEST (Lv2Realtime, RunNeitherAllocatesNorLocksBeyondTheBindingsCallbackLock)
{
    World world;
    Instance instance (world, 48000.0, 8192);
    // Settle the delay first: a change is applied through the message thread, not here.
    ASSERT_EQ (instance.setDelay (40.0f, 1920), 1920);

    // The framework's binding resizes its buffer keeping the content, which allocates whenever
    // a block is longer than the one before; one block of the longest length first, then
    // every length up to it runs in that room.
    instance.run (8192);

    for (const uint32_t frames : {8192u, 4096u, 1024u, 480u, 64u, 1u})
    {
        for (auto& channel : instance.inputs)
            std::fill (channel.begin(), channel.end(), 0.5f);

        int seenAllocations = 0, seenLocks = 0;
        std::set<const void*> mutexes;
        {
            const Watch watch;
            for (int repeat = 0; repeat < 3; ++repeat)
                instance.run (frames);
            seenAllocations = allocations;
            seenLocks = locks;
        }
        for (int i = 0; i < std::min (seenLocks, static_cast<int> (std::size (lockedMutexes))); ++i)
            mutexes.insert (lockedMutexes[i]);

        EXPECT_EQ (seenAllocations, 0) << frames << " frames";
        // The binding holds the processor's callback lock around processing; nothing else in
        // the module takes it, so it is never contended. Anything more is ours.
        EXPECT_EQ (seenLocks, 3) << frames << " frames";
        EXPECT_EQ (mutexes.size(), 1u);
        EXPECT_EQ (instance.latency(), 1920);
        for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
            EXPECT_EQ (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)), 0);
    }
}
