// Whatever events a CLAP host hands the built module in process() and params.flush(): every
// block passes the audio through bit for bit (the module has no bypass), the audio thread
// allocates and locks nothing, the latency stays within 0 to one second's samples and, once
// the main thread has run, is the delay's, and the host sees no call the interface forbids.
//
// Input: three bytes choose the rate, the largest block and how the host restarts; then each
// operation is one byte (process, flush, main-thread pass, restart, activation toggle) and,
// for those that carry events, an event list: a count, then per event its type, space, size,
// time, flags, parameter and value, each from the input.

#include "ClapFuzzInput.h"
#include "FuzzSupport.h"

#include <VantrelTest.h>
#include <clap/ClapTestHost.h>
#include <helpers/RealtimeCounters.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace clap_test;
using vantrel::fuzz::check;
using vantrel::fuzz::FixedOutputEvents;
using vantrel::fuzz::FuzzedEvents;
using vantrel::fuzz::FuzzInput;

namespace
{
constexpr std::array<double, 5> rates {44100.0, 48000.0, 96000.0, 22050.0, 192000.0};
constexpr std::array<uint32_t, 5> blockSizes {64, 512, 1, 1024, 4096};

/** Runs fn on a thread of its own, marked as an audio thread, and counts what it does there. */
template <typename Fn>
void onAudioThread (Fn&& fn, const char* what)
{
    int allocations = 0, locks = 0;
    std::thread audio ([&]
                       {
                           const AudioThread marked;
                           {
                               const realtime_counters::Watch watch;
                               fn();
                               allocations = realtime_counters::allocations;
                               locks = realtime_counters::locks;
                           } });
    audio.join();

    if (allocations != 0 || locks != 0)
    {
        std::fprintf (stderr, "%s: %d allocations, %d locks on the audio thread\n", what, allocations, locks);
        vantrel::fuzz::fail ("the audio thread allocates or locks nothing");
    }
}

struct Session
{
    TestHost& host;
    const clap_plugin_t& plugin;
    double rate;
    uint32_t maxFrames;
    bool active = false;
    bool processing = false;

    const clap_plugin_params_t& params() const { return host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }

    void activate()
    {
        check (host.activate (rate, maxFrames), "the plug-in activates");
        active = true;
        checkLatencyFollowsDelay();
    }

    void deactivate()
    {
        stopProcessing();
        host.deactivate();
        active = false;
    }

    void stopProcessing()
    {
        if (!processing)
            return;

        onAudioThread ([&]
                       { plugin.stop_processing (&plugin); },
                       "stop_processing");
        processing = false;
    }

    void checkLatencyInRange() const
    {
        check (host.latency() <= static_cast<uint32_t> (rate), "the latency stays within one second");
    }

    /** Once the main thread has delivered every value, the latency is the delay's. */
    void checkLatencyFollowsDelay() const
    {
        const auto delayMs = static_cast<int> (std::lround (host.delayValue() * 1000.0));
        check (delayMs >= 0 && delayMs <= 1000, "the delay stays within 0 to 1000 ms");
        check (host.latency() == static_cast<uint32_t> (VantrelTest::delayToSamples (delayMs, rate)), "the latency follows the delay");
    }

