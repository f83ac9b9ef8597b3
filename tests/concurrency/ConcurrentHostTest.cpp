// One processor worked on from several threads at once, as hosts do: the state is saved and
// restored and playback prepared from the host's own threads, blocks run on its audio thread,
// while the user changes the delay and applies presets on the message thread. Under
// ThreadSanitizer (scripts/sanitize.sh) any unsynchronised access fails the run as well.

#include <VantrelTest.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr std::array<double, 3> hostRates {44100.0, 48000.0, 96000.0};

juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** A state as a real processor saves it: a delay and, if it is a named one, its preset. */
juce::MemoryBlock stateOf (int delayMs, int preset)
{
    VantrelTest source;
    if (preset < VantrelTest::customPresetIndex)
        source.applyPreset (preset);
    else
        *source.delayParameter = delayMs;
    return save (source);
}

/** Runs the message loop until the condition holds or a second has passed. */
bool pumpMessagesUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 1000;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Host threads announce too, so the count must be atomic. */
struct Announcements final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++count;
    }

    std::atomic<int> count {0};
};

/** Starts the host's threads together and joins them, also when a check fails. */
class HostThreads
{
public:
    ~HostThreads() { join(); }

    void start (std::function<void()> work) { threads.emplace_back (std::move (work)); }

    void join()
    {
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> threads;
};

class ConcurrentHostTest : public ::testing::Test
{
protected:
    ConcurrentHostTest()
        : plugin (createPluginFilter())
        , processor (dynamic_cast<VantrelTest&> (*plugin))
    {
        plugin->addListener (&announcements);
    }

    ~ConcurrentHostTest() override
    {
        // Deliver what the host threads left queued while the processor is still alive.
        pumpMessagesFor (20);
        closeEditor();
        plugin->removeListener (&announcements);
    }

    /** The editor follows along on the message thread while the host works. Until the
        plug-in's own window lands this is the framework's generic editor; checks of what
        the window shows belong in editorFollows(). */
    void openEditor() { editor.reset (plugin->createEditorIfNeeded()); }
    void closeEditor()
    {
        if (editor != nullptr)
            plugin->editorBeingDeleted (editor.get());
        editor.reset();
    }
    void editorFollows() {}

    /** As a host or the slider sets it, on the calling thread. */
    void setDelay (int ms)
    {
        auto& parameter = *processor.delayParameter;
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (ms)));
    }

    std::unique_ptr<juce::AudioProcessor> plugin;
    VantrelTest& processor;
    Announcements announcements;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (ConcurrentHostTest, HostThreadsAndTheMessageThreadLeaveAConsistentProcessor)
{
    constexpr int hostRounds = 120;

    struct Stored
    {
        int delay, preset;
        juce::MemoryBlock blob;
    };
    const std::vector<Stored> projects {{40, 2, stateOf (40, 2)},
                                        {300, 1, stateOf (300, 1)},
                                        {777, 4, stateOf (777, 4)},
                                        {1000, 0, stateOf (1000, 0)},
                                        {0, 4, stateOf (0, 4)}};
    const juce::MemoryBlock damaged (projects[0].blob.getData(), 20);

    openEditor();
    plugin->prepareToPlay (48000.0, 512);

    std::atomic<int> hostThreadsRunning {3};
    std::vector<juce::MemoryBlock> savedByHost;
    std::vector<int> latenciesSeen;
    bool audioUnchanged = true;
    HostThreads host;

    // The host's project thread: restores and saves, now and then a damaged blob.
    const auto projectThread = [&]
    {
        for (int round = 0; round < hostRounds; ++round)
        {
            restore (*plugin, round % 7 == 6 ? damaged : projects[static_cast<size_t> (round) % projects.size()].blob);
            savedByHost.push_back (save (*plugin));
        }
        --hostThreadsRunning;
    };
    host.start (projectThread);

    // The host's engine thread: prepares at changing rates, releases now and then, and reads the
    // latency as a host does after preparing. It ends prepared at the last rate.
    const auto engineThread = [&]
    {
        for (int round = 0; round < hostRounds; ++round)
        {
            if (round % 10 == 9)
                plugin->releaseResources();
            plugin->prepareToPlay (hostRates[static_cast<size_t> (round) % hostRates.size()], 512);
            latenciesSeen.push_back (plugin->getLatencySamples());
        }
        --hostThreadsRunning;
    };
    host.start (engineThread);

    // The host's audio thread: blocks of the same audio while the others work.
    const auto audioThread = [&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, static_cast<float> (i - 128 * ch) / 256.0f);
        const auto original = buffer;
        juce::MidiBuffer midi;

        for (int round = 0; round < hostRounds * 4; ++round)
            plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            audioUnchanged = audioUnchanged && std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 256 * sizeof (float)) == 0;
        --hostThreadsRunning;
    };
    host.start (audioThread);

    // The user on the message thread, until the host is done.
    juce::Random random (2026);
    for (int step = 0; hostThreadsRunning > 0 && step < 100000; ++step)
    {
        if (step % 3 == 0)
            processor.applyPreset (step % VantrelTest::customPresetIndex);
        else
            setDelay (random.nextInt (1001));

        editorFollows();
        pumpMessagesFor (1);
    }

    host.join();
    pumpMessagesFor (20);

    const auto delay = processor.delayParameter->get();
    const auto finalRate = hostRates[static_cast<size_t> (hostRounds - 1) % hostRates.size()];
    EXPECT_EQ (hostThreadsRunning, 0) << "the host threads did not finish";
    EXPECT_GE (delay, 0);
    EXPECT_LE (delay, 1000);
    EXPECT_GE (processor.presetIndex, 0);
    EXPECT_LT (processor.presetIndex, VantrelTest::numPresets);
    EXPECT_FALSE (processor.presetLoading);
    EXPECT_EQ (plugin->getLatencySamples(), VantrelTest::delayToSamples (delay, finalRate))
        << "the announced latency is not the one of the last delay at the last rate";
    EXPECT_TRUE (audioUnchanged) << "processBlock changed the audio";
    EXPECT_GT (announcements.count, 0);

    for (const auto latency : latenciesSeen)
        ASSERT_TRUE (latency >= 0 && latency <= 96000) << "a host read a latency of " << latency;

    // Every state the host saved during the storm is whole: it restores to itself.
    ASSERT_EQ (savedByHost.size(), static_cast<size_t> (hostRounds));
    for (const auto& blob : savedByHost)
    {
        VantrelTest fresh;
        restore (fresh, blob);
        ASSERT_EQ (save (fresh), blob) << "a state saved during the storm does not restore to itself";
    }
}

