// State through the LV2 state interface: saved by lilv as a host saves a session, restored
// into a fresh instance, and damaged or foreign data that must change nothing.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cstdint>
#include <cstring>
#include <memory>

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

// The largest state any binding takes.
constexpr size_t nivraBound = size_t {1} << 20;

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
using Values = std::vector<Instance::StoredValue>;

const std::string programKey() { return pluginUri() + ":Program"; }

template <typename Number>
std::vector<char> numberValue (Number number)
{
    std::vector<char> bytes (sizeof (number));
    std::memcpy (bytes.data(), &number, sizeof (number));
    return bytes;
}

/** A state of exactly this many bytes that the processor takes: the tree, padded with a comment. */
std::vector<char> paddedBlob (size_t totalBytes)
{
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters preset="3"><!--)";
    const std::string tail = R"(--><PARAM id="customDelayMS" value="500.0"/></Parameters>)";
    const auto fixed = 8 + head.size() + tail.size() + 1;
    return blob (head + std::string (totalBytes - fixed, 'x') + tail);
}

const std::string startingXml = R"(<Parameters preset="1"><PARAM id="customDelayMS" value="300.0"/></Parameters>)";

class Lv2StateFromStart : public Lv2State
{
protected:
    /** An instance holding preset 1 (300 ms, 14400 samples at 48 kHz), away from every default. */
    std::unique_ptr<Instance> startingInstance()
    {
        auto instance = std::make_unique<Instance> (world, 48000.0);
        EXPECT_EQ (instance->restoreProperty (stateKey(), LV2_ATOM__String, textValue (base64Encode (blob (startingXml)))), LV2_STATE_SUCCESS);
        EXPECT_EQ (instance->runUntilLatency (14400), 14400);
        return instance;
    }
};

struct RefusedState
{
    const char* name;
    Values values;
    LV2_State_Status status;
};

void PrintTo (const RefusedState& c, std::ostream* os) { *os << c.name; }

