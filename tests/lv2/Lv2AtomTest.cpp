// What the run callback makes of the host's atoms, well-formed or not, and how it writes its
// own into whatever room the host gives. Every input sequence sits in a buffer of exactly its
// size, so that under the sanitizers a read past any atom is a read past the allocation.

#include "Lv2Atoms.h"
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace lv2_test;

namespace
{
using PatchSets = std::vector<std::pair<std::string, float>>;
using MakeInput = std::function<Bytes (const AtomUrids&)>;

struct InputCase
{
    const char* name;
    // Called when the test runs, not when the table is built: the type numbers in the bytes exist
    // only once a World has mapped them.
    MakeInput make;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the bytes of the struct.
void PrintTo (const InputCase& c, std::ostream* os) { *os << c.name; }

class Lv2Atoms : public ::testing::Test
{
protected:
    World world;
    // Must stay declared after world, which it is initialised from.
    AtomUrids urids {world.getUrids()};

    /** A fresh instance at 48 kHz that has had its first block, and so told the host its values. */
    std::unique_ptr<Instance> started()
    {
        auto instance = std::make_unique<Instance> (world, 48000.0);
        instance->run (64);
        return instance;
    }

    // Gives each sample k / 128 with k from -127 to 127, which a float holds exactly. The channel
    // and the seed shift the pattern, so swapped channels or a block left over from an earlier
    // fill do not compare equal. With seed 1, sample 1 of channel 0 is (37 + 1) - 127 = -89, so
    // -0.6953125.
    static void fill (Instance& instance, unsigned seed)
    {
        for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
            for (size_t i = 0; i < instance.inputs[ch].size(); ++i)
                instance.inputs[ch][i] = std::ldexp (static_cast<float> ((i * 37 + ch * 11 + seed) % 255) - 127.0f, -7);
    }

    // Compares bits, not values, and only the first frames samples of each channel: a gain or
    // rounding that changes a single bit fails.
    static bool passedThrough (const Instance& instance, uint32_t frames)
    {
        for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
            if (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)) != 0)
                return false;
        return true;
    }

    /** The delay a save shows: a save applies whatever the host has sent before it. */
    static std::string savedDelay (Instance& instance) { return xmlAttribute (stateXml (instance.storeStateText()), "PARAM", "value"); }
};

// The two tables need a fixture class each: a TEST_P runs for every table instantiated on its
// suite, so with one class the malformed rows would also run through the test that expects the
// delay to change.
class Lv2MalformedInput : public Lv2Atoms, public ::testing::WithParamInterface<InputCase>
{
};

class Lv2WellFormedInput : public Lv2Atoms, public ::testing::WithParamInterface<InputCase>
{
};

// 350 ms is 16800 samples at 48 kHz, well apart from the 1000 ms (48000 samples) that a started
// instance reports, so the tests can tell whether the event was taken.
Atom set350 (const AtomUrids& u) { return patchSet (u, floatAtom (u, 350.0f)); }

Bytes one (const AtomUrids& u, const Atom& atom, int64_t frame = 0) { return sequenceOf (u, {{frame, atom}}); }

/** A patch:Set of the delay whose value atom is this one. */
Bytes setTo (const AtomUrids& u, uint32_t type, Bytes body, std::optional<uint32_t> claimed = {}) { return one (u, patchSet (u, Atom {type, std::move (body), claimed})); }

// Takes the body as raw bytes, unlike objectAtom, so it can be shorter than the 8 bytes of id and
// type that an object starts with. The type need not be an object's either.
Bytes objectOf (const AtomUrids& u, uint32_t type, Bytes body) { return one (u, Atom {type, std::move (body), {}}); }

/** A body that reads as a vector of one float and as a tuple of one: a size of 4, atom:Float, 350. */
Bytes sizeTypeAndFloat (const AtomUrids& u)
{
    // Twelve bytes: as a vector, the size and type of its elements and then one element; as a
    // tuple, the header of one atom and then its body. A reader that looked inside either would
    // find a usable 350.
    Bytes bytes = bytesOf (uint32_t {4});
    const auto type = bytesOf (u.atomFloat), value = bytesOf (350.0f);
    bytes.insert (bytes.end(), type.begin(), type.end());
    bytes.insert (bytes.end(), value.begin(), value.end());
    return bytes;
}

// Stands for a type or key the plug-in cannot know, so it must be a number the world's map has
// given to no URI.
constexpr uint32_t neverMapped = 999999;

