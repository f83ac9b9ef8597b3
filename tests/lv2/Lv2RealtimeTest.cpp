// The LV2 run callback on the audio thread: no allocation and no lock, whatever the block
// lengths and whatever the atom input carries. The counting allocator and mutex entry points of
// helpers/RealtimeCounters are exported from this program, so the loaded module's calls land
// there too.

#include "Lv2Atoms.h"
#include "Lv2TestHost.h"
#include "helpers/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

using namespace realtime_counters;
using namespace lv2_test;

namespace
{
using PatchSets = std::vector<std::pair<std::string, float>>;

struct Counts
{
    int allocations = 0;
    int locks = 0;
};

/** Runs one block with the counters watching. */
Counts watchedRun (Instance& instance, uint32_t frames, std::optional<float> delayMs = {})
{
    const Watch watch;
    instance.run (frames, delayMs);
    return {allocations, locks};
}

void fillInputs (Instance& instance, unsigned seed)
{
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        for (size_t i = 0; i < instance.inputs[ch].size(); ++i)
            instance.inputs[ch][i] = static_cast<float> ((i * 31 + ch * 17 + seed) % 201) / 100.0f - 1.0f;
}

bool outputsMatchInputs (const Instance& instance, uint32_t frames)
{
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        if (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)) != 0)
            return false;
    return true;
}
} // namespace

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

TEST (Lv2Realtime, RunNeitherAllocatesNorLocksForAnySequenceOfBlockLengths)
{
    struct Block
    {
        uint32_t frames;
        float enabled, freeWheeling;
    };
    // From the instance's first block on: lengths growing past every earlier one, shrinking,
    // the bypassed path and the free-wheeling switch in between.
    const Block blocks[] = {{64, 1, 0}, {512, 1, 0}, {4096, 1, 0}, {1, 1, 0}, {8192, 1, 0}, {480, 1, 0}, {8191, 0, 0}, {2, 0, 0}, {8192, 1, 1}, {333, 1, 1}, {8192, 1, 0}, {7, 1, 0}};

    World world;
    Instance instance (world, 48000.0, 8192);
    unsigned seed = 0;
    float previousEnabled = 1.0f;

    for (const auto& block : blocks)
    {
        fillInputs (instance, ++seed);
        instance.enabled = block.enabled;
        instance.freeWheeling = block.freeWheeling;

        const auto counts = watchedRun (instance, block.frames);

        EXPECT_EQ (counts.allocations, 0) << block.frames << " frames, enabled " << block.enabled;
        EXPECT_EQ (counts.locks, 0) << block.frames << " frames, enabled " << block.enabled;
        // The default delay, 1000 ms.
        EXPECT_EQ (instance.latency(), 48000);
        // The first block after the bypass fades the live sound back in.
        if (block.enabled > 0.5f && previousEnabled > 0.5f)
        {
            EXPECT_TRUE (outputsMatchInputs (instance, block.frames)) << block.frames << " frames";
        }
        // The first block tells the host the value it starts with, unasked; nothing is new after.
        const auto told = &block == &blocks[0] ? PatchSets {{delayParameterUri(), 1000.0f}} : PatchSets {};
        EXPECT_EQ (instance.patchSetsOut(), told);
        previousEnabled = block.enabled;
    }
}

TEST (Lv2Realtime, BlocksLongerThanAnnouncedRunInPiecesWithoutAllocating)
{
    // A host that breaks its bound still gets its audio back whole.
    World world;
    Instance instance (world, 44100.0, 256, 5000);

    for (const uint32_t frames : {5000u, 257u, 4097u, 256u})
    {
        fillInputs (instance, frames);
        const auto counts = watchedRun (instance, frames);
        EXPECT_EQ (counts.allocations, 0) << frames << " frames";
        EXPECT_EQ (counts.locks, 0) << frames << " frames";
        EXPECT_TRUE (outputsMatchInputs (instance, frames)) << frames << " frames";
        EXPECT_EQ (instance.latency(), 44100);
    }
}

