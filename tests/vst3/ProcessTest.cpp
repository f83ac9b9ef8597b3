/*
 * Checks the processor's process call: audio has to come out bit for bit as it went in, and a
 * delay change that comes with the call has to reach the reported latency. The audio test sets the
 * bus layout, activates, starts processing and then sends three blocks for each layout. The
 * parameter tests send calls that carry a change and no audio, and give the resulting latency time
 * to arrive before they read it.
 */
#include "helpers/SingleChange.h"
#include "helpers/Vst3Fixtures.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <cstring>
#include <limits>
#include <random>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
/** Audio that a gain, a filter, a flush to zero or a clear would all change: noise, the
    smallest subnormal, signed zeros, infinities and a NaN with a payload. */
std::vector<float> awkwardSignal (size_t numSamples, unsigned seed)
{
    // The same seed gives the same noise again, so a failing block can be reproduced.
    std::mt19937 random {seed};
    std::uniform_real_distribution<float> noise {-1.0f, 1.0f};
    std::vector<float> samples (numSamples);

    for (auto& sample : samples)
        sample = noise (random);

    const float specials[] = {std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e-39f, -3.0e38f};

    // Steps of 7 spread the special values: with 37 samples they land on 0, 7, 14, 21, 28, 35, 5
    // and 12, all different. A length divisible by 7 would make some overwrite others, and a block
    // of one sample takes only the first.
    for (size_t i = 0; i < std::size (specials) && i < numSamples; ++i)
        samples[(i * 7) % numSamples] = specials[i];

    uint32_t payloadNaN = 0x7fc12345;
    // Copied as bytes to keep the exact bit pattern. It goes in last and replaces whatever the
    // final sample held, so numSamples must be at least 1; a block of one sample is this NaN
    // alone.
    std::memcpy (&samples[numSamples - 1], &payloadNaN, sizeof (float));
    return samples;
}

struct ProcessCase
{
    const char* name;
    SpeakerArrangement arrangement;
    // Serves both as the block size given at activation and as the number of samples in every
    // call.
    int32 blockSize;
    bool inPlace;
};

void PrintTo (const ProcessCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassThroughTest : public Vst3InstanceTest, public ::testing::WithParamInterface<ProcessCase>
{
};

using ProcessParameterTest = Vst3InstanceTest;
} // namespace

