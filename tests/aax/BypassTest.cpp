/*
 * Checks what the module does to audio and state with the bypass on and off. Not bypassed, samples
 * must come out unchanged; bypassed, an impulse must come out later by the reported latency. The
 * delay cases run through whole signals cut into host-sized blocks, on a fresh instance for each
 * bypass setting. The last test checks that the bypass value stays out of the processor's state
 * chunk.
 */
#include "AaxTestHost.h"

#include <helpers/BypassImpulse.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace aaxtest
{
namespace
{
    constexpr int blockSize = 64;

    using Channel = std::array<float, blockSize>;

    // Neighbouring samples differ by about 0.01, so a shifted block or swapped channels would
    // show: ramp (0.2f) runs from 0.2 to about 0.83.
    Channel ramp (float start)
    {
        Channel samples {};
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = start + 0.01f * static_cast<float> (i);
        return samples;
    }
} // namespace

using PassThroughTest = AaxHostTest;

TEST_F (PassThroughTest, AudioLeavesAsItCameWhenNotBypassed)
{
    auto instance = createInstance();
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 32), Result::ok);

    // Separate buffers, a denormal among the input, and a block longer than the largest
    // the host announced.
    auto left = ramp (-0.3f), right = ramp (0.2f);
    // Below the smallest normal float, about 1.2e-38. The comparison is exact, so flushing this
    // sample to zero would fail the test.
    left[5] = 1.0e-40f;
    Channel outLeft {}, outRight {};
    const float* inputs[] {left.data(), right.data()};
    float* outputs[] {outLeft.data(), outRight.data()};

    instance->process (inputs, outputs, blockSize);
    EXPECT_EQ (outLeft, left);
    EXPECT_EQ (outRight, right);

    // In place.
    auto inPlace = ramp (0.5f);
    // Kept because process() writes over its own input here.
    const auto original = inPlace;
    float* shared[] {inPlace.data(), outRight.data()};
    instance->process (shared, shared, blockSize);
    EXPECT_EQ (inPlace, original);
}

class BypassDelayTest : public AaxHostTest, public ::testing::WithParamInterface<BypassDelayCase>
{
};

// The host compensates for the latency bypassed or not, so the bypassed module delays by
// exactly as much; not bypassed, the audio leaves as it came. Neither changes the latency.
TEST_P (BypassDelayTest, BypassedImpulseLeavesLatencySamplesLaterAndActiveOneAtOnce)
{
    const auto c = GetParam();
    constexpr std::int32_t hostBlock = 4096;
    const auto delay = static_cast<size_t> (c.samples);
    const ImpulsePair input {delay};

    for (const auto bypassed : {true, false})
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
        auto instance = createInstance();
        setDelay (*instance, c.delayMs);
        ASSERT_EQ (instance->setParameterNormalizedValue (bypassId, bypassed ? 1.0 : 0.0), Result::ok);
        ASSERT_EQ (instance->setAudioConfiguration (c.rate, hostBlock), Result::ok);

        std::vector<float> left (input.left.size()), right (input.right.size());
        for (size_t start = 0; start < left.size(); start += hostBlock)
        {
            // The last block may be shorter: 10000 samples would go in as 4096, 4096 and 1808. A
            // delay longer than one block brings the impulse out in a later call.
            const auto length = std::min (static_cast<size_t> (hostBlock), left.size() - start);
            const float* inputs[] {input.left.data() + start, input.right.data() + start};
            float* outputs[] {left.data() + start, right.data() + start};
            instance->process (inputs, outputs, static_cast<std::int32_t> (length));
        }

        const auto shift = bypassed ? delay : 0;
        EXPECT_TRUE (isImpulseAt (left, ImpulsePair::leftAt + shift, ImpulsePair::leftValue)) << "left";
        EXPECT_TRUE (isImpulseAt (right, ImpulsePair::rightAt + shift, ImpulsePair::rightValue)) << "right";

        waitForMessageThread();
        // Guards back() against an empty list. The last report is the one compared, as earlier
        // ones may hold a latency from before the final settings.
        ASSERT_FALSE (controller.reports().empty());
        EXPECT_EQ (controller.reports().back().samples, c.samples) << "the latency the host was told of";
    }
}

INSTANTIATE_TEST_SUITE_P (Delays, BypassDelayTest, ::testing::ValuesIn (bypassDelayCases()));

using BypassParameterTest = AaxHostTest;

TEST_F (BypassParameterTest, BypassIsTheBindingsAndLeavesTheProcessorAlone)
{
    auto instance = createInstance();
    setDelay (*instance, 300);
    // Work queued by the delay change must be done before the snapshot, or it could alter the
    // state afterwards and be blamed on the bypass.
    waitForMessageThread();
    const auto state = readChunk (*instance, stateChunk);

    ASSERT_EQ (instance->setParameterNormalizedValue (bypassId, 1.0), Result::ok);
    EXPECT_NEAR (valueOf (*instance, bypassId), 1.0, 1e-6);
    waitForMessageThread();

    EXPECT_EQ (readChunk (*instance, stateChunk), state) << "switching the bypass leaves the processor's state as it was";
    EXPECT_NEAR (valueOf (*instance, delayId), 0.3, 1e-6);

    // A restored processor state does not switch the host's bypass off.
    ASSERT_EQ (writeChunk (*instance, stateChunk, state), Result::ok);
    EXPECT_NEAR (valueOf (*instance, bypassId), 1.0, 1e-6);
}
} // namespace aaxtest
