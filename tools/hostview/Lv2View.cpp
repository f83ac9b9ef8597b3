/*
 * Uses lilv to load one LV2 bundle, prints what its data files declare about the plug-in, then
 * runs an instance to read its latency port. The declared part needs no plug-in code; the second
 * part supplies the URID map, options and port buffers that a host would. A requested delay
 * travels as a message in the atom input, and further empty blocks are run until the latency moves
 * or a second has passed. The delay shown beside the latency comes from the plug-in's saved state,
 * not from the request.
 */
#include "HostView.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** The inspector's symbol table for the plug-in. */
struct Urids
{
    Urids()
    {
        // The map callback gets back to the table through this handle, so the object must not be
        // copied or moved once the plug-in has been given mapFeature.
        mapFeature.handle = this;
        mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
        {
            auto& table = static_cast<Urids*> (handle)->ids;
            // IDs count up from 1, since LV2 reserves 0 for "no URID": the first URI gets 1, the
            // second 2. emplace leaves an existing entry alone, so mapping the same URI again
            // returns its first ID.
            return table.emplace (uri, static_cast<LV2_URID> (table.size() + 1)).first->second;
        };
    }

    LV2_URID map (const char* uri) { return mapFeature.map (mapFeature.handle, uri); }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map mapFeature;
};

struct WorldDeleter
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};

// For nodes that lilv hands over to the caller. Nodes borrowed from a plug-in, port or collection
// stay raw pointers, or they would be freed twice.
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

std::string text (const LilvNode* node) { return node != nullptr ? lilv_node_as_string (node) : "-"; }

/** The URI's last part: what follows the namespace's # or the final /. */
std::string shortName (const std::string& uri)
{
    // For example, "port-props#logarithmic" gives "logarithmic"; a string with neither separator
    // comes back whole.
    const auto at = uri.find_last_of ("#/");
    return at == std::string::npos ? uri : uri.substr (at + 1);
}

std::string number (const LilvNode* node)
{
    return node != nullptr && lilv_node_is_float (node) ? juce::String (lilv_node_as_float (node)).toStdString()
           : node != nullptr && lilv_node_is_int (node) ? std::to_string (lilv_node_as_int (node))
                                                        : text (node);
}
/** The delay as the plug-in saves it through its state interface. */
std::string savedDelay (LilvInstance* instance, Urids& urids, const std::string& pluginUri)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return "?";

    struct Saved
    {
        // The key is mapped through the same table the plug-in was given, so the IDs in the store
        // callback can be compared as numbers.
        LV2_URID key;
        std::string text;
    } saved {urids.map ((pluginUri + ":StateString").c_str()), {}};

    // The lambda captures nothing, because it has to convert to a plain C function pointer; the
    // result travels through the handle instead. Values under other keys are accepted and dropped.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
    {
        auto& s = *static_cast<Saved*> (handle);
        // The value may or may not include its terminator, so strnlen stops at the first zero byte
        // or at the given size, whichever comes first.
        if (key == s.key)
            s.text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    };
    const LV2_Feature* none[] {nullptr};
    state->save (lilv_instance_get_handle (instance), store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none);

    juce::MemoryBlock blob;
    // The saved text is base64 around JUCE's binary form of an XML document. The delay is the
    // "value" attribute of the child whose id is customDelayMS, rounded, so 249.6 shows as 250. If
    // a step finds nothing, the result is "?".
    blob.fromBase64Encoding (saved.text);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize())))
        if (const auto* element = xml->getChildByAttribute ("id", "customDelayMS"))
            if (element->hasAttribute ("value"))
                return juce::String (juce::roundToInt (element->getDoubleAttribute ("value"))).toStdString();
    return "?";
}
} // namespace

