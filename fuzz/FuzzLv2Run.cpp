// The LV2 module's run callback with whatever atom input a host might hand it: sequences built
// event by event from the input (patch messages, objects, values of any type and size, sizes
// that lie, times out of order) or taken byte for byte, random output room, optional ports left
// unconnected. Through the built bundle, found and loaded by lilv as our LV2 test host does.
// After every block: the latency port reads whole samples within 0 to the rate, the audio is
// bit-identical unless bypassed, run neither allocated nor locked, the output is a whole
// sequence within its room, and no framework assertion was reported. At the end the host's view
// agrees with the plug-in: a patch:Get answers the delay a save holds, and the latency follows.

#include "FuzzChecks.h"
#include "Lv2RunInput.h"

#include "Lv2Atoms.h"
#include "Lv2TestHost.h"
#include "helpers/RealtimeCounters.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace lv2_test;

using vantrel::fuzz::check;

namespace
{
World& world()
{
    static World instance;
    return instance;
}

const AtomUrids& urids()
{
    static const AtomUrids instance (world().getUrids());
    return instance;
}

constexpr uint32_t longestBlock = 8192;

void fill (Instance& instance, uint32_t frames, unsigned seed)
{
    // Every kind of finite value, NaN aside: the processor's input is not what is fuzzed here.
    static const std::vector<float> pattern = []
    {
        const float values[] = {0.25f, -0.0f, 0.0f, 1.0e-45f, -1.0e-39f, 3.0e38f, -3.0e38f, 1.0f, -0.7f};
        std::vector<float> samples (longestBlock + std::size (values));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = values[(i * 7) % std::size (values)];
        return samples;
    }();

    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        std::memcpy (instance.inputs[ch].data(), pattern.data() + (seed + ch * 3) % 9, frames * sizeof (float));
}

bool passedThrough (const Instance& instance, uint32_t frames)
{
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        if (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)) != 0)
            return false;
    return true;
}

bool isDelay (float value) { return value >= 0.0f && value <= 1000.0f && value == std::floor (value); }

void checkOutput (Instance& instance, uint32_t capacity)
{
    if (capacity < sizeof (LV2_Atom_Sequence))
    {
        LV2_Atom header;
        std::memcpy (&header, instance.outputBytes(), sizeof (header));
        check (header.size == capacity && header.type == urids().chunk, "an output without room for a sequence is left as the host gave it");
        return;
    }

    const auto sets = instance.patchSetsOut();
    check (sets.has_value(), "the output is a whole sequence within its room");
    for (const auto& [property, value] : *sets)
        check (property == delayParameterUri() && isDelay (value), "the plug-in tells the host whole milliseconds of its own delay");
}

Instance* keeper = nullptr;

constexpr double rates[] = {48000.0, 44100.0, 96000.0, 22050.0};
constexpr uint32_t maxBlocks[] = {512, 64, 4096, 1, 8192};
// The longest fade between the bypassed and the live sound.
constexpr uint64_t longestFade = 4096;

