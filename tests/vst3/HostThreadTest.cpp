#include "helpers/HostStream.h"
#include "helpers/SingleChange.h"
#include "helpers/StrictHandler.h"
#include "helpers/Vst3Fixtures.h"

#include <helpers/ModuleLibrary.h>
#include <helpers/Watchdog.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

// A host that holds the plug-in to the VST3 threading rule (every call into its component
// handler on its UI thread, this test's thread) and locks as some hosts do: a restart from
// any other thread while the UI thread is loading a state deadlocks it, and so does, for a
// host that holds its lock across a preset load, a restart on the UI thread inside the load.
// A state load's restarts therefore come after it returns, from the module's own thread when
// the host has no run loop. Each row does one thing a host or its user does, under a
// watchdog, and checks where and when the host heard.

namespace
{
constexpr double rate = 48000.0;
constexpr uint32 samplesOf350Ms = 16800;

/** The host's audio thread: stereo blocks of 512 frames, back to back, until it is stopped,
    with a parameter change handed to the next block on request. */
class AudioThread final
{
public:
    explicit AudioThread (IAudioProcessor& processorIn)
        : processor (processorIn)
        , thread ([this]
                  { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    /** Hands a change to the audio thread and waits until a block has carried it. */
    void send (ParamID id, ParamValue value)
    {
        change.emplace (id, value);
        changePending = true;

        while (changePending)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

private:
    void run()
    {
        std::vector<float> left (512), right (512);
        float* channels[] = {left.data(), right.data()};
        AudioBusBuffers input, output;
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = output.channelBuffers32 = channels;

        processor.setProcessing (true);

        while (running)
        {
            ProcessData data;
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = 512;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &input;
            data.outputs = &output;

            const bool carriesChange = changePending;

            if (carriesChange)
                data.inputParameterChanges = &*change;

            processor.process (data);

            if (carriesChange)
                changePending = false;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        processor.setProcessing (false);
    }

    IAudioProcessor& processor;
    std::optional<SingleChange> change;
    std::atomic<bool> changePending {false}, running {true};
    std::thread thread;
};

/** A preset as a host stores one: the audio module's state and the controller's. */
struct Preset
{
    std::vector<char> component, controller;
};

Preset presetWithDelay (Vst3Module& module, int delayMs)
{
    PluginInstance source {module};
    EXPECT_TRUE (source.isReady());
    source.editParameter (delayParameterId, normalisedDelay (delayMs));

    const IPtr<HostStream> controllerState = owned (new HostStream());
    source.controller().getState (controllerState);
    return {source.saveState(), controllerState->getBytes()};
}

enum class Action
{
    loadState,
    loadPreset,
    loadPresetHoldingTheHostsLock,
    delayArrivesWithAudio,
    bypassFromHost
};

/** When the host must have heard of the new latency. */
enum class Heard
{
    /** Within seconds after the load returns, with no further call from the host. */
    afterTheLoadReturns,
    /** An inactive processor recomputes its latency when it is activated again. */
    whenActivated,
    atTheNextHostCall,
    /** Only where the host hears is checked. */
    whenever
};

struct Row
{
    const char* name;
    Action action;
    bool activeDuringAction;
    bool audioRunning;
    Heard heard;
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << row.name;
}

class HostThreadRows : public Vst3ModuleTest, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        Vst3ModuleTest::SetUp();
        watchdog.emplace (::testing::UnitTest::GetInstance()->current_test_info()->name(), std::chrono::seconds (30));
        handler = owned (new StrictHandler());
        handler->callIn ([this]
                         { plugin.emplace (module, PluginInstance::Connection::direct, static_cast<IComponentHandler*> (handler.get())); });
        ASSERT_TRUE (plugin->isReady()) << plugin->getError();
        handler->watch (&plugin->processor());
    }

    void TearDown() override
    {
        audio.reset();
        handler->callIn ([this]
                         { plugin.reset(); });
        EXPECT_EQ (callsOffTheUiThread(), std::vector<std::string> {}) << "the component handler was called off the host's UI thread";
        watchdog.reset();
    }

    /** The calls that reached the host off its UI thread and should not have. Connecting the
        controller hands it the component's state, after which it asks the host to reread the
        parameters: a state load, delivered from the module's thread. */
    std::vector<std::string> callsOffTheUiThread() const
    {
        return handler->callsOffTheUiThread (stateLoaded ? ~0 : kParamValuesChanged);
    }

    /** A host call on the UI thread that changes nothing, as a host showing parameter values
        makes now and then. */
    void idleCall()
    {
        handler->callIn ([this]
                         { return plugin->controller().getParamNormalized (delayParameterId); });
    }

    /** Time for the plug-in's own threads to do what they would, while the host's UI thread
        runs its message loop as it does between calls (on Windows the plug-in's messages go
        through it). */
    static void letThePluginRun()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);

        while (std::chrono::steady_clock::now() < end)
        {
            dispatchHostMessages();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    /** Any restart may then come from the module's delivery thread. */
    bool stateLoaded = false;
    std::optional<Watchdog> watchdog;
    IPtr<StrictHandler> handler;
    std::optional<PluginInstance> plugin;
    std::optional<AudioThread> audio;
};
} // namespace

TEST_P (HostThreadRows, TheHostHearsOnlyOnItsUiThreadAndInTime)
{
    const auto row = GetParam();
    const auto preset = presetWithDelay (module, 350);

    ASSERT_TRUE (handler->callIn ([this]
                                  { return plugin->activate (rate); }));
    ASSERT_FALSE (handler->latencyReports().empty()) << "activation reports the latency before it returns";
    ASSERT_EQ (handler->latencyReports().back(), static_cast<uint32> (rate));

    if (!row.activeDuringAction)
        handler->callIn ([this]
                         { plugin->deactivate(); });

    if (row.audioRunning)
        audio.emplace (plugin->processor());

    const auto reportsBefore = handler->latencyReports().size();
    const auto callsBefore = handler->calls().size();
    stateLoaded = row.action == Action::loadState || row.action == Action::loadPreset || row.action == Action::loadPresetHoldingTheHostsLock;

    // As a host loads a preset file: the module's state, the same handed to the controller,
    // then the controller's own.
    const auto loadPresetFile = [&]
    {
        EXPECT_EQ (plugin->loadState (preset.component), kResultOk);
        // The framework's controller keeps no state of its own and says so.
        const IPtr<HostStream> controllerState = owned (new HostStream (preset.controller));
        plugin->controller().setState (controllerState);
    };

    switch (row.action)
    {
        case Action::loadState:
            ASSERT_EQ (handler->callIn ([&]
                                        { return plugin->loadState (preset.component); }),
                       kResultOk);
            break;

        case Action::loadPreset:
            handler->callIn (loadPresetFile);
            break;

        case Action::loadPresetHoldingTheHostsLock:
            handler->loadPreset (loadPresetFile);
            break;

        case Action::delayArrivesWithAudio:
            audio->send (delayParameterId, normalisedDelay (350));
            break;

        case Action::bypassFromHost:
            handler->callIn ([this]
                             { plugin->editParameter (bypassParameterId, 1.0); });
            letThePluginRun();
            handler->callIn ([this]
                             { plugin->editParameter (bypassParameterId, 0.0); });
            break;
    }

    switch (row.heard)
    {
        case Heard::afterTheLoadReturns:
        {
            const auto calls = handler->calls();

            for (auto call = calls.begin() + static_cast<std::ptrdiff_t> (callsBefore); call != calls.end(); ++call)
                EXPECT_NE (call->thread, handler->uiThread()) << call->what << " reached the host on its UI thread inside the load";

            // No host call from here on: the host may be headless, with no editor.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);

            while (handler->latencyReports().size() == reportsBefore && std::chrono::steady_clock::now() < end)
            {
                dispatchHostMessages();
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }

            ASSERT_GT (handler->latencyReports().size(), reportsBefore) << "no latency restart within 3 s after the load returned";
            EXPECT_EQ (handler->latencyReports().back(), samplesOf350Ms);
            break;
        }

        case Heard::whenActivated:
            letThePluginRun();
            idleCall();
            EXPECT_EQ (handler->latencyReports().size(), reportsBefore) << "an inactive processor announced a latency";
            ASSERT_TRUE (handler->callIn ([this]
                                          { return plugin->activate (rate); }));
            ASSERT_GT (handler->latencyReports().size(), reportsBefore) << "no latency restart before the activation returned";
            EXPECT_EQ (handler->latencyReports().back(), samplesOf350Ms);
            break;

        case Heard::atTheNextHostCall:
            letThePluginRun();
            EXPECT_EQ (callsOffTheUiThread(), std::vector<std::string> {});
            idleCall();
            ASSERT_GT (handler->latencyReports().size(), reportsBefore) << "no latency restart at the host's next call";
            EXPECT_EQ (handler->latencyReports().back(), samplesOf350Ms);
            break;

        case Heard::whenever:
            break;
    }

    if (row.heard != Heard::whenever)
    {
        EXPECT_EQ (plugin->processor().getLatencySamples(), samplesOf350Ms);
    }

    // Whatever the plug-in's own threads still do reaches the host on its UI thread too.
    letThePluginRun();
    idleCall();
}

INSTANTIATE_TEST_SUITE_P (Rows,
                          HostThreadRows,
                          ::testing::Values (Row {"StateLoadWhileActive", Action::loadState, true, true, Heard::afterTheLoadReturns},
                                             Row {"StateLoadWhileInactive", Action::loadState, false, false, Heard::whenActivated},
                                             Row {"PresetLoadThroughTheController", Action::loadPreset, true, true, Heard::afterTheLoadReturns},
                                             Row {"PresetLoadUnderOneLockOfTheHost", Action::loadPresetHoldingTheHostsLock, true, true, Heard::afterTheLoadReturns},
                                             Row {"DelayArrivingWithAudioWithoutRunLoop", Action::delayArrivesWithAudio, true, true, Heard::atTheNextHostCall},
                                             Row {"BypassFromHost", Action::bypassFromHost, true, false, Heard::whenever}),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });
