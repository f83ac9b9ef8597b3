// The latency port and the audio of running instances, as a host drives them.

#include "Lv2Atoms.h"
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

using namespace lv2_test;

namespace
{
// Runs instances block by block and checks three things together: the latency port, the untouched
// audio, and the patch messages that set the delay or ask for it. The tests share a World fixture,
// extended by parameter tables for rates, delays and questions. A change arrives as a patch:Set in
// the atom input; answers already reflect it in that block, while the latency follows once the
// message thread has applied it. Tests therefore wait for a latency but read answers at once. A
// new instance also announces its value in its first block, which several tests use up with a
// short run beforehand.
class Lv2Process : public ::testing::Test
{
protected:
    World world;
};

struct RateCase
{
    double rate;
    // In samples. The default delay is 1000 ms, one second, so the number equals the rate.
    int defaultLatency;
};

// Joins the shared World fixture with gtest's parameter access, so plain and table tests use the
// same base.
class Lv2Rates : public Lv2Process, public ::testing::WithParamInterface<RateCase>
{
};

struct DelayCase
{
    double rate;
    float delayMs;
    // The whole number of samples the port must show, after clamping, snapping to milliseconds and
    // truncation.
    int latency;
};

void PrintTo (const DelayCase& c, std::ostream* os) { *os << c.delayMs << " ms at " << c.rate << " Hz"; }

class Lv2Delays : public Lv2Process, public ::testing::WithParamInterface<DelayCase>
{
};

// Every kind of value a float can hold but NaN, which the binding refuses by assertion.
void fillAwkward (Instance& instance, uint32_t frames, unsigned seed)
{
    const float values[] = {0.25f, -0.0f, 0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-39f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max(), -0.7f};
    // Channel 1 starts three entries after channel 0, so swapped channels would not compare equal,
    // and a new seed shifts both against the previous block.
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        for (uint32_t i = 0; i < frames; ++i)
            instance.inputs[ch][i] = values[(i * 7 + ch * 3 + seed) % std::size (values)];
}

// The ASSERT leaves only this helper and not the calling test. Bytes are compared so that a
// changed sign of zero or a flushed tiny number counts as a difference.
void expectPassedThrough (const Instance& instance, uint32_t frames, const char* when)
{
    ASSERT_EQ (instance.inputs.size(), instance.outputs.size());
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        EXPECT_EQ (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)), 0)
            << "channel " << ch << " " << when;
}
} // namespace

TEST_P (Lv2Rates, InstantiatesAndReportsTheDefaultDelayAtItsRate)
{
    Instance instance (world, GetParam().rate);
    // The latency port gets its value during a run, so one short block has to come before it is
    // read.
    instance.run (64);
    EXPECT_EQ (instance.latency(), GetParam().defaultLatency);
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          Lv2Rates,
                          ::testing::Values (RateCase {44100.0, 44100}, RateCase {48000.0, 48000}, RateCase {96000.0, 96000}),
                          [] (const auto& row)
                          { return std::to_string (static_cast<int> (row.param.rate)); });

TEST_P (Lv2Delays, LatencyPortReadsTheDelayInWholeSamplesAfterAPatchSet)
{
    const auto c = GetParam();
    Instance instance (world, c.rate);
    instance.run (64);
    EXPECT_EQ (instance.setDelay (c.delayMs, c.latency), c.latency);

    // It stays there: nothing later in the run path recomputes it differently.
    instance.run (512);
    EXPECT_EQ (instance.latency(), c.latency);
}

// In the first row 44100 * 350 / 1000 is 15435 on paper, and 48000 * 9 / 1000 is 432. The
// plug-in's result lies just below and is cut to 15434 and 431. In the last rows 1500 becomes 1000
// ms, -20 becomes 0, and 40.4 becomes 40 ms, or 1920 samples.
INSTANTIATE_TEST_SUITE_P (Table,
                          Lv2Delays,
                          ::testing::Values (DelayCase {44100.0, 350.0f, 15434}, // truncated, not rounded
                                             DelayCase {48000.0, 9.0f, 431},
                                             DelayCase {48000.0, 0.0f, 0},
                                             DelayCase {44100.0, 1.0f, 44},
                                             DelayCase {96000.0, 333.0f, 31968},
                                             DelayCase {96000.0, 999.0f, 95904},
                                             // Values past the range are clamped, fractions snap to whole ms.
                                             DelayCase {48000.0, 1500.0f, 48000},
                                             DelayCase {48000.0, -20.0f, 0},
                                             DelayCase {48000.0, 40.4f, 1920}));

