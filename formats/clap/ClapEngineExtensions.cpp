// Latency, tail, render mode and track information.

#include "ClapExtensions.h"
#include "ClapWrapper.h"

#include <cmath>
#include <limits>

namespace vantrel::clap
{
namespace
{
    uint32_t CLAP_ABI latencyGet (const clap_plugin_t* plugin)
    {
        return ClapWrapper::from (plugin).latencyForHost();
    }

    // Converts the processor's tail from seconds to samples at the wrapper's current rate: 2
    // seconds at 48000 Hz give 96000.
    uint32_t CLAP_ABI tailGet (const clap_plugin_t* plugin)
    {
        auto& wrapper = ClapWrapper::from (plugin);
        const auto seconds = wrapper.getProcessor().getTailLengthSeconds();

        // Infinity must be caught before the arithmetic, as it has no integer value to convert to.
        // CLAP reads a tail of INT32_MAX or more as infinite.
        if (std::isinf (seconds))
            return std::numeric_limits<uint32_t>::max();

        const auto samples = seconds * wrapper.getSampleRate();

        // Written as a negation so that NaN, which fails every ordered comparison, also ends here
        // with zero and negative tails instead of reaching the cast.
        if (!(samples > 0.0))
            return 0;

        // The cap keeps the conversion within range, and a finite tail that reaches it reads as
        // infinite to the host. Below it, the cast drops any fraction of a sample.
        return samples >= static_cast<double> (std::numeric_limits<int32_t>::max()) ? static_cast<uint32_t> (std::numeric_limits<int32_t>::max())
                                                                                    : static_cast<uint32_t> (samples);
    }

    bool CLAP_ABI hasHardRealtimeRequirement (const clap_plugin_t*) { return false; }

    bool CLAP_ABI renderSet (const clap_plugin_t* plugin, clap_plugin_render_mode mode)
    {
        // A mode other than these two is refused before the processor is touched, so its current
        // setting stays.
        if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
            return false;

        ClapWrapper::from (plugin).getProcessor().setNonRealtime (mode == CLAP_RENDER_OFFLINE);
        return true;
    }

    void CLAP_ABI trackInfoChanged (const clap_plugin_t* plugin)
    {
        ClapWrapper::from (plugin).passTrackInfo();
    }

    constexpr clap_plugin_latency_t latency {latencyGet};
    constexpr clap_plugin_tail_t tail {tailGet};
    constexpr clap_plugin_render_t render {hasHardRealtimeRequirement, renderSet};
    constexpr clap_plugin_track_info_t trackInfo {trackInfoChanged};
} // namespace

const clap_plugin_latency_t* latencyExtension() noexcept { return &latency; }
const clap_plugin_tail_t* tailExtension() noexcept { return &tail; }
const clap_plugin_render_t* renderExtension() noexcept { return &render; }
const clap_plugin_track_info_t* trackInfoExtension() noexcept { return &trackInfo; }
} // namespace vantrel::clap
