// One processor worked on from several threads at once, as hosts do: the state is saved and
// restored and playback prepared from the host's own threads, blocks run on its audio thread,
// while the user changes the delay and applies presets on the message thread. Under
// ThreadSanitizer (scripts/sanitize.sh) any unsynchronised access fails the run as well.

#include <PluginEditor.h>
#include <VantrelTest.h>
#include <helpers/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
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

    /** The plug-in's own window, open while the host works, as a user would have it. */
    void openEditor()
    {
        editor.reset (plugin->createEditorIfNeeded());
        auto* window = dynamic_cast<PluginEditor*> (editor.get());
        ASSERT_NE (window, nullptr) << "the processor did not make its own editor";
        presetBox = findChild<juce::ComboBox> (*window);
        slider = findChild<juce::Slider> (*window);
        ASSERT_NE (presetBox, nullptr) << "the editor has no preset box";
        ASSERT_NE (slider, nullptr) << "the editor has no delay slider";
    }

    void closeEditor()
    {
        if (editor != nullptr)
            plugin->editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Runs everything posted to the message thread so far, the editor's updates included:
        the queue is first in, first out, so a marker posted now runs after all of them. */
    static void runPostedMessages()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done]
                                         { *done = true; });
        EXPECT_TRUE (pumpMessagesUntil ([done]
                                        { return done->load(); }))
            << "the message thread did not get through what was posted to it";
    }

    /** With the host's threads paused and what they posted delivered, the window shows what
        the processor holds. Returns false, after reporting it, when it does not. */
    bool editorFollows()
    {
        runPostedMessages();
        ++checksMade;

        const auto delay = processor.delayParameter->get();
        const int preset = processor.presetIndex;
        const auto shownDelay = juce::roundToInt (slider->getValue());
        const auto shownPreset = presetBox->getSelectedItemIndex();
        const auto expectedPreset = preset < VantrelTest::customPresetIndex ? preset : -1;

        delaysShown.insert (shownDelay);
        presetsShown.insert (shownPreset);

        EXPECT_EQ (shownDelay, delay) << "the slider does not show the delay";
        EXPECT_EQ (shownPreset, expectedPreset) << "the preset box does not show preset " << preset << " (delay " << delay << ")";
        if (expectedPreset < 0)
        {
            EXPECT_EQ (presetBox->getText(), "User Setting");
        }

        return shownDelay == delay && shownPreset == expectedPreset;
    }

    template <typename ChildType>
    static ChildType* findChild (juce::Component& parent)
    {
        for (auto* c : parent.getChildren())
            if (auto* match = dynamic_cast<ChildType*> (c))
                return match;
        return nullptr;
    }

    /** As a host or the slider sets it, on the calling thread. */
    void setDelay (int ms)
    {
        auto& parameter = *processor.delayParameter;
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (ms)));
    }

    SettingsSandbox sandbox;
    std::unique_ptr<juce::AudioProcessor> plugin;
    VantrelTest& processor;
    Announcements announcements;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::ComboBox* presetBox = nullptr;
    juce::Slider* slider = nullptr;

    int checksMade = 0;
    std::set<int> delaysShown, presetsShown;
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

    // The user's own delays are none of the projects': a project restored over the same delay
    // changes only the index, which the window shows only at the next delay change.
    const auto userDelay = [&] (juce::Random& random)
    {
        for (;;)
        {
            const auto ms = random.nextInt (1001);
            if (std::none_of (projects.begin(), projects.end(), [ms] (const Stored& p)
                              { return p.delay == ms; }))
                return ms;
        }
    };

    openEditor();
    ASSERT_FALSE (HasFatalFailure());
    plugin->prepareToPlay (48000.0, 512);

    std::atomic<int> hostThreadsRunning {3};
    std::vector<juce::MemoryBlock> savedByHost;
    std::vector<int> latenciesSeen;
    bool audioUnchanged = true;
    HostThreads host;

    // The project thread works in rounds with the user, so that between rounds the window can
    // be held against the processor.
    std::atomic<int> roundStarted {-1}, roundDone {-1};
    std::atomic<bool> abandon {false};

    // The host's project thread: restores and saves, now and then a damaged blob.
    const auto projectThread = [&]
    {
        for (int round = 0; round < hostRounds; ++round)
        {
            while (roundStarted < round && !abandon)
                std::this_thread::yield();
            if (abandon)
                break;

            restore (*plugin, round % 7 == 6 ? damaged : projects[static_cast<size_t> (round) % projects.size()].blob);
            savedByHost.push_back (save (*plugin));
            roundDone = round;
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

    // The user on the message thread, through the window's controls; then the project thread
    // restores while the message thread runs what the restore posts to it. The two take turns
    // here, so that each round has one outcome for the window to show (the test below lets them
    // collide); the engine and audio threads run throughout. With the round done, the window
    // must show the outcome.
    juce::Random random (2026);
    int mismatches = 0;
    for (int round = 0; round < hostRounds && mismatches < 5; ++round)
    {
        if (round % 3 == 0)
            presetBox->setSelectedItemIndex (round % VantrelTest::customPresetIndex, juce::sendNotificationSync);
        else
            setDelay (userDelay (random));

        roundStarted = round;
        pumpMessagesFor (1);

        const auto roundEnded = [&]
        { return roundDone >= round; };
        if (!pumpMessagesUntil (roundEnded))
        {
            ADD_FAILURE() << "the project thread did not finish round " << round;
            break;
        }

        if (!editorFollows())
            ++mismatches;
    }

    abandon = true;
    host.join();
    pumpMessagesFor (20);

    EXPECT_EQ (checksMade, hostRounds) << "the window was not checked every round";
    EXPECT_GE (delaysShown.size(), 10u) << "the window hardly moved: the checks saw too little";
    EXPECT_EQ (presetsShown, (std::set<int> {-1, 0, 1, 2, 3})) << "the window never showed some of the presets";
    EXPECT_TRUE (editorFollows()) << "after the storm";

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

// The user picks a preset at the very moment the host restores a project on its own thread.
// Whichever lands last, the delay and the preset index are one whole outcome: the project's
// pair or the user's, never the delay of one with the index of the other.
TEST_F (ConcurrentHostTest, RestoreRacingAPresetChoiceLeavesOneWholeOutcome)
{
    constexpr int rounds = 300;
    constexpr int custom = VantrelTest::customPresetIndex;

    struct Pair
    {
        int delay, preset;
        bool operator== (const Pair& other) const { return delay == other.delay && preset == other.preset; }
    };
    const std::vector<Pair> projects {{40, 2}, {300, 1}, {777, custom}, {1000, 0}, {120, 3}, {0, custom}};
    std::vector<juce::MemoryBlock> blobs;
    for (const auto& project : projects)
        blobs.push_back (stateOf (project.delay, project.preset));

    plugin->prepareToPlay (48000.0, 512);

    // Both sides reach the start line of a round, then go at once; the user sets off after a
    // pause drawn anew each round from zero to a little more than a restore lasts, so the
    // choice lands before, inside and after the restore, whatever the build's speed.
    std::atomic<int> hostAtStart {-1}, userAtStart {-1}, restored {-1};
    std::atomic<std::int64_t> restoreNanoseconds {100000};
    std::atomic<bool> abandon {false};
    HostThreads host;

    const auto projectThread = [&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            hostAtStart = round;
            while (userAtStart < round && !abandon)
                std::this_thread::yield();
            if (abandon)
                break;

            const auto start = std::chrono::steady_clock::now();
            restore (*plugin, blobs[static_cast<size_t> (round) % blobs.size()]);
            restoreNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
            restored = round;
        }
    };
    host.start (projectThread);

    juce::Random random (17);
    int projectLast = 0, userLast = 0, mixes = 0;

    for (int round = 0; round < rounds && mixes < 5; ++round)
    {
        const auto project = projects[static_cast<size_t> (round) % projects.size()];
        auto choice = random.nextInt (custom);
        while (VantrelTest::presetDelaysMs[static_cast<size_t> (choice)] == project.delay)
            choice = (choice + 1) % custom;
        const Pair user {VantrelTest::presetDelaysMs[static_cast<size_t> (choice)], choice};

        userAtStart = round;
        while (hostAtStart < round)
            std::this_thread::yield();

        const auto pause = static_cast<std::int64_t> (random.nextDouble() * 1.25 * static_cast<double> (restoreNanoseconds.load()));
        const auto setOff = std::chrono::steady_clock::now() + std::chrono::nanoseconds (pause);
        while (std::chrono::steady_clock::now() < setOff)
        {
        }
        processor.applyPreset (choice);

        const auto restoreDone = [&]
        { return restored >= round; };
        if (!pumpMessagesUntil (restoreDone))
        {
            ADD_FAILURE() << "the project thread did not finish round " << round;
            break;
        }
        runPostedMessages();

        const Pair outcome {processor.delayParameter->get(), processor.presetIndex};
        projectLast += outcome == project ? 1 : 0;
        userLast += outcome == user ? 1 : 0;

        if (!(outcome == project || outcome == user))
        {
            ++mixes;
            ADD_FAILURE() << "round " << round << ": delay " << outcome.delay << " with preset " << outcome.preset
                          << ", from the project (" << project.delay << ", " << project.preset
                          << ") and the user's choice (" << user.delay << ", " << user.preset << ")";
        }
        else if (outcome.preset != custom)
        {
            EXPECT_EQ (VantrelTest::presetDelaysMs[static_cast<size_t> (outcome.preset)], outcome.delay)
                << "round " << round << ": the preset's delay is not the delay";
        }
    }

    abandon = true;
    host.join();

    EXPECT_EQ (projectLast + userLast, rounds) << "not every round was checked";
    EXPECT_GT (projectLast, 0) << "the project never landed last: the storm did not cover the restore after the choice";
    EXPECT_GT (userLast, 0) << "the user's choice never landed last: the storm did not cover the choice after the restore";
    EXPECT_FALSE (processor.presetLoading);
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