TEST_F (Lv2Process, AudioPassesBitIdenticalAcrossBlockSizes)
{
    Instance instance (world, 48000.0, 4096);
    unsigned seed = 0;

    // One instance takes all the lengths in turn, including odd ones and a single frame, so the
    // block length changes between runs without a new instantiation.
    for (const uint32_t frames : {1u, 3u, 64u, 511u, 4096u})
    {
        fillAwkward (instance, frames, ++seed);
        instance.run (frames);
        expectPassedThrough (instance, frames, "");
        EXPECT_EQ (instance.latency(), 48000);
    }
}

TEST_F (Lv2Process, ADelayChangeBetweenRunsMovesTheLatencyAndLeavesTheAudio)
{
    Instance instance (world, 48000.0);
    fillAwkward (instance, 512, 1);
    instance.run (512);
    EXPECT_EQ (instance.latency(), 48000);
    expectPassedThrough (instance, 512, "before the change");

    EXPECT_EQ (instance.setDelay (40.0f, 1920), 1920);
    fillAwkward (instance, 512, 2);
    instance.run (512);
    expectPassedThrough (instance, 512, "after the change");

    // Goes back up to the default, so the latency is seen to move in both directions.
    EXPECT_EQ (instance.setDelay (1000.0f, 48000), 48000);
}

TEST_F (Lv2Process, InstancesKeepTheirOwnDelay)
{
    // Both live in one World but at different rates, so a delay or rate shared between them would
    // show in the numbers.
    Instance first (world, 48000.0);
    Instance second (world, 44100.0);
    EXPECT_EQ (first.setDelay (9.0f, 431), 431);
    second.run (64);
    EXPECT_EQ (second.latency(), 44100);
    EXPECT_EQ (second.setDelay (350.0f, 15434), 15434);
    // A fresh run makes the first instance write its port again after the second one's change;
    // without it the old value would merely be read back.
    first.run (64);
    EXPECT_EQ (first.latency(), 431);
}

TEST_F (Lv2Process, APatchSetWithoutANumberChangesNothing)
{
    Instance instance (world, 48000.0);
    instance.run (64);

    // None of these is treated as out of range: infinity is not clamped to 1000 ms as 1500 is, but
    // ignored like NaN.
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    {
        fillAwkward (instance, 512, 3);
        instance.run (512, value);
        expectPassedThrough (instance, 512, "with the message");
        // A save applies whatever the host has sent before it: nothing here.
        EXPECT_EQ (xmlAttribute (stateXml (instance.storeStateText()), "PARAM", "value"), "1000.0") << value;
        // Runs once more after the save, so a change applied late would still reach the port
        // before it is read.
        instance.run (64);
        EXPECT_EQ (instance.latency(), 48000) << value;
    }
}

TEST_F (Lv2Process, TheLastOfSeveralQuickChangesWins)
{
    // Sent faster than the message thread applies them: an older value must not land last.
    Instance instance (world, 48000.0);
    // The last value is neither the smallest nor the largest, so keeping an extreme instead of the
    // latest would fail.
    for (const float delayMs : {100.0f, 700.0f, 3.0f, 250.0f, 40.0f})
        instance.run (64, delayMs);

    EXPECT_EQ (instance.runUntilLatency (1920), 1920);
    // One more block after the target is reached, in which an older value arriving late would move
    // the latency again.
    instance.run (64);
    EXPECT_EQ (instance.latency(), 1920);
    EXPECT_EQ (xmlAttribute (stateXml (instance.storeStateText()), "PARAM", "value"), "40.0");
}

