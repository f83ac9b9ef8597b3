// Parameters: information, values, text conversion and flush.

#include "ClapExtensions.h"
#include "ClapWrapper.h"

namespace vantrel::clap
{
namespace
{
    ParameterBridge& parametersOf (const clap_plugin_t* plugin) { return ClapWrapper::from (plugin).getParameters(); }

    // This is the upper bound for the index that getInfo takes. The value and text calls use the
    // parameter's id instead, which is not to be confused with its index.
    uint32_t CLAP_ABI count (const clap_plugin_t* plugin) { return parametersOf (plugin).size(); }

    bool CLAP_ABI getInfo (const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info)
    {
        // The null test comes first because the bridge fills the structure through a reference.
        return info != nullptr && parametersOf (plugin).getInfo (index, *info);
    }

    bool CLAP_ABI getValue (const clap_plugin_t* plugin, clap_id id, double* value)
    {
        return value != nullptr && parametersOf (plugin).getValue (id, *value);
    }

    bool CLAP_ABI valueToText (const clap_plugin_t* plugin, clap_id id, double value, char* buffer, uint32_t capacity)
    {
        return parametersOf (plugin).valueToText (id, value, buffer, capacity);
    }

    bool CLAP_ABI textToValue (const clap_plugin_t* plugin, clap_id id, const char* text, double* value)
    {
        // Only the target is dereferenced here, so it alone is tested; the text goes on to the
        // bridge as a pointer.
        return value != nullptr && parametersOf (plugin).textToValue (id, text, *value);
    }

    // Main thread while inactive, the audio thread while active and not processing.
    void CLAP_ABI flush (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        auto& wrapper = ClapWrapper::from (plugin);
        // The host's changes go in before the plug-in's events are written out, so the output
        // follows the input of the same call. No audio is processed.
        wrapper.applyHostEvents (in);
        wrapper.getParameters().writeOutputEvents (out);
    }

    // Entries are matched to the CLAP structure by position, so their order must stay.
    constexpr clap_plugin_params_t params {count, getInfo, getValue, valueToText, textToValue, flush};
} // namespace

const clap_plugin_params_t* paramsExtension() noexcept { return &params; }
} // namespace vantrel::clap
