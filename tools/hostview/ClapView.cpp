/*
 * Loads a CLAP module through its entry point, prints the descriptor, extensions, ports and
 * parameters of its first plug-in, then activates an instance to read the latency. The instance
 * gets a host object whose callbacks note down requests; pump() answers them later on the calling
 * thread, so they wait until it runs. A requested delay is flushed and pumped before activation,
 * and a second pump follows activation. After a successful init, every way out destroys the
 * instance, if there is one, and ends with deinit.
 */
#include "HostView.h"

#include <VantrelTest.h>
#include <abi/clap_abi.h>

#include <ModuleLibrary.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
/** Just enough of a host to show what hosts see: a main thread that services the
    plug-in's callback requests and timers, and a count of latency notifications. */
struct InspectorHost
{
    InspectorHost()
    {
        // The static callbacks find this object again through host_data, so it must stay at its
        // address while the plug-in holds the host. A copy would still lead back to the original.
        host.host_data = this;
        host.get_extension = getExtension;
        host.request_restart = ignore;
        host.request_process = ignore;
        host.request_callback = requestCallback;
    }

    static InspectorHost& self (const clap_host_t* h) { return *static_cast<InspectorHost*> (h->host_data); }

    static void CLAP_ABI ignore (const clap_host_t*) {}
    // CLAP lets a plug-in ask for this from any thread, so the request just sets an atomic flag
    // and pump() makes the call.
    static void CLAP_ABI requestCallback (const clap_host_t* h) { self (h).callbackRequested = true; }
    static void CLAP_ABI latencyChanged (const clap_host_t* h) { ++self (h).latencyChanges; }

    static void CLAP_ABI log (const clap_host_t*, clap_log_severity, const char* message)
    {
        std::cerr << "plug-in log: " << message << "\n";
    }

    // The requested period is not used: pump() calls a registered timer once per round, and rounds
    // are at least 5 ms apart.
    static bool CLAP_ABI registerTimer (const clap_host_t* h, uint32_t, clap_id* newId)
    {
        auto& timerIds = self (h).timers;
        *newId = static_cast<clap_id> (timerIds.size());
        timerIds.push_back (*newId);
        return true;
    }

    static bool CLAP_ABI unregisterTimer (const clap_host_t* h, clap_id oldId)
    {
        auto& timerIds = self (h).timers;
        timerIds.erase (std::remove (timerIds.begin(), timerIds.end(), oldId), timerIds.end());
        return true;
    }

    static const void* CLAP_ABI getExtension (const clap_host_t*, const char* extensionId)
    {
        // These are static so that the pointers handed out stay valid after the call returns. An
        // ID outside the three gets null, which tells the plug-in that the host lacks that
        // extension.
        static const clap_host_latency_t latency {latencyChanged};
        static const clap_host_log_t logger {log};
        static const clap_host_timer_support_t timerSupport {registerTimer, unregisterTimer};

        const juce::String wanted (extensionId);
        if (wanted == CLAP_EXT_LATENCY)
            return &latency;
        if (wanted == CLAP_EXT_LOG)
            return &logger;
        if (wanted == CLAP_EXT_TIMER_SUPPORT)
            return &timerSupport;
        return nullptr;
    }

    /** Runs the main thread's side of the host for a while. */
    void pump (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        while (std::chrono::steady_clock::now() < end)
        {
            // The flag is cleared before the call, so a request made from inside on_main_thread is
            // kept for the next round instead of being wiped afterwards.
            if (callbackRequested.exchange (false))
                plugin->on_main_thread (plugin);

            // The loop runs over a copy, because on_timer may register or unregister timers, which
            // would change the vector and invalidate its iterators.
            if (const auto* timerSupport = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT)))
                for (const auto id : std::vector<clap_id> (timers))
                    timerSupport->on_timer (plugin, id);

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    // The function pointers are null just at first: the constructor's body runs after this
    // initialiser and fills them in.
    clap_host_t host {CLAP_VERSION_INIT, nullptr, "vantrel-inspect", "Orrisby", "", "1.0", nullptr, nullptr, nullptr, nullptr};
    const clap_plugin_t* plugin = nullptr;
    std::atomic<bool> callbackRequested {false};
    int latencyChanges = 0;
    std::vector<clap_id> timers;
};

/** A list of one parameter value event, as a host passes to flush. */
struct SingleEvent
{
    static uint32_t CLAP_ABI size (const clap_input_events_t*) { return 1; }

