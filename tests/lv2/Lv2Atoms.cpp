/*
 * Builds LV2 atoms as raw bytes in the machine's own byte order. Small builders make the values,
 * objectBody lays properties out around them, and sequenceOf joins whole events into one buffer.
 * Headers take their size from Atom::headerSize(), so a false claim is written as given, while
 * padding follows the bytes really present. The type numbers come from an AtomUrids, which must be
 * made from the map of the world that is to read the bytes.
 */
#include "Lv2Atoms.h"

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>

#include <cstring>

namespace lv2_test
{
AtomUrids::AtomUrids (UridMap& map)
    : sequence (map.map (LV2_ATOM__Sequence))
    , frameTime (map.map (LV2_ATOM__frameTime))
    , beatTime (map.map (LV2_ATOM__beatTime))
    , chunk (map.map (LV2_ATOM__Chunk))
    , object (map.map (LV2_ATOM__Object))
    , blank (map.map (LV2_ATOM__Blank))
    , urid (map.map (LV2_ATOM__URID))
    , atomFloat (map.map (LV2_ATOM__Float))
    , atomDouble (map.map (LV2_ATOM__Double))
    , atomInt (map.map (LV2_ATOM__Int))
    , atomLong (map.map (LV2_ATOM__Long))
    , atomBool (map.map (LV2_ATOM__Bool))
    , string (map.map (LV2_ATOM__String))
    , vector (map.map (LV2_ATOM__Vector))
    , tuple (map.map (LV2_ATOM__Tuple))
    , patchSet (map.map (LV2_PATCH__Set))
    , patchGet (map.map (LV2_PATCH__Get))
    , patchSubject (map.map (LV2_PATCH__subject))
    , patchProperty (map.map (LV2_PATCH__property))
    , patchValue (map.map (LV2_PATCH__value))
    , plugin (map.map (pluginUri().c_str()))
    , delay (map.map (delayParameterUri().c_str()))
{
}

namespace
{
    void append (Bytes& to, const Bytes& bytes) { to.insert (to.end(), bytes.begin(), bytes.end()); }

    // Rounds the length up to a multiple of 8 with zeros: 52 becomes 56, and 56 stays.
    void padTo8 (Bytes& bytes) { bytes.resize ((bytes.size() + 7) & ~size_t {7}, 0); }

    void appendHeader (Bytes& to, const Atom& atom)
    {
        append (to, bytesOf (atom.headerSize()));
        append (to, bytesOf (atom.type));
    }
} // namespace

Bytes bytesOf (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    return Bytes (bytes, bytes + size);
}

Atom floatAtom (const AtomUrids& urids, float value) { return {urids.atomFloat, bytesOf (value), {}}; }
Atom uridAtom (const AtomUrids& urids, uint32_t value) { return {urids.urid, bytesOf (value), {}}; }

Bytes objectBody (uint32_t otype, const std::vector<Property>& properties)
{
    Bytes body = bytesOf (uint32_t {0});
    append (body, bytesOf (otype));

    for (const auto& property : properties)
    {
        // Padding goes before a property, not after it, so the last one ends the body and the size
        // counts no padding behind it. With two floats: 8 + 20 = 28, padded to 32, + 20 = 52.
        padTo8 (body);
        append (body, bytesOf (property.key));
        // The property's context, where 0 means none.
        append (body, bytesOf (uint32_t {0}));
        appendHeader (body, property.value);
        append (body, property.value.body);
    }
    return body;
}

Atom objectAtom (const AtomUrids& urids, uint32_t otype, const std::vector<Property>& properties)
{
    return {urids.object, objectBody (otype, properties), {}};
}

Atom patchSet (const AtomUrids& urids, const Atom& value, std::optional<uint32_t> property)
{
    return objectAtom (urids, urids.patchSet, {{urids.patchProperty, uridAtom (urids, property.value_or (urids.delay))}, {urids.patchValue, value}});
}

Atom patchGet (const AtomUrids& urids, std::optional<uint32_t> property, std::optional<uint32_t> subject)
{
    std::vector<Property> properties;
    if (subject.has_value())
        properties.push_back ({urids.patchSubject, uridAtom (urids, *subject)});
    if (property.has_value())
        properties.push_back ({urids.patchProperty, uridAtom (urids, *property)});
    return objectAtom (urids, urids.patchGet, properties);
}

Bytes sequenceOf (const AtomUrids& urids, const std::vector<Event>& events, uint32_t unit)
{
    Bytes body = bytesOf (unit);
    append (body, bytesOf (uint32_t {0}));

    for (const auto& event : events)
    {
        // The body follows an 8-byte header, so a multiple of 8 here is also one in the finished
        // buffer.
        padTo8 (body);
        append (body, bytesOf (event.frame));
        appendHeader (body, event.atom);
        append (body, event.atom.body);
    }

    // The size leaves out the sequence's own 8-byte header: one event with a 52-byte object gives
    // a body of 76 and a buffer of 84.
    Bytes sequence = bytesOf (static_cast<uint32_t> (body.size()));
    append (sequence, bytesOf (urids.sequence));
    append (sequence, body);
    return sequence;
}
} // namespace lv2_test
