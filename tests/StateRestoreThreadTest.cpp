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