    // The index can be ignored because size() reports a single event. The header is the event's
    // first member, so the plug-in can read the type from it and then cast to the full event.
    static const clap_event_header_t* CLAP_ABI get (const clap_input_events_t* list, uint32_t)
    {
        return &static_cast<const SingleEvent*> (list->ctx)->event.header;
    }

    clap_event_param_value_t event;
    // The list stores this object's address, so build a SingleEvent where it is used; a copy's
    // list would still point to the first one.
    clap_input_events_t list {this, size, get};
};

bool CLAP_ABI acceptEvent (const clap_output_events_t*, const clap_event_header_t*) { return true; }

const clap_output_events_t ignoredOutput {nullptr, acceptEvent};

// CLAP has no call that lists a plug-in's extensions, so inspectClap asks for these IDs one by
// one. An extension that is not in this table does not show up in the output.
const char* const knownExtensions[] = {
    CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_ACTIVATION, CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT,
    "clap.audio-ports-config", CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE, "clap.state-context/2",
    CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER, CLAP_EXT_TRACK_INFO, CLAP_EXT_TRACK_INFO_COMPAT,
    CLAP_EXT_GUI, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT, "clap.thread-pool",
    "clap.preset-load/2", "clap.param-indication/4", "clap.remote-controls/2", "clap.note-name",
    "clap.voice-info", "clap.context-menu/1", "clap.resource-directory/1"};

template <typename Extension>
const Extension* extension (const clap_plugin_t& plugin, const char* id)
{
    // get_extension returns an untyped pointer and nothing checks the cast, so the caller must
    // pair the ID with its matching struct. A null result is passed on for the caller to test.
    return static_cast<const Extension*> (plugin.get_extension (&plugin, id));
}

void printPorts (const clap_plugin_t& plugin)
{
    if (const auto* ports = extension<clap_plugin_audio_ports_t> (plugin, CLAP_EXT_AUDIO_PORTS))
    {
        for (const auto isInput : {true, false})
        {
            for (uint32_t i = 0; i < ports->count (&plugin, isInput); ++i)
            {
                clap_audio_port_info_t info {};
                if (!ports->get (&plugin, i, isInput, &info))
                    continue;

                std::cout << "    " << (isInput ? "in " : "out") << "  id " << info.id << "  \"" << info.name << "\""
                          << "  " << info.channel_count << " ch " << (info.port_type != nullptr ? info.port_type : "-")
                          << ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0 ? "  main" : "")
                          << "  in-place pair " << (info.in_place_pair == CLAP_INVALID_ID ? juce::String ("none") : juce::String (info.in_place_pair))
                          << "\n";
            }
        }
    }

    if (const auto* notes = extension<clap_plugin_note_ports_t> (plugin, CLAP_EXT_NOTE_PORTS))
        std::cout << "  note ports: " << notes->count (&plugin, true) << " in, " << notes->count (&plugin, false) << " out\n";
}

juce::String valueText (const clap_plugin_t& plugin, const clap_plugin_params_t& params, clap_id id)
{
    double value = 0.0;
    char text[256] {};

    if (!params.get_value (&plugin, id, &value) || !params.value_to_text (&plugin, id, value, text, sizeof (text)))
        return "?";

    return juce::String::fromUTF8 (text);
}

void printParameters (const clap_plugin_t& plugin, const clap_plugin_params_t& params)
{
    std::cout << "  parameters:\n";

    for (uint32_t i = 0; i < params.count (&plugin); ++i)
    {
        clap_param_info_t info {};
        if (!params.get_info (&plugin, i, &info))
            continue;

        // The unsigned ID is widened to 64 bits before formatting, so one with its top bit set
        // keeps its eight digits. Padding turns 0x1F into 0x0000001f.
        std::cout << "    0x" << juce::String::toHexString (static_cast<juce::int64> (info.id)).paddedLeft ('0', 8)
                  << "  \"" << info.name << "\"  value " << valueText (plugin, params, info.id)
                  << "  range " << info.min_value << ".." << info.max_value << "  default " << info.default_value
                  << "  flags " << (info.flags == 0 ? juce::String ("none") : "0x" + juce::String::toHexString (static_cast<int> (info.flags)))
                  << "\n";
    }
}

struct LoadedModule
{
    explicit LoadedModule (const juce::File& file)
        : library (file.getFullPathName().toStdString())
        , entry (library.getData<const clap_plugin_entry_t> ("clap_entry"))
    {
    }

    // Member order matters: entry is looked up in library during construction, and it points into
    // the loaded module, so it is valid just as long as library lives.
    ModuleLibrary library;
    const clap_plugin_entry_t* entry = nullptr;
};
} // namespace

