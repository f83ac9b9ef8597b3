/*
 * Follows a delay or preset change between the preset box, the processor, the host and the slider.
 * A choice in the box reaches the processor and is written to the host when the delay differs; a
 * change from the host takes the opposite way and reaches the controls through a posted update.
 * The tests therefore look at the state before and after pumping messages, and clear the recorded
 * host writes after setup so that only the action under test is counted.
 */
#include "helpers/EditorFixture.h"

#include <thread>

namespace
{
using PresetSelectionTest = EditorFixture;

/** Chooses an entry as a user does: the box's change message then runs onChange. */
void choose (juce::ComboBox& box, int itemIndex)
{
    box.setSelectedItemIndex (itemIndex);
    // The selection's notification is asynchronous, so onChange has not run until the loop has.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

TEST_F (PresetSelectionTest, PresetWithANewDelayWritesItOnceAndKeepsItsIndex)
{
    plugin->prepareToPlay (48000.0, 512);
    // Moves the delay away from the preset's 40 ms so that the choice has something to write. At
    // 48000 Hz those 40 ms give the 1920 samples expected below.
    setDelay (300);
    openEditor();
    hostWrites.values.clear();

    choose (presetBox(), 2);

    EXPECT_EQ (processor.delayParameter->get(), 40);
    EXPECT_EQ (processor.presetIndex, 2) << "the preset's own write must not make it custom";
    EXPECT_FALSE (processor.presetLoading);
    ASSERT_EQ (hostWrites.values.size(), 1u) << "one write, sent to the host";
    EXPECT_FLOAT_EQ (hostWrites.values[0], processor.delayParameter->convertTo0to1 (40.0f));
    EXPECT_EQ (plugin->getLatencySamples(), 1920);

    EXPECT_EQ (delaySlider().getValue(), 40.0) << "the posted update has moved the slider";
    EXPECT_EQ (presetBox().getSelectedItemIndex(), 2);
    EXPECT_EQ (presetBox().getText(), "Halcyra Drum Kits Standard");
}

TEST_F (PresetSelectionTest, PresetWithTheCurrentDelayOnlySetsTheIndex)
{
    setDelay (120);
    // 120 ms is already the delay of preset 3. With the index set to custom, the 3 expected below
    // can come only from the choice.
    processor.presetIndex = VantrelTest::customPresetIndex;
    openEditor();
    hostWrites.values.clear();

    choose (presetBox(), 3);

    EXPECT_EQ (processor.presetIndex, 3);
    EXPECT_TRUE (hostWrites.values.empty()) << "nothing written, so the host hears nothing";
    EXPECT_EQ (presetBox().getText(), "Halcyra Drum Kits Lookahead");
    EXPECT_EQ (delaySlider().getValue(), 120.0);
}

TEST_F (PresetSelectionTest, UserSettingIsNotAChoice)
{
    setDelay (250);
    openEditor();
    pumpMessages();
    hostWrites.values.clear();

    presetBox().setText ("User Setting"); // the box's change message finds no item
    pumpMessages();

    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
    EXPECT_EQ (processor.delayParameter->get(), 250);
    EXPECT_TRUE (hostWrites.values.empty());
}

TEST_F (PresetSelectionTest, HostChangeShowsUserSettingAndMovesTheSliderOnlyWhenTheUpdateRuns)
{
    openEditor();
    pumpMessages();
    hostWrites.values.clear();

    setDelay (640);

    EXPECT_EQ (delaySlider().getValue(), 1000.0) << "the editor follows later, on the message thread";
    EXPECT_EQ (presetBox().getSelectedItemIndex(), 0);

    pumpMessages();

    EXPECT_EQ (delaySlider().getValue(), 640.0);
    EXPECT_EQ (presetBox().getSelectedItemIndex(), -1);
    EXPECT_EQ (presetBox().getText(), "User Setting");
    // The single write is the one setDelay made; a slider sending its new value back would make it
    // two.
    EXPECT_EQ (hostWrites.values.size(), 1u) << "moving the slider must not write the value back";
}

TEST_F (PresetSelectionTest, HostChangeFromAnotherThreadShowsUserSetting)
{
    openEditor();
    pumpMessages();

    std::thread host ([this]
                      { setDelay (333); });
    // Joining first means the write is complete and its messages are queued before pumping starts.
    host.join();
    pumpMessages (100);

    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
    EXPECT_EQ (delaySlider().getValue(), 333.0);
    EXPECT_EQ (presetBox().getText(), "User Setting")
        << "the box must not show the old preset although the processor marks the delay custom only later";
}

TEST_F (PresetSelectionTest, OtherParametersAreIgnored)
{
    openEditor();
    pumpMessages();
    // Set without a notification, so the box still shows entry 0. An update posted for the unknown
    // parameter would switch it to the custom text and reveal itself.
    processor.presetIndex = VantrelTest::customPresetIndex;

    editor->parameterChanged ("somethingElse", 0.5f);
    pumpMessages();

    EXPECT_EQ (presetBox().getSelectedItemIndex(), 0) << "no update was posted";
}

TEST_F (PresetSelectionTest, EditorClosedWithAnUpdatePendingIsNotTouched)
{
    openEditor();
    pumpMessages();

    setDelay (10);
    setDelay (20);
    // No messages have run since the two changes, so their updates are still queued when the
    // editor is destroyed.
    editor.reset();

    pumpMessages(); // the posted updates find the editor gone and touch nothing

    EXPECT_EQ (processor.delayParameter->get(), 20);

    openEditor();
    EXPECT_EQ (delaySlider().getValue(), 20.0) << "a new editor shows the current delay";
}
