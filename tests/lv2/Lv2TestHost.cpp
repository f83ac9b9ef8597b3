/*
 * Plays the part of an LV2 host for the tests, with lilv doing the loading. A World finds the
 * built plug-in and owns the URID numbering; an Instance takes both from it, connects each port to
 * a buffer of its own and runs blocks, so the World must outlive its Instances. Parameter changes
 * travel as atom messages forged into the input buffer, and their effect is read back from the
 * latency port. State is saved and restored either straight through the plug-in's state interface
 * or through lilv as Turtle. The text helpers at the end unpack saved state down to single XML
 * attributes, so that tests can compare values.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>

namespace lv2_test
{
//==============================================================================
UridMap::UridMap()
{
    // The LV2 features are plain C structs, so the object travels as the handle and the
    // captureless lambdas turn back into member calls. The handle is this very address: the map
    // must not move once a plug-in has been given it.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<UridMap*> (handle)->unmap (urid); };
}

// Numbers URIs from 1 in order of first sight, since LV2 keeps 0 for "no URID". The first URI gets
// 1 and sits in uris[0]; asking for it again finds the entry in ids and returns 1 without adding
// anything.
LV2_URID UridMap::map (const char* uri)
{
    // The plug-in may map and unmap from several threads, and ids and uris must grow together.
    const std::lock_guard<std::mutex> held (lock);
    const auto [it, added] = ids.emplace (uri, static_cast<LV2_URID> (uris.size() + 1));
    if (added)
        uris.push_back (std::make_unique<std::string> (uri));
    return it->second;
}

// The returned text outlives the lock: each string has its own allocation, so a growing uris moves
// the pointers and leaves the characters where they are. Zero and numbers not yet given out yield
// null.
const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> held (lock);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

//==============================================================================
std::string pluginUri() { return VANTREL_LV2_URI; }
std::string delayParameterUri() { return pluginUri() + ":customDelayMS"; }
std::string bundleParent() { return VANTREL_LV2_BUNDLE_PARENT; }

namespace
{
    /** Collects what is written to the process's error output while it lives. */
    class ErrorOutputCapture
    {
    public:
        // Redirects descriptor 2 itself, so output from loaded libraries is caught as well as our
        // own. The flush comes first, or text already buffered would land in the capture.
        ErrorOutputCapture()
        {
            std::fflush (stderr);
            file = std::tmpfile();
            saved = dup (STDERR_FILENO);
            dup2 (fileno (file), STDERR_FILENO);
        }

        // Puts the error output back and returns what was caught. Call it exactly once: it closes
        // both the saved descriptor and the temporary file.
        std::string finish()
        {
            std::fflush (stderr);
            dup2 (saved, STDERR_FILENO);
            close (saved);

            std::string text;
            // The duplicated descriptor shares its offset with the file, which therefore stands at
            // the end of what was written.
            std::rewind (file);
            char buffer[512];
            for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
                text.append (buffer, n);
            std::fclose (file);
            return text;
        }

    private:
        std::FILE* file = nullptr;
        int saved = -1;
    };
} // namespace

World::World()
{
    // As a host started with LV2_PATH: the build folder's modules, none installed anywhere.
    setenv ("LV2_PATH", bundleParent().c_str(), 1);

    world = lilv_world_new();
    ErrorOutputCapture capture;
    lilv_world_load_all (world);
    loadErrors = capture.finish();

    // The plug-in belongs to the world and is not freed separately. It is null when the bundle was
    // not found, which the Instance constructor turns into an exception.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri (pluginUri()));
}

World::~World()
{
    // The nodes were made in this world, so they go before it does.
    for (auto& entry : nodes)
        lilv_node_free (entry.second);
    lilv_world_free (world);
}

// Makes each node once and keeps it for the life of the World. Callers must not free what they
// get. The lookup inserts a null entry for a new text, which the next lines fill.
const LilvNode* World::uri (const std::string& text)
{
    auto& node = nodes[text];
    if (node == nullptr)
        node = lilv_new_uri (world, text.c_str());
    return node;
}