// Many rows carry 350 in some form, so an input that is wrongly accepted shows up as a saved delay
// of 350 instead of 1000.
const InputCase malformed[] = {
    // The two findings' shape: an object with no body, last in its buffer.
    {"EmptyObjectLast", [] (const AtomUrids& u)
     { return objectOf (u, u.object, {}); }},
    {"EmptyBlankLast", [] (const AtomUrids& u)
     { return objectOf (u, u.blank, {}); }},
    {"ObjectSmallerThanItsHeader", [] (const AtomUrids& u)
     { return objectOf (u, u.object, bytesOf (uint32_t {0})); }},
    {"ObjectWithOnlyItsHeader", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {})); }},
    {"PropertyMissing", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"ValueMissing", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchProperty, uridAtom (u, u.delay)}})); }},
    {"PropertyNotAUrid", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchProperty, {u.atomInt, bytesOf (u.delay), {}}}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"PropertyUridOfSizeZero", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchProperty, {u.urid, {}, {}}}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"PropertyNeverMapped", [] (const AtomUrids& u)
     { return one (u, patchSet (u, floatAtom (u, 350.0f), neverMapped)); }},
    {"ObjectTypeNeverMapped", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, neverMapped, {{u.patchProperty, uridAtom (u, u.delay)}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"EventTypeNeverMapped", [] (const AtomUrids& u)
     { return objectOf (u, neverMapped, objectBody (u.patchSet, {{u.patchProperty, uridAtom (u, u.delay)}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"SubjectAnotherResource", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchSubject, uridAtom (u, neverMapped)}, {u.patchProperty, uridAtom (u, u.delay)}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"SubjectNotAUrid", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchSubject, {u.string, {'x', 0}, {}}}, {u.patchProperty, uridAtom (u, u.delay)}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    // Value atoms of each wrong type, then of the right types in the wrong sizes.
    {"ValueBool", [] (const AtomUrids& u)
     { return setTo (u, u.atomBool, bytesOf (int32_t {350})); }},
    {"ValueString", [] (const AtomUrids& u)
     { return setTo (u, u.string, {'3', '5', '0', 0}); }},
    {"ValueUrid", [] (const AtomUrids& u)
     { return setTo (u, u.urid, bytesOf (uint32_t {350})); }},
    {"ValueChunk", [] (const AtomUrids& u)
     { return setTo (u, u.chunk, bytesOf (350.0f)); }},
    {"ValueVector", [] (const AtomUrids& u)
     { return setTo (u, u.vector, sizeTypeAndFloat (u)); }},
    {"ValueTuple", [] (const AtomUrids& u)
     { return setTo (u, u.tuple, sizeTypeAndFloat (u)); }},
    {"ValueObject", [] (const AtomUrids& u)
     { return setTo (u, u.object, objectBody (u.atomFloat, {})); }},
    {"ValueTypeNeverMapped", [] (const AtomUrids& u)
     { return setTo (u, neverMapped, bytesOf (350.0f)); }},
    {"ValueFloatOfEightBytes", [] (const AtomUrids& u)
     { return setTo (u, u.atomFloat, bytesOf (350.0)); }},
    {"ValueDoubleOfFourBytes", [] (const AtomUrids& u)
     { return setTo (u, u.atomDouble, bytesOf (350.0f)); }},
    {"ValueIntOfEightBytes", [] (const AtomUrids& u)
     { return setTo (u, u.atomInt, bytesOf (int64_t {350})); }},
    {"ValueLongOfFourBytes", [] (const AtomUrids& u)
     { return setTo (u, u.atomLong, bytesOf (int32_t {350})); }},
    {"ValueOfSizeZeroLast", [] (const AtomUrids& u)
     { return setTo (u, u.atomFloat, {}); }},
    {"ValueNaN", [] (const AtomUrids& u)
     { return setTo (u, u.atomDouble, bytesOf (std::numeric_limits<double>::quiet_NaN())); }},
    {"ValueInfinite", [] (const AtomUrids& u)
     { return setTo (u, u.atomDouble, bytesOf (std::numeric_limits<double>::infinity())); }},
    // Sizes that claim more than their container holds.
    {"ValueClaimsMoreThanItsObject", [] (const AtomUrids& u)
     { return setTo (u, u.atomFloat, {}, 4); }},
    {"EventClaimsMoreThanItsSequence", [] (const AtomUrids& u)
     {
         auto atom = set350 (u);
         // The body is complete at 52 bytes, but its header now says 116, which runs past the end
         // of the sequence. The sequence's own size stays true, because sequenceOf takes it from
         // the bytes present.
         atom.claimedSize = static_cast<uint32_t> (atom.body.size() + 64);
         return one (u, atom);
     }},
    {"ObjectEndsInsideAProperty", [] (const AtomUrids& u)
     {
         auto body = objectBody (u.patchSet, {{u.patchProperty, uridAtom (u, u.delay)}, {u.patchValue, floatAtom (u, 350.0f)}});
         // The two properties end at byte 52 and the ten zeros take the body to 62. A third
         // property would start at the next multiple of 8, byte 56, where only 6 bytes remain of
         // the 16 its key, context and value header need.
         body.resize (body.size() + 10, 0);
         return objectOf (u, u.object, body);
     }},
    {"SequenceSmallerThanItsHeader", [] (const AtomUrids& u)
     {
         // The header claims 4 bytes of body and 4 follow, 12 in all. A sequence's body starts
         // with 8 bytes, the unit and a pad, so only the unit is there.
         Bytes bytes = bytesOf (uint32_t {4});
         const auto type = bytesOf (u.sequence);
         bytes.insert (bytes.end(), type.begin(), type.end());
         bytes.resize (12, 0);
         return bytes;
     }},
    {"NotASequence", [] (const AtomUrids& u)
     {
         auto bytes = one (u, set350 (u));
         // Byte 4 is the type field, after the 32-bit size. Only the type changes: the event
         // behind it is still one that would set the delay.
         std::memcpy (bytes.data() + 4, &u.chunk, sizeof (u.chunk));
         return bytes;
     }},
    {"SequenceInAnUnknownUnit", [] (const AtomUrids& u)
     { return sequenceOf (u, {{0, set350 (u)}}, u.chunk); }},
    // Times the block cannot have: past its end, before its start, out of order.
    {"FramePastTheBlock", [] (const AtomUrids& u)
     { return one (u, set350 (u), 513); }},
    {"FrameFarPastTheBlock", [] (const AtomUrids& u)
     { return one (u, set350 (u), int64_t {1} << 40); }},
    {"FrameNegative", [] (const AtomUrids& u)
     { return one (u, set350 (u), -1); }},
    {"FramesOutOfOrder", [] (const AtomUrids& u)
     { return sequenceOf (u, {{100, Atom {u.atomInt, bytesOf (int32_t {1}), {}}}, {50, set350 (u)}}); }},
    {"BeatsOutOfOrder", [] (const AtomUrids& u)
     {
         // In beats the 64-bit time field holds a double, while the builder takes an integer, so
         // the bits are copied across rather than the value converted. Beat 2 comes first and beat
         // 1, with the patch:Set, after it.
         int64_t later, earlier;
         const double beats[] = {2.0, 1.0};
         std::memcpy (&later, &beats[0], sizeof (later));
         std::memcpy (&earlier, &beats[1], sizeof (earlier));
         return sequenceOf (u, {{later, Atom {u.atomInt, bytesOf (int32_t {1}), {}}}, {earlier, set350 (u)}}, u.beatTime);
     }},
};

// The same builders with nothing wrong: each must set the delay, or the rows above prove nothing.
const InputCase wellFormed[] = {
    {"Float", [] (const AtomUrids& u)
     { return one (u, set350 (u)); }},
    {"Double", [] (const AtomUrids& u)
     { return setTo (u, u.atomDouble, bytesOf (350.0)); }},
    {"Int", [] (const AtomUrids& u)
     { return setTo (u, u.atomInt, bytesOf (int32_t {350})); }},
    {"Long", [] (const AtomUrids& u)
     { return setTo (u, u.atomLong, bytesOf (int64_t {350})); }},
    {"Blank", [] (const AtomUrids& u)
     { return objectOf (u, u.blank, set350 (u).body); }},
    {"SubjectThePlugin", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchSubject, uridAtom (u, u.plugin)}, {u.patchProperty, uridAtom (u, u.delay)}, {u.patchValue, floatAtom (u, 350.0f)}})); }},
    {"AmongOtherPropertiesValueFirst", [] (const AtomUrids& u)
     { return one (u, objectAtom (u, u.patchSet, {{u.patchValue, floatAtom (u, 350.0f)}, {neverMapped, {u.string, {'x', 0}, {}}}, {u.patchProperty, uridAtom (u, u.delay)}})); }},
    {"LastFrameOfTheBlock", [] (const AtomUrids& u)
     { return one (u, set350 (u), 511); }},
    // Where jalv 1.6 puts what its controls send: the block's end.
    {"AtTheBlocksEndAsJalvSendsIt", [] (const AtomUrids& u)
     { return one (u, set350 (u), 512); }},
    {"AfterOtherEventsInOrder", [] (const AtomUrids& u)
     { return sequenceOf (u, {{0, Atom {u.atomInt, bytesOf (int32_t {1}), {}}}, {0, objectAtom (u, u.patchGet, {})}, {7, set350 (u)}}); }},
    {"AfterAMalformedObject", [] (const AtomUrids& u)
     { return sequenceOf (u, {{0, Atom {u.object, {}, {}}}, {1, set350 (u)}}); }},
    {"InFrameTimeUnits", [] (const AtomUrids& u)
     { return sequenceOf (u, {{0, set350 (u)}}, u.frameTime); }},
    {"InBeats", [] (const AtomUrids& u)
     { return sequenceOf (u, {{0, set350 (u)}}, u.beatTime); }},
};