    void processBlock (FuzzInput& input)
    {
        FuzzedEvents events;
        events.read (input);
        FixedOutputEvents out (input.byte() % 8);

        const auto layout = input.byte();
        const auto frames = (layout & 0x80u) != 0 ? maxFrames + (layout & 0x0fu) : 1 + input.below (maxFrames);
        const auto numIn = static_cast<uint32_t> (layout & 3u);
        const auto numOut = static_cast<uint32_t> ((layout >> 2) & 3u);
        const auto inPlace = (layout & 0x10u) != 0;

        // Every sample a different pattern, also NaNs, infinities and denormals.
        std::vector<std::vector<float>> inputs (3, std::vector<float> (frames)), outputs (3, std::vector<float> (frames, 1.0f));
        auto seed = static_cast<uint32_t> (input.byte()) * 2654435761u + 1u;
        for (auto& channel : inputs)
            for (auto& sample : channel)
            {
                seed = seed * 1664525u + 1013904223u;
                std::memcpy (&sample, &seed, sizeof (sample));
            }
        if (inPlace)
            outputs = inputs;

        std::array<float*, 3> inPointers {}, outPointers {};
        for (size_t ch = 0; ch < 3; ++ch)
        {
            inPointers[ch] = inPlace ? outputs[ch].data() : inputs[ch].data();
            outPointers[ch] = outputs[ch].data();
        }

        clap_audio_buffer_t in {inPointers.data(), nullptr, numIn, 0, 0};
        clap_audio_buffer_t outBuffer {outPointers.data(), nullptr, numOut, 0, 0};

        const auto process = makeProcess (frames, in, outBuffer, events.get(), out.get());

        clap_process_status status = CLAP_PROCESS_ERROR;
        // A hostile host also calls process() on an inactive plug-in, which must refuse it.
        onAudioThread ([&]
                       {
                           if (active && !processing)
                               processing = plugin.start_processing (&plugin);
                           status = plugin.process (&plugin, &process); },
                       "process");

        check (out.wellFormed(), "output events are whole parameter events");

        if (!active || frames > maxFrames)
        {
            check (status == CLAP_PROCESS_ERROR, "a block the activation does not allow is refused");
            return;
        }

        check (status == CLAP_PROCESS_CONTINUE, "a block processes");

        // Out channel ch carries in channel ch, silence where the host gave no input; the
        // plug-in's two channels, then silence.
        const std::vector<float> silence (frames, 0.0f);
        for (uint32_t ch = 0; ch < numOut; ++ch)
        {
            const auto& expected = ch < 2 && ch < numIn ? inputs[ch] : silence;
            check (std::memcmp (outputs[ch].data(), expected.data(), frames * sizeof (float)) == 0, "the audio passes through bit for bit");
        }
    }

    void flush (FuzzInput& input)
    {
        FuzzedEvents events;
        events.read (input);
        FixedOutputEvents out (input.byte() % 8);

        // [active ? audio-thread : main-thread], and never while processing.
        if (active)
        {
            stopProcessing();
            onAudioThread ([&]
                           { params().flush (&plugin, events.get(), out.get()); },
                           "flush");
        }
        else
        {
            params().flush (&plugin, events.get(), out.get());
        }

        check (out.wellFormed(), "output events are whole parameter events");
    }
};

RestartHabits habitsFrom (uint8_t byte)
{
    RestartHabits habits;
    habits.restartInsideRequest = (byte & 1u) != 0;
    habits.readInsideChanged = (byte & 2u) != 0;
    habits.restartFromMainLoop = (byte & 4u) != 0;
    habits.restartInsideChanged = (byte & 8u) != 0;
    return habits;
}

void warmUp()
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    check (host.activate (48000.0), "the plug-in activates");
    InputEvents events;
    events.addParamValue (delayParamId, 0.5);
    processOnAudioThread (plugin, events);
    host.pump();
    host.deactivate();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzInput input (data, size);
    const auto rate = rates[input.byte() % rates.size()];
    const auto maxFrames = blockSizes[input.byte() % blockSizes.size()];

    TestHost host (HostOffers {}, habitsFrom (input.byte()));
    Session session {host, host.createPlugin(), rate, maxFrames};
    session.activate();

    for (int operation = 0; operation < 48 && !input.empty(); ++operation)
    {
        switch (input.byte() % 8)
        {
            case 0:
            case 1:
            case 2:
                session.processBlock (input);
                break;

            case 3:
                session.flush (input);
                break;

            case 4:
                // The main thread's pass: values reach their listeners, restarts happen.
                host.pump();
                if (session.active)
                    session.checkLatencyFollowsDelay();
                break;

            case 5:
                // The host's own restart, as a transport start does.
                session.deactivate();
                session.activate();
                break;

            case 6:
                if (session.active)
                    session.deactivate();
                else
                    session.activate();
                break;

            default:
                session.stopProcessing();
                break;
        }

        session.checkLatencyInRange();
    }

    if (session.active)
        session.deactivate();

    // Whatever the events did, the next activation reports the delay's latency.
    host.pump();
    session.activate();
    session.deactivate();

    check (host.recorded().breaches.empty(), "the plug-in keeps the interface's rules");
    return 0;
}