class Lv2RefusedState : public Lv2StateFromStart, public ::testing::WithParamInterface<RefusedState>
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
    auto highBytes = textValue (good);
    highBytes.insert (highBytes.end() - 1, {'\xc3', '\xa9', '\xff'});
    const auto string = LV2_ATOM__String;
    constexpr auto unknown = LV2_STATE_ERR_UNKNOWN;

    return {
        {"NotTheFrameworksText", {{stateKey(), string, textValue ("<?xml version=\"1.0\"?><Parameters/>")}}, unknown},
        {"Empty", {{stateKey(), string, textValue ("")}}, unknown},
        {"NoBytesAtAll", {{stateKey(), string, {}, LV2_STATE_IS_POD, size_t {0}}}, unknown},
        {"CutText", {{stateKey(), string, textValue (good.substr (0, good.size() / 2))}}, unknown},
        {"CutBlob", {{stateKey(), string, textValue (base64Encode (cut (blob (presetTwoAt40), 30)))}}, unknown},
        {"WrongMagic", {{stateKey(), string, textValue (base64Encode (flipped))}}, unknown},
        {"RandomBytes", {{stateKey(), string, textValue (base64Encode ({'\x13', '\x7f', '\0', '\xfe', 'a', 'b', '\x80'}))}}, unknown},
        {"ForeignRoot", {{stateKey(), string, textValue (base64Encode (blob (R"(<OtherPlugin preset="1" gain="3"/>)")))}}, unknown},
        {"NotXml", {{stateKey(), string, textValue (base64Encode (blob ("preset=1 customDelayMS=40")))}}, unknown},
        // Found by fuzz_lv2_state: a tag the framework's XML element asserts on.
        {"TagNameStartingWithADigit", {{stateKey(), string, textValue (base64Encode (blob (R"(<Parameters preset="2"><3s/><PARAM id="customDelayMS" value="40.0"/></Parameters>)")))}}, unknown},
        // Bytes past 127 in the text: the framework's string asserts on them.
        {"BytesPast127", {{stateKey(), string, highBytes}}, unknown},
        {"NotItsAlphabet", {{stateKey(), string, textValue ("12.ABC-DEF~GHI")}}, unknown},
        {"NegativeCount", {{stateKey(), string, textValue ("-12.ABCDEFGHIJKLMNOP")}}, unknown},
        {"NoCount", {{stateKey(), string, textValue (".ABCDEFGHIJKLMNOP")}}, unknown},
        // Counts that would size a buffer of 1 MiB and one byte, and of more than any memory.
        {"CountPastTheBound", {{stateKey(), string, textValue ("1048577.ABCDEFGH")}}, unknown},
        {"CountPastAnyInteger", {{stateKey(), string, textValue ("99999999999999999999999.ABCD")}}, unknown},
        {"StatePastTheBound", {{stateKey(), string, textValue (base64Encode (paddedBlob (nivraBound + 1)))}}, unknown},
        // Sizes a host claims for what it hands out; nothing there may be read.
        {"SizePastTheBound", {{stateKey(), string, {}, LV2_STATE_IS_POD, size_t {2} << 20}}, unknown},
        {"LargestSize", {{stateKey(), string, {}, LV2_STATE_IS_POD, SIZE_MAX}}, unknown},
        {"IntType", {{stateKey(), LV2_ATOM__Int, {'\x28', 0, 0, 0}}}, LV2_STATE_ERR_BAD_TYPE},
        {"ChunkType", {{stateKey(), LV2_ATOM__Chunk, textValue (good)}}, LV2_STATE_ERR_BAD_TYPE},
        {"PathType", {{stateKey(), LV2_ATOM__Path, textValue (good)}}, LV2_STATE_ERR_BAD_TYPE},
        {"UnmappedType", {{stateKey(), "urn:vantrel-test:no-such-type", textValue (good)}}, LV2_STATE_ERR_BAD_TYPE},
        {"AnotherPluginsKey", {{"https://example.org/other:StateString", string, textValue (good)}}, LV2_STATE_ERR_NO_PROPERTY},
        // The binding's program numbers; the processor has one program, number 0.
        {"ProgramNumberItDoesNotHave", {{programKey(), LV2_ATOM__Int, numberValue<int32_t> (2)}}, LV2_STATE_ERR_NO_PROPERTY},
        {"NegativeProgramNumber", {{programKey(), LV2_ATOM__Long, numberValue<int64_t> (-1)}}, LV2_STATE_ERR_NO_PROPERTY},
        {"ProgramNumberOfTwoBytes", {{programKey(), LV2_ATOM__Int, {0, 0}}}, LV2_STATE_ERR_NO_PROPERTY},
        {"ProgramNumberAsText", {{programKey(), string, textValue ("0")}}, LV2_STATE_ERR_NO_PROPERTY},
    };
}
} // namespace

TEST_P (Lv2RefusedState, IsReportedAndChangesNothing)
{
    const auto c = GetParam();
    const auto instance = startingInstance();
    const auto before = instance->storeStateText();
    ASSERT_NE (stateXml (before), "");

    EXPECT_EQ (instance->restoreValues (c.values), c.status);

    // Any late work the restore may have posted gets its chance before we look.
    EXPECT_EQ (instance->runUntilLatency (-1, std::chrono::milliseconds (100)), 14400);
    EXPECT_EQ (instance->storeStateText(), before);
}

INSTANTIATE_TEST_SUITE_P (Cases, Lv2RefusedState, ::testing::ValuesIn (refusedStates()), [] (const auto& row)
                          { return std::string (row.param.name); });

