#include "Lv2PatchReader.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace vantrel::lv2
{
namespace
{
    // Read by copy: a host's buffer promises 64-bit alignment, which is not ours to rely on.
    template <typename Struct>
    Struct readAt (const uint8_t* bytes) noexcept
    {
        Struct value;
        std::memcpy (&value, bytes, sizeof (Struct));
        return value;
    }

    size_t left (const uint8_t* from, const uint8_t* to) noexcept { return static_cast<size_t> (to - from); }

    /** Where the next atom after a body of this size starts, never past the end: the last one
        in a container need not be padded. */
    const uint8_t* after (const uint8_t* body, uint32_t size, const uint8_t* end) noexcept
    {
        const auto padded = (static_cast<size_t> (size) + 7u) & ~size_t {7};
        return padded < left (body, end) ? body + padded : end;
    }
} // namespace

PatchReader::PatchReader (const LV2_Atom_Sequence* sequence, uint32_t framesIn, const PatchUrids& uridsIn) noexcept
    : urids (uridsIn)
    , frames (framesIn)
{
    if (sequence == nullptr)
        return;

    const auto header = readAt<LV2_Atom> (reinterpret_cast<const uint8_t*> (sequence));
    if (header.type != urids.sequence || header.size < sizeof (LV2_Atom_Sequence_Body))
        return;

    const auto body = readAt<LV2_Atom_Sequence_Body> (reinterpret_cast<const uint8_t*> (&sequence->body));

    // Frames unless the sequence says beats; another unit has no time that can be checked.
    if (body.unit != 0 && body.unit != urids.frameTime && body.unit != urids.beatTime)
        return;

    inBeats = body.unit != 0 && body.unit == urids.beatTime;
    position = reinterpret_cast<const uint8_t*> (&sequence->body) + sizeof (LV2_Atom_Sequence_Body);
    end = reinterpret_cast<const uint8_t*> (&sequence->body) + header.size;
}

std::optional<PatchMessage> PatchReader::next() noexcept
{
    while (position != nullptr && left (position, end) >= sizeof (LV2_Atom_Event))
    {
        const auto* event = position;
        const auto atom = readAt<LV2_Atom> (event + offsetof (LV2_Atom_Event, body));
        const auto* body = event + sizeof (LV2_Atom_Event);

        // An event claiming more than its sequence holds: nothing after it can be found.
        if (atom.size > left (body, end))
        {
            position = end;
            break;
        }

        position = after (body, atom.size, end);

        if (!isInTime (event))
            continue;

        if ((atom.type == urids.object || atom.type == urids.blank) && atom.size >= sizeof (LV2_Atom_Object_Body))
            if (auto message = readObject (body, atom.size))
                return message;
    }

    return {};
}

bool PatchReader::isInTime (const uint8_t* event) noexcept
{
    // Events come in time order within the block; one that does not is the host's mistake,
    // and is skipped rather than guessed at. The block's end itself is a time: jalv 1.6 sends
    // what its controls set there.
    if (inBeats)
    {
        const auto beats = readAt<double> (event);
        if (!std::isfinite (beats) || beats < 0.0 || (anyInTime && beats < lastBeat))
            return false;

        lastBeat = beats;
    }
    else
    {
        const auto frame = readAt<int64_t> (event);
        const auto pastTheBlock = frame > static_cast<int64_t> (frames);
        if (frame < 0 || pastTheBlock || (anyInTime && frame < lastFrame))
            return false;

        lastFrame = frame;
    }

    anyInTime = true;
    return true;
}

std::optional<PatchMessage> PatchReader::readObject (const uint8_t* body, uint32_t size) const noexcept
{
    const auto header = readAt<LV2_Atom_Object_Body> (body);

    PatchMessage message;
    if (header.otype == urids.patchSet)
        message.kind = PatchMessage::Kind::set;
    else if (header.otype == urids.patchGet)
        message.kind = PatchMessage::Kind::get;
    else
        return {};

    Found subject, property, value;
    const auto* objectEnd = body + size;

    for (const auto* at = body + sizeof (LV2_Atom_Object_Body); at != objectEnd;)
    {
        // What is left is no whole property: the object is damaged, and none of it is used.
        if (left (at, objectEnd) < sizeof (LV2_Atom_Property_Body))
            return {};

        const auto prop = readAt<LV2_Atom_Property_Body> (at);
        const auto* valueBody = at + sizeof (LV2_Atom_Property_Body);
        if (prop.value.size > left (valueBody, objectEnd))
            return {};

        // The first of each key counts, as lv2_atom_object_get has it.
        auto* slot = prop.key == urids.patchSubject ? &subject : prop.key == urids.patchProperty ? &property
                                                             : prop.key == urids.patchValue      ? &value
                                                                                                 : nullptr;
        if (slot != nullptr && slot->body == nullptr)
            *slot = {prop.value.type, prop.value.size, valueBody};

        at = after (valueBody, prop.value.size, objectEnd);
    }

    // Without a subject the message is meant for the plug-in itself.
    if (subject.body != nullptr && readUrid (subject) != urids.plugin)
        return {};
    message.namesSubject = subject.body != nullptr;

    if (property.body != nullptr)
    {
        const auto key = readUrid (property);
        if (!key.has_value() || *key == 0)
            return {};
        message.property = *key;
    }

    if (message.kind == PatchMessage::Kind::get)
        return message;

    if (message.property == 0 || value.body == nullptr)
        return {};

    const auto number = readNumber (value);
    if (!number.has_value())
        return {};

    message.value = *number;
    return message;
}

std::optional<LV2_URID> PatchReader::readUrid (const Found& atom) const noexcept
{
    if (atom.type != urids.urid || atom.size != sizeof (LV2_URID))
        return {};
    return readAt<LV2_URID> (atom.body);
}

std::optional<double> PatchReader::readNumber (const Found& atom) const noexcept
{
    // A number of any width a host may send one as, of exactly its type's size.
    double number = 0.0;
    if (atom.type == urids.atomFloat && atom.size == sizeof (float))
        number = static_cast<double> (readAt<float> (atom.body));
    else if (atom.type == urids.atomDouble && atom.size == sizeof (double))
        number = readAt<double> (atom.body);
    else if (atom.type == urids.atomInt && atom.size == sizeof (int32_t))
        number = static_cast<double> (readAt<int32_t> (atom.body));
    else if (atom.type == urids.atomLong && atom.size == sizeof (int64_t))
        number = static_cast<double> (readAt<int64_t> (atom.body));
    else
        return {};

    if (!std::isfinite (number))
        return {};
    return number;
}
} // namespace vantrel::lv2
