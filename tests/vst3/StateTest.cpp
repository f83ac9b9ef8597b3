#include "helpers/Vst3Fixtures.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr const char* trailerMarker = "JUCEPrivateData";
constexpr size_t markerSize = 15;

uint64_t readLittleEndian (const char* data, size_t size)
{
    uint64_t value = 0;

    for (size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char> (data[i]);

    return value;
}

/** A saved state cut into the processor's blob and the binding's trailer. */
struct SavedState
{
    std::vector<char> blob;
    std::string xml;
    std::vector<char> privateData;
    std::string problem; // empty when the layout is as expected
};

SavedState withProblem (SavedState state, const char* problem)
{
    state.problem = problem;
    return state;
}

SavedState split (const std::vector<char>& bytes)
{
    SavedState state;

    if (bytes.size() < 9 || std::memcmp (bytes.data(), "VC2!", 4) != 0)
        return withProblem (state, "no \"VC2!\" envelope at the start");

    const auto xmlSize = static_cast<size_t> (readLittleEndian (bytes.data() + 4, 4));
    const auto blobSize = 8 + xmlSize + 1;

    if (bytes.size() < blobSize + 8 + 8 + markerSize || bytes[blobSize - 1] != 0)
        return withProblem (state, "the envelope is cut short or not terminated");

    state.blob.assign (bytes.begin(), bytes.begin() + static_cast<long> (blobSize));
    state.xml.assign (bytes.data() + 8, xmlSize);

    const auto* trailer = bytes.data() + blobSize;
    const auto trailerSize = bytes.size() - blobSize;

    if (readLittleEndian (trailer, 8) != 0)
        return withProblem (state, "the trailer does not start with a 64-bit zero");

    if (std::memcmp (trailer + trailerSize - markerSize, trailerMarker, markerSize) != 0)
        return withProblem (state, "the trailer does not end with the marker");

    const auto privateSize = static_cast<size_t> (readLittleEndian (trailer + trailerSize - markerSize - 8, 8));

    if (privateSize != trailerSize - 8 - 8 - markerSize)
        return withProblem (state, "the trailer's length field does not match its private data");

    state.privateData.assign (trailer + 8, trailer + 8 + privateSize);
    return state;
}

/** The processor's envelope around the given text, as the framework writes it. */
std::vector<char> envelope (const std::string& xml)
{
    std::vector<char> bytes {'V', 'C', '2', '!'};
    const auto size = static_cast<uint32_t> (xml.size());

    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<char> ((size >> shift) & 0xff));

    bytes.insert (bytes.end(), xml.begin(), xml.end());
    bytes.push_back (0);
    return bytes;
}

std::vector<char> concat (std::vector<char> first, const std::vector<char>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

class StateTest : public Vst3InstanceTest
{
protected:
    /** The state of an instance set to 250 ms and bypassed. */
    std::vector<char> editedState()
    {
        PluginInstance source {module};
        EXPECT_TRUE (source.isReady());
        source.editParameter (delayParameterId, normalisedDelay (250));
        source.editParameter (bypassParameterId, 1.0);
        return source.saveState();
    }

    /** The trailer of a fresh instance's state, to append to blobs of our own. */
    std::vector<char> freshTrailer()
    {
        const auto bytes = plugin->saveState();
        const auto parts = split (bytes);
        return {bytes.begin() + static_cast<long> (parts.blob.size()), bytes.end()};
    }

    int restoredDelaySamplesAt48k()
    {
        EXPECT_TRUE (plugin->activate (48000.0));
        return static_cast<int> (plugin->processor().getLatencySamples());
    }
};

struct DamagedCase
{
    const char* name;
    std::vector<char> (*make) (const std::vector<char>& goodBlob);
};

void PrintTo (const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedStateTest : public StateTest, public ::testing::WithParamInterface<DamagedCase>
{
};
} // namespace

TEST_F (StateTest, SavedStateIsTheProcessorBlobFollowedByTheTrailer)
{
    plugin->editParameter (bypassParameterId, 1.0);
    const auto state = split (plugin->saveState());
    ASSERT_EQ (state.problem, "");

    const auto xml = juce::parseXML (state.xml);
    ASSERT_NE (xml, nullptr) << state.xml;
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "0");

    const auto* delay = xml->getChildByAttribute ("id", "customDelayMS");
    ASSERT_NE (delay, nullptr) << state.xml;
    EXPECT_EQ (delay->getDoubleAttribute ("value"), 1000.0);

    const auto privateData = juce::ValueTree::readFromData (state.privateData.data(), state.privateData.size());
    EXPECT_EQ (privateData.getType().toString(), trailerMarker);
    EXPECT_EQ (privateData.getNumProperties(), 1);
    EXPECT_TRUE (static_cast<bool> (privateData.getProperty ("Bypass"))) << "the binding's own bypass travels in the trailer";
}

