#pragma once

// Atom input written byte by byte, as a host writes it or as a broken host might: every size a
// container or an atom claims is the test's to choose, and a sequence comes in a buffer of
// exactly its own size, so that a read past it is a read past the allocation.

#include "Lv2TestHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv2_test
{
using Bytes = std::vector<uint8_t>;

/** An atom: a type and a body, with the size its header claims (the body's own by default). */
struct Atom
{
    uint32_t type = 0;
    Bytes body;
    std::optional<uint32_t> claimedSize;

    uint32_t headerSize() const { return claimedSize.value_or (static_cast<uint32_t> (body.size())); }
};

struct Property
{
    uint32_t key = 0;
    Atom value;
};

Bytes bytesOf (const void* data, size_t size);
template <typename Value>
Bytes bytesOf (const Value& value)
{
    return bytesOf (&value, sizeof (value));
}

Atom floatAtom (const AtomUrids& urids, float value);
Atom uridAtom (const AtomUrids& urids, uint32_t value);

/** An object's body (id 0, its type, then each property padded as the forge pads it). */
Bytes objectBody (uint32_t otype, const std::vector<Property>& properties);
Atom objectAtom (const AtomUrids& urids, uint32_t otype, const std::vector<Property>& properties);

/** patch:Set of the delay (or of another property) to a value atom of any kind. */
Atom patchSet (const AtomUrids& urids, const Atom& value, std::optional<uint32_t> property = {});
/** patch:Get, of one property or, without one, of all; with a subject when one is given. */
Atom patchGet (const AtomUrids& urids, std::optional<uint32_t> property = {}, std::optional<uint32_t> subject = {});

struct Event
{
    int64_t frame = 0;
    Atom atom;
};

/** A whole atom:Sequence, header included, in a buffer exactly as long as its size says (the
    last event unpadded). */
Bytes sequenceOf (const AtomUrids& urids, const std::vector<Event>& events, uint32_t unit = 0);
} // namespace lv2_test
