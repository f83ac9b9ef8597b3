/*
 * Loads damaged, truncated and failing states into a VST3 instance and checks that each is refused
 * without changing it, while a sound state restores every part. GuardedStateTest::SetUp builds a
 * donor state and moves the instance to values that all differ from it, so anything leaking
 * through is visible. Tests derive their bytes or stream from the donor, load them, and compare
 * snapshot() with before or donorContents. A snapshot is taken by saving the instance and parsing
 * the result, so it shows what a host would store.
 */
#include "helpers/PieceStream.h"
#include "helpers/StateBytes.h"
#include "helpers/Vst3Fixtures.h"

#include <juce_data_structures/juce_data_structures.h>
#include <pluginterfaces/base/ibstream.h>

#include <chrono>
#include <limits>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
/** What a state holds, read back through getState as a host would store it. */
struct Snapshot
{
    // A negative delay marks a value that was never read, as in a snapshot that carries a problem.
    double delayMs = -1.0;
    std::string preset;
    bool bypass = false;
    // Empty when the state could be read; it takes part in the comparison, so an unreadable state
    // cannot equal a sound one.
    std::string problem;

    bool operator== (const Snapshot& other) const
    {
        // The delay is compared exactly, so the saved text has to parse back to precisely 40.0 or
        // 250.0.
        return delayMs == other.delayMs && preset == other.preset && bypass == other.bypass && problem == other.problem;
    }
};

void PrintTo (const Snapshot& s, std::ostream* os)
{
    *os << "{delay " << s.delayMs << " ms, preset " << s.preset << ", bypass " << s.bypass << (s.problem.empty() ? "" : ", " + s.problem) << "}";
}

// Reports failures in the result instead of asserting, which lets SetUp call it repeatedly while
// it waits for the state to settle.
Snapshot snapshotOf (const std::vector<char>& bytes)
{
    const auto state = split (bytes);
    Snapshot result;

    if (!state.problem.empty())
    {
        result.problem = state.problem;
        return result;
    }

    const auto xml = juce::parseXML (state.xml);
    // parseXML returns null for malformed text, so bad XML and a missing parameter both end in the
    // branch below, and xml is known to be valid after it.
    const auto* delay = xml != nullptr ? xml->getChildByAttribute ("id", "customDelayMS") : nullptr;

    if (delay == nullptr)
    {
        result.problem = "no delay in the saved XML";
        return result;
    }

    result.delayMs = delay->getDoubleAttribute ("value");
    result.preset = xml->getStringAttribute ("preset").toStdString();
    // A tree that cannot be read, or one without the property, gives a void value that converts to
    // false, the same as a bypass that is off.
    result.bypass = static_cast<bool> (juce::ValueTree::readFromData (state.privateData.data(), state.privateData.size()).getProperty ("Bypass"));
    return result;
}

/** A sound state that differs in every part from what the instance under test holds. */
struct DonorState
{
    std::vector<char> blob;        // 40 ms, the third preset
    std::vector<char> privateData; // bypass off

    // The declared length is the true size here; the damaged cases call trailer with other lengths
    // or cut these bytes.
    std::vector<char> whole() const { return concat (blob, trailer (privateData, privateData.size())); }
    size_t wholeSize() const { return whole().size(); }
};

// Must be kept in step with the XML written in SetUp and with the untouched instance that supplies
// the private data.
const Snapshot donorContents {40.0, "2", false, {}};
const std::string customPreset = "4";

// Builds a serialised ValueTree whose type name is the marker text and whose property count has no
// properties behind it. JUCE stores such a count as a byte giving its width, then the value in
// little-endian order: 2147483647 becomes 4, FF, FF, FF, 7F.
std::vector<char> privateDataWithPropertyCount (uint32_t count)
{
    std::vector<char> bytes (trailerMarker, trailerMarker + markerSize + 1); // with its terminating zero
    bytes.push_back (4);                                                     // the count takes four bytes
    appendLittleEndian (bytes, count, 4);
    bytes.push_back (0); // no children
    return bytes;
}

