// A host's threads on one instance at once, within LV2's threading rules: the audio thread
// runs blocks and sends delay changes while another thread saves the state (allowed
// concurrently with run) and now and then restores one (never concurrently with run: the host
// holds its processing back, as a host restoring a session or an undo during playback does).

#include "Lv2Atoms.h"
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

using namespace lv2_test;

namespace
{
std::vector<char> stateValue (const std::string& text)
{
    std::vector<char> bytes (text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}
} // namespace

TEST (Lv2Concurrency, RunAndDelayChangesWhileStateIsSavedAndRestored)
{
    World world;
    Instance instance (world, 48000.0, 256);
    instance.run (256);

    std::atomic<bool> done {false};
    std::atomic<int> blocks {0};
    std::atomic<int> answers {0};
    std::mutex processing;
    // A patch:Get now and then: answered on the audio thread from what the other threads set.
    const AtomUrids urids (world.getUrids());
    const auto askAll = sequenceOf (urids, {{0, patchGet (urids)}});

    std::thread audio ([&]
                       {
                           const float delays[] {40.0f, 300.0f, 9.0f, 1000.0f, 120.0f};
                           for (int i = 0; !done; ++i)
                           {
                               {
                                   const std::lock_guard<std::mutex> held (processing);
                                   if (i % 7 == 0)
                                       instance.run (256, delays[static_cast<size_t> (i / 7) % std::size (delays)]);
                                   else if (i % 7 == 3)
                                   {
                                       instance.runWithInput (256, askAll);
                                       const auto told = instance.patchSetsOut();
                                       ASSERT_TRUE (told.has_value() && told->size() == 1);
                                       EXPECT_NE (std::find (std::begin (delays), std::end (delays), told->front().second), std::end (delays)) << told->front().second;
                                       ++answers;
                                   }
                                   else
                                       instance.run (static_cast<uint32_t> (1 + i % 256));
                                   ++blocks;
                               }
                               // The rest of an audio period, in which the host may restore.
                               std::this_thread::sleep_for (std::chrono::microseconds (100));
                           } });

    const auto key = pluginUri() + ":StateString";
    std::vector<std::string> saved;
    for (int round = 0; round < 60; ++round)
    {
        saved.push_back (instance.storeStateText());
        EXPECT_NE (stateXml (saved.back()), "") << "round " << round;
        if (round % 3 == 2)
        {
            const std::lock_guard<std::mutex> held (processing);
            EXPECT_EQ (instance.restoreProperty (key, LV2_ATOM__String, stateValue (saved[static_cast<size_t> (round) / 2])), LV2_STATE_SUCCESS);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    done = true;
    audio.join();
    EXPECT_GT (blocks.load(), 60);
    EXPECT_GT (answers.load(), 5);

    // Quiet again, what the plug-in holds and what it reports agree.
    instance.run (256, 40.0f);
    EXPECT_EQ (instance.runUntilLatency (1920), 1920);
    const auto xml = stateXml (instance.storeStateText());
    EXPECT_EQ (xmlAttribute (xml, "PARAM", "value"), "40.0") << xml;
    // 40 ms is the third preset's delay; whether the index still names it or went custom
    // depends on which change came last, but never another preset's.
    const auto preset = xmlAttribute (xml, "Parameters", "preset");
    EXPECT_TRUE (preset == "2" || preset == "4") << xml;
}

// A host removing instances right after a delay change or a restore: the message thread is
// still applying the change to the processor while the host's thread destroys it.
TEST (Lv2Concurrency, InstancesRemovedWhileTheirChangeIsAppliedLeaveTheModuleSound)
{
    World world;
    std::string restored;
    {
        Instance source (world, 48000.0, 256);
        ASSERT_EQ (source.setDelay (120.0f, 5760), 5760);
        restored = source.storeStateText();
    }

    const auto key = pluginUri() + ":StateString";
    for (int round = 0; round < 150; ++round)
    {
        Instance instance (world, 48000.0, 256);
        if (round % 2 == 0)
            instance.run (256, static_cast<float> (1 + round % 999));
        else
            EXPECT_EQ (instance.restoreProperty (key, LV2_ATOM__String, stateValue (restored)), LV2_STATE_SUCCESS);
    }

    Instance last (world, 48000.0, 256);
    EXPECT_EQ (last.setDelay (9.0f, 431), 431);
}
