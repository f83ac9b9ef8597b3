/*
 * Measures how often a process wakes up while it holds one idle AAX instance. The bundle is loaded
 * and started, a recorder captures what it registers, and the first recorded effect supplies the
 * function that creates the instance. After a pause, one three-second window is counted. Set-up
 * failures before that mark the run as skipped.
 */
#include <helpers/ProcessWakeups.h>
#include <host/DescriptionRecorder.h>
#include <host/LoadedModule.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using namespace vantrel::aax;

struct AnyFormatHost final : HostServices
{
    bool supportsStemFormat (StemFormat) const override { return true; }
};

struct SilentController final : Controller
{
    Result setSignalLatency (std::int32_t) override { return Result::ok; }
};

// One prepared instance at 48 kHz, editor closed, nothing asked of it: wake-ups a second of
// the process's other threads, against the benchmark program's own in Vst3IdleWakeUps_Baseline.
void AaxIdleWakeUps (benchmark::State& state)
{
    AnyFormatHost services;
    host::DescriptionRecorder recorder;
    host::LoadedModule module (VANTREL_AAX_BUNDLE);

    // The order matters: startup is called only on a module that has loaded.
    if (!module.isLoaded() || module.startup (&services) != Result::ok)
    {
        state.SkipWithError ("the module could not be loaded");
        return;
    }

    if (module.registerPlugin (&services, &recorder) == Result::ok && !recorder.record().effects.empty())
    {
        // Declared before the instance, which is given its address, so that it is destroyed after
        // it.
        SilentController controller;
        host::InstancePtr instance (recorder.record().effects.front().second.createParameters());

        if (instance != nullptr && instance->initialize (&controller, StemFormat::stereo, StemFormat::stereo) == Result::ok && instance->setAudioConfiguration (48000.0, 512) == Result::ok)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (300));

            for (auto _ : state)
                state.counters["wakeUpsPerSecond"] = processWakeups::perSecondOfOtherThreads (std::chrono::milliseconds (3000));
        }
        else
        {
            state.SkipWithError ("the instance could not be set up");
        }
    }
    else
    {
        state.SkipWithError ("the module registered no effect");
    }

    // The instance's scope has closed by now, so it is gone before the module shuts down.
    module.shutdown (&services);
}
} // namespace

BENCHMARK (AaxIdleWakeUps)->Iterations (1)->Unit (benchmark::kMillisecond);