// The name becomes part of the test's name, so a row's name may hold only letters and digits and
// must be unique in its table.
std::string rowName (const ::testing::TestParamInfo<InputCase>& row) { return row.param.name; }
} // namespace

TEST_P (Lv2MalformedInput, ChangesNothingAndReadsNothingPastItsAtoms)
{
    auto instance = started();
    const auto input = GetParam().make (urids);

    fill (*instance, 1);
    instance->runWithInput (512, input);
    EXPECT_TRUE (passedThrough (*instance, 512));
    // patchSetsOut returns an optional, so this asks for a readable sequence with no patch:Set in
    // it: an output that could not be read would not equal an empty list. The first block, in
    // started(), has already told the host the initial values.
    EXPECT_EQ (instance->patchSetsOut(), PatchSets {}) << "nothing asked, nothing changed by the plug-in";
    EXPECT_EQ (instance->latency(), 48000);
    // The latency alone could still be the old one while an accepted change waits. The save
    // applies what was sent before it, so it would show that change.
    EXPECT_EQ (savedDelay (*instance), "1000.0");

    // A second block, with no event and other samples, catches an effect that comes only after the
    // block that held the input.
    fill (*instance, 2);
    instance->run (512);
    EXPECT_TRUE (passedThrough (*instance, 512));
    EXPECT_EQ (instance->latency(), 48000);
}

