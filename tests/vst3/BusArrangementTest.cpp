/*
 * Checks what a VST3 host sees of the module's buses, which speaker arrangements it may impose on
 * them, and which sample size and tail are reported. Bus counts and infos come from
 * plugin->component(), while arrangements are proposed to plugin->processor() and read back
 * through arrangementOf. The parameterised ArrangementTest runs a table of proposals and judges
 * the layout left behind as well as the returned result. The BusTest cases cover the default
 * stereo layout and sequences that a single proposal cannot show.
 */
#include "helpers/Vst3Fixtures.h"

#include <pluginterfaces/vst/vstspeaker.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
using BusTest = Vst3InstanceTest;

// One proposal from the host, with one vector entry per bus; accepted selects which half of the
// test judges the outcome.
struct ArrangementCase
{
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::vector<SpeakerArrangement> inputs, outputs;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo (const ArrangementCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArrangementTest : public Vst3InstanceTest, public ::testing::WithParamInterface<ArrangementCase>
{
};

SpeakerArrangement arrangementOf (IAudioProcessor& processor, BusDirection direction)
{
    // Zero equals kEmpty, so a failed query yields an arrangement without speakers instead of an
    // indeterminate value, and the caller still goes on.
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ (processor.getBusArrangement (direction, 0, arrangement), kResultTrue);
    return arrangement;
}
} // namespace

TEST_F (BusTest, OneStereoMainBusEachWayAndNoEventBuses)
{
    auto& component = plugin->component();
    // These two stop the test on failure, because the loop below queries bus 0 in both directions.
    ASSERT_EQ (component.getBusCount (kAudio, kInput), 1);
    ASSERT_EQ (component.getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (component.getBusCount (kEvent, kInput), 0);
    EXPECT_EQ (component.getBusCount (kEvent, kOutput), 0);

    for (const auto& [direction, name] : {std::pair {kInput, "Input"}, std::pair {kOutput, "Output"}})
    {
        BusInfo info {};
        ASSERT_EQ (component.getBusInfo (kAudio, direction, 0, info), kResultTrue);
        EXPECT_EQ (info.mediaType, kAudio);
        EXPECT_EQ (info.direction, direction);
        EXPECT_EQ (toUtf8 (info.name), name);
        EXPECT_EQ (info.busType, kMain) << name;
        EXPECT_EQ (info.channelCount, 2) << name;
        // The whole flag word is compared, so an additional flag fails the test just as a missing
        // one does.
        EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive)) << name;
        EXPECT_EQ (arrangementOf (plugin->processor(), direction), SpeakerArr::kStereo) << name;

        // With one audio bus and no event bus, these are the first indexes out of range.
        EXPECT_EQ (component.getBusInfo (kAudio, direction, 1, info), kResultFalse) << name;
        EXPECT_EQ (component.getBusInfo (kEvent, direction, 0, info), kResultFalse) << name;
    }
}

// The host proposes; a refused proposal must leave the buses in a layout the processor
// accepts, and an accepted one must show in the bus infos.
TEST_P (ArrangementTest, OnlyMatchingMonoOrStereoIsAccepted)
{
    // A mutable copy, since setBusArrangements takes pointers to non-const arrangements.
    auto c = GetParam();
    auto& processor = plugin->processor();
    const auto result = processor.setBusArrangements (c.inputs.data(), static_cast<int32> (c.inputs.size()),
                                                      c.outputs.data(), static_cast<int32> (c.outputs.size()));

    // Read back before the result is judged, because accepted and refused proposals both have to
    // leave a usable layout.
    const auto input = arrangementOf (processor, kInput);
    const auto output = arrangementOf (processor, kOutput);

    if (c.accepted)
    {
        EXPECT_EQ (result, kResultTrue);
        EXPECT_EQ (input, c.inputs.front());
        EXPECT_EQ (output, c.outputs.front());

        BusInfo info {};
        ASSERT_EQ (plugin->component().getBusInfo (kAudio, kOutput, 0, info), kResultTrue);
        // The count follows from the arrangement's speaker bits: 1 for kMono, 2 for kStereo.
        EXPECT_EQ (info.channelCount, SpeakerArr::getChannelCount (c.outputs.front()));
    }
    else
    {
        EXPECT_EQ (result, kResultFalse);
        // After a refused MonoToStereo, for example, mono on both sides or stereo on both sides
        // passes, but the proposed mix does not.
        EXPECT_EQ (input, output) << "the buses the module falls back to must still match";
        EXPECT_TRUE (output == SpeakerArr::kMono || output == SpeakerArr::kStereo);
    }

    EXPECT_TRUE (plugin->activate (48000.0)) << "the module must still activate";
}

// The refused cases separate the two conditions: mono against stereo has supported layouts that
// differ, while 5.1 and quad match but have six and four channels.
INSTANTIATE_TEST_SUITE_P (Arrangements,
                          ArrangementTest,
                          ::testing::Values (ArrangementCase {"StereoToStereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true},
                                             ArrangementCase {"MonoToMono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true},
                                             ArrangementCase {"MonoToStereo", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, false},
                                             ArrangementCase {"StereoToMono", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, false},
                                             ArrangementCase {"SurroundToSurround", {SpeakerArr::k51}, {SpeakerArr::k51}, false},
                                             ArrangementCase {"QuadToQuad", {SpeakerArr::k40Music}, {SpeakerArr::k40Music}, false},
                                             ArrangementCase {"EmptyToStereo", {SpeakerArr::kEmpty}, {SpeakerArr::kStereo}, false}),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST_F (BusTest, MonoCanBeSwitchedBackToStereo)
{
    auto& processor = plugin->processor();
    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;

    // Stereo is the starting layout, so without this step the request for stereo would prove
    // nothing.
    ASSERT_EQ (processor.setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
    ASSERT_EQ (processor.setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue);

    EXPECT_EQ (arrangementOf (processor, kInput), SpeakerArr::kStereo);
    EXPECT_EQ (arrangementOf (processor, kOutput), SpeakerArr::kStereo);
}

// The framework answers kResultOk (a plain false) to a request for more buses than exist;
// what matters to the host is that nothing changes.
TEST_F (BusTest, ARequestForMoreBusesThanExistChangesNothing)
{
    auto& processor = plugin->processor();
    // Mono differs from the initial stereo, so a request applied only to the existing bus would
    // show up below.
    SpeakerArrangement mono[] = {SpeakerArr::kMono, SpeakerArr::kMono};

    processor.setBusArrangements (mono, 2, mono, 2);

    EXPECT_EQ (arrangementOf (processor, kInput), SpeakerArr::kStereo);
    EXPECT_EQ (arrangementOf (processor, kOutput), SpeakerArr::kStereo);
}

TEST_F (BusTest, OnlyThirtyTwoBitProcessingIsOffered)
{
    auto& processor = plugin->processor();
    EXPECT_EQ (processor.canProcessSampleSize (kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (kSample64), kResultFalse);

    // Apart from the 64-bit sample size the setup is ordinary, which leaves that size as the
    // reason for the refusal.
    ProcessSetup setup {kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ (processor.setupProcessing (setup), kResultFalse);
}

TEST_F (BusTest, TheTailIsZero)
{
    ASSERT_TRUE (plugin->activate (48000.0));
    EXPECT_EQ (plugin->processor().getTailSamples(), kNoTail);
}
