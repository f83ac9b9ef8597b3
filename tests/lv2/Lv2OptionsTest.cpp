// The options hosts pass at instantiation, as they pass them in the field: each set must give
// an instance that runs with the exact latency and passes the audio through bit-identical.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <cstring>
#include <limits>

using namespace lv2_test;

namespace
{
// Instantiates the plug-in once for each set of host options and checks that latency, audio and
// delay changes come out the same whatever the options say. bytesOf turns a number into raw bytes,
// option joins them to a key and a type, and optionSets lists the resulting setups. The test then
// runs blocks of growing length through each instance. Type and byte count are chosen separately,
// which is what allows rows whose size does not fit their type.
template <typename Number>
std::vector<uint8_t> bytesOf (Number value)
{
    std::vector<uint8_t> bytes (sizeof (value));
    std::memcpy (bytes.data(), &value, sizeof (value));
    return bytes;
}

HostOption option (const char* key, const char* type, std::vector<uint8_t> value) { return {key, type, std::move (value)}; }

struct OptionsCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    HostSetup setup;
};

// gtest finds this by its argument's type and prints the name in messages in place of the raw
// bytes of the struct.
void PrintTo (const OptionsCase& c, std::ostream* os) { *os << c.name; }

class Lv2Options : public ::testing::TestWithParam<OptionsCase>
{
protected:
    World world;
};

// Expectations are not part of a row, because every row must give the same result. A new row needs
// only a name and a setup.
std::vector<OptionsCase> optionSets()
{
    constexpr auto maxLength = LV2_BUF_SIZE__maxBlockLength;
    constexpr auto minLength = LV2_BUF_SIZE__minBlockLength;
    constexpr auto nominalLength = LV2_BUF_SIZE__nominalBlockLength;
    constexpr auto atomInt = LV2_ATOM__Int;
    constexpr auto atomLong = LV2_ATOM__Long;

    // Sets the options alone and leaves the other members of HostSetup at their defaults. The two
    // rows that withhold a feature spell out all three members instead.
    const auto justThese = [] (std::vector<HostOption> options)
    { return HostSetup {std::move (options)}; };

    return {
        {"FourByteInt", justThese ({option (maxLength, atomInt, bytesOf<int32_t> (4096))})},
        // Audacity 3.2.4 as Debian ships it: all three lengths, eight bytes each, typed atom:Int.
        {"EightByteIntAsAudacitySends",
         justThese ({option (minLength, atomInt, bytesOf<int64_t> (1)), option (maxLength, atomInt, bytesOf<int64_t> (8192)),
                     option (nominalLength, atomInt, bytesOf<int64_t> (8192))})},
        {"EightByteIntHuge", justThese ({option (maxLength, atomInt, bytesOf<int64_t> (1048576))})},
        {"Long", justThese ({option (maxLength, atomLong, bytesOf<int64_t> (2048))})},
        {"FourByteLong", justThese ({option (maxLength, atomLong, bytesOf<int32_t> (2048))})},
        {"NoMaximum", justThese ({option (nominalLength, atomInt, bytesOf<int32_t> (512))})},
        {"NoOptionsAtAll", justThese ({})},
        // Hosts that leave out features the Turtle requires, and that the module can do without.
        {"NoOptionsFeature", {{}, false, true}},
        {"NoBoundedBlockLengthFeature", {{option (maxLength, atomInt, bytesOf<int32_t> (4096))}, true, false}},
        {"ZeroMaximum", justThese ({option (maxLength, atomInt, bytesOf<int32_t> (0))})},
        {"NegativeMaximum", justThese ({option (maxLength, atomInt, bytesOf<int32_t> (-1))})},
        {"HugeFourByteMaximum", justThese ({option (maxLength, atomInt, bytesOf (std::numeric_limits<int32_t>::max()))})},
        {"HugeEightByteMaximum", justThese ({option (maxLength, atomLong, bytesOf (std::numeric_limits<int64_t>::max()))})},
        // One past what an int holds: the binding would take it as a negative length.
        {"PastAnInt", justThese ({option (maxLength, atomLong, bytesOf<int64_t> (int64_t {1} << 32))})},
        {"UnknownType", justThese ({option (maxLength, LV2_ATOM__String, {'5', '1', '2', 0})})},
        {"WrongSizeForItsType", justThese ({option (maxLength, atomInt, {0, 2})})},
        {"UnknownTypeThenAUsableOne",
         justThese ({option (maxLength, "urn:vantrel-test:no-such-type", bytesOf<int32_t> (512)), option (maxLength, atomInt, bytesOf<int32_t> (512))})},
        {"UnknownOptionsAround",
         justThese ({option (LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, bytesOf (48000.0f)), option ("urn:vantrel-test:odd", "urn:vantrel-test:odd", {1, 2, 3}),
                     option (maxLength, atomInt, bytesOf<int32_t> (1024))})},
        {"FloatMaximum", justThese ({option (maxLength, LV2_ATOM__Float, bytesOf (1024.0f))})},
        {"NotANumber", justThese ({option (maxLength, LV2_ATOM__Double, bytesOf (std::numeric_limits<double>::quiet_NaN()))})},
    };
}

// Every kind of value a float can hold but NaN.
void fill (Instance& instance, uint32_t frames, unsigned seed)
{
    // Includes values that arithmetic would disturb: negative zero, numbers below the normal
    // range, infinities and the two extremes.
    const float values[] = {0.25f, -0.0f, 0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-39f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max(), -0.7f};
    // Seven shares no factor with the ten values, so any ten frames in a row use them all. With
    // seed 1, channel 0 takes entries 1, 8, 5 and channel 1, three places on, takes 4, 1, 8.
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        for (uint32_t i = 0; i < frames; ++i)
            instance.inputs[ch][i] = values[(i * 7 + ch * 3 + seed) % std::size (values)];
}
} // namespace

TEST_P (Lv2Options, InstantiatesAndRunsWithExactLatencyAndIdenticalAudio)
{
    // Blocks up to the longest the module prepares for and past it.
    constexpr uint32_t longest = 70000;
    // The same block lengths follow for every row, so many blocks are longer than the maximum the
    // host announced, such as 2048 or -1.
    Instance instance (world, 48000.0, 512, GetParam().setup, longest);

    unsigned seed = 0;
    // The seed changes with each block and shifts the pattern, so output left over from the block
    // before would not match.
    for (const uint32_t frames : {1u, 480u, 4096u, 8192u, longest})
    {
        fill (instance, frames, ++seed);
        instance.run (frames);
        // The default of 1000 ms at 48000 Hz is 48000 samples, independent of the block length.
        EXPECT_EQ (instance.latency(), 48000) << frames << " frames";

        ASSERT_EQ (instance.inputs.size(), instance.outputs.size());
        // Compares bytes and not numbers, because 0.0f == -0.0f would hide a lost sign.
        for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
            EXPECT_EQ (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)), 0)
                << "channel " << ch << ", " << frames << " frames";
    }

    // Shows that messages still get through under these options: 350 ms at 48 samples per
    // millisecond is 16800.
    EXPECT_EQ (instance.setDelay (350.0f, 16800), 16800);
}

INSTANTIATE_TEST_SUITE_P (Sets, Lv2Options, ::testing::ValuesIn (optionSets()), [] (const auto& row)
                          { return std::string (row.param.name); });
