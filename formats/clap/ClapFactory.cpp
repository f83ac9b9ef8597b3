/*
 * Describes the module's single plug-in and makes instances of it for the host. The feature list,
 * descriptor and factory table are compile-time constants, so the pointers handed out stay valid
 * while the module is loaded. A host reads the descriptor through the factory, then passes its id
 * back to createPlugin, which answers with the C interface of a new ClapWrapper.
 */
#include "ClapFactory.h"
#include "ClapWrapper.h"

#include <VantrelIdentity.h>

#include <array>
#include <cstring>
#include <iostream>
#include <utility>

namespace vantrel::clap
{
namespace
{
    // Copies the features into an array one longer, because CLAP finds the end of the list by its
    // null entry: two features become three elements, the last null.
    template <size_t... I>
    constexpr auto nullTerminatedFeatures (std::index_sequence<I...>)
    {
        return std::array<const char*, sizeof...(I) + 1> {identity::clapFeatures[I]..., nullptr};
    }

    // The descriptor keeps a bare pointer into this array, so it must be a constant with static
    // storage, defined before the descriptor.
    constexpr auto features = nullTerminatedFeatures (std::make_index_sequence<std::size (identity::clapFeatures)>());

    // The url fields are empty strings, not absent: some hosts print them unchecked.
    constexpr clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        identity::clapId,
        identity::productName,
        identity::companyName,
        identity::companyWebsite,
        "",
        "",
        identity::versionString,
        identity::description,
        features.data()};

    uint32_t CLAP_ABI getPluginCount (const clap_plugin_factory_t*) { return 1; }

    // The module has one plug-in, at index 0.
    const clap_plugin_descriptor_t* CLAP_ABI getPluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
    {
        return index == 0 ? &descriptor : nullptr;
    }

    const clap_plugin_t* CLAP_ABI createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
    {
        // The host pointer is tested first because the version check reads through it.
        if (host == nullptr || pluginId == nullptr || !clap_version_is_compatible (host->clap_version))
            return nullptr;

        // Compares the text, not the pointers, as the host may pass its own copy of the id.
        if (std::strcmp (pluginId, descriptor.id) != 0)
        {
            std::cout << "Warning: CLAP asked for plugin_id '" << pluginId
                      << "' and JuceCLAPWrapper ID is '" << descriptor.id << "'" << std::endl;
            return nullptr;
        }

        // An exception must not cross the C interface into the host, so a failed allocation or
        // constructor becomes a null result.
        try
        {
            return (new ClapWrapper (*host, descriptor))->getPlugin();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    constexpr clap_plugin_factory_t factory {getPluginCount, getPluginDescriptor, createPlugin};
} // namespace

const clap_plugin_descriptor_t& pluginDescriptor() noexcept { return descriptor; }
const clap_plugin_factory_t& pluginFactory() noexcept { return factory; }
} // namespace vantrel::clap