// What a CLAP host sees, with the module loaded through its clap_entry.
int inspectClap (const InspectOptions& options)
{
    const auto path = options.module.getFullPathName();
    LoadedModule module (options.module);

    if (module.entry == nullptr)
    {
        std::cerr << "no clap_entry in " << path << (!module.library.isLoaded() ? ": " + juce::String (module.library.getError()) : juce::String()) << "\n";
        return 1;
    }

    const auto& entry = *module.entry;
    if (!entry.init (path.toRawUTF8()))
    {
        std::cerr << "the module's init failed\n";
        return 1;
    }

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
    // The count is checked before descriptor 0 is asked for. A module without a factory and one
    // with an empty factory both end in the message below.
    const auto* descriptor = factory != nullptr && factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;

    if (descriptor == nullptr)
    {
        std::cerr << "no CLAP plug-in found in " << path << "\n";
        entry.deinit();
        return 1;
    }

    juce::StringArray features;
    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.add (*feature);

    std::cout << options.module.getFileName() << " (CLAP " << entry.clap_version.major << "." << entry.clap_version.minor << "." << entry.clap_version.revision << ")\n"
              << "  id:          " << descriptor->id << "\n"
              << "  name:        " << descriptor->name << "\n"
              << "  vendor:      " << descriptor->vendor << "\n"
              << "  version:     " << descriptor->version << "\n"
              << "  description: " << descriptor->description << "\n"
              << "  features:    " << features.joinIntoString (", ") << "\n";

    InspectorHost host;
    host.plugin = factory->create_plugin (factory, &host.host, descriptor->id);

    // An instance that was created but failed to initialise still has to be destroyed, hence the
    // second null check inside.
    if (host.plugin == nullptr || !host.plugin->init (host.plugin))
    {
        std::cerr << "could not create an instance\n";
        if (host.plugin != nullptr)
            host.plugin->destroy (host.plugin);
        entry.deinit();
        return 1;
    }

    const auto& plugin = *host.plugin;

    juce::StringArray offered;
    for (const auto* id : knownExtensions)
        if (plugin.get_extension (&plugin, id) != nullptr)
            offered.add (id);

    std::cout << "  extensions:  " << offered.joinIntoString (", ") << "\n"
              << "  ports:\n";
    printPorts (plugin);

    const auto* params = extension<clap_plugin_params_t> (plugin, CLAP_EXT_PARAMS);
    // The hash is a signed 32-bit number; the casts keep its bits, so -2 becomes 0xFFFFFFFE. It
    // finds the parameter if the plug-in numbers its parameters by the same hash.
    const auto delayId = static_cast<clap_id> (static_cast<juce::uint32> (delayParameterId.hashCode()));

    if (params != nullptr)
        printParameters (plugin, *params);

    if (options.delayMs.has_value() && params != nullptr)
    {
        // The delay parameter spans 0 to 1000 ms, normalised to 0..1 across the boundary.
        clap_event_param_value_t event {};
        event.header = {sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = delayId;
        // In CLAP, -1 in these fields is a wildcard, so the event addresses the parameter as a
        // whole and not a single note. A delay of 250 ms then goes out as 0.25.
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = *options.delayMs / 1000.0;

        SingleEvent single {event};
        // flush() delivers parameter changes without processing audio. While the plug-in is
        // inactive this belongs on the main thread, so it comes before activate().
        params->flush (&plugin, &single.list, &ignoredOutput);
        host.pump (100);
    }

    // Promises blocks of 1 to blockSize frames. A plug-in that refuses is not active, so it is
    // destroyed without a deactivate call.
    if (!plugin.activate (&plugin, options.sampleRate, 1, static_cast<uint32_t> (options.blockSize)))
    {
        std::cerr << "activation failed\n";
        plugin.destroy (&plugin);
        entry.deinit();
        return 1;
    }

    // Work the plug-in asked for during activation is done before the latency is read, and the
    // reading happens while the plug-in is still active.
    host.pump (200);

    const auto* latency = extension<clap_plugin_latency_t> (plugin, CLAP_EXT_LATENCY);
    const auto delayText = params != nullptr ? valueText (plugin, *params, delayId) : juce::String ("?");

    std::cout << "latency: " << (latency != nullptr ? juce::String (latency->get (&plugin)) : juce::String ("?")) << " samples at "
              << juce::String (options.sampleRate, 0) << " Hz (" << delayText << " ms)\n";

    plugin.deactivate (&plugin);
    plugin.destroy (&plugin);
    entry.deinit();
    return 0;
}
