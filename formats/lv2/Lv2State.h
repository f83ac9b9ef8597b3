#pragma once

// The module's LV2 state restore, in place of the framework binding's: the binding builds a
// string from whatever bytes a host retrieves (the framework asserts on any byte past 127),
// sizes a buffer by the count a damaged text claims, and reports success for any text it
// could not use. This reads what every version of the module saved, bounded, and reports
// whether the state took.

#include "Lv2PatchUrids.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vantrel::lv2
{
/** The longest state text read: the framework's text form of a state of
    nivra::maximumStateBytes. A longer value is refused before a byte of it is read. */
size_t maximumStateTextBytes() noexcept;

/** The blob held by the framework binding's text form of one ("<byte count>.<characters>",
    six bits a character from its own alphabet, up to the first zero byte or the size), or
    nothing when the text is not of that form or counts more than nivra::maximumStateBytes.
    Characters short of the count leave the rest zero, as the binding's reader does. */
std::optional<std::vector<char>> decodeStateText (const char* text, size_t size);

/**
    Restores what a host retrieves into the processor: the binding's program number when it
    holds one the processor has (presets in the bundle's Turtle are saved so), otherwise its
    state text. Returns LV2_STATE_SUCCESS only when the state took; on any other status
    nothing has changed. The number types are the instance's, mapped in the same map.
*/
LV2_State_Status restoreState (juce::AudioProcessor& processor, const LV2_URID_Map& map, const NumberUrids& numbers, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
} // namespace vantrel::lv2
