// Audio ports, audio-port activation and note ports.

#include "ClapExtensions.h"
#include "ClapWrapper.h"

namespace vantrel::clap
{
namespace
{
    // Fixed ids per bus index; inputs and outputs can never collide.
    constexpr clap_id inputPortId (int busIndex) { return 0x8000u + static_cast<clap_id> (busIndex); }
    // Bus 1 has id 32769 as an input and 2 as an output. Because an id depends only on direction
    // and index, it stays the same when the channel layout changes.
    constexpr clap_id outputPortId (int busIndex) { return 1u + static_cast<clap_id> (busIndex); }

    // Only mono and stereo have a type named here. For other sets, a disabled one included, null
    // leaves the type unspecified and the channel count alone describes the port.
    const char* portTypeOf (const juce::AudioChannelSet& set)
    {
        if (set == juce::AudioChannelSet::mono())
            return CLAP_PORT_MONO;
        if (set == juce::AudioChannelSet::stereo())
            return CLAP_PORT_STEREO;
        return nullptr;
    }

    uint32_t CLAP_ABI audioPortsCount (const clap_plugin_t* plugin, bool isInput)
    {
        return static_cast<uint32_t> (ClapWrapper::from (plugin).getProcessor().getBusCount (isInput));
    }

    // Describes a bus as it is laid out at the time of the call, with index 0 as the main port of
    // its direction.
    bool CLAP_ABI audioPortsGet (const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        auto& processor = ClapWrapper::from (plugin).getProcessor();

        // The range check also protects the bus pointer, which is null for an index out of range
        // and is dereferenced below without a further test.
        if (info == nullptr || index >= static_cast<uint32_t> (processor.getBusCount (isInput)))
            return false;

        const auto busIndex = static_cast<int> (index);
        const auto* bus = processor.getBus (isInput, busIndex);

        *info = {};
        info->id = isInput ? inputPortId (busIndex) : outputPortId (busIndex);
        // The size limit cuts a long name to fit the fixed field and keeps it terminated.
        bus->getName().copyToUTF8 (info->name, sizeof (info->name));
        info->flags = busIndex == 0 ? static_cast<uint32_t> (CLAP_AUDIO_PORT_IS_MAIN) : 0u;

        if (processor.supportsDoublePrecisionProcessing())
            info->flags |= CLAP_AUDIO_PORT_SUPPORTS_64BITS;

        // A disabled bus is still listed, with 0 channels, so the indices of the buses after it do
        // not shift.
        info->channel_count = static_cast<uint32_t> (bus->getNumberOfChannels());
        info->port_type = portTypeOf (bus->getCurrentLayout());

        // The processor works in place, so each bus pairs with its counterpart.
        const auto hasCounterpart = busIndex < processor.getBusCount (!isInput);
        // With two inputs and one output, input 0 pairs with id 1 and output 0 with id 32768,
        // while input 1 has no partner and gets the invalid id. Testing the opposite direction's
        // count keeps the pair from naming a port that does not exist.
        info->in_place_pair = !hasCounterpart ? CLAP_INVALID_ID
                                              : (isInput ? outputPortId (busIndex) : inputPortId (busIndex));
        return true;
    }

    bool CLAP_ABI canActivateWhileProcessing (const clap_plugin_t*) { return false; }

    // Port activation changes are refused: the buses keep the layout set in init.
    bool CLAP_ABI setPortActive (const clap_plugin_t*, bool, uint32_t, bool, uint32_t) { return false; }

    // Zero in both directions leaves no valid index, so notePortsGet refuses every request.
    uint32_t CLAP_ABI notePortsCount (const clap_plugin_t*, bool) { return 0; }
    bool CLAP_ABI notePortsGet (const clap_plugin_t*, uint32_t, bool, clap_note_port_info_t*) { return false; }

    // These tables are filled by position, in the member order of the CLAP structures.
    constexpr clap_plugin_audio_ports_t audioPorts {audioPortsCount, audioPortsGet};
    constexpr clap_plugin_audio_ports_activation_t audioPortsActivation {canActivateWhileProcessing, setPortActive};
    constexpr clap_plugin_note_ports_t notePorts {notePortsCount, notePortsGet};
} // namespace

const clap_plugin_audio_ports_t* audioPortsExtension() noexcept { return &audioPorts; }
const clap_plugin_audio_ports_activation_t* audioPortsActivationExtension() noexcept { return &audioPortsActivation; }
const clap_plugin_note_ports_t* notePortsExtension() noexcept { return &notePorts; }
} // namespace vantrel::clap
