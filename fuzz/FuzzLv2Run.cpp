// The LV2 module's run callback with whatever atom input a host might hand it: sequences built
// event by event from the input (patch messages, objects, values of any type and size, sizes
// that lie, times out of order) or taken byte for byte, random output room, optional ports left
// unconnected. Through the built bundle, found and loaded by lilv as our LV2 test host does.
// After every block: the latency port reads whole samples within 0 to the rate, the audio is
// bit-identical unless bypassed, run neither allocated nor locked, the output is a whole
// sequence within its room, and no framework assertion was reported. At the end the host's view
// agrees with the plug-in: a patch:Get answers the delay a save holds, and the latency follows.

#include "FrameworkAssertions.h"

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

namespace
{
[[noreturn]] void fail (const char* promise)
{
    std::fprintf (stderr, "fuzz invariant violated: %s\n", promise);
    std::fflush (stderr);
    __builtin_trap();
}

void check (bool holds, const char* promise)
{
    if (!holds)
        fail (promise);
}

/** Reads the input front to back; past its end every read gives zeros. */
class Input
{
public:
    Input (const uint8_t* dataIn, size_t sizeIn)
        : data (dataIn)
        , size (sizeIn)
    {
    }

    bool empty() const { return position >= size; }

    template <typename Value>
    Value take()
    {
        Value value {};
        const auto count = std::min (sizeof (Value), size - std::min (position, size));
        if (count > 0)
            std::memcpy (&value, data + position, count);
        position += sizeof (Value);
        return value;
    }

