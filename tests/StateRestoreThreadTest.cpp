#include "helpers/ProcessorFixture.h"

#include <thread>

namespace
{
juce::MemoryBlock stateWith (int delayMs, int preset)
{
    std::unique_ptr<juce::AudioProcessor> source (createPluginFilter());
    auto& processor = dynamic_cast<VantrelTest&> (*source);
    *processor.delayParameter = delayMs;
    processor.presetIndex = preset;

    juce::MemoryBlock block;
    source->getStateInformation (block);
    return block;
}

/** Lets the message thread deliver what other threads posted to it. */
void deliverPostedChanges()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

using StateRestoreThreadTest = ProcessorFixture;
} // namespace

// Hosts may restore from a thread of their own; the delay's change callback then comes later
// on the message thread and must not turn the restored preset into a custom one.
TEST_F (StateRestoreThreadTest, PresetRestoredFromAnotherThreadIsKept)
{
    const auto block = stateWith (300, 1);

    std::thread hostThread ([&]
                            { restoreState (block); });
    hostThread.join();
    deliverPostedChanges();

    EXPECT_EQ (processor.delayParameter->get(), 300);
    EXPECT_EQ (processor.presetIndex, 1);
}

TEST_F (StateRestoreThreadTest, ChangeAfterARestoreFromAnotherThreadIsCustom)
{
    const auto block = stateWith (300, 1);

    std::thread hostThread ([&]
                            { restoreState (block); });
    hostThread.join();
    deliverPostedChanges();

    setDelay (120);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
}

TEST_F (StateRestoreThreadTest, UserChangeBeforeTheRestoredChangeArrivesIsCustom)
{
    const auto block = stateWith (300, 1);

    // The user moves the delay before the message thread catches up.
    std::thread hostThread ([&]
                            { restoreState (block); setDelay (250); });
    hostThread.join();
    deliverPostedChanges();

    EXPECT_EQ (processor.delayParameter->get(), 250);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
}

// A state whose preset does not own its delay (edited by hand, or saved by another version)
// restores to the same thing whichever thread the host restores it on.
TEST_F (StateRestoreThreadTest, RestoreGivesTheSameStateOnEveryThread)
{
    for (const auto preset : {0, 2, 3})
    {
        const auto block = stateWith (250, preset);

        VantrelTest onMessageThread;
        onMessageThread.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        std::thread hostThread ([&]
                                { restoreState (block); });
        hostThread.join();
        deliverPostedChanges();

        EXPECT_EQ (processor.delayParameter->get(), 250);
        EXPECT_EQ (processor.presetIndex, onMessageThread.presetIndex.load()) << "preset " << preset;
        juce::MemoryBlock savedOnMessageThread;
        onMessageThread.getStateInformation (savedOnMessageThread);
        EXPECT_EQ (saveState().toString(), savedOnMessageThread.toString()) << "preset " << preset;

        setDelay (1000);
        deliverPostedChanges();
    }
}

// Two restores in a row before the message thread catches up, the second with the same delay:
// the first one's late change callback must not make the second's preset custom.
TEST_F (StateRestoreThreadTest, SecondRestoreBeforeTheFirstCallbackKeepsItsPreset)
{
    const auto first = stateWith (40, 2);
    const auto second = stateWith (40, 3);

    std::thread hostThread ([&]
                            { restoreState (first); restoreState (second); });
    hostThread.join();
    deliverPostedChanges();

    EXPECT_EQ (processor.delayParameter->get(), 40);
    EXPECT_EQ (processor.presetIndex, 3);
}