namespace
{
struct AcceptedState
{
    const char* name;
    Values values;
    std::string preset, delay;
    int latency;
};

void PrintTo (const AcceptedState& c, std::ostream* os) { *os << c.name; }

class Lv2AcceptedState : public Lv2StateFromStart, public ::testing::WithParamInterface<AcceptedState>
{
};

std::vector<AcceptedState> acceptedStates()
{
    const auto text = [] (const std::string& xml)
    { return textValue (base64Encode (blob (xml))); };
    const auto good = text (presetTwoAt40);
    const auto string = LV2_ATOM__String;
    auto withoutZero = good;
    withoutZero.pop_back();

    return {
        {"AsSavedNow", {{stateKey(), string, good}}, "2", "40.0", 1920},
        // As earlier versions saved it: with the XML declaration, and before the preset was saved.
        {"WithDeclaration", {{stateKey(), string, text (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters preset="0"><PARAM id="customDelayMS" value="1000.0"/></Parameters>)")}}, "0", "1000.0", 48000},
        {"WithoutPreset", {{stateKey(), string, text (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="customDelayMS" value="283.0"/></Parameters>)")}}, "4", "283.0", 13583},
        {"WithoutTerminatingZero", {{stateKey(), string, withoutZero}}, "2", "40.0", 1920},
        {"NoFlags", {{stateKey(), string, good, 0}}, "2", "40.0", 1920},
        {"EveryFlag", {{stateKey(), string, good, 0xffffffffu}}, "2", "40.0", 1920},
        {"AtTheBound", {{stateKey(), string, textValue (base64Encode (paddedBlob (nivraBound)))}}, "3", "500.0", 24000},
        // The preset the bundle's Turtle describes: program 0, which is the state as it is.
        {"ProgramZero", {{programKey(), LV2_ATOM__Int, numberValue<int32_t> (0)}}, "1", "300.0", 14400},
        {"ProgramZeroInEightBytes", {{programKey(), LV2_ATOM__Int, numberValue<int64_t> (0)}}, "1", "300.0", 14400},
        {"ProgramZeroAsLong", {{programKey(), LV2_ATOM__Long, numberValue<int64_t> (0)}}, "1", "300.0", 14400},
        {"ProgramItDoesNotHaveAndAState", {{programKey(), LV2_ATOM__Int, numberValue<int32_t> (7)}, {stateKey(), string, good}}, "2", "40.0", 1920},
        {"ProgramAsTextAndAState", {{programKey(), string, textValue ("0")}, {stateKey(), string, good}}, "2", "40.0", 1920},
    };
}
} // namespace

TEST_P (Lv2AcceptedState, IsReportedAndRestored)
{
    const auto c = GetParam();
    const auto instance = startingInstance();

    EXPECT_EQ (instance->restoreValues (c.values), LV2_STATE_SUCCESS);
    EXPECT_EQ (instance->runUntilLatency (c.latency), c.latency);

    const auto xml = stateXml (instance->storeStateText());
    EXPECT_EQ (xmlAttribute (xml, "Parameters", "preset"), c.preset) << xml;
    EXPECT_EQ (xmlAttribute (xml, "PARAM", "value"), c.delay) << xml;
}

INSTANTIATE_TEST_SUITE_P (Cases, Lv2AcceptedState, ::testing::ValuesIn (acceptedStates()), [] (const auto& row)
                          { return std::string (row.param.name); });

// Every cut of a saved state, of its text and of its blob: reported as taken exactly when the
// state is then the saved one, and otherwise nothing changes.
TEST_F (Lv2StateFromStart, EveryTruncationIsReportedAsWhatItDid)
{
    const auto instance = startingInstance();
    const auto before = instance->storeStateText();
    const auto full = blob (presetTwoAt40);
    const auto fullText = base64Encode (full);

    ASSERT_EQ (instance->restoreProperty (stateKey(), LV2_ATOM__String, textValue (fullText)), LV2_STATE_SUCCESS);
    const auto restored = instance->storeStateText();
    ASSERT_NE (restored, before);

    std::vector<std::pair<std::string, std::vector<char>>> cuts;
    for (size_t keep = 0; keep < fullText.size(); ++keep)
        cuts.emplace_back ("text cut to " + std::to_string (keep), textValue (fullText.substr (0, keep)));
    for (size_t keep = 0; keep < full.size(); ++keep)
        cuts.emplace_back ("blob cut to " + std::to_string (keep), textValue (base64Encode (cut (full, keep))));

    size_t taken = 0;
    for (const auto& [name, value] : cuts)
    {
        ASSERT_EQ (instance->restoreProperty (stateKey(), LV2_ATOM__String, textValue (base64Encode (blob (startingXml)))), LV2_STATE_SUCCESS);
        ASSERT_EQ (instance->storeStateText(), before);

        const auto status = instance->restoreProperty (stateKey(), LV2_ATOM__String, value);
        const auto after = instance->storeStateText();

        if (status == LV2_STATE_SUCCESS)
        {
            ++taken;
            EXPECT_EQ (after, restored) << name;
        }
        else
        {
            EXPECT_EQ (after, before) << name;
        }
    }

    // Only the cuts that lose nothing but the blob's last zero byte, or bits the text's last
    // character holds of it, still hold the state.
    EXPECT_GE (taken, 1u);
    EXPECT_LE (taken, 3u);
}
