#pragma once

#include "FuzzChecks.h"

#include <vst3/helpers/PluginInstance.h>

#include <vector>

namespace vantrel::fuzz
{
/** The built VST3 module, loaded once for the whole run. */
inline Vst3Module& module()
{
    return Vst3Module::built();
}

/** What a new instance saves: the state each input can start an instance from. */
inline const std::vector<char>& freshState()
{
    static const std::vector<char> state = []
    {
        PluginInstance fresh {module()};
        check (fresh.isReady(), "an instance is set up");
        return fresh.saveState();
    }();
    return state;
}
} // namespace vantrel::fuzz