namespace
{
using PatchSets = std::vector<std::pair<std::string, float>>;

class Lv2PatchGet : public Lv2Process
{
protected:
    // Mapped through the same World as the instances, so the numbers in the test's messages mean
    // the same URIs to the plug-in. The base class builds that World first.
    AtomUrids urids {world.getUrids()};

    // Sends one message at frame 0 and returns the patch:Set messages of that same block.
    // Malformed output becomes an entry that no expected list contains, so it cannot pass for "no
    // answer".
    PatchSets ask (Instance& instance, const Atom& message, uint32_t frames = 512)
    {
        instance.runWithInput (frames, sequenceOf (urids, {{0, message}}));
        return instance.patchSetsOut().value_or (PatchSets {{"not a valid sequence", 0.0f}});
    }

    // A list of exactly one message, so an answer sent twice fails the comparison as well.
    PatchSets delayIs (float value) const { return {{delayParameterUri(), value}}; }
};

struct GetCase
{
    const char* name;
    // A function and not a finished message, because the table is set up before any World exists
    // and URIDs are known only after mapping.
    std::function<Atom (const AtomUrids&)> message;
    bool answered;
    // An answer names the plug-in as its subject when the question did.
    bool namingSubject = false;
};

void PrintTo (const GetCase& c, std::ostream* os) { *os << c.name; }

class Lv2PatchGets : public Lv2PatchGet, public ::testing::WithParamInterface<GetCase>
{
};
} // namespace

TEST_F (Lv2PatchGet, TheFirstBlockTellsTheHostTheValueUnasked)
{
    Instance instance (world, 48000.0);
    instance.run (64);
    EXPECT_EQ (instance.patchSetsOut(), delayIs (1000.0f));
    instance.run (64);
    // An empty list still requires a valid sequence: malformed output gives no list at all and
    // does not compare equal.
    EXPECT_EQ (instance.patchSetsOut(), PatchSets {});
}

TEST_P (Lv2PatchGets, IsAnsweredInTheSameBlockOrNotAtAll)
{
    Instance instance (world, 48000.0);
    // Uses up the unasked announcement of the first block. Otherwise the rows that expect no
    // answer would see a value.
    instance.run (64);
    fillAwkward (instance, 512, 4);
    EXPECT_EQ (ask (instance, GetParam().message (urids)), GetParam().answered ? delayIs (1000.0f) : PatchSets {});
    // The count belongs to the output parsed in the ask above, so it has to be read before the
    // next one.
    EXPECT_EQ (instance.subjectsNamedOut(), GetParam().namingSubject ? 1 : 0);
    expectPassedThrough (instance, 512, GetParam().name);
    EXPECT_EQ (instance.latency(), 48000);
    // Asked again, answered again: an answer is no one-off.
    EXPECT_EQ (ask (instance, GetParam().message (urids)), GetParam().answered ? delayIs (1000.0f) : PatchSets {});
}