//==============================================================================
HostSetup maxBlockOption (uint32_t maxBlock)
{
    // The option is declared as an atom Int, which is 32 bits and signed, so the bytes must be
    // exactly those four.
    const auto value = static_cast<int32_t> (maxBlock);
    std::vector<uint8_t> bytes (sizeof (value));
    std::memcpy (bytes.data(), &value, sizeof (value));
    return {{{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, bytes}}};
}

// Announces maxBlockIn to the plug-in as its maximum block length; bufferFrames may be larger, for
// blocks that break this promise.
Instance::Instance (World& worldIn, double sampleRate, uint32_t maxBlockIn, uint32_t bufferFrames)
    : Instance (worldIn, sampleRate, maxBlockIn, maxBlockOption (maxBlockIn), bufferFrames)
{
}

// Builds options and features, instantiates, connects the ports, then activates, in the order LV2
// asks for. Options, features and buffers are members because the plug-in holds pointers to them;
// the destructor frees the plug-in before they go.
Instance::Instance (World& worldIn, double sampleRate, uint32_t maxBlockIn, const HostSetup& setup, uint32_t bufferFrames)
    : world (worldIn)
    , maxBlock (maxBlockIn)
    , atoms (worldIn.getUrids())
{
    auto& urids = world.getUrids();
    const auto* plugin = world.getPlugin();
    if (plugin == nullptr)
        throw std::runtime_error ("the plug-in is not in the world");

    // Each value in a buffer of its own, as a host's are, sized exactly: a read past its size
    // is one past the buffer.
    const auto& options = setup.options;
    for (const auto& option : options)
    {
        optionValues.push_back (option.value);
        optionsStore.push_back ({LV2_OPTIONS_INSTANCE, 0, urids.map (option.key.c_str()), static_cast<uint32_t> (option.value.size()),
                                 urids.map (option.type.c_str()), nullptr});
    }
    // The value pointers are filled in a second pass, when optionValues has stopped growing.
    for (size_t i = 0; i < options.size(); ++i)
        optionsStore[i].value = optionValues[i].data();
    // A zeroed key and value end the option array. It must be added before the array's address
    // goes into the options feature, since adding an element can move the array.
    optionsStore.push_back ({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    const auto addFeature = [this] (const char* uri, void* data)
    {
        // Each feature is allocated by itself, so the pointers in features stay good while
        // featureStore grows.
        featureStore.push_back (std::make_unique<LV2_Feature> (LV2_Feature {uri, data}));
        features.push_back (featureStore.back().get());
    };
    addFeature (LV2_URID__map, urids.getMap());
    addFeature (LV2_URID__unmap, urids.getUnmap());
    if (setup.boundedBlockLength)
        addFeature (LV2_BUF_SIZE__boundedBlockLength, nullptr);
    if (setup.optionsFeature)
        addFeature (LV2_OPTIONS__options, optionsStore.data());
    features.push_back (nullptr);

    forge = std::make_unique<LV2_Atom_Forge>();
    lv2_atom_forge_init (forge.get(), urids.getMap());

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    // Throwing from the constructor means the destructor does not run, so it never meets a null
    // instance.
    if (instance == nullptr)
        throw std::runtime_error ("the plug-in did not instantiate");

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized for all ports up front: the addresses of its elements are handed to the plug-in below,
    // and later growth would leave them dangling.
    controlValues.assign (numPorts, 0.0f);
    const auto* audio = world.uri (LV2_CORE__AudioPort);
    const auto* atom = world.uri (LV2_ATOM__AtomPort);
    const auto* input = world.uri (LV2_CORE__InputPort);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, port, input);
        void* buffer = nullptr;

        if (lilv_port_is_a (plugin, port, audio))
        {
            auto& list = isInput ? inputs : outputs;
            // Room for the longer of the announced block and bufferFrames: with 256 announced and
            // 5000 asked for, a block of 5000 frames still fits. Adding further channels to the
            // list moves the vectors but not their samples, so connected addresses hold.
            list.emplace_back (std::max (maxBlock, bufferFrames), 0.0f);
            buffer = list.back().data();
        }
        else if (lilv_port_is_a (plugin, port, atom))
        {
            buffer = isInput ? atomIn : atomOut;
            ports[static_cast<size_t> (isInput ? Port::atomIn : Port::atomOut)] = index;
        }
        else if (lilv_port_has_property (plugin, port, world.uri (LV2_CORE__reportsLatency)))
        {
            buffer = &latencyValue;
            ports[static_cast<size_t> (Port::latency)] = index;
        }
        else
        {
            // The node belongs to the caller and is null for a port without a designation. Its
            // text is copied before the node is freed.
            const auto designation = lilv_port_get (plugin, port, world.uri (LV2_CORE__designation));
            const std::string designated = designation != nullptr ? lilv_node_as_uri (designation) : "";
            lilv_node_free (designation);

            if (designated == LV2_CORE__enabled)
            {
                buffer = &enabled;
                ports[static_cast<size_t> (Port::enabled)] = index;
            }
            else if (designated == LV2_CORE__freeWheeling)
            {
                buffer = &freeWheeling;
                ports[static_cast<size_t> (Port::freeWheeling)] = index;
            }
            else
            {
                // Any other control port reads or writes a float of its own, starting at zero,
                // because a port left unconnected may not be run.
                buffer = &controlValues[index];
            }
        }

        lilv_instance_connect_port (instance, index, buffer);
    }

    portBuffers[static_cast<size_t> (Port::atomIn)] = atomIn;
    portBuffers[static_cast<size_t> (Port::atomOut)] = atomOut;
    portBuffers[static_cast<size_t> (Port::latency)] = &latencyValue;
    portBuffers[static_cast<size_t> (Port::enabled)] = &enabled;
    portBuffers[static_cast<size_t> (Port::freeWheeling)] = &freeWheeling;

    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Instance::run (uint32_t frames, std::optional<float> delayMs)
{
    // Nothing here allocates or locks: the real-time test runs through it.
    LV2_Atom_Forge& f = *forge;
    // Forges straight into the connected input buffer, starting over each block, so the previous
    // block's message is not sent again.
    lv2_atom_forge_set_buffer (&f, atomIn, sizeof (atomIn));
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&f, &sequence, 0);

    // One patch:Set at frame 0, naming the delay as its property and carrying the new value in
    // milliseconds as a float.
    if (delayMs.has_value())
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&f, 0);
        lv2_atom_forge_object (&f, &object, 0, atoms.patchSet);
        lv2_atom_forge_key (&f, atoms.patchProperty);
        lv2_atom_forge_urid (&f, atoms.delay);
        lv2_atom_forge_key (&f, atoms.patchValue);
        lv2_atom_forge_float (&f, *delayMs);
        lv2_atom_forge_pop (&f, &object);
    }
    // Frames close in reverse order of opening: the object above, then the sequence around it.
    lv2_atom_forge_pop (&f, &sequence);

    runWithInput (frames, {});
}