INSTANTIATE_TEST_SUITE_P (Table, Lv2MalformedInput, ::testing::ValuesIn (malformed), rowName);

TEST_P (Lv2WellFormedInput, SetsTheDelay)
{
    // Starts from the same state as the malformed rows, at 1000 ms, so a saved 350.0 can only come
    // from the row's event.
    auto instance = started();
    fill (*instance, 3);
    instance->runWithInput (512, GetParam().make (urids));
    EXPECT_TRUE (passedThrough (*instance, 512));
    EXPECT_EQ (savedDelay (*instance), "350.0");
    // 350 ms at 48 samples per millisecond. The save is checked first and the latency after it,
    // since the latency may need more blocks to follow.
    EXPECT_EQ (instance->runUntilLatency (16800), 16800);
}

INSTANTIATE_TEST_SUITE_P (Table, Lv2WellFormedInput, ::testing::ValuesIn (wellFormed), rowName);

namespace
{
struct RoomCase
{
    // The whole event needs 88 bytes: 16 for the sequence and 72 for the event, which are 8 of
    // time, 8 of atom header and a 52-byte object padded to 56. That makes 87 one byte short, and
    // 15 one byte short of an empty sequence.
    uint32_t capacity;
    enum Outcome
    {
        untouched, // not even an empty sequence fits: the host's buffer stays as it gave it
        empty,     // an empty sequence; the change waits for room
        whole      // the change, whole
    } outcome;
};

void PrintTo (const RoomCase& c, std::ostream* os) { *os << c.capacity << " bytes"; }

class Lv2OutputRoom : public Lv2Atoms, public ::testing::WithParamInterface<RoomCase>
{
};
} // namespace