void runInput (vantrel::fuzz::Input& in)
{
    const auto rate = rates[in.take<uint8_t>() % std::size (rates)];
    const auto maxBlock = maxBlocks[in.take<uint8_t>() % std::size (maxBlocks)];
    Instance instance (world(), rate, maxBlock, longestBlock);

    using Port = Instance::Port;
    const Port optional[] = {Port::atomIn, Port::atomOut, Port::latency, Port::enabled, Port::freeWheeling};
    uint64_t liveFrames = longestFade;

    for (int block = 0; block < 24 && !in.empty(); ++block)
    {
        const auto flags = in.take<uint8_t>();
        const auto frames = static_cast<uint32_t> (in.take<uint16_t>() % (longestBlock + 1));
        const auto room = in.take<uint8_t>();
        const auto capacity = room == 0 ? 0u : 7u + room;

        // Connects the output: left unconnected below if the flags say so.
        instance.setOutputCapacity (capacity);
        for (size_t p = 0; p < std::size (optional); ++p)
        {
            if ((flags & (4u << p)) != 0)
                instance.disconnect (optional[p]);
            else
                instance.reconnect (optional[p]);
        }
        const auto enabledConnected = (flags & 0x20) == 0;
        instance.enabled = (flags & 0x01) != 0 ? 0.0f : 1.0f;
        instance.freeWheeling = (flags & 0x02) != 0 ? 1.0f : 0.0f;

        const auto input = (flags & 0x04) == 0 && in.take<uint8_t>() % 4 != 0 ? atomSequence (in, urids(), frames) : Bytes {};
        fill (instance, frames, static_cast<unsigned> (block));

        int allocations = 0, locks = 0;
        {
            const realtime_counters::Watch watch;
            if (input.empty())
                instance.run (frames);
            else
                instance.runWithInput (frames, input);
            allocations = realtime_counters::allocations;
            locks = realtime_counters::locks;
        }

        check (allocations == 0, "run does not allocate");
        check (locks == 0, "run takes no lock");

        const auto bypassed = enabledConnected && instance.enabled < 0.5f;
        if (!bypassed && liveFrames >= longestFade)
            check (passedThrough (instance, frames), "the audio passes bit-identical unless bypassed");
        liveFrames = bypassed ? 0 : liveFrames + frames;

        if ((flags & 0x10) == 0)
        {
            const auto latency = instance.latencyReading();
            check (latency >= 0.0f && latency <= static_cast<float> (rate) && latency == std::floor (latency), "the latency is whole samples within 0 to the rate");
        }
        if ((flags & 0x08) == 0)
            checkOutput (instance, capacity == 0 ? instance.outputCapacity() : capacity);
    }

    // The host's view agrees with the plug-in: what a save holds is what a patch:Get answers.
    instance.setOutputCapacity (0);
    for (const auto port : optional)
        instance.reconnect (port);
    instance.enabled = 1.0f;

    const auto saved = xmlAttribute (stateXml (instance.storeStateText()), "PARAM", "value");
    check (!saved.empty(), "a save holds the delay");
    const auto delayMs = std::stof (saved);
    check (isDelay (delayMs), "the saved delay is whole milliseconds within 0 to 1000");

    instance.runWithInput (64, sequenceOf (urids(), {{0, patchGet (urids())}}));
    const auto answer = instance.patchSetsOut();
    check (answer.has_value() && !answer->empty() && answer->back().second == delayMs, "a patch:Get answers the delay a save holds");

    const auto expected = static_cast<int> (static_cast<double> (delayMs) / 1000.0 * rate);
    check (instance.runUntilLatency (expected) == expected, "the latency follows the delay");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::FrameworkAssertionTrap::install();
    check (world().getPlugin() != nullptr, "lilv finds the bundle");
    urids();

    // One instance lives for the whole run, as in a host with a session open: the module's
    // framework and message thread run throughout instead of starting and stopping per input.
    // Made while counting: the counters must see the module's allocations and locks, or the
    // zero counts of every block would prove nothing.
    {
        const realtime_counters::Watch watch;
        keeper = new Instance (world(), 48000.0);
        check (realtime_counters::allocations > 10 && realtime_counters::locks > 0, "the counters see the module's allocations and locks");
    }
    keeper->run (64);

    const uint8_t warmUp[] = {0, 0, 0, 0, 2, 0, 1, 0, 0, 0};
    vantrel::fuzz::Input in (warmUp, sizeof (warmUp));
    runInput (in);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Taken apart at exit before the module's own statics that were made after it (its message
    // thread's waiter among them), which its cleanup still reaches; registered once they exist.
    static const bool takenApartAtExit = std::atexit ([]
                                                      { delete std::exchange (keeper, nullptr); }) == 0;
    check (takenApartAtExit, "the instance kept for the run is taken apart at exit");

    vantrel::fuzz::Input in (data, size);
    runInput (in);
    return 0;
}
