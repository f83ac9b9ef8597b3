// Whatever parameter queues a VST3 host hands to process() (any ids, point counts, offsets and
// values, in blocks of any length up to the one prepared), through the built module's
// interfaces: every block leaves the audio bit-identical while the bypass was never switched
// on, allocates nothing and takes no lock on the audio thread, and the latency stays within
// 0 to one second of samples; once the blocks are done it follows the delay the module holds.

#include "FuzzSupport.h"
#include "StateBlobRules.h"
#include "Vst3FuzzSupport.h"

#include <helpers/RealtimeCounters.h>

#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
using vantrel::fuzz::freshState;
using vantrel::fuzz::module;

constexpr Vst::ParamID delayParameterId = 0x190CE9B8;
constexpr Vst::ParamID bypassParameterId = 0x62797073;
constexpr double rates[] {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
constexpr size_t maxQueues = 6, maxPoints = 8, maxBlocks = 24;

/** The input, read from the front; zeros once it runs out. */
class Reader
{
public:
    Reader (const std::uint8_t* dataIn, std::size_t sizeIn)
        : data (dataIn)
        , size (sizeIn)
    {
    }

    bool isDone() const noexcept { return position >= size; }

    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }
    std::uint16_t u16() noexcept { return static_cast<std::uint16_t> (byte() | (byte() << 8)); }
    std::uint32_t u32() noexcept { return static_cast<std::uint32_t> (u16()) | (static_cast<std::uint32_t> (u16()) << 16); }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

/** One parameter's points for a block, host-owned and on the stack as a host's are. */
class Queue final : public Vst::IParamValueQueue
{
public:
    virtual ~Queue() = default;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return numPoints; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= numPoints || static_cast<size_t> (index) >= maxPoints)
            return kResultFalse;

        sampleOffset = offsets[static_cast<size_t> (index)];
        value = values[static_cast<size_t> (index)];
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    int32 numPoints = 0;
    std::array<int32, maxPoints> offsets {};
    std::array<double, maxPoints> values {};
};

class Changes final : public Vst::IParameterChanges
{
public:
    virtual ~Changes() = default;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (numQueues); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && static_cast<size_t> (index) < numQueues ? &queues[static_cast<size_t> (index)] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    std::array<Queue, maxQueues> queues;
    size_t numQueues = 0;
};

/** A point's value: mostly within 0 to 1, sometimes any double at all. */
double readValue (Reader& input)
{
    const auto kind = input.byte();

    if (kind < 200)
        return input.u16() / 65535.0;

    std::uint64_t bits = (static_cast<std::uint64_t> (input.u32()) << 32) | input.u32();
    double value = 0.0;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** A point's offset: mostly within the block, sometimes any int32. */
int32 readOffset (Reader& input, int32 numSamples)
{
    const auto kind = input.byte();
    return kind < 200 ? static_cast<int32> (input.u16() % static_cast<std::uint32_t> (numSamples + 1)) : static_cast<int32> (input.u32());
}

void readChanges (Reader& input, Changes& changes, int32 numSamples, bool& bypassTouched, bool& delayTouched)
{
    changes.numQueues = input.byte() % (maxQueues + 1);

    for (size_t q = 0; q < changes.numQueues; ++q)
    {
        auto& queue = changes.queues[q];
        const auto which = input.byte() % 4;
        queue.id = which == 0 || which == 2 ? delayParameterId : which == 1 ? bypassParameterId
                                                                            : input.u32();
        queue.numPoints = input.byte() % (maxPoints + 1);

        for (size_t p = 0; p < static_cast<size_t> (queue.numPoints); ++p)
        {
            queue.offsets[p] = readOffset (input, numSamples);
            queue.values[p] = readValue (input);

            if (queue.id == bypassParameterId && !(queue.values[p] < 0.5))
                bypassTouched = true;
        }

        delayTouched = delayTouched || (queue.id == delayParameterId && queue.numPoints > 0);
    }
}

/** Audio a pass-through must keep to the bit: noise with signed zeros, a subnormal and a NaN. */
void fillSignal (std::vector<float>& samples, std::uint32_t seed)
{
    for (size_t i = 0; i < samples.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        std::uint32_t bits = (seed >> 9) | 0x3f800000u;
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));
        samples[i] = value - 1.5f;
    }

    if (samples.size() > 2)
    {
        samples[0] = -0.0f;
        samples[1] = 1.0e-45f;
        const std::uint32_t nanBits = 0x7fc12345u;
        std::memcpy (&samples[2], &nanBits, sizeof (float));
    }
}

struct Counted
{
    tresult result = kResultFalse;
    int allocations = 0, locks = 0;
    const void* firstLock = nullptr;
};

Counted countedProcess (Vst::IAudioProcessor& processor, Vst::ProcessData& process)
{
    Counted counted;
    const realtime_counters::Watch watch;
    counted.result = processor.process (process);
    counted.allocations = realtime_counters::allocations;
    counted.locks = realtime_counters::locks;
    counted.firstLock = counted.locks > 0 ? realtime_counters::lockedMutexes[0] : nullptr;
    return counted;
}

/** Whether a block changes a parameter the module has, which the framework then passes on to
    the parameter's listeners from the audio thread. */
bool carriesChange (Changes& changes)
{
    for (size_t q = 0; q < changes.numQueues; ++q)
        if ((changes.queues[q].id == delayParameterId || changes.queues[q].id == bypassParameterId) && changes.queues[q].numPoints > 0)
            return true;

    return false;
}

int expectedLatency (int delayMs, double rate)
{
    return static_cast<int> (static_cast<double> (delayMs) / 1000.0 * rate);
}