// A question without a property asks for all of them, and one without a subject is taken as meant
// for the plug-in. Questions about something else, or malformed ones, must leave the output
// sequence valid but empty.
INSTANTIATE_TEST_SUITE_P (
    Table,
    Lv2PatchGets,
    ::testing::Values (GetCase {"EveryProperty", [] (const AtomUrids& u)
                                { return patchGet (u); },
                                true},
                       GetCase {"TheDelay", [] (const AtomUrids& u)
                                { return patchGet (u, u.delay); },
                                true},
                       GetCase {"ThePluginsEveryProperty", [] (const AtomUrids& u)
                                { return patchGet (u, {}, u.plugin); },
                                true, true},
                       GetCase {"ThePluginsDelay", [] (const AtomUrids& u)
                                { return patchGet (u, u.delay, u.plugin); },
                                true, true},
                       GetCase {"AsABlank", [] (const AtomUrids& u)
                                { return Atom {u.blank, patchGet (u, u.delay).body, {}}; },
                                true},
                       GetCase {"AnUnknownProperty", [] (const AtomUrids& u)
                                { return patchGet (u, u.patchValue); },
                                false},
                       GetCase {"ANeverMappedProperty", [] (const AtomUrids& u)
                                { return patchGet (u, 999999u); },
                                false},
                       GetCase {"AnotherSubject", [] (const AtomUrids& u)
                                { return patchGet (u, {}, u.delay); },
                                false},
                       GetCase {"APropertyNotAUrid", [] (const AtomUrids& u)
                                { return objectAtom (u, u.patchGet, {{u.patchProperty, floatAtom (u, 1.0f)}}); },
                                false},
                       GetCase {"ObjectWithoutABody", [] (const AtomUrids& u)
                                { return Atom {u.object, {}, {}}; },
                                false}),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_F (Lv2PatchGet, AfterAPatchSetOf350TheAnswerIs350)
{
    Instance instance (world, 48000.0);
    instance.run (64);

    // In the block of the change, and in the next ones while the message thread applies it.
    instance.runWithInput (512, sequenceOf (urids, {{0, patchSet (urids, floatAtom (urids, 350.0f))}, {1, patchGet (urids)}}));
    // The question comes one frame after the change and already gets 350, although the latency is
    // not waited for until below. The single entry also shows that the change adds no message of
    // its own.
    EXPECT_EQ (instance.patchSetsOut(), delayIs (350.0f));
    EXPECT_EQ (ask (instance, patchGet (urids, urids.delay)), delayIs (350.0f));
    EXPECT_EQ (instance.runUntilLatency (16800), 16800);
    EXPECT_EQ (ask (instance, patchGet (urids)), delayIs (350.0f));

    // The value the parameter takes, not the one sent: clamped and in whole milliseconds.
    instance.runWithInput (512, sequenceOf (urids, {{0, patchSet (urids, floatAtom (urids, 40.4f))}, {0, patchGet (urids)}}));
    // Both messages stand at frame 0, so their order in the sequence decides, and the answer is
    // the snapped 40 and not the 40.4 that was sent.
    EXPECT_EQ (instance.patchSetsOut(), delayIs (40.0f));
    instance.runWithInput (512, sequenceOf (urids, {{0, patchSet (urids, floatAtom (urids, 1500.0f))}, {0, patchGet (urids)}}));
    EXPECT_EQ (instance.patchSetsOut(), delayIs (1000.0f));
}

TEST_F (Lv2PatchGet, AfterARestoreOfA350StateTheHostIsToldUnaskedAndTheAnswerIs350)
{
    Instance source (world, 48000.0);
    // Must hold before saving, or the state would not carry the 350 that the rest of the test
    // looks for.
    ASSERT_EQ (source.setDelay (350.0f, 16800), 16800);
    const auto turtle = source.saveStateTurtle();
    ASSERT_FALSE (turtle.empty());

    Instance instance (world, 48000.0);
    // Takes the first block's announcement of 1000 out of the way, so the message seen after the
    // restore can come only from the restore.
    instance.run (64);
    ASSERT_TRUE (instance.restoreStateTurtle (turtle));
    instance.run (64);
    EXPECT_EQ (instance.patchSetsOut(), delayIs (350.0f));
    EXPECT_EQ (ask (instance, patchGet (urids)), delayIs (350.0f));
    EXPECT_EQ (instance.runUntilLatency (16800), 16800);
}

TEST_F (Lv2PatchGet, AnAnswerWithoutRoomComesWithTheNextBlockThatHasIt)
{
    Instance instance (world, 48000.0);
    instance.run (64);
    // Room for an empty sequence of 16 bytes but not for an answer: event header, object body and
    // the padded property entry alone bring it to 64, before the value is added.
    instance.setOutputCapacity (60);
    EXPECT_EQ (ask (instance, patchGet (urids)), PatchSets {});
    instance.setOutputCapacity (0);
    // No question is sent in this block, so the value that appears is the answer still owed from
    // the block before.
    instance.run (64);
    EXPECT_EQ (instance.patchSetsOut(), delayIs (1000.0f));
}
