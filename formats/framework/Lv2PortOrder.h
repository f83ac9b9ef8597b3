#pragma once

// Hook: the port indices of the framework's LV2 binding, which its Turtle describes and its
// connect_port expects, but which it keeps to its own client source (PortKind and PortIndices
// there): the audio inputs, the audio outputs, then atom in, atom out, latency, free-wheeling
// and enabled. Our run callback reads the same ports, so it needs the same numbers. Lv2Client.cpp,
// where that source is compiled, checks the control ports' order against the framework's own.

#include "FrameworkVersion.h"

#include <cstdint>

namespace vantrel::framework
{
/** The framework's LV2 port indices for a processor with these many audio channels. */
struct Lv2PortOrder
{
    /** The ports after the audio ones, in the framework's order. */
    enum class Control : uint32_t
    {
        atomIn,
        atomOut,
        latency,
        freeWheeling,
        enabled
    };

    static constexpr uint32_t numControls = 5;

    uint32_t numInputs = 0;
    uint32_t numOutputs = 0;

    constexpr bool isAudioInput (uint32_t port) const noexcept { return port < numInputs; }
    constexpr bool isAudioOutput (uint32_t port) const noexcept { return port >= numInputs && port < firstControl(); }
    constexpr uint32_t audioOutputChannel (uint32_t port) const noexcept { return port - numInputs; }
    constexpr uint32_t firstControl() const noexcept { return numInputs + numOutputs; }
    constexpr uint32_t indexOf (Control control) const noexcept { return firstControl() + static_cast<uint32_t> (control); }
};
} // namespace vantrel::framework