    Bytes bytes (size_t count)
    {
        Bytes out (count, 0);
        const auto available = std::min (count, size - std::min (position, size));
        if (available > 0)
            std::memcpy (out.data(), data + position, available);
        position += count;
        return out;
    }

private:
    const uint8_t* data;
    size_t size, position = 0;
};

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

/** A URID from the ones that matter, none at all, one never mapped, or any. */
uint32_t anyUrid (Input& in)
{
    const auto& u = urids();
    const uint32_t known[] = {0, u.sequence, u.frameTime, u.beatTime, u.chunk, u.object, u.blank, u.urid, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, u.atomBool, u.string, u.vector, u.tuple, u.patchSet, u.patchGet, u.patchSubject, u.patchProperty, u.patchValue, u.plugin, u.delay, 999999};
    const auto choice = in.take<uint8_t>();
    return choice < std::size (known) ? known[choice] : (choice == 255 ? in.take<uint32_t>() : u.delay);
}

/** Sometimes a size that is not the body's. */
std::optional<uint32_t> claimedSize (Input& in, size_t actual)
{
    switch (in.take<uint8_t>() % 8)
    {
        case 0:
            return static_cast<uint32_t> (in.take<uint16_t>());
        case 1:
            return actual > 0 ? static_cast<uint32_t> (actual - 1) : 0u;
        case 2:
            return static_cast<uint32_t> (actual + 1 + in.take<uint8_t>() % 16);
        case 3:
            return in.take<uint32_t>();
        default:
            return {};
    }
}

Atom valueAtom (Input& in)
{
    const auto& u = urids();
    Atom atom;
    switch (in.take<uint8_t>() % 8)
    {
        case 0:
            atom = {u.atomFloat, in.bytes (4), {}};
            break;
        case 1:
            atom = {u.atomFloat, bytesOf (static_cast<float> (in.take<int16_t>())), {}};
            break;
        case 2:
            atom = {u.atomDouble, in.bytes (8), {}};
            break;
        case 3:
            atom = {u.atomInt, bytesOf (static_cast<int32_t> (in.take<int16_t>())), {}};
            break;
        case 4:
            atom = {u.atomLong, in.bytes (8), {}};
            break;
        default:
        {
            const auto type = anyUrid (in);
            atom = {type, in.bytes (in.take<uint8_t>() % 17), {}};
        }
    }
    atom.claimedSize = claimedSize (in, atom.body.size());
    return atom;
}

Atom message (Input& in)
{
    const auto& u = urids();
    const auto kind = in.take<uint8_t>();
    const auto objectType = (kind & 0x80) != 0 ? u.blank : u.object;

    Atom atom;
    switch (kind % 6)
    {
        case 0:
        case 1:
        {
            std::vector<Property> properties;
            if ((kind & 0x40) != 0)
                properties.push_back ({u.patchSubject, {u.urid, bytesOf ((kind & 0x20) != 0 ? u.plugin : anyUrid (in)), {}}});
            if ((kind & 0x10) == 0)
                properties.push_back ({u.patchProperty, (kind & 0x08) != 0 ? valueAtom (in) : uridAtom (u, anyUrid (in))});
            if (kind % 6 == 0 && (kind & 0x04) == 0)
                properties.push_back ({u.patchValue, valueAtom (in)});
            atom = {objectType, objectBody (kind % 6 == 0 ? u.patchSet : u.patchGet, properties), {}};
            break;
        }
        case 2:
        {
            const auto otype = anyUrid (in);
            std::vector<Property> properties (in.take<uint8_t>() % 5);
            for (auto& property : properties)
                property = {anyUrid (in), valueAtom (in)};
            atom = {objectType, objectBody (otype, properties), {}};
            break;
        }
        case 3:
        {
            const auto type = anyUrid (in);
            atom = {type, in.bytes (in.take<uint8_t>() % 40), {}};
            break;
        }
        case 4:
            // An object with no body, or one too short for its header.
            atom = {objectType, in.bytes (in.take<uint8_t>() % 8), {}};
            break;
        default:
            atom = patchSet (u, valueAtom (in));
            atom.type = objectType;
    }

    if ((kind & 0x02) != 0)
        atom.claimedSize = claimedSize (in, atom.body.size());
    return atom;
}

int64_t eventTime (Input& in, uint32_t frames, int64_t previous)
{
    switch (in.take<uint8_t>() % 8)
    {
        case 0:
            return 0;
        case 1:
            return static_cast<int64_t> (frames) - 1;
        case 2:
            return frames;
        case 3:
            return -1;
        case 4:
            return previous;
        case 5:
            return previous - 1;
        case 6:
            return in.take<uint16_t>();
        default:
            return in.take<int64_t>();
    }
}

Bytes sequence (Input& in, uint32_t frames)
{
    const auto& u = urids();
    const auto shape = in.take<uint8_t>();

    if ((shape & 0x80) != 0)
    {
        // Byte for byte, the type made a sequence's or left as it came. Its size is never more
        // than the host gave: a sequence claiming more is the host breaking the contract in a
        // way no plug-in can see, and its own size is the one bound a reader has.
        auto raw = in.bytes (8 + in.take<uint16_t>() % 1024);
        if ((shape & 0x01) != 0)
            std::memcpy (raw.data() + 4, &u.sequence, sizeof (u.sequence));

        uint32_t size = 0;
        std::memcpy (&size, raw.data(), sizeof (size));
        const auto room = static_cast<uint32_t> (raw.size() - 8);
        size = (shape & 0x02) != 0 ? room : std::min (size, room);
        std::memcpy (raw.data(), &size, sizeof (size));
        return raw;
    }

    const uint32_t units[] = {0, u.frameTime, u.beatTime, u.chunk};
    std::vector<Event> events (shape % 9);
    int64_t previous = 0;
    for (auto& event : events)
    {
        event.frame = previous = eventTime (in, frames, previous);
        event.atom = message (in);
    }
    return sequenceOf (u, events, units[(shape >> 4) % 4]);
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

void runInput (Input& in)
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

        const auto input = (flags & 0x04) == 0 && in.take<uint8_t>() % 4 != 0 ? sequence (in, frames) : Bytes {};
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

        check (!vantrel::fuzz::FrameworkAssertions::reportedSinceLastAsked(), "no framework assertion during a block");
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
    check (!vantrel::fuzz::FrameworkAssertions::reportedSinceLastAsked(), "no framework assertion");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    check (vantrel::fuzz::FrameworkAssertions::watch(), "the error output is watched");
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
    Input in (warmUp, sizeof (warmUp));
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

    Input in (data, size);
    runInput (in);
    return 0;
}