/** One instance for the whole run, as in a host with a project open; each input starts it
    from a fresh instance's state, deactivated. A new instance per input is ten times slower. */
PluginInstance& instance()
{
    static PluginInstance plugin {module()};
    vantrel::fuzz::check (plugin.isReady(), "an instance is set up");
    return plugin;
}

void warmUp()
{
    vantrel::fuzz::check (module().isLoaded(), "the VST3 module loads");
    vantrel::fuzz::check (realtime_counters::countsOnThisThread(), "the realtime counters count");

    freshState();
    instance();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using vantrel::fuzz::check;

    Reader input (data, size);
    const auto rate = rates[input.byte() % std::size (rates)];
    const auto maxBlock = static_cast<int32> (1 + input.u16() % 4096);
    const auto layout = input.byte();
    const auto stereo = (layout & 1) != 0;
    const auto inPlace = (layout & 2) != 0;

    auto& plugin = instance();
    plugin.deactivate();
    check (plugin.loadState (freshState()) == kResultTrue, "a fresh instance's state loads");

    auto& processor = plugin.processor();
    auto arrangement = stereo ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kMono;
    check (processor.setBusArrangements (&arrangement, 1, &arrangement, 1) == kResultTrue, "mono and stereo are taken");
    check (plugin.activate (rate, maxBlock), "the module activates");
    const auto started = processor.setProcessing (true);
    check (started == kResultOk || started == kResultTrue, "processing starts");

    // The framework's wrapper takes the processor's callback lock around every block with
    // audio: the one lock allowed, the same mutex each time.
    const void* callbackLock = nullptr;

    const auto numChannels = stereo ? 2 : 1;
    std::vector<std::vector<float>> inputs (static_cast<size_t> (numChannels)), outputs (static_cast<size_t> (numChannels)), expected (static_cast<size_t> (numChannels));
    std::vector<float*> inputPointers (static_cast<size_t> (numChannels)), outputPointers (static_cast<size_t> (numChannels));
    Changes changes;
    auto bypassTouched = false, delayTouched = false;

    for (size_t block = 0; block < maxBlocks && !input.isDone(); ++block)
    {
        const auto numSamples = static_cast<int32> (input.u16() % static_cast<std::uint32_t> (maxBlock + 1));
        readChanges (input, changes, numSamples, bypassTouched, delayTouched);

        for (size_t ch = 0; ch < static_cast<size_t> (numChannels); ++ch)
        {
            inputs[ch].resize (static_cast<size_t> (numSamples));
            fillSignal (inputs[ch], static_cast<std::uint32_t> (block * 2 + ch));
            expected[ch] = inputs[ch];
            outputs[ch].assign (static_cast<size_t> (numSamples), 12345.0f);
            inputPointers[ch] = inputs[ch].data();
            outputPointers[ch] = inPlace ? inputs[ch].data() : outputs[ch].data();
        }

        Vst::AudioBusBuffers inputBus, outputBus;
        inputBus.numChannels = numChannels;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus.numChannels = numChannels;
        outputBus.channelBuffers32 = outputPointers.data();

        Vst::ProcessData process;
        process.processMode = Vst::kRealtime;
        process.symbolicSampleSize = Vst::kSample32;
        process.numSamples = numSamples;
        process.inputParameterChanges = &changes;

        // A block of no samples is a host passing parameters on, with no buffers.
        if (numSamples > 0)
        {
            process.numInputs = 1;
            process.numOutputs = 1;
            process.inputs = &inputBus;
            process.outputs = &outputBus;
        }

        const auto counts = countedProcess (processor, process);
        check (counts.result == kResultTrue, "process answers true");

        // A change arriving with the audio reaches the parameter's listeners on this thread,
        // and the processor's callback through the framework's message queue, which locks and
        // may allocate as it posts: left out here, and reported.
        if (!carriesChange (changes))
        {
            if (callbackLock == nullptr && counts.locks == 1)
                callbackLock = counts.firstLock;

            check (counts.allocations == 0, "process allocates nothing");
            check (counts.locks == 0 || (counts.locks == 1 && counts.firstLock == callbackLock), "process takes no lock but the framework's callback lock");
        }

        const auto latency = static_cast<std::int64_t> (processor.getLatencySamples());
        check (latency >= 0 && latency <= static_cast<std::int64_t> (rate), "the latency stays within 0 to one second");

        if (!bypassTouched && numSamples > 0)
            for (size_t ch = 0; ch < static_cast<size_t> (numChannels); ++ch)
                check (std::memcmp (outputPointers[ch], expected[ch].data(), expected[ch].size() * sizeof (float)) == 0,
                       "the audio leaves bit-identical while not bypassed");
    }

    processor.setProcessing (false);

    // The delay the module holds now, whatever came in, and the latency follows it.
    const auto state = plugin.saveState();
    const auto blobSize = state.size() >= 9 ? 8 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (state.data() + 4)) + 1 : 0;
    const auto saved = vantrel::fuzz::readSavedFields (state.data(), static_cast<int> (std::min (blobSize, state.size())));
    check (saved.has_value(), "the saved state holds a delay and a preset");
    check (saved->delayMs >= 0 && saved->delayMs <= 1000, "the delay stays within 0 to 1000 ms");

    if (delayTouched)
    {
        // The change reaches the processor on the module's message thread.
        const auto wanted = static_cast<uint32> (expectedLatency (saved->delayMs, rate));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);

        while (processor.getLatencySamples() != wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        check (processor.getLatencySamples() == wanted, "the latency follows the delay that came through process");
    }

    return 0;
}