TEST (Lv2Realtime, ADelayChangeFromTheHostIsNeitherAllocatedNorLockedForOnTheAudioThread)
{
    struct Change
    {
        float delayMs;
        uint32_t frames;
        int latency;
    };
    // The same block length as before and longer ones, each carrying the message.
    const Change changes[] = {{250.0f, 64, 12000}, {40.0f, 4096, 1920}, {1000.0f, 1, 48000}, {0.0f, 8192, 0}, {350.0f, 480, 16800}};

    World world;
    Instance instance (world, 48000.0, 8192);
    unsigned seed = 0;

    for (const auto& change : changes)
    {
        fillInputs (instance, ++seed);
        const auto counts = watchedRun (instance, change.frames, change.delayMs);
        EXPECT_EQ (counts.allocations, 0) << change.delayMs << " ms";
        EXPECT_EQ (counts.locks, 0) << change.delayMs << " ms";
        EXPECT_TRUE (outputsMatchInputs (instance, change.frames)) << change.delayMs << " ms";

        // The message thread applies it; every block meanwhile stays free of both too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        Counts waiting;
        while (instance.latency() != change.latency && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            fillInputs (instance, ++seed);
            const auto more = watchedRun (instance, 128);
            waiting.allocations += more.allocations;
            waiting.locks += more.locks;
            EXPECT_TRUE (outputsMatchInputs (instance, 128));
        }
        EXPECT_EQ (instance.latency(), change.latency) << change.delayMs << " ms";
        EXPECT_EQ (waiting.allocations, 0) << change.delayMs << " ms";
        EXPECT_EQ (waiting.locks, 0) << change.delayMs << " ms";
        // The host's own change is not echoed back to it once applied (the first block told
        // the host its values unasked, whichever they were by then).
        fillInputs (instance, ++seed);
        const auto applied = watchedRun (instance, 64);
        EXPECT_EQ (applied.allocations + applied.locks, 0) << change.delayMs << " ms";
        EXPECT_EQ (instance.patchSetsOut(), PatchSets {}) << change.delayMs << " ms";
    }

    // The value itself, as a saved state has it.
    EXPECT_EQ (xmlAttribute (stateXml (instance.storeStateText()), "PARAM", "value"), "350.0");
}

TEST (Lv2Realtime, AChangeThePluginMakesItselfReachesTheHostOnce)
{
    World world;
    Instance source (world, 48000.0, 512);
    ASSERT_EQ (source.setDelay (250.0f, 12000), 12000);
    const auto state = source.storeStateText();
    ASSERT_FALSE (state.empty());

    Instance instance (world, 48000.0, 512);
    instance.run (512);
    // A state restored by the host changes the delay inside the plug-in, as its editor does.
    std::vector<char> text (state.begin(), state.end());
    text.push_back (0);
    ASSERT_EQ (instance.restoreProperty (pluginUri() + ":StateString", LV2_ATOM__String, text), LV2_STATE_SUCCESS);

    const auto counts = watchedRun (instance, 512);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    const PatchSets expected {{delayParameterUri(), 250.0f}};
    EXPECT_EQ (instance.patchSetsOut(), expected);

    instance.run (512);
    EXPECT_EQ (instance.patchSetsOut(), PatchSets {});
}

TEST (Lv2Realtime, PatchGetsAndMalformedMessagesAreAnsweredWithoutAllocatingOrLocking)
{
    World world;
    const AtomUrids u (world.getUrids());
    Instance instance (world, 48000.0, 8192);
    const PatchSets at1000 {{delayParameterUri(), 1000.0f}}, at350 {{delayParameterUri(), 350.0f}};

    struct Block
    {
        const char* name;
        Bytes input;
        uint32_t frames, capacity;
        const PatchSets* expected;
    };
    // Built before any block runs: only the run itself is watched.
    const Block blocks[] = {
        {"the first block, with a get", sequenceOf (u, {{0, patchGet (u)}}), 512, 0, &at1000},
        {"a get of the delay", sequenceOf (u, {{0, patchGet (u, u.delay)}}), 8192, 0, &at1000},
        {"a get without room", sequenceOf (u, {{0, patchGet (u)}}), 64, 60, nullptr},
        {"the answer, once room is back", {}, 1, 0, &at1000},
        {"malformed objects and values", sequenceOf (u, {{0, Atom {u.object, {}, {}}}, {0, patchSet (u, Atom {u.string, {'1', 0}, {}})}, {3, patchGet (u, 999999u)}, {900, patchGet (u)}}), 480, 0, nullptr},
        {"a set and a get", sequenceOf (u, {{0, patchSet (u, floatAtom (u, 350.0f))}, {5, patchGet (u)}}), 4096, 0, &at350},
        {"a get while it is applied", sequenceOf (u, {{0, patchGet (u)}}), 333, 0, &at350},
        {"an empty object last", sequenceOf (u, {{0, patchGet (u)}, {1, Atom {u.blank, {}, {}}}}), 2, 0, &at350},
    };

    unsigned seed = 0;
    for (const auto& block : blocks)
    {
        instance.setOutputCapacity (block.capacity);
        fillInputs (instance, ++seed);

        Counts counts;
        {
            const Watch watch;
            if (block.input.empty())
                instance.run (block.frames);
            else
                instance.runWithInput (block.frames, block.input);
            counts = {allocations, locks};
        }

        EXPECT_EQ (counts.allocations, 0) << block.name;
        EXPECT_EQ (counts.locks, 0) << block.name;
        EXPECT_TRUE (outputsMatchInputs (instance, block.frames)) << block.name;
        EXPECT_EQ (instance.patchSetsOut(), block.expected != nullptr ? *block.expected : PatchSets {}) << block.name;
    }

    EXPECT_EQ (instance.runUntilLatency (16800), 16800);
}