// Runs at least one block before looking, then keeps running with short sleeps so that other
// threads can apply the change. It returns the last latency seen, on success and on timeout alike,
// so the caller has to compare. An expected value the plug-in does not report, such as -1, simply
// runs blocks for the whole timeout.
int Instance::runUntilLatency (int expected, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        run (maxBlock);
        if (latency() == expected || std::chrono::steady_clock::now() > deadline)
            return latency();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

// Sends the change in one block and waits for its effect with blocks that carry no message. At 48
// kHz, 250 ms is expected as 12000 samples.
int Instance::setDelay (float delayMs, int expectedLatency)
{
    run (maxBlock, delayMs);
    return runUntilLatency (expectedLatency);
}

//==============================================================================
namespace
{
    struct StoredProperty
    {
        uint32_t key, type;
        std::vector<char> value;
    };

    const LV2_State_Interface* stateInterface (LilvInstance* instance)
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }
} // namespace

// Saves through the plug-in's state interface and picks out its StateString text. An empty result
// stands for a missing interface, a failed save or no such property of type String.
std::string Instance::storeStateText()
{
    const auto* state = stateInterface (instance);
    if (state == nullptr)
        return {};

    std::vector<StoredProperty> stored;
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) -> LV2_State_Status
    {
        const auto* bytes = static_cast<const char*> (value);
        // Copied at once, because the plug-in's pointer need not stay valid after the callback
        // returns.
        static_cast<std::vector<StoredProperty>*> (handle)->push_back ({key, type, std::vector<char> (bytes, bytes + size)});
        return LV2_STATE_SUCCESS;
    };

    const LV2_Feature* none[] {nullptr};
    if (state->save (lilv_instance_get_handle (instance), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none) != LV2_STATE_SUCCESS)
        return {};

    auto& urids = world.getUrids();
    const auto stateKey = urids.map ((pluginUri() + ":StateString").c_str());
    // The stored size may include a terminating zero; strnlen stops there, or at the size if there
    // is none.
    for (const auto& property : stored)
        if (property.key == stateKey && property.type == urids.map (LV2_ATOM__String) && !property.value.empty())
            return std::string (property.value.data(), strnlen (property.value.data(), property.value.size()));
    return {};
}