/** An instance moved away from its defaults, and the donor's state. */
class GuardedStateTest : public Vst3InstanceTest
{
protected:
    void SetUp() override
    {
        Vst3InstanceTest::SetUp();

        {
            // A second instance of the same module, left at its defaults, supplies genuine private
            // data with the bypass off; the block ends its life before the tested instance is
            // edited.
            PluginInstance fresh {module};
            ASSERT_TRUE (fresh.isReady()) << fresh.getError();
            donor.privateData = split (fresh.saveState()).privateData;
        }

        donor.blob = envelope (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               "\n"
                               R"(<Parameters preset="2"><PARAM id="customDelayMS" value="40.0"/></Parameters>)");
        // Several cases compute with this size, and for an empty vector size() - 1 would wrap
        // round to a huge length.
        ASSERT_FALSE (donor.privateData.empty());

        plugin->editParameter (delayParameterId, normalisedDelay (250));
        plugin->editParameter (bypassParameterId, 1.0);

        // The module's own message thread turns the preset index to custom after the edit;
        // wait for it, so that nothing changes under the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        // Each pass stores a new snapshot in before, so the assertion below judges the last one
        // read, whether the preset changed or the five seconds ran out.
        while ((before = snapshot()).preset != customPreset && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        ASSERT_EQ (before, (Snapshot {250.0, customPreset, true, {}}));
    }

    Snapshot snapshot() { return snapshotOf (plugin->saveState()); }

    /** Hands the stream to the audio module, then the module's state to the controller. */
    tresult loadThrough (IBStream& stream)
    {
        // The component's answer is the one returned; the controller's is dropped.
        const auto result = plugin->component().setState (&stream);
        plugin->controller().setComponentState (&stream);
        return result;
    }

    DonorState donor;
    Snapshot before;
};

// The bytes are made by a function because the table is built before any fixture exists, while the
// donor is only filled in SetUp. A plain function pointer suffices as long as the lambdas capture
// nothing.
struct DamagedCase
{
    const char* name;
    std::vector<char> (*make) (const DonorState&);
};

void PrintTo (const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedTrailerTest : public GuardedStateTest, public ::testing::WithParamInterface<DamagedCase>
{
};

// failAfter gives the number of bytes the stream delivers before its reads return failStatus; it
// is a function because the donor's sizes are known only after SetUp.
struct FaultCase
{
    const char* name;
    size_t (*failAfter) (const DonorState&);
    tresult failStatus;
};

void PrintTo (const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaultyStreamTest : public GuardedStateTest, public ::testing::WithParamInterface<FaultCase>
{
};

// The parameter is the piece size, in bytes, in which the stream hands out the state.
class ValidStateTest : public GuardedStateTest, public ::testing::WithParamInterface<size_t>
{
};

// Asks the component for Interface, then asks that for IComponent again, and compares the
// addresses. The ASSERT leaves only this function, so one missing interface does not keep the
// caller from checking the others.
template <typename Interface>
void expectLeadsBackToTheComponent (IComponent& component, const char* name)
{
    const auto part = queryVst3<Interface> (&component);
    ASSERT_NE (part, nullptr) << name;
    const auto back = queryVst3<IComponent> (part);
    EXPECT_EQ (back.get(), &component) << name << " leads to another component object than the host's";
}
} // namespace

// A damaged project must be refused whole: no crash, and nothing of it reaches the
// processor or the bypass. The instance must still take a sound state afterwards.
TEST_P (DamagedTrailerTest, IsRefusedAndChangesNothing)
{
    const auto bytes = GetParam().make (donor);

    EXPECT_EQ (plugin->loadState (bytes), kResultFalse);
    EXPECT_EQ (snapshot(), before);

    // Loading the donor afterwards shows that the refusal left nothing blocked; since its contents
    // differ from before in delay, preset and bypass, a load that did nothing would fail here.
    ASSERT_EQ (plugin->loadState (donor.whole()), kResultTrue);
    EXPECT_EQ (snapshot(), donorContents);
}

// The cases assume a blob, eight zero bytes, the private data, an eight-byte length and the
// marker. For LengthLeavesLessThanTheSeparator, take a blob of 100 bytes, private data of 20 and a
// marker of 10: the whole is 146, the declared length 146 - 8 - 10 - 7 = 121, and of the 128 bytes
// before the length field only 7 remain, one too few for the separator.
INSTANTIATE_TEST_SUITE_P (
    Damage,
    DamagedTrailerTest,
    ::testing::Values (
        DamagedCase {"EmptyStream", [] (const DonorState&)
                     { return std::vector<char>(); }},
        DamagedCase {"LengthBeyondTheData", [] (const DonorState& d)
                     { return concat (d.blob, trailer (d.privateData, d.wholeSize())); }},
        DamagedCase {"LengthHuge", [] (const DonorState& d)
                     { return concat (d.blob, trailer (d.privateData, uint64_t {1} << 63)); }},
        DamagedCase {"LengthLeavesLessThanTheSeparator", [] (const DonorState& d)
                     { return concat (d.blob, trailer (d.privateData, d.wholeSize() - 8 - markerSize - 7)); }},
        DamagedCase {"LengthOneShort", [] (const DonorState& d)
                     { return concat (d.blob, trailer (d.privateData, d.privateData.size() - 1)); }},
        DamagedCase {"LengthOneLong", [] (const DonorState& d)
                     { return concat (d.blob, trailer (d.privateData, d.privateData.size() + 1)); }},
        DamagedCase {"MarkerOnly", [] (const DonorState&)
                     { return std::vector<char> (trailerMarker, trailerMarker + markerSize); }},
        DamagedCase {"MarkerWithoutLength", [] (const DonorState& d)
                     { return concat (d.blob, std::vector<char> (trailerMarker, trailerMarker + markerSize)); }},
        DamagedCase {"CutAfterTheSeparator", [] (const DonorState& d)
                     { return concat (d.blob, std::vector<char> (8, 0)); }},
        DamagedCase {"CutInThePrivateData", [] (const DonorState& d)
                     { auto bytes = d.whole(); bytes.resize (d.blob.size() + 8 + d.privateData.size() / 2); return bytes; }},
        DamagedCase {"CutInTheMarker", [] (const DonorState& d)
                     { auto bytes = d.whole(); bytes.resize (bytes.size() - 5); return bytes; }},
        DamagedCase {"TrailerWithoutTheBlob", [] (const DonorState& d)
                     { return trailer (d.privateData, d.privateData.size()); }},
        DamagedCase {"BlobCutShortBeforeTheTrailer", [] (const DonorState& d)
                     { return concat (std::vector<char> (d.blob.begin(), d.blob.end() - 10), trailer (d.privateData, d.privateData.size())); }},
        DamagedCase {"PrivateDataClaimingHugePropertyCount", [] (const DonorState& d)
                     { const auto data = privateDataWithPropertyCount (std::numeric_limits<int32_t>::max());
                         // The declared length is the true size of data, so the refusal has to
                         // come from examining the private data itself.
                         return concat (d.blob, trailer (data, data.size())); }},
        DamagedCase {"PrivateDataOfGarbage", [] (const DonorState& d)
                     { const std::vector<char> data (24, 'Z'); return concat (d.blob, trailer (data, data.size())); }}),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

// A stream that reports an error part way must not hand on the part it delivered.
TEST_P (FaultyStreamTest, IsRefusedAndChangesNothing)
{
    const auto whole = donor.whole();
    // owned takes over the reference that new created, so the stream is released when the test
    // ends.
    const auto stream = owned (new PieceStream (whole, 7));
    stream->failingAfter (GetParam().failAfter (donor), GetParam().failStatus);

    // The refusal is expected as kResultFalse whatever the stream reported, kInternalError
    // included.
    EXPECT_EQ (loadThrough (*stream), kResultFalse);
    EXPECT_EQ (snapshot(), before);
}

// Failing after the blob is the harder case: the complete XML has arrived by then, and only the
// read error tells that the rest is missing.
INSTANTIATE_TEST_SUITE_P (
    Faults,
    FaultyStreamTest,
    ::testing::Values (
        FaultCase {"ReadsFailAtOnce", [] (const DonorState&)
                   { return size_t {0}; },
                   kResultFalse},
        FaultCase {"ReadsFailAfterTheBlob", [] (const DonorState& d)
                   { return d.blob.size(); },
                   kInternalError}),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

// A sound state still restores every part, whether the host's stream hands it out whole
// or in small pieces.
TEST_P (ValidStateTest, RestoresTheDelayThePresetAndTheBypass)
{
    const auto whole = donor.whole();
    const auto stream = owned (new PieceStream (whole, GetParam()));

    ASSERT_EQ (loadThrough (*stream), kResultTrue);
    EXPECT_EQ (snapshot(), donorContents);
    // The controller keeps its own parameter values, so it is checked separately from the
    // component's saved state.
    EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), 0.0);
    EXPECT_NEAR (plugin->controller().getParamNormalized (delayParameterId), normalisedDelay (40), 1.0e-6);

    ASSERT_TRUE (plugin->activate (48000.0));
    // 40 ms at 48000 Hz is 0.04 * 48000 = 1920 samples, so the restored delay also reaches the
    // reported latency.
    EXPECT_EQ (plugin->processor().getLatencySamples(), 1920u);
}

// Pieces of 7 bytes split any eight-byte field, such as the trailer's length, over at least two
// reads.
INSTANTIATE_TEST_SUITE_P (PieceSizes, ValidStateTest, ::testing::Values (size_t {1} << 20, size_t {7}));

// A host may reach the audio module through any of its interfaces; each must lead back to the
// object whose setState checks the state.
TEST_F (GuardedStateTest, EveryInterfaceLeadsBackToTheHostsComponent)
{
    // The comparison is with this exact pointer, the one through which the other tests load their
    // states.
    auto& component = plugin->component();

    expectLeadsBackToTheComponent<FUnknown> (component, "FUnknown");
    expectLeadsBackToTheComponent<IPluginBase> (component, "IPluginBase");
    expectLeadsBackToTheComponent<IAudioProcessor> (component, "IAudioProcessor");
    expectLeadsBackToTheComponent<IUnitInfo> (component, "IUnitInfo");
    expectLeadsBackToTheComponent<IConnectionPoint> (component, "IConnectionPoint");
    expectLeadsBackToTheComponent<IProcessContextRequirements> (component, "IProcessContextRequirements");
}
