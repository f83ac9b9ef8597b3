#pragma once

#include <VantrelTest.h>

#include <gtest/gtest.h>

#include <memory>

/** Counts the latency announcements a host would receive. */
struct LatencyAnnouncements final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
        {
            ++count;
            lastLatency = processor->getLatencySamples();
        }
    }

    int count = 0;
    int lastLatency = -1;
};

/** A processor made the way every format binding makes one, with a listener attached. */
class ProcessorFixture : public ::testing::Test
{
protected:
    ProcessorFixture()
        : plugin (createPluginFilter())
        , processor (dynamic_cast<VantrelTest&> (*plugin))
    {
        plugin->addListener (&announcements);
    }

    ~ProcessorFixture() override { plugin->removeListener (&announcements); }

    /** Sets the delay as a host or the editor's slider does, on the message thread. */
    void setDelay (int ms)
    {
        auto& parameter = *processor.delayParameter;
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (ms)));
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock block;
        plugin->getStateInformation (block);
        return block;
    }

    void restoreState (const juce::MemoryBlock& block)
    {
        plugin->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    std::unique_ptr<juce::AudioProcessor> plugin;
    VantrelTest& processor;
    LatencyAnnouncements announcements;
};
