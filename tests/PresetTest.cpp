/*
 * Checks presets directly on the processor, without an editor: applying one sets the index and, if
 * the delay differs, writes the delay, which in turn updates the latency.
 */
#include "helpers/ProcessorFixture.h"

using PresetTest = ProcessorFixture;

TEST_F (PresetTest, NewProcessorStartsOnTheFirstPresetsDelay)
{
    EXPECT_EQ (processor.presetIndex, 0);
    EXPECT_EQ (processor.delayParameter->get(), VantrelTest::presetDelaysMs[0]);
    EXPECT_FALSE (processor.presetLoading);
}

TEST_F (PresetTest, PresetWithANewDelayKeepsItsIndexAndAnnouncesTheLatency)
{
    plugin->prepareToPlay (48000.0, 512);
    const auto before = announcements.count;

    processor.applyPreset (2);

    EXPECT_EQ (processor.delayParameter->get(), 40);
    EXPECT_EQ (processor.presetIndex, 2) << "the change callback must not mark a preset as custom";
    EXPECT_FALSE (processor.presetLoading);
    EXPECT_EQ (plugin->getLatencySamples(), 1920);
    // The latency drops from 48000 to 1920 samples, 40 ms at 48 samples each, and a changed
    // latency is announced twice.
    EXPECT_EQ (announcements.count, before + 2);
}

TEST_F (PresetTest, PresetWithTheCurrentDelayOnlySetsTheIndex)
{
    plugin->prepareToPlay (48000.0, 512);
    setDelay (1000);
    // Set by hand so that the 0 expected below must come from applyPreset, as the delay already
    // equals that of the first preset.
    processor.presetIndex = VantrelTest::customPresetIndex;
    const auto before = announcements.count;

    processor.applyPreset (0);

    EXPECT_EQ (processor.presetIndex, 0);
    EXPECT_EQ (announcements.count, before) << "nothing is written, so the host hears nothing";
}

TEST_F (PresetTest, OnlyTheFourNamedPresetsCanBeApplied)
{
    setDelay (777);

    // Values below the range, the custom marker itself and values above it must all leave the
    // delay and the index alone.
    for (const auto index : {-1, VantrelTest::customPresetIndex, 5, 100})
        processor.applyPreset (index);

    EXPECT_EQ (processor.delayParameter->get(), 777);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
}
