/*
 * Turns fuzz input into one LV2 atom sequence for a plug-in to read, from well-formed patch
 * messages to near misses and raw bytes. atomSequence takes one byte that picks either a raw
 * buffer or a built sequence; for the latter it draws a time and then a message per event, and
 * sequenceOf lays them out. Messages draw their properties, values and type ids from the same
 * input, so the order of the draws is what gives a byte its meaning: adding or moving one changes
 * what stored inputs build.
 */
#include "Lv2RunInput.h"

#include <optional>
#include <vector>

using namespace lv2_test;

namespace vantrel::fuzz
{
namespace
{
    /** A URID from the ones that matter, none at all, one never mapped, or any. */
    uint32_t anyUrid (Input& in, const AtomUrids& u)
    {
        const uint32_t known[] = {0, u.sequence, u.frameTime, u.beatTime, u.chunk, u.object, u.blank, u.urid, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, u.atomBool, u.string, u.vector, u.tuple, u.patchSet, u.patchGet, u.patchSubject, u.patchProperty, u.patchValue, u.plugin, u.delay, 999999};
        const auto choice = in.take<uint8_t>();
        // The table has 24 entries, so 0 to 23 pick from it, 255 reads a whole id from the input,
        // and the other 231 values give the delay's id, which keeps most draws on the real
        // parameter.
        return choice < std::size (known) ? known[choice] : (choice == 255 ? in.take<uint32_t>() : u.delay);
    }

    /** Sometimes a size that is not the body's. */
    std::optional<uint32_t> claimedSize (Input& in, size_t actual)
    {
        // Half the draws claim nothing. For a 4-byte body, case 1 claims 3 and case 2 claims 5 to
        // 20; an empty body stays at 0 in case 1 rather than wrapping.
        switch (in.take<uint8_t>() % 8)
        {
            case 0:
                return static_cast<uint32_t> (in.take<uint16_t>());
            case 1:
                return actual > 0 ? static_cast<uint32_t> (actual - 1) : 0u;
            case 2:
                return static_cast<uint32_t> (actual + 1 + in.take<uint8_t>() % 16);
            case 3:
                return in.take<uint32_t>();
            default:
                return {};
        }
    }

    Atom valueAtom (Input& in, const AtomUrids& u)
    {
        Atom atom;
        switch (in.take<uint8_t>() % 8)
        {
            case 0:
                // Raw bits, so NaN and infinities come up as well as ordinary numbers.
                atom = {u.atomFloat, in.bytes (4), {}};
                break;
            case 1:
                atom = {u.atomFloat, bytesOf (static_cast<float> (in.take<int16_t>())), {}};
                break;
            case 2:
                atom = {u.atomDouble, in.bytes (8), {}};
                break;
            case 3:
                atom = {u.atomInt, bytesOf (static_cast<int32_t> (in.take<int16_t>())), {}};
                break;
            case 4:
                atom = {u.atomLong, in.bytes (8), {}};
                break;
            default:
            {
                const auto type = anyUrid (in, u);
                // 0 to 16 bytes whatever the type, so the body's length need not suit it.
                atom = {type, in.bytes (in.take<uint8_t>() % 17), {}};
            }
        }
        atom.claimedSize = claimedSize (in, atom.body.size());
        return atom;
    }

    Atom message (Input& in, const AtomUrids& u)
    {
        const auto kind = in.take<uint8_t>();
        const auto objectType = (kind & 0x80) != 0 ? u.blank : u.object;

        Atom atom;
        // The same byte picks the form and, bit by bit, its details, so the two are not
        // independent. 0x60 is 96, and 96 % 6 is 0: a patch set with the plug-in as subject, a
        // property id and a value, its own size not altered.
        switch (kind % 6)
        {
            case 0:
            case 1:
            {
                std::vector<Property> properties;
                if ((kind & 0x40) != 0)
                    properties.push_back ({u.patchSubject, {u.urid, bytesOf ((kind & 0x20) != 0 ? u.plugin : anyUrid (in, u)), {}}});
                if ((kind & 0x10) == 0)
                    properties.push_back ({u.patchProperty, (kind & 0x08) != 0 ? valueAtom (in, u) : uridAtom (u, anyUrid (in, u))});
                if (kind % 6 == 0 && (kind & 0x04) == 0)
                    properties.push_back ({u.patchValue, valueAtom (in, u)});
                atom = {objectType, objectBody (kind % 6 == 0 ? u.patchSet : u.patchGet, properties), {}};
                break;
            }
            case 2:
            {
                const auto otype = anyUrid (in, u);
                std::vector<Property> properties (in.take<uint8_t>() % 5);
                for (auto& property : properties)
                    property = {anyUrid (in, u), valueAtom (in, u)};
                atom = {objectType, objectBody (otype, properties), {}};
                break;
            }
            case 3:
            {
                const auto type = anyUrid (in, u);
                atom = {type, in.bytes (in.take<uint8_t>() % 40), {}};
                break;
            }
            case 4:
                // An object with no body, or one too short for its header.
                atom = {objectType, in.bytes (in.take<uint8_t>() % 8), {}};
                break;
            default:
                atom = patchSet (u, valueAtom (in, u));
                atom.type = objectType;
        }

        if ((kind & 0x02) != 0)
            atom.claimedSize = claimedSize (in, atom.body.size());
        return atom;
    }

    int64_t eventTime (Input& in, uint32_t frames, int64_t previous)
    {
        switch (in.take<uint8_t>() % 8)
        {
            case 0:
                return 0;
            case 1:
                // Widened before subtracting, so a block of 0 frames gives -1 and not 4294967295.
                return static_cast<int64_t> (frames) - 1;
            case 2:
                return frames;
            case 3:
                return -1;
            case 4:
                return previous;
            case 5:
                return previous - 1;
            case 6:
                return in.take<uint16_t>();
            default:
                return in.take<int64_t>();
        }
    }

} // namespace

Bytes atomSequence (Input& in, const AtomUrids& u, uint32_t frames)
{
    const auto shape = in.take<uint8_t>();

    if ((shape & 0x80) != 0)
    {
        // Byte for byte, the type made a sequence's or left as it came. Its size is never more
        // than the host gave: a sequence claiming more is the host breaking the contract in a
        // way no plug-in can see, and its own size is the one bound a reader has.
        auto raw = in.bytes (8 + in.take<uint16_t>() % 1024);
        if ((shape & 0x01) != 0)
            std::memcpy (raw.data() + 4, &u.sequence, sizeof (u.sequence));

        uint32_t size = 0;
        std::memcpy (&size, raw.data(), sizeof (size));
        // What follows the 8-byte header. With 100 bytes there, a claimed 5000 is cut to 100 and a
        // claimed 40 stays, ending the sequence early.
        const auto room = static_cast<uint32_t> (raw.size() - 8);
        size = (shape & 0x02) != 0 ? room : std::min (size, room);
        std::memcpy (raw.data(), &size, sizeof (size));
        return raw;
    }

    const uint32_t units[] = {0, u.frameTime, u.beatTime, u.chunk};
    std::vector<Event> events (shape % 9);
    int64_t previous = 0;
    for (auto& event : events)
    {
        event.frame = previous = eventTime (in, frames, previous);
        event.atom = message (in, u);
    }
    // The top bit is clear here, so bits 4 and 5 pick the unit: 0x25 is 37, which gives 37 % 9 = 1
    // event and units[2], beat time.
    return sequenceOf (u, events, units[(shape >> 4) % 4]);
}
} // namespace vantrel::fuzz