TEST_F (ConcurrentHostTest, PreparingWhileTheDelayChangesEndsOnTheLatestDelayAndRate)
{
    // A preparation reading the delay just before the message thread changes it must not
    // overwrite the newer latency with one computed from the old delay.
    constexpr int rounds = 400;
    std::atomic<bool> preparing {true};
    HostThreads host;

    const auto engineThread = [&]
    {
        for (int round = 0; round < rounds; ++round)
            plugin->prepareToPlay (round % 2 == 0 ? 44100.0 : 48000.0, 64);
        preparing = false;
    };
    host.start (engineThread);

    for (int step = 0; preparing && step < 100000; ++step)
        setDelay (step % 2 == 0 ? 283 : 9);

    host.join();

    EXPECT_EQ (plugin->getLatencySamples(), VantrelTest::delayToSamples (processor.delayParameter->get(), 48000.0));
}

namespace
{
struct HostRestoreCase
{
    const char* what;
    int delayBefore;
    int savedDelay;
    int savedPreset;
    bool savedWithPreset;
    int expectedPreset;
};

void PrintTo (const HostRestoreCase& c, std::ostream* os) { *os << c.what; }

class HostThreadRestoreTest : public ConcurrentHostTest, public ::testing::WithParamInterface<HostRestoreCase>
{
};

juce::MemoryBlock savedState (const HostRestoreCase& c)
{
    const auto saved = stateOf (c.savedDelay, c.savedPreset);
    if (c.savedWithPreset)
        return saved;

    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    xml->removeAttribute ("preset");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

// A host that restores its project on a thread of its own: the parameter change reaches the
// change callback later, on the message thread, and must not turn the restored preset custom.
TEST_P (HostThreadRestoreTest, RestoredPresetSurvivesTheLateChangeCallback)
{
    const auto c = GetParam();
    plugin->prepareToPlay (48000.0, 512);
    setDelay (c.delayBefore);
    const auto blob = savedState (c);

    const auto projectThread = [&]
    { restore (*plugin, blob); };
    std::thread (projectThread).join();

    const auto expectedLatency = VantrelTest::delayToSamples (c.savedDelay, 48000.0);
    const auto announced = [&]
    { return plugin->getLatencySamples() == expectedLatency; };
    ASSERT_TRUE (pumpMessagesUntil (announced)) << "the change callback never announced the restored delay";
    pumpMessagesFor (10);

    EXPECT_EQ (processor.delayParameter->get(), c.savedDelay);
    EXPECT_EQ (processor.presetIndex, c.expectedPreset);

    // A real change afterwards is custom again, even to the delay just restored.
    setDelay (c.savedDelay == 500 ? 501 : 500);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
    setDelay (c.savedDelay);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
}

namespace
{
constexpr int custom = VantrelTest::customPresetIndex;
} // namespace

INSTANTIATE_TEST_SUITE_P (Restores,
                          HostThreadRestoreTest,
                          ::testing::Values (HostRestoreCase {"a named preset", 777, 40, 2, true, 2},
                                             HostRestoreCase {"another named preset", 777, 300, 1, true, 1},
                                             HostRestoreCase {"a custom delay", 777, 283, custom, true, custom},
                                             HostRestoreCase {"a preset with the delay already set", 1000, 1000, 0, true, 0},
                                             HostRestoreCase {"a state without a preset", 777, 300, 1, false, custom}));
