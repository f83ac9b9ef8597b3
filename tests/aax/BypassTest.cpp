#include "AaxTestHost.h"

#include <array>
#include <cmath>

namespace aaxtest
{
namespace
{
    constexpr int blockSize = 64;

    using Channel = std::array<float, blockSize>;

    Channel ramp (float start)
    {
        Channel samples {};
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = start + 0.01f * static_cast<float> (i);
        return samples;
    }
} // namespace

class BypassTest : public AaxHostTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (BypassTest, AudioLeavesAsItCameBypassedOrNot)
{
    const auto bypassed = GetParam();
    auto instance = createInstance();
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 32), Result::ok);
    ASSERT_EQ (instance->setParameterNormalizedValue (bypassId, bypassed ? 1.0 : 0.0), Result::ok);

    // Separate buffers, a denormal among the input, and a block longer than the largest
    // the host announced.
    auto left = ramp (-0.3f), right = ramp (0.2f);
    left[5] = 1.0e-40f;
    Channel outLeft {}, outRight {};
    const float* inputs[] {left.data(), right.data()};
    float* outputs[] {outLeft.data(), outRight.data()};

    instance->process (inputs, outputs, blockSize);
    EXPECT_EQ (outLeft, left);
    EXPECT_EQ (outRight, right);

    // In place.
    auto inPlace = ramp (0.5f);
    const auto original = inPlace;
    float* shared[] {inPlace.data(), outRight.data()};
    instance->process (shared, shared, blockSize);
    EXPECT_EQ (inPlace, original);
}

INSTANTIATE_TEST_SUITE_P (Bypass, BypassTest, ::testing::Bool());

using BypassParameterTest = AaxHostTest;

TEST_F (BypassParameterTest, BypassIsTheBindingsAndLeavesTheProcessorAlone)
{
    auto instance = createInstance();
    setDelay (*instance, 300);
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
