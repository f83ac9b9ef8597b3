/*
 * Inspects a VST3 module through JUCE's plug-in hosting and prints its description, channels,
 * parameters and latency. The scan gives a description, the description gives an instance, and the
 * parameter loop picks out the delay that is set before preparing. The message loop runs after
 * setting the delay and again after preparing, ahead of the latency reading. An empty scan or a
 * failed creation returns 1.
 */
#include "Inspect.h"

#include <VantrelTest.h>

#include <iostream>

namespace
{
    // The framework's VST3 parameter ID: the identifier's string hash with bit 31 cleared.
    juce::String vst3ParameterIdFor (const juce::String& parameterId)
    {
        // Returned as decimal text because hosted parameters give their IDs as strings; a hash of
        // -1 becomes "2147483647".
        return juce::String (static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu);
    }

    // The framework's Windows host loads the path it is given as the module file; hosts of
    // today's format look inside the bundle folder, where this build puts it.
    juce::File moduleFileFor (const juce::File& bundle)
    {
#if JUCE_WINDOWS && JUCE_64BIT
        // A folder such as Vantrel.vst3 maps to Contents/x86_64-win/Vantrel.vst3 inside it; a
        // plain file is passed on unchanged.
        if (bundle.isDirectory())
            return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
#endif
        return bundle;
    }
} // namespace

// What a VST3 host sees, through the framework's own VST3 hosting.
int inspectVst3 (const InspectOptions& options)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, moduleFileFor (options.module).getFullPathName());

    if (types.isEmpty())
    {
        std::cerr << "no VST3 plug-in found in " << options.module.getFullPathName() << "\n";
        return 1;
    }

    // Only the first type found is described and created, even if the module holds several.
    const auto& description = *types.getFirst();
    std::cout << options.module.getFileName() << " (VST3)\n"
              << "  name:       " << description.name << "\n"
              << "  vendor:     " << description.manufacturerName << "\n"
              << "  version:    " << description.version << "\n"
              << "  category:   " << description.category << "\n"
              << "  identifier: " << description.createIdentifierString() << "\n";

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, options.sampleRate, options.blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << "could not create an instance: " << error << "\n";
        return 1;
    }

    std::cout << "  buses:      " << instance->getTotalNumInputChannels() << " in, "
              << instance->getTotalNumOutputChannels() << " out\n"
              << "  parameters:\n";

    // Borrowed from the instance, which owns its parameters; stays null if no ID matches.
    juce::AudioProcessorParameter* delay = nullptr;

    for (auto* parameter : instance->getParameters())
    {
        // A parameter without a hosted ID is listed by its index instead and can never be taken
        // for the delay.
        const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        std::cout << "    " << (withId != nullptr ? withId->getParameterID() : juce::String (parameter->getParameterIndex()))
                  << "  \"" << parameter->getName (100) << "\""
                  << "  value " << parameter->getCurrentValueAsText()
                  << (parameter->isAutomatable() ? "  automatable" : "")
                  << "\n";

        if (withId != nullptr && withId->getParameterID() == vst3ParameterIdFor (delayParameterId))
            delay = parameter;
    }

    if (options.delayMs.has_value() && delay != nullptr)
    {
        // The delay parameter spans 0 to 1000 ms in whole steps.
        delay->setValueNotifyingHost (static_cast<float> (*options.delayMs) / 1000.0f);
        // Lets messages queued by the change be handled before the instance is prepared.
        pumpMessages (200);
    }

    instance->prepareToPlay (options.sampleRate, options.blockSize);
    // A latency change can arrive as a restart request through the message loop, so it gets time
    // to run before the latency is read.
    pumpMessages (200);

    const auto delayText = delay != nullptr ? delay->getCurrentValueAsText() : juce::String ("?");
    std::cout << "latency: " << instance->getLatencySamples() << " samples at "
              << juce::String (options.sampleRate, 0) << " Hz (" << delayText << " ms)\n";

    // Balances prepareToPlay before the instance is destroyed on return.
    instance->releaseResources();
    return 0;
}