// Follows one change through three blocks: the first with the row's room, the next two with room
// again. The change must come out in exactly one of them, whichever the row allows.
TEST_P (Lv2OutputRoom, WritesWholeEventsOrNoneAndLosesNothing)
{
    const auto room = GetParam();

    // Some history first: blocks with room, then a change of the plug-in's own (a restore)
    // owed to the host when the room shrinks.
    Instance source (world, 48000.0);
    // 250 ms is 12000 samples at 48 kHz. A separate instance makes the state, so the one under
    // test meets this delay only through the restore.
    ASSERT_EQ (source.setDelay (250.0f, 12000), 12000);
    auto text = source.storeStateText();
    std::vector<char> state (text.begin(), text.end());
    // The body of an atom:String includes its closing zero, and the size passed on must count it.
    state.push_back (0);

    auto instance = started();
    instance->run (64);
    ASSERT_EQ (instance->restoreProperty (pluginUri() + ":StateString", LV2_ATOM__String, state), LV2_STATE_SUCCESS);

    instance->setOutputCapacity (room.capacity);
    fill (*instance, 4);
    instance->run (512);
    EXPECT_TRUE (passedThrough (*instance, 512));

    const PatchSets change {{delayParameterUri(), 250.0f}};
    if (room.outcome == RoomCase::untouched)
    {
        // The host hands over the output as a chunk whose size is the room it has. Finding that
        // header unchanged shows that the plug-in wrote no sequence header over it.
        LV2_Atom header;
        std::memcpy (&header, instance->outputBytes(), sizeof (header));
        EXPECT_EQ (header.size, room.capacity);
        EXPECT_EQ (header.type, urids.chunk);
    }
    else
    {
        EXPECT_EQ (instance->patchSetsOut(), room.outcome == RoomCase::whole ? change : PatchSets {});
    }

    // With room again, what did not fit comes out, once.
    instance->setOutputCapacity (0);
    instance->run (512);
    // The reverse of the check above: a change already told must not be repeated, and one that did
    // not fit must not be lost.
    EXPECT_EQ (instance->patchSetsOut(), room.outcome == RoomCase::whole ? PatchSets {} : change);
    instance->run (512);
    // One more block shows that a late change is not sent twice either.
    EXPECT_EQ (instance->patchSetsOut(), PatchSets {});
    // Expected for every row: the restored delay takes effect whether or not the host could be
    // told of it.
    EXPECT_EQ (instance->runUntilLatency (12000), 12000);
}

// A patch:Set of a float takes 72 bytes after the sequence's 16.
INSTANTIATE_TEST_SUITE_P (Table,
                          Lv2OutputRoom,
                          ::testing::Values (RoomCase {8, RoomCase::untouched}, RoomCase {15, RoomCase::untouched}, RoomCase {16, RoomCase::empty},
                                             RoomCase {60, RoomCase::empty}, RoomCase {87, RoomCase::empty}, RoomCase {88, RoomCase::whole},
                                             RoomCase {8264, RoomCase::whole}),
                          [] (const auto& row)
                          { return std::to_string (row.param.capacity); });

TEST_F (Lv2Atoms, OptionalPortsLeftUnconnectedChangeNothing)
{
    // Without its output the first block cannot tell the host anything: the next one with it does.
    Instance instance (world, 48000.0);
    for (const auto port : {Instance::Port::atomOut, Instance::Port::latency, Instance::Port::enabled, Instance::Port::freeWheeling})
        instance.disconnect (port);
    // With the input gone too, the first block runs with none of these five ports.
    instance.disconnect (Instance::Port::atomIn);

    fill (instance, 5);
    instance.run (512);
    EXPECT_TRUE (passedThrough (instance, 512)) << "an unconnected enabled port is enabled";

    // Only the input comes back at first, so the delay change arrives while there is still no
    // output to report it on.
    instance.reconnect (Instance::Port::atomIn);
    instance.run (512, 350.0f);
    EXPECT_EQ (savedDelay (instance), "350.0") << "taken without an output port";

    instance.reconnect (Instance::Port::atomOut);
    instance.reconnect (Instance::Port::latency);
    instance.run (512);
    // One entry, not two: the 1000 ms that the first block could not report is out of date by now,
    // and only the value currently held is told.
    EXPECT_EQ (instance.patchSetsOut(), (PatchSets {{delayParameterUri(), 350.0f}}));
    // Works only because the latency port was connected again above.
    EXPECT_EQ (instance.runUntilLatency (16800), 16800);
}
