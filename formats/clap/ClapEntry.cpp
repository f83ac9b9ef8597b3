// The module's one exported symbol.

#include "ClapFactory.h"
#include "abi/clap_layout_checks.h"

#include <cstring>

namespace
{
// The framework starts with the first plug-in instance, not with the module.
bool CLAP_ABI entryInit (const char*) { return true; }
void CLAP_ABI entryDeinit() {}

const void* CLAP_ABI entryGetFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &vantrel::clap::pluginFactory();

    return nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {CLAP_VERSION_INIT, entryInit, entryDeinit, entryGetFactory};
