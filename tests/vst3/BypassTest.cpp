#include "helpers/SingleChange.h"
#include "helpers/Vst3Fixtures.h"

#include <helpers/BypassImpulse.h>

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <array>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int32 blockSize = 4096;

class BypassTest : public Vst3InstanceTest, public ::testing::WithParamInterface<BypassDelayCase>
{
protected:
    /** Plays the two channels through the module in blocks, separate buffers in and out,
        with the bypass set in the first block's parameter changes. */
    std::array<std::vector<float>, 2> play (ImpulsePair input, bool bypassed)
    {
        auto& processor = plugin->processor();
        std::array<std::vector<float>, 2> output {std::vector<float> (input.left.size()), std::vector<float> (input.right.size())};
        SingleChange bypass {bypassParameterId, bypassed ? 1.0 : 0.0};

        for (size_t start = 0; start < input.left.size(); start += blockSize)
        {
            const auto length = std::min (static_cast<size_t> (blockSize), input.left.size() - start);
            float* inputs[] {input.left.data() + start, input.right.data() + start};
            float* outputs[] {output[0].data() + start, output[1].data() + start};

            AudioBusBuffers inputBus, outputBus;
            inputBus.numChannels = outputBus.numChannels = 2;
            inputBus.channelBuffers32 = inputs;
            outputBus.channelBuffers32 = outputs;

            ProcessData data;
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = static_cast<int32> (length);
            data.numInputs = data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            data.inputParameterChanges = start == 0 ? &bypass : nullptr;

            EXPECT_EQ (processor.process (data), kResultTrue);
        }
        return output;
    }
};
} // namespace

// The host compensates for the latency bypassed or not, so a bypassed module delays by exactly
// as much; not bypassed, the audio leaves as it came. Neither changes the latency.
TEST_P (BypassTest, BypassedImpulseLeavesLatencySamplesLaterAndActiveOneAtOnce)
{
    const auto c = GetParam();
    auto& processor = plugin->processor();
    plugin->editParameter (delayParameterId, normalisedDelay (c.delayMs));
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    ASSERT_EQ (processor.setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue);
    ASSERT_TRUE (plugin->activate (c.rate, blockSize));
    ASSERT_EQ (processor.getLatencySamples(), static_cast<uint32> (c.samples));
    ASSERT_EQ (processor.setProcessing (true), kResultTrue);

    const auto delay = static_cast<size_t> (c.samples);
    const ImpulsePair input {delay};

    const auto bypassed = play (input, true);
    EXPECT_TRUE (isImpulseAt (bypassed[0], ImpulsePair::leftAt + delay, ImpulsePair::leftValue)) << "left, bypassed";
    EXPECT_TRUE (isImpulseAt (bypassed[1], ImpulsePair::rightAt + delay, ImpulsePair::rightValue)) << "right, bypassed";
    EXPECT_EQ (processor.getLatencySamples(), static_cast<uint32> (c.samples)) << "the bypass changed the latency";

    // Back from the bypass the audio fades over a few milliseconds; after a reactivation it
    // starts clean.
    processor.setProcessing (false);
    ASSERT_TRUE (plugin->activate (c.rate, blockSize));
    ASSERT_EQ (processor.setProcessing (true), kResultTrue);
    const auto active = play (input, false);
    EXPECT_EQ (active[0], input.left) << "not bypassed, the audio must leave bit-identical";
    EXPECT_EQ (active[1], input.right) << "not bypassed, the audio must leave bit-identical";
    processor.setProcessing (false);
}

INSTANTIATE_TEST_SUITE_P (Delays, BypassTest, ::testing::ValuesIn (bypassDelayCases()));