LV2_State_Status Instance::restoreProperty (const std::string& key, const std::string& type, const std::vector<char>& value)
{
    return restoreValues ({{key, type, value}});
}

namespace
{
    /** Pages that fault on any access: what a host hands out for a size it only claims. */
    const void* unreadablePages()
    {
        // Mapped once, on first use, and shared by all later calls. It is kept until the process
        // ends.
        static void* const pages = []
        {
            auto* mapped = mmap (nullptr, 1 << 16, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                throw std::runtime_error ("no unreadable pages");
            return mapped;
        }();
        return pages;
    }

    struct Retrieval
    {
        struct Value
        {
            LV2_URID key, type;
            const Instance::StoredValue* stored;
        };

        std::vector<Value> values;
    };
} // namespace

// Offers the values to the plug-in's restore and returns its verdict unchanged. Types are mapped
// on the spot, so even an invented type URI reaches the plug-in as a valid number. The retrieval
// points into the caller's values, which have to last through this one call.
LV2_State_Status Instance::restoreValues (const std::vector<StoredValue>& values)
{
    auto& urids = world.getUrids();
    Retrieval retrieval;
    for (const auto& value : values)
        retrieval.values.push_back ({urids.map (value.key.c_str()), urids.map (value.type.c_str()), &value});

    const auto retrieve = [] (LV2_State_Handle handle, uint32_t wanted, size_t* size, uint32_t* valueType, uint32_t* flags) -> const void*
    {
        // With duplicate keys the first one wins. A key not on offer gets null, which is how LV2
        // says that a property is absent, and the out parameters stay untouched.
        for (const auto& value : static_cast<const Retrieval*> (handle)->values)
        {
            if (value.key != wanted)
                continue;

            const auto& stored = *value.stored;
            *size = stored.claimedSize.value_or (stored.value.size());
            *valueType = value.type;
            *flags = stored.flags;
            // A claimed size comes with pages that cannot be read, so a plug-in that touches the
            // data before judging the size crashes the test.
            return stored.claimedSize.has_value() ? unreadablePages() : stored.value.data();
        }
        return nullptr;
    };

    const LV2_Feature* none[] {nullptr};
    return stateInterface (instance)->restore (lilv_instance_get_handle (instance), retrieve, &retrieval, 0, none);
}

std::string Instance::saveStateTurtle()
{
    auto& urids = world.getUrids();
    // Gives lilv no port values, so the saved state holds what the plug-in itself stored and a
    // restore cannot succeed through ports.
    const auto getPortValue = [] (const char*, void*, uint32_t* size, uint32_t* type) -> const void*
    {
        *size = 0;
        *type = 0;
        return nullptr;
    };

    auto* state = lilv_state_new_from_instance (world.getPlugin(), instance, urids.getMap(), nullptr, nullptr, nullptr, nullptr, getPortValue, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    if (state == nullptr)
        return {};

    auto* text = lilv_state_to_string (world.get(), urids.getMap(), urids.getUnmap(), state, "urn:vantrel-test:state", nullptr);
    std::string turtle = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return turtle;
}

// True means that the text parsed and was handed to the plug-in. Whether the plug-in took it shows
// in its latency or in its next saved state.
bool Instance::restoreStateTurtle (const std::string& turtle)
{
    auto& urids = world.getUrids();
    auto* state = lilv_state_new_from_string (world.get(), urids.getMap(), turtle.c_str());
    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (state);
    return true;
}

//==============================================================================
namespace
{
    // The framework's text form of a binary block: the byte count, a dot, then six bits a
    // character, least significant bits first, from its own alphabet.
    constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
} // namespace

// For example, the single byte 1 becomes "1.A.": its low six bits are 1, which is 'A', and the two
// bits left over are 0, which is '.'. The last group is filled up with zero bits.
std::string base64Encode (const std::vector<char>& bytes)
{
    std::string text = std::to_string (bytes.size()) + ".";
    const auto bits = bytes.size() * 8;
    for (size_t start = 0; start < bits; start += 6)
    {
        unsigned value = 0;
        for (size_t bit = 0; bit < 6 && start + bit < bits; ++bit)
            if ((static_cast<unsigned char> (bytes[(start + bit) / 8]) >> ((start + bit) % 8)) & 1u)
                value |= 1u << bit;
        text += alphabet[value];
    }
    return text;
}

// Reverses base64Encode. The count alone fixes the size of the result: bits missing from a
// shortened text stay zero, and bits beyond the count are dropped. A malformed count gives an
// empty result.
std::vector<char> base64Decode (const std::string& text)
{
    // A count of digits only, and within what any state holds.
    const auto dot = text.find ('.');
    // At most eight digits before the dot, which bounds the buffer allocated next. A sign or a
    // space is the first non-digit and sits before the dot, so it is refused too.
    if (dot == 0 || dot == std::string::npos || dot > 8 || text.find_first_not_of ("0123456789") != dot)
        return {};

    std::vector<char> bytes (static_cast<size_t> (std::strtoul (text.substr (0, dot).c_str(), nullptr, 10)), 0);
    size_t position = 0;
    for (auto c : text.substr (dot + 1))
    {
        const auto* found = std::strchr (alphabet, c);
        // Characters outside the alphabet are skipped without using up a position. Zero needs its
        // own check, because strchr would find the alphabet's terminator and yield 64.
        if (found == nullptr || c == 0)
            continue;
        const auto value = static_cast<unsigned> (found - alphabet);
        for (size_t bit = 0; bit < 6; ++bit, ++position)
            if (position / 8 < bytes.size() && ((value >> bit) & 1u))
                bytes[position / 8] = static_cast<char> (bytes[position / 8] | (1 << (position % 8)));
    }
    return bytes;
}

// Returns the XML without its terminating zero, or nothing when the magic is wrong or the length
// claims more than the blob holds.
std::string stateXml (const std::string& stateText)
{
    // The processor's blob: a four-byte magic, the text's length, then the XML text.
    const auto blob = base64Decode (stateText);
    if (blob.size() < 8 || std::memcmp (blob.data(), "VC2!", 4) != 0)
        return {};
    uint32_t length = 0;
    std::memcpy (&length, blob.data() + 4, sizeof (length));
    // Cannot wrap, since blobs under eight bytes have already been turned away.
    if (length > blob.size() - 8)
        return {};
    return std::string (blob.data() + 8, strnlen (blob.data() + 8, length));
}

// A plain text search in the first tag whose name begins with the element's, enough for the small
// trees used here. In <PARAM id="customDelayMS" value="40.0"/>, asking for value gives 40.0. A
// missing element or attribute gives an empty string, the same as an empty value.
std::string xmlAttribute (const std::string& xml, const std::string& element, const std::string& attribute)
{
    const auto start = xml.find ("<" + element);
    if (start == std::string::npos)
        return {};
    const auto end = xml.find ('>', start);
    const auto tag = xml.substr (start, end - start);
    // The leading space keeps a name from matching the end of a longer one.
    const auto key = " " + attribute + "=\"";
    const auto at = tag.find (key);
    if (at == std::string::npos)
        return {};
    const auto valueStart = at + key.size();
    return tag.substr (valueStart, tag.find ('"', valueStart) - valueStart);
}
} // namespace lv2_test
