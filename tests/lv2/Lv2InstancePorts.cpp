// The instance's ports as a host connects them block by block: atom input of the test's own
// bytes, output room of its choosing, optional ports left unconnected, and the strict reading
// of what the plug-in wrote.

#include "Lv2TestHost.h"

#include <lv2/atom/util.h>

#include <cstring>

namespace lv2_test
{
// Drives one block through a live instance and reads back the events it wrote. runWithInput lends
// the caller's bytes to the atom input for a single run and prepares the output header,
// setOutputCapacity chooses the buffer behind that header, and patchSetsOut parses what the run
// left there. They share outputBuffer and outputRoom, so patchSetsOut describes the latest run and
// must be called before the next one. portBuffers remembers each port's regular buffer, which lets
// a port be lent out or disconnected and then restored.
void Instance::runWithInput (uint32_t frames, const std::vector<uint8_t>& sequence)
{
    const auto atomInPort = ports[static_cast<size_t> (Port::atomIn)];
    if (!sequence.empty())
        lilv_instance_connect_port (instance, atomInPort, const_cast<uint8_t*> (sequence.data()));

    // The output sequence's size is the room the host gives it.
    if (outputRoom >= sizeof (LV2_Atom))
    {
        // Written again before each run, because the plug-in replaces this header with that of its
        // own sequence. A room too small for the header is left untouched.
        auto* out = reinterpret_cast<LV2_Atom*> (outputBuffer);
        out->size = outputRoom;
        out->type = atoms.chunk;
    }

    lilv_instance_run (instance, frames);

    // Puts the instance's own buffer back, so that a later run does not read the caller's vector
    // after it is gone.
    if (!sequence.empty())
        lilv_instance_connect_port (instance, atomInPort, portBuffers[static_cast<size_t> (Port::atomIn)]);
}

// Zero selects the built-in buffer, any other number a fresh one of exactly that many bytes,
// filled with 0xee.
void Instance::setOutputCapacity (uint32_t bytes)
{
    if (bytes == 0)
    {
        outputBuffer = atomOut;
        outputRoom = sizeof (atomOut) - sizeof (LV2_Atom);
    }
    else
    {
        exactOut.assign (bytes, 0xee);
        outputBuffer = exactOut.data();
        outputRoom = bytes;
    }

    // Recorded as well as connected, since reconnect() takes the address from here. The assign
    // above may have moved the storage, which would leave the port on an old address.
    portBuffers[static_cast<size_t> (Port::atomOut)] = outputBuffer;
    lilv_instance_connect_port (instance, ports[static_cast<size_t> (Port::atomOut)], outputBuffer);
}

void Instance::disconnect (Port port) { lilv_instance_connect_port (instance, ports[static_cast<size_t> (port)], nullptr); }

void Instance::reconnect (Port port) { lilv_instance_connect_port (instance, ports[static_cast<size_t> (port)], portBuffers[static_cast<size_t> (port)]); }

// Returns nothing for malformed output and an empty list for a valid sequence without a patch:Set,
// so callers can tell the two apart. It also counts in subjectsNamed the messages that name a
// subject.
std::optional<std::vector<std::pair<std::string, float>>> Instance::patchSetsOut()
{
    // Stricter than a host need be: every size is checked against the room that holds it, and
    // any event that is not whole makes the output invalid.
    LV2_Atom header;
    // Comes first because the subtraction in the next check is unsigned and would wrap for a room
    // smaller than an atom header.
    if (outputRoom < sizeof (LV2_Atom_Sequence))
        return std::nullopt;
    std::memcpy (&header, outputBuffer, sizeof (header));
    // A header still typed as a chunk, as runWithInput leaves it, fails here. The size counts what
    // follows the atom header, so an empty sequence has the 8 bytes of its body header.
    if (header.type != atoms.sequence || header.size < sizeof (LV2_Atom_Sequence_Body) || header.size > outputRoom - sizeof (LV2_Atom))
        return std::nullopt;

    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outputBuffer);
    const auto* end = reinterpret_cast<const uint8_t*> (&sequence->body) + header.size;
    std::vector<std::pair<std::string, float>> found;
    subjectsNamed = 0;

    for (const auto* event = lv2_atom_sequence_begin (&sequence->body); !lv2_atom_sequence_is_end (&sequence->body, header.size, event); event = lv2_atom_sequence_next (event))
    {
        const auto* body = reinterpret_cast<const uint8_t*> (event + 1);
        // The order matters: the event's own size field may be read only once its whole header is
        // known to lie before the end.
        if (end - reinterpret_cast<const uint8_t*> (event) < static_cast<long> (sizeof (LV2_Atom_Event)) || event->body.size > static_cast<size_t> (end - body))
            return std::nullopt;
        if (event->body.type != atoms.object)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->atom.size < sizeof (LV2_Atom_Object_Body))
            return std::nullopt;
        if (object->body.otype != atoms.patchSet)
            continue;

        const LV2_Atom* subject = nullptr;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        const auto* objectEnd = body + object->atom.size;
        LV2_ATOM_OBJECT_FOREACH (object, entry)
        {
            const auto* entryBytes = reinterpret_cast<const uint8_t*> (entry);
            // An entry has 16 fixed bytes before its value, so a float entry needs 20. The first
            // test keeps the subtraction in the second from wrapping.
            if (objectEnd - entryBytes < static_cast<long> (sizeof (LV2_Atom_Property_Body)) || entry->value.size > static_cast<size_t> (objectEnd - entryBytes) - sizeof (LV2_Atom_Property_Body))
                return std::nullopt;
            // For a repeated key the first entry counts and later ones are ignored.
            if (entry->key == atoms.patchSubject && subject == nullptr)
                subject = &entry->value;
            else if (entry->key == atoms.patchProperty && property == nullptr)
                property = &entry->value;
            else if (entry->key == atoms.patchValue && value == nullptr)
                value = &entry->value;
        }

        if (property == nullptr || property->type != atoms.urid || property->size != sizeof (LV2_URID) || value == nullptr || value->type != atoms.atomFloat || value->size != sizeof (float))
            return std::nullopt;
        // A subject, if any, is the plug-in itself.
        if (subject != nullptr && (subject->type != atoms.urid || subject->size != sizeof (LV2_URID) || reinterpret_cast<const LV2_Atom_URID*> (subject)->body != atoms.plugin))
            return std::nullopt;
        subjectsNamed += subject != nullptr ? 1 : 0;
        // An unknown URID is reported under an empty name instead of being dropped, so a
        // comparison with the expected list still fails.
        const auto* uri = world.getUrids().unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        found.emplace_back (uri != nullptr ? uri : "", reinterpret_cast<const LV2_Atom_Float*> (value)->body);
    }
    return found;
}
} // namespace lv2_test