int inspectLv2 (const InspectOptions& options)
{
    // As a host that was pointed at this one bundle.
    // Declared first, so that it goes last: every node below belongs to it.
    const std::unique_ptr<LilvWorld, WorldDeleter> worldOwner (lilv_world_new());
    auto* world = worldOwner.get();
    // lilv expects the URI of a bundle folder to end in a slash.
    const auto bundleUri = juce::URL (options.module).toString (false).toStdString() + "/";
    {
        Node bundle (lilv_new_uri (world, bundleUri.c_str()));
        lilv_world_load_bundle (world, bundle.get());
    }

    const auto* plugins = lilv_world_get_all_plugins (world);
    // Loading a bundle returns no status, so a bundle that could not be read shows up here as a
    // count of 0.
    if (lilv_plugins_size (plugins) != 1)
    {
        std::cerr << "expected one plug-in in " << options.module.getFullPathName() << ", found " << lilv_plugins_size (plugins) << "\n";
        return 1;
    }
    const auto* plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));

    const auto uri = [world] (const char* u)
    { return Node (lilv_new_uri (world, u)); };

    // lilv gives these two nodes to the caller, so they are held in a Node. The URI, class label
    // and library nodes printed below are borrowed and must not be freed.
    const Node name (lilv_plugin_get_name (plugin));
    const Node author (lilv_plugin_get_author_name (plugin));
    std::cout << options.module.getFileName() << " (LV2)\n"
              << "  uri:     " << text (lilv_plugin_get_uri (plugin)) << "\n"
              << "  name:    " << text (name.get()) << "\n"
              << "  author:  " << text (author.get()) << "\n"
              << "  class:   " << text (lilv_plugin_class_get_label (lilv_plugin_get_class (plugin))) << "\n"
              << "  library: " << text (lilv_plugin_get_library_uri (plugin)) << "\n";

    const auto inputClass = uri (LV2_CORE__InputPort);
    const auto audioClass = uri (LV2_CORE__AudioPort);
    const auto controlClass = uri (LV2_CORE__ControlPort);
    const auto designation = uri (LV2_CORE__designation);
    const auto numPorts = lilv_plugin_get_num_ports (plugin);

    std::cout << "  ports:\n";
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const Node portName (lilv_port_get_name (plugin, port));
        const auto isControl = lilv_port_is_a (plugin, port, controlClass.get());
        std::cout << "    " << i << "  " << (lilv_port_is_a (plugin, port, inputClass.get()) ? "in " : "out") << "  "
                  << (lilv_port_is_a (plugin, port, audioClass.get()) ? "audio  " : isControl ? "control"
                                                                                              : "atom   ")
                  << "  "
                  << text (lilv_port_get_symbol (plugin, port)) << "  \"" << text (portName.get()) << "\"";

        if (isControl)
        {
            // The range nodes are owned by the caller. One that the port does not declare stays
            // null, which prints as "-" and may be passed to lilv_node_free.
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, port, &def, &min, &max);
            std::cout << "  range " << number (min) << ".." << number (max) << "  default " << number (def);
            lilv_node_free (def);
            lilv_node_free (min);
            lilv_node_free (max);
        }

        const Node designated (lilv_port_get (plugin, port, designation.get()));
        if (designated != nullptr)
            std::cout << "  designation " << shortName (text (designated.get()));

        if (auto* properties = lilv_port_get_properties (plugin, port))
        {
            std::string list;
            LILV_FOREACH (nodes, it, properties)
            list += (list.empty() ? "" : ", ") + shortName (text (lilv_nodes_get (properties, it)));
            if (!list.empty())
                std::cout << "  properties " << list;
            lilv_nodes_free (properties);
        }
        std::cout << "\n";
    }

    std::cout << "  parameters:\n";
    const auto writable = uri (LV2_PATCH__writable);
    const auto readable = uri (LV2_PATCH__readable);
    // The null object is a wildcard: this finds what the plug-in names as patch:writable. A
    // parameter that is just readable is therefore not listed.
    if (auto* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.get(), nullptr))
    {
        LILV_FOREACH (nodes, it, parameters)
        {
            const auto* parameter = lilv_nodes_get (parameters, it);
            const auto get = [&] (const char* predicate)
            {
                const auto p = uri (predicate);
                return Node (lilv_world_get (world, parameter, p.get(), nullptr));
            };
            const auto label = get (LILV_NS_RDFS "label");
            const auto min = get (LV2_CORE__minimum);
            const auto max = get (LV2_CORE__maximum);
            const auto def = get (LV2_CORE__default);
            const auto isReadable = lilv_world_ask (world, lilv_plugin_get_uri (plugin), readable.get(), parameter);
            std::cout << "    " << text (parameter) << "  \"" << text (label.get()) << "\"  range " << number (min.get()) << ".."
                      << number (max.get()) << "  default " << number (def.get()) << "  writable" << (isReadable ? ", readable" : "") << "\n";
        }
        lilv_nodes_free (parameters);
    }

    if (auto* uis = lilv_plugin_get_uis (plugin))
    {
        LILV_FOREACH (uis, it, uis)
        {
            const auto* ui = lilv_uis_get (uis, it);
            const auto* classes = lilv_ui_get_classes (ui);
            std::string kinds;
            LILV_FOREACH (nodes, c, classes)
            kinds += (kinds.empty() ? "" : ", ") + shortName (text (lilv_nodes_get (classes, c)));
            std::cout << "  ui:      " << text (lilv_ui_get_uri (ui)) << " (" << kinds << ")\n";
        }
        lilv_uis_free (uis);
    }

    // Run it as a host would: instantiate at the rate, set the delay by a patch:Set message,
    // and read the latency port.
    Urids urids;
    // The options array holds this variable's address and not its value, so it has to stay in
    // scope along with the instance.
    int32_t maxBlock = options.blockSize;
    LV2_Options_Option hostOptions[] {
        {LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature {LV2_URID__map, &urids.mapFeature};
    const LV2_Feature boundedFeature {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature optionsFeature {LV2_OPTIONS__options, hostOptions};
    const LV2_Feature* features[] {&mapFeature, &boundedFeature, &optionsFeature, nullptr};

    auto* instance = lilv_plugin_instantiate (plugin, options.sampleRate, features);
    if (instance == nullptr)
    {
        std::cerr << "the plug-in did not instantiate\n";
        return 1;
    }

    const auto blockSize = static_cast<size_t> (options.blockSize);
    std::vector<std::vector<float>> audio;
    // Sized for the full port count up front, so the addresses connected below do not move. The
    // outer audio vector may grow while ports are connected, but moving an inner vector keeps its
    // samples where they are.
    std::vector<float> controls (numPorts, 0.0f);
    // Atoms have to start on an 8-byte boundary.
    alignas (8) uint8_t atomIn[4096] {};
    alignas (8) uint8_t atomOut[4096] {};
    float latency = -1.0f;
    const auto atomClass = uri (LV2_ATOM__AtomPort);
    // Without a latency port this is numPorts, an index that no port has, so the comparison below
    // does not match and latency keeps its -1.
    const auto latencyPort = lilv_plugin_has_latency (plugin) ? lilv_plugin_get_latency_port_index (plugin) : numPorts;

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        // The control slot is the fallback, and the tests below replace it for audio, atom and
        // latency ports. An input control port keeps its slot and gets its declared default, or 0
        // if it has none.
        void* buffer = &controls[i];
        if (lilv_port_is_a (plugin, port, audioClass.get()))
            buffer = audio.emplace_back (blockSize, 0.0f).data();
        else if (lilv_port_is_a (plugin, port, atomClass.get()))
            buffer = lilv_port_is_a (plugin, port, inputClass.get()) ? atomIn : atomOut;
        else if (i == latencyPort)
            buffer = &latency;
        else if (lilv_port_is_a (plugin, port, inputClass.get()))
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
        }
        lilv_instance_connect_port (instance, i, buffer);
    }

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.mapFeature);
    const auto delayParameter = std::string (lilv_node_as_uri (lilv_plugin_get_uri (plugin))) + ":customDelayMS";

    const auto runOnce = [&] (bool sendDelay)
    {
        LV2_Atom_Forge_Frame sequence;
        // The input sequence is rebuilt for each block, so a delay message is seen in one run and
        // is not repeated in the next.
        lv2_atom_forge_set_buffer (&forge, atomIn, sizeof (atomIn));
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (sendDelay)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (delayParameter.c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            // Here the value is in plain milliseconds and not normalised: a request for 250 is
            // sent as 250.0.
            lv2_atom_forge_float (&forge, static_cast<float> (*options.delayMs));
            // Frames close in reverse order of opening, the object before the sequence around it.
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        auto* out = reinterpret_cast<LV2_Atom*> (atomOut);
        // Before a run, the output atom tells the plug-in how much room follows its header: 4096 -
        // 8 = 4088 bytes. The plug-in may overwrite the header with its own sequence, so it is set
        // again for each block.
        out->size = sizeof (atomOut) - sizeof (LV2_Atom);
        out->type = urids.map (LV2_ATOM__Chunk);
        lilv_instance_run (instance, static_cast<uint32_t> (blockSize));
    };

    lilv_instance_activate (instance);
    runOnce (false);

    if (options.delayMs.has_value())
    {
        // The binding applies a host's change on its message thread; give it a moment.
        const auto before = latency;
        runOnce (true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);
        // If the requested delay leaves the latency as it was, the loop ends at the deadline and
        // the unchanged value is printed. The message is not sent again; these runs just let the
        // change reach the port.
        while (latency == before && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            runOnce (false);
        }
    }

    // The state is saved while the instance still exists, so this line has to come before the
    // teardown.
    std::cout << "latency: " << static_cast<int> (latency) << " samples at " << juce::String (options.sampleRate, 0)
              << " Hz (" << savedDelay (instance, urids, lilv_node_as_uri (lilv_plugin_get_uri (plugin))) << " ms)\n";

    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    return 0;
}
