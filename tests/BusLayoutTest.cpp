/*
 * Checks which channel layouts the plugin takes. A table of input and output pairs is put to
 * checkBusesLayoutSupported() as a pure question, then the buses of a new processor are inspected
 * and setBusesLayout() is tried on it. Table rows hold Bus values, which busesFor() turns into
 * real channel sets only while a test runs.
 */
#include "helpers/ProcessorFixture.h"

namespace
{
using Set = juce::AudioChannelSet;

// Plain values: the framework's leak detector would flag sets that outlive main().
enum class Bus
{
    none,
    // One bus with no channels, whereas none stands for an empty list with no bus in it.
    disabled,
    mono,
    stereo,
    lcr,
    quad,
    fivePointOne
};

juce::Array<Set> busesFor (Bus bus)
{
    switch (bus)
    {
        case Bus::none:
            return {};
        case Bus::disabled:
            return {Set::disabled()};
        case Bus::mono:
            return {Set::mono()};
        case Bus::stereo:
            return {Set::stereo()};
        case Bus::lcr:
            return {Set::createLCR()};
        case Bus::quad:
            return {Set::quadraphonic()};
        case Bus::fivePointOne:
            return {Set::create5point1()};
    }
    // Reached only by a value outside the enumerators, so that every path returns.
    return {};
}

struct LayoutCase
{
    const char* what;
    Bus input;
    Bus output;
    bool accepted;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside LayoutCase;
// without it a failure would print the row's raw bytes.
void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.what; }

class BusLayoutTest : public ProcessorFixture, public ::testing::WithParamInterface<LayoutCase>
{
};
} // namespace

TEST_P (BusLayoutTest, AcceptsOnlyMatchingMonoOrStereoMainBuses)
{
    const auto& c = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = busesFor (c.input);
    layout.outputBuses = busesFor (c.output);

    // The framework compares the bus counts before it asks the plugin, so the two rows with
    // Bus::none fail on the count, the others on their channel sets.
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts,
    BusLayoutTest,
    ::testing::Values (LayoutCase {"stereo to stereo", Bus::stereo, Bus::stereo, true},
                       LayoutCase {"mono to mono", Bus::mono, Bus::mono, true},
                       LayoutCase {"mono to stereo", Bus::mono, Bus::stereo, false},
                       LayoutCase {"stereo to mono", Bus::stereo, Bus::mono, false},
                       LayoutCase {"no input to stereo", Bus::none, Bus::stereo, false},
                       LayoutCase {"stereo to no output", Bus::stereo, Bus::none, false},
                       LayoutCase {"disabled to disabled", Bus::disabled, Bus::disabled, false},
                       LayoutCase {"5.1 to 5.1", Bus::fivePointOne, Bus::fivePointOne, false},
                       LayoutCase {"quad to quad", Bus::quad, Bus::quad, false},
                       LayoutCase {"LCR to LCR", Bus::lcr, Bus::lcr, false}));

using BusesTest = ProcessorFixture;

TEST_F (BusesTest, StereoInputAndOutputNamedAndEnabledByDefault)
{
    // Asserted, not expected, because getBus() returns null for a missing bus and the loop
    // dereferences it.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);

    for (const auto isInput : {true, false})
    {
        const auto* bus = plugin->getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), Set::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
        EXPECT_FALSE (plugin->canAddBus (isInput));
        EXPECT_FALSE (plugin->canRemoveBus (isInput));
    }
}

TEST_F (BusesTest, HostCanSwitchBothBusesToMonoButNotOneAlone)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    // Unlike the check above, this applies the layout, and the refusal below is measured against
    // it.
    EXPECT_TRUE (plugin->setBusesLayout (mono));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 1);

    juce::AudioProcessor::BusesLayout mixed;
    mixed.inputBuses.add (Set::mono());
    mixed.outputBuses.add (Set::stereo());
    EXPECT_FALSE (plugin->setBusesLayout (mixed));
    // The mixed layout asked for two output channels, so a count of one shows that no part of it
    // was applied.
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 1) << "a refused layout leaves the current one";
}
