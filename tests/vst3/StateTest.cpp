/*
 * Checks what a plug-in instance writes as its state and what it takes back. A saved state is a
 * processor blob followed by a trailer, and the tests take the two apart with split(), then load
 * them whole, separately, rebuilt or damaged. The outcome is read in two places: the controller's
 * normalised parameters and the processor's latency in samples. Latency depends on the sample
 * rate, so it is read after activation at 48 kHz, where one millisecond is 48 samples.
 */
#include "helpers/StateBytes.h"
#include "helpers/Vst3Fixtures.h"

#include <juce_data_structures/juce_data_structures.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
class StateTest : public Vst3InstanceTest
{
protected:
    /** The state of an instance set to 250 ms and bypassed. */
    std::vector<char> editedState()
    {
        // A second instance of the same module does the editing, so plugin stays untouched until a
        // test loads the bytes. The checks in these helpers are EXPECT because gtest's ASSERT
        // macros need a function that returns void.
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
        // The blob comes first, so the trailer starts at the blob's size: after a 200-byte blob it
        // runs from byte 200 to the end.
        return {bytes.begin() + static_cast<long> (parts.blob.size()), bytes.end()};
    }

    // Leaves plugin active. A result of 12000 stands for 250 ms, since 250 x 48 = 12000.
    int restoredDelaySamplesAt48k()
    {
        EXPECT_TRUE (plugin->activate (48000.0));
        return static_cast<int> (plugin->processor().getLatencySamples());
    }
};

struct DamagedCase
{
    const char* name;
    // Builds the damaged bytes from an intact blob. It is a plain function pointer, so the lambdas
    // given for it can capture nothing.
    std::vector<char> (*make) (const std::vector<char>& goodBlob);
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DamagedCase; without it a failure would print the raw bytes of the struct.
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
    // A missing property would read as false, so bypass is switched on to tell a stored value from
    // an absent one.
    plugin->editParameter (bypassParameterId, 1.0);
    const auto state = split (plugin->saveState());
    ASSERT_EQ (state.problem, "");

    const auto xml = juce::parseXML (state.xml);
    ASSERT_NE (xml, nullptr) << state.xml;
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "0");

    const auto* delay = xml->getChildByAttribute ("id", "customDelayMS");
    ASSERT_NE (delay, nullptr) << state.xml;
    // The delay was not edited, so this is a fresh instance's 1000 ms, which the damage test sees
    // as normalised 1.0 and 48000 samples.
    EXPECT_EQ (delay->getDoubleAttribute ("value"), 1000.0);

    const auto privateData = juce::ValueTree::readFromData (state.privateData.data(), state.privateData.size());
    EXPECT_EQ (privateData.getType().toString(), trailerMarker);
    EXPECT_EQ (privateData.getNumProperties(), 1);
    EXPECT_TRUE (static_cast<bool> (privateData.getProperty ("Bypass"))) << "the binding's own bypass travels in the trailer";
}

TEST_F (StateTest, RestoringBringsBackTheDelayAndTheBypass)
{
    ASSERT_EQ (plugin->loadState (editedState()), kResultTrue);

    // The delay is stored in milliseconds and has to be normalised again, hence the tolerance.
    EXPECT_NEAR (plugin->controller().getParamNormalized (delayParameterId), normalisedDelay (250), 1.0e-6);
    EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), 1.0);
    EXPECT_EQ (restoredDelaySamplesAt48k(), 12000);
}

TEST_F (StateTest, AStateWithoutTheTrailerGoesWholeToTheProcessor)
{
    // The source instance was bypassed, which gives the 0.0 below its meaning: the blob alone must
    // not carry the bypass over.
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
    // This waits its full 300 ms, so a request still queued after the load is counted too.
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

    // Each kind of damage is loaded with a good trailer and without one. The results are left
    // unchecked on purpose: only what the instance holds afterwards counts.
    plugin->loadState (concat (GetParam().make (goodBlob), freshTrailer()));
    plugin->loadState (GetParam().make (goodBlob));

    EXPECT_EQ (plugin->controller().getParamNormalized (delayParameterId), 1.0);
    EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), 0.0);
    EXPECT_EQ (restoredDelaySamplesAt48k(), 48000);
}

// The last argument turns each name into part of the test's name, so names must be unique and made
// of letters and digits. OtherRoot is a proper envelope around the wrong root tag; if its 40 ms
// were taken, the latency would be 1920 instead of 48000.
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
