// Audio leaves as it came, bit for bit, whether the host hands over separate or shared
// buffers.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace clap_test;

namespace
{
// One way a host may hand over its buffers. The frame count must not exceed the 4096 the test
// activates with.
struct AudioCase
{
    bool inPlace;
    uint32_t frames;
};

// GoogleTest prints a failing case through this operator, which it finds because it shares the
// type's namespace.
std::ostream& operator<< (std::ostream& os, const AudioCase& c) { return os << (c.inPlace ? "in place, " : "separate, ") << c.frames << " frames"; }

/** Noise with the values arithmetic would disturb: denormals, signed zero, infinities, NaN. */
std::vector<float> signal (uint32_t frames, unsigned seed)
{
    // A fixed seed gives the same samples on every run, and a different seed for each channel lets
    // swapped channels show up.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> samples (frames);

    for (auto& s : samples)
        s = noise (random);

    const float specials[] = {std::numeric_limits<float>::denorm_min(), -1.0e-40f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f};
    // Steps of three scatter the specials among the noise: 37 frames get them at 0, 3, 6, 9, 12
    // and 15. The size check stops a one-frame block after the first special, and keeps an empty
    // one from reaching the modulo.
    for (size_t i = 0; i < std::size (specials) && i < samples.size(); ++i)
        samples[i * 3 % samples.size()] = specials[i];

    return samples;
}
} // namespace

class ClapAudio : public ::testing::TestWithParam<AudioCase>
{
};

TEST_P (ClapAudio, PassesThroughBitIdentical)
{
    const auto& c = GetParam();
    TestHost host;
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (44100.0, 4096));
    ASSERT_TRUE (plugin.start_processing (&plugin));

    // The originals are never handed to the plug-in, so they stay a valid reference even when it
    // writes over its inputs.
    const std::vector<float> original[] = {signal (c.frames, 1), signal (c.frames, 2)};
    std::vector<float> inputs[] = {original[0], original[1]};
    // No noise buffer is all 0.5, so a plug-in that never writes its outputs fails the comparison.
    std::vector<float> outputs[] = {std::vector<float> (c.frames, 0.5f), std::vector<float> (c.frames, 0.5f)};

    float* inPointers[] = {inputs[0].data(), inputs[1].data()};
    float* outPointers[] = {outputs[0].data(), outputs[1].data()};
    // In place, both pointer lists lead to the input vectors and the output vectors go unused.
    if (c.inPlace)
        std::copy (std::begin (inPointers), std::end (inPointers), outPointers);

    clap_audio_buffer_t in {inPointers, nullptr, 2, 0, 0};
    clap_audio_buffer_t out {outPointers, nullptr, 2, 0, 0};
    InputEvents noEvents;
    OutputEvents outEvents;

    const auto process = makeProcess (c.frames, in, out, noEvents.get(), outEvents.get(), 0);

    // A few blocks, so nothing carried from one block to the next goes unseen.
    for (int block = 0; block < 3; ++block)
        ASSERT_EQ (plugin.process (&plugin, &process), CLAP_PROCESS_CONTINUE);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // Bytes are compared because float equality would reject a matching NaN and accept 0.0 in
        // place of -0.0.
        EXPECT_EQ (std::memcmp (outPointers[ch], original[ch].data(), c.frames * sizeof (float)), 0) << "channel " << ch;
        EXPECT_EQ (std::memcmp (inputs[ch].data(), original[ch].data(), c.frames * sizeof (float)), 0) << "input " << ch << " was written to";
    }

    plugin.stop_processing (&plugin);
    host.deactivate();
}

// 4096 fills the activated maximum exactly, 1 is the shortest block, and 37 is no multiple of a
// usual vector width, so a loop working in groups has a remainder to handle.
const AudioCase bufferCases[] = {
    {false, 512},
    {true, 512},
    {false, 1},
    {true, 37},
    {false, 4096},
};

INSTANTIATE_TEST_SUITE_P (Buffers, ClapAudio, ::testing::ValuesIn (bufferCases));

TEST (ClapAudioErrors, ABlockLongerThanActivationAllowedIsRefusedUntouched)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0, 64));

    std::vector<float> left (128, 0.25f), right (128, 0.25f);
    float* channels[] = {left.data(), right.data()};
    clap_audio_buffer_t buffers {channels, nullptr, 2, 0, 0};

    // Input and output share the same buffers, and 128 frames is twice the 64 allowed, so any
    // processing before the refusal would land in the samples checked below.
    const auto process = makeProcess (128, buffers, buffers, nullptr, nullptr, 0);

    EXPECT_EQ (plugin.process (&plugin, &process), CLAP_PROCESS_ERROR);
    EXPECT_EQ (left, std::vector<float> (128, 0.25f));
    host.deactivate();
}
