// State through the LV2 state interface: saved by lilv as a host saves a session, restored
// into a fresh instance, and damaged or foreign data that must change nothing.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cstring>

using namespace lv2_test;

namespace
{
const std::string stateKey() { return pluginUri() + ":StateString"; }

std::vector<char> textValue (const std::string& text)
{
    // Stored as the binding stores it: the text and its terminating zero.
    std::vector<char> bytes (text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

/** A processor blob as the processor writes one, around the given XML. */
std::vector<char> blob (const std::string& xml)
{
    // Sized once: GCC 12 sees a growing vector's copy as out of bounds at -O3.
    std::vector<char> bytes (8 + xml.size() + 1, 0);
    const auto length = static_cast<uint32_t> (xml.size() + 1);
    std::memcpy (bytes.data(), "VC2!", 4);
    std::memcpy (bytes.data() + 4, &length, sizeof (length));
    std::memcpy (bytes.data() + 8, xml.data(), xml.size());
    return bytes;
}

const std::string presetTwoAt40 = R"(<Parameters preset="2"><PARAM id="customDelayMS" value="40.0"/></Parameters>)";

class Lv2State : public ::testing::Test
{
protected:
    World world;
};
} // namespace

TEST_F (Lv2State, SavedSessionRestoresDelayAndPresetIntoAFreshInstance)
{
    std::string turtle;
    {
        Instance original (world, 48000.0);
        ASSERT_EQ (original.restoreProperty (stateKey(), LV2_ATOM__String, textValue (base64Encode (blob (presetTwoAt40)))), LV2_STATE_SUCCESS);
        EXPECT_EQ (original.runUntilLatency (1920), 1920);
        turtle = original.saveStateTurtle();
    }
    ASSERT_NE (turtle.find (stateKey()), std::string::npos) << turtle;

    Instance fresh (world, 48000.0);
    fresh.run (64);
    ASSERT_EQ (fresh.latency(), 48000);
    ASSERT_TRUE (fresh.restoreStateTurtle (turtle));
    EXPECT_EQ (fresh.runUntilLatency (1920), 1920);

    const auto xml = stateXml (fresh.storeStateText());
    EXPECT_EQ (xmlAttribute (xml, "Parameters", "preset"), "2") << xml;
    EXPECT_EQ (xmlAttribute (xml, "PARAM", "value"), "40.0") << xml;
}

TEST_F (Lv2State, AHostsDelayChangeIsSavedAsCustomAndComesBack)
{
    std::string turtle;
    {
        Instance original (world, 44100.0);
        ASSERT_EQ (original.setDelay (350.0f, 15434), 15434);
        turtle = original.saveStateTurtle();
    }

    Instance fresh (world, 44100.0);
    ASSERT_TRUE (fresh.restoreStateTurtle (turtle));
    EXPECT_EQ (fresh.runUntilLatency (15434), 15434);

    const auto xml = stateXml (fresh.storeStateText());
    EXPECT_EQ (xmlAttribute (xml, "Parameters", "preset"), "4") << "custom: " << xml;
    EXPECT_EQ (xmlAttribute (xml, "PARAM", "value"), "350.0") << xml;
}

namespace
{
struct RefusedState
{
    const char* name;
    std::string key;
    std::string type;
    std::vector<char> value;
};

void PrintTo (const RefusedState& c, std::ostream* os) { *os << c.name; }

class Lv2RefusedState : public Lv2State, public ::testing::WithParamInterface<RefusedState>
{
};

std::vector<char> cut (std::vector<char> bytes, size_t keep)
{
    bytes.resize (keep);
    return bytes;
}

std::vector<RefusedState> refusedStates()
{
    const auto good = base64Encode (blob (presetTwoAt40));
    auto flipped = blob (presetTwoAt40);
    flipped[1] = 'X';

    return {
        {"NotTheFrameworksText", stateKey(), LV2_ATOM__String, textValue ("<?xml version=\"1.0\"?><Parameters/>")},
        {"Empty", stateKey(), LV2_ATOM__String, textValue ("")},
        {"CutText", stateKey(), LV2_ATOM__String, textValue (good.substr (0, good.size() / 2))},
        {"CutBlob", stateKey(), LV2_ATOM__String, textValue (base64Encode (cut (blob (presetTwoAt40), 30)))},
        {"WrongMagic", stateKey(), LV2_ATOM__String, textValue (base64Encode (flipped))},
        {"RandomBytes", stateKey(), LV2_ATOM__String, textValue (base64Encode ({'\x13', '\x7f', '\0', '\xfe', 'a', 'b', '\x80'}))},
        {"ForeignRoot", stateKey(), LV2_ATOM__String, textValue (base64Encode (blob (R"(<OtherPlugin preset="1" gain="3"/>)")))},
        {"NotXml", stateKey(), LV2_ATOM__String, textValue (base64Encode (blob ("preset=1 customDelayMS=40")))},
        {"WrongType", stateKey(), LV2_ATOM__Int, {'\x28', 0, 0, 0}},
        {"AnotherPluginsKey", "https://example.org/other:StateString", LV2_ATOM__String, textValue (good)},
        // The binding takes an integer here as a program number; the processor has one program.
        {"ProgramNumber", pluginUri() + ":Program", LV2_ATOM__Int, {'\x02', 0, 0, 0}},
    };
}
} // namespace

TEST_P (Lv2RefusedState, ChangesNothing)
{
    const auto c = GetParam();
    Instance instance (world, 48000.0);
    ASSERT_EQ (instance.restoreProperty (stateKey(), LV2_ATOM__String, textValue (base64Encode (blob (R"(<Parameters preset="1"><PARAM id="customDelayMS" value="300.0"/></Parameters>)")))), LV2_STATE_SUCCESS);
    ASSERT_EQ (instance.runUntilLatency (14400), 14400);
    const auto before = instance.storeStateText();
    ASSERT_NE (stateXml (before), "");

    instance.restoreProperty (c.key, c.type, c.value);

    // Any late work the restore may have posted gets its chance before we look.
    EXPECT_EQ (instance.runUntilLatency (-1, std::chrono::milliseconds (100)), 14400);
    EXPECT_EQ (instance.storeStateText(), before);
}

INSTANTIATE_TEST_SUITE_P (Cases, Lv2RefusedState, ::testing::ValuesIn (refusedStates()), [] (const auto& row)
                          { return std::string (row.param.name); });