TEST_P (PassThroughTest, AudioLeavesBitIdentical)
{
    const auto c = GetParam();
    auto& processor = plugin->processor();
    // A copy, as setBusArrangements takes pointers to values it could write to; the same layout is
    // passed for input and output.
    auto arrangement = c.arrangement;
    // VST3 allows a change of bus layout only while the component is inactive, so this has to come
    // before the activation.
    ASSERT_EQ (processor.setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
    ASSERT_TRUE (plugin->activate (44100.0, c.blockSize));
    ASSERT_EQ (processor.setProcessing (true), kResultTrue);

    const auto numChannels = SpeakerArr::getChannelCount (c.arrangement);
    const auto numSamples = static_cast<size_t> (c.blockSize);

    for (unsigned block = 0; block < 3; ++block)
    {
        std::vector<std::vector<float>> expected, inputs, outputs;
        std::vector<float*> inputPointers, outputPointers;

        for (int32 ch = 0; ch < numChannels; ++ch)
        {
            // The seed differs for each block and channel, as long as there are at most 16
            // channels, so swapped channels or a repeated block show up in the noise. The separate
            // copy is needed because processing in place may overwrite the input.
            expected.push_back (awkwardSignal (numSamples, block * 16 + static_cast<unsigned> (ch)));
            inputs.push_back (expected.back());
            // The fill lies outside the range of the noise, so an output the processor never wrote
            // cannot pass for the signal.
            outputs.emplace_back (numSamples, 12345.0f);
        }

        for (int32 ch = 0; ch < numChannels; ++ch)
        {
            inputPointers.push_back (inputs[static_cast<size_t> (ch)].data());
            // In place, input and output share one buffer and the filled output stays unused.
            outputPointers.push_back (c.inPlace ? inputs[static_cast<size_t> (ch)].data() : outputs[static_cast<size_t> (ch)].data());
        }

        AudioBusBuffers inputBus, outputBus;
        inputBus.numChannels = numChannels;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus.numChannels = numChannels;
        outputBus.channelBuffers32 = outputPointers.data();

        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = c.blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;

        ASSERT_EQ (processor.process (data), kResultTrue);

        for (int32 ch = 0; ch < numChannels; ++ch)
        {
            const auto index = static_cast<size_t> (ch);
            // Compared as bytes, because with == a NaN differs from itself and -0.0 equals 0.0.
            EXPECT_EQ (std::memcmp (outputPointers[index], expected[index].data(), numSamples * sizeof (float)), 0)
                << "block " << block << ", channel " << ch;
        }
    }

    processor.setProcessing (false);
}

INSTANTIATE_TEST_SUITE_P (Layouts,
                          PassThroughTest,
                          ::testing::Values (ProcessCase {"Stereo512", SpeakerArr::kStereo, 512, false},
                                             ProcessCase {"StereoInPlace", SpeakerArr::kStereo, 512, true},
                                             ProcessCase {"Mono512", SpeakerArr::kMono, 512, false},
                                             ProcessCase {"MonoOddBlock", SpeakerArr::kMono, 37, false},
                                             ProcessCase {"StereoOneSample", SpeakerArr::kStereo, 1, false}),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

// A host may deliver a delay edit through the audio thread only; the latency must follow.
TEST_F (ProcessParameterTest, DelayArrivingThroughProcessReachesTheLatency)
{
    auto& processor = plugin->processor();
    ASSERT_TRUE (plugin->activate (48000.0));
    // The request from the activation has to be in first, so that the second one awaited below
    // belongs to the change.
    ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (1));
    ASSERT_EQ (processor.setProcessing (true), kResultTrue);

    // The process data holds only a pointer to this, so it must outlive the call.
    SingleChange change {delayParameterId, normalisedDelay (250)};
    ProcessData flush; // no audio: the host only passes parameters on
    flush.inputParameterChanges = &change;
    ASSERT_EQ (processor.process (flush), kResultTrue);

    ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (2));
    EXPECT_EQ (plugin->restarts().getLatencyRequests().back().latency, 12000u);
    EXPECT_EQ (processor.getLatencySamples(), 12000u);

    processor.setProcessing (false);
}

// A host breaking the contract with a value outside 0 to 1 gets it clamped, and one that is
// not a number ignored: the framework's parameters never see either (they assert on it).
TEST_F (ProcessParameterTest, ValuesOutsideTheNormalisedRangeAreTakenWithinIt)
{
    auto& processor = plugin->processor();
    ASSERT_TRUE (plugin->activate (48000.0));
    ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (1));
    ASSERT_EQ (processor.setProcessing (true), kResultTrue);

    struct Case
    {
        ParamValue sent;
        uint32 latency;
    };

    // The rows run in order on one instance, and each starts from the latency the row before left.
    // 5.0 is taken as 1.0, giving 48000 samples; the NaN after it must leave that standing; the
    // infinities go to the nearer end of the range, 48000 or 0.
    const Case cases[] {
        {0.25, 12000},
        {5.0, 48000},
        {std::numeric_limits<double>::quiet_NaN(), 48000},
        {-3.0, 0},
        {std::numeric_limits<double>::infinity(), 48000},
        {-std::numeric_limits<double>::infinity(), 0},
    };

    for (const auto& c : cases)
    {
        SingleChange change {delayParameterId, c.sent};
        ProcessData flush;
        flush.inputParameterChanges = &change;
        ASSERT_EQ (processor.process (flush), kResultTrue);
        // Called for the waiting alone, its count unused: the NaN row changes nothing, so there is
        // no fixed number of requests to wait for.
        plugin->restarts().settledLatencyRequestCount();
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << "sent " << c.sent;
    }

    processor.setProcessing (false);
}
