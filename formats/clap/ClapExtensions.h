#pragma once

#include "abi/clap_abi.h"

namespace vantrel::clap
{
// The extension tables a plug-in instance answers with; each group lives in its own file.

// ClapPortsExtensions.cpp
const clap_plugin_audio_ports_t* audioPortsExtension() noexcept;
const clap_plugin_audio_ports_activation_t* audioPortsActivationExtension() noexcept;
const clap_plugin_note_ports_t* notePortsExtension() noexcept;

// ClapParamsExtension.cpp
const clap_plugin_params_t* paramsExtension() noexcept;

// ClapStateExtension.cpp
const clap_plugin_state_t* stateExtension() noexcept;

// ClapEngineExtensions.cpp
const clap_plugin_latency_t* latencyExtension() noexcept;
const clap_plugin_tail_t* tailExtension() noexcept;
const clap_plugin_render_t* renderExtension() noexcept;
const clap_plugin_track_info_t* trackInfoExtension() noexcept;

// ClapGuiExtensions.cpp
const clap_plugin_gui_t* guiExtension() noexcept;
const clap_plugin_timer_support_t* timerSupportExtension() noexcept;
const clap_plugin_posix_fd_support_t* posixFdSupportExtension() noexcept;
} // namespace vantrel::clap
