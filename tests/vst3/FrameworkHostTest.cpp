#include "helpers/ForeignThreadAssertions.h"
#include "helpers/Vst3Module.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>

namespace
{
/** Runs the host's message loop until the condition holds or five seconds have passed. */
template <typename Condition>
bool pumpUntil (Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& vst3Id)
{
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == vst3Id)
                return parameter;

    return nullptr;
}
} // namespace

// The framework's own VST3 hosting, as an independent host implementation, loads the bundle
// from its path, as a scanning host would.
TEST (FrameworkHostTest, LoadsPreparesAndFollowsTheDelay)
{
    const ForeignThreadAssertions foreignThreadAssertions;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
#if defined(_WIN32)
    // The framework's Windows hosting opens the path it is given as the module file.
    const auto path = Vst3Module::binaryPathFor (Vst3Module::builtBundle());
#else
    const auto path = Vst3Module::builtBundle();
#endif
    format.findAllTypesForFile (types, path);

    ASSERT_EQ (types.size(), 1) << "only the audio module is a plug-in; the compatibility class is not listed";
    const auto& description = *types.getFirst();
    EXPECT_EQ (description.name, "Vantrel");
    EXPECT_EQ (description.manufacturerName, "Orrisby");
    EXPECT_EQ (description.version, "1.2.4");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);

    // Later releases of the framework write a module information file into the bundle, and
    // their hosting then lists the module from that file, which has no channel counts; the
    // loaded instance describes its buses either way.
    const auto listedFromModuleInfo = juce::File (Vst3Module::builtBundle()).getChildFile ("Contents/Resources/moduleinfo.json").existsAsFile();

    if (!listedFromModuleInfo)
    {
        EXPECT_EQ (description.numInputChannels, 2);
        EXPECT_EQ (description.numOutputChannels, 2);
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_EQ (instance->getParameters().size(), 2);

    const auto loaded = instance->getPluginDescription();
    EXPECT_EQ (loaded.numInputChannels, 2);
    EXPECT_EQ (loaded.numOutputChannels, 2);

    auto* delay = findParameter (*instance, "420276664"); // 0x190CE9B8
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getName (100), "Custom Delay (ms)");
    EXPECT_FALSE (delay->isAutomatable());
    EXPECT_EQ (delay->getValue(), 1.0f);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, findParameter (*instance, "1652125811")); // 0x62797073
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_TRUE (bypass->isAutomatable());

    // The host reads the latency again when the plug-in asks it to restart.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (pumpUntil ([&]
                            { return instance->getLatencySamples() == 48000; }))
        << instance->getLatencySamples();

    delay->setValueNotifyingHost (0.009f);
    EXPECT_TRUE (pumpUntil ([&]
                            { return instance->getLatencySamples() == 431; }))
        << instance->getLatencySamples();
    EXPECT_EQ (delay->getCurrentValueAsText(), "9");

    instance->releaseResources();
    instance.reset();

    RecordProperty ("restartsFromThePluginsOwnThread", foreignThreadAssertions.getCount());
}