TEST_F (StateTest, RestoringBringsBackTheDelayAndTheBypass)
{
    ASSERT_EQ (plugin->loadState (editedState()), kResultTrue);

    EXPECT_NEAR (plugin->controller().getParamNormalized (delayParameterId), normalisedDelay (250), 1.0e-6);
    EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), 1.0);
    EXPECT_EQ (restoredDelaySamplesAt48k(), 12000);
}

TEST_F (StateTest, AStateWithoutTheTrailerGoesWholeToTheProcessor)
{
    const auto blob = split (editedState()).blob;
    ASSERT_FALSE (blob.empty());

    ASSERT_EQ (plugin->loadState (blob), kResultTrue);

    EXPECT_EQ (restoredDelaySamplesAt48k(), 12000);
    EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), 0.0) << "no trailer, no bypass";
}

TEST_F (StateTest, RestoredPresetIndexIsKept)
{
    // The delay differs from the instance's own, so the processor sees a delay change while
    // it restores; the stored index must still win.
    const auto state = concat (envelope (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                         "\n"
                                         R"(<Parameters preset="2"><PARAM id="customDelayMS" value="40.0"/></Parameters>)"),
                               freshTrailer());

    ASSERT_EQ (plugin->loadState (state), kResultTrue);
    EXPECT_EQ (plugin->restarts().settledLatencyRequestCount(), 0u);

    const auto saved = split (plugin->saveState());
    const auto xml = juce::parseXML (saved.xml);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("preset"), "2");
    EXPECT_EQ (restoredDelaySamplesAt48k(), 1920);
}

// A damaged project must neither crash the module nor change what the instance holds.
TEST_P (DamagedStateTest, DamagedStateChangesNothing)
{
    const auto goodBlob = split (editedState()).blob;
    ASSERT_FALSE (goodBlob.empty());

    plugin->loadState (concat (GetParam().make (goodBlob), freshTrailer()));
    plugin->loadState (GetParam().make (goodBlob));

    EXPECT_EQ (plugin->controller().getParamNormalized (delayParameterId), 1.0);
    EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), 0.0);
    EXPECT_EQ (restoredDelaySamplesAt48k(), 48000);
}

INSTANTIATE_TEST_SUITE_P (
    Damage,
    DamagedStateTest,
    ::testing::Values (
        DamagedCase {"Empty", [] (const std::vector<char>&)
                     { return std::vector<char>(); }},
        DamagedCase {"Garbage", [] (const std::vector<char>&)
                     { return std::vector<char> (64, '\x5a'); }},
        DamagedCase {"CutInHalf", [] (const std::vector<char>& blob)
                     { return std::vector<char> (blob.begin(), blob.begin() + static_cast<long> (blob.size() / 2)); }},
        DamagedCase {"WrongMagic", [] (const std::vector<char>& blob)
                     { auto bytes = blob; bytes[0] = 'X'; return bytes; }},
        DamagedCase {"ZeroLength", [] (const std::vector<char>& blob)
                     { auto bytes = blob; std::fill (bytes.begin() + 4, bytes.begin() + 8, 0); return bytes; }},
        DamagedCase {"OtherRoot", [] (const std::vector<char>&)
                     { return envelope (R"(<Settings preset="1"><PARAM id="customDelayMS" value="40.0"/></Settings>)"); }}),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });
