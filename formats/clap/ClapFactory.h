#pragma once

#include "abi/clap_abi.h"

namespace vantrel::clap
{
/** The one plug-in this module offers, described from the build's identity values. */
const clap_plugin_descriptor_t& pluginDescriptor() noexcept;

/** Answers "clap.plugin-factory": one descriptor, and instances made on request. */
const clap_plugin_factory_t& pluginFactory() noexcept;
} // namespace vantrel::clap
