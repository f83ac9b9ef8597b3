/*
 * Fills the host's collection from what a throwaway processor reports. The effect's descriptor
 * receives names, category, creator functions and then its components, and joins the collection
 * only when all of that has succeeded. Each step hands back a Result, and the first failure
 * travels straight up to the caller. The processor is made and destroyed on the message thread,
 * while the questions put to it in between come from the calling thread. The package's own details
 * are written last, once the effect is in.
 */
#include "EffectDescription.h"

#include "ModuleRuntime.h"
#include "PluginGui.h"
#include "PluginInstance.h"
#include "StemFormats.h"

#include <VantrelIdentity.h>

#include <FrameworkAaxPluginId.h>
#include <FrameworkPluginFilter.h>
#include <core/MessageThreadCalls.h>

#include <vector>

namespace vantrel::aax
{
namespace
{
    constexpr bool succeeded (Result result) noexcept { return result == Result::ok; }

    bool hostSupports (const HostServices* host, StemFormat format)
    {
        return host == nullptr || host->supportsStemFormat (format);
    }

    // Both identifiers come from the same pair of channel sets and differ only in the last
    // argument. Adding properties stops at the first one the host refuses, and the caller then
    // drops the component without adding it to the descriptor.
    Result describeComponent (ComponentDescriptor& component,
                              juce::AudioProcessor& processor,
                              StemFormat input,
                              StemFormat output)
    {
        const auto inputSet = channelSetFor (input);
        const auto outputSet = channelSetFor (output);

        // The framework numbers its layouts from 'a' and builds the IDs from 'j', 'c' or
        // 'y' and those letters, so AAX hosts match them with other builds of the plug-in.
        const auto nativeId = framework::aaxPluginId (processor, inputSet, outputSet, false);
        const auto audioSuiteId = framework::aaxPluginId (processor, inputSet, outputSet, true);

        // Every value is converted to 32 unsigned bits so that one loop can add them all. The two
        // "Disable" macros are inverted on the way: JucePlugin_AAXDisableMultiMono set to 1 gives
        // multiMonoSupport 0.
        const std::pair<Property, std::uint32_t> properties[] {
            {Property::manufacturerId, static_cast<std::uint32_t> (JucePlugin_AAXManufacturerCode)},
            {Property::productId, static_cast<std::uint32_t> (JucePlugin_AAXProductId)},
            {Property::canBypass, JucePlugin_AAXDisableBypass ? 0u : 1u},
            {Property::inputStemFormat, static_cast<std::uint32_t> (input)},
            {Property::outputStemFormat, static_cast<std::uint32_t> (output)},
            {Property::plugInIdNative, static_cast<std::uint32_t> (nativeId)},
            {Property::plugInIdAudioSuite, static_cast<std::uint32_t> (audioSuiteId)},
            {Property::multiMonoSupport, JucePlugin_AAXDisableMultiMono ? 0u : 1u},
            {Property::observesTransportState, 1u},
        };

        for (const auto& [property, value] : properties)
            if (const auto result = component.addProperty (property, value); !succeeded (result))
                return result;

        return Result::ok;
    }

    // Tries every input format against every output format. A pair that the host or the processor
    // turns down is skipped and is not an error, so the result is ok even when no pair is left. A
    // processor without an input bus, for example, is tried only as "none" to each output format.
    Result describeComponents (EffectDescriptor& descriptor, juce::AudioProcessor& processor, const HostServices* host)
    {
        // A processor without buses in one direction is offered only "none" there.
        const auto formatsFor = [&processor] (bool isInput)
        {
            if (processor.getBusCount (isInput) == 0)
                return std::vector<StemFormat> {StemFormat::none};

            return std::vector<StemFormat> (std::begin (stemFormats), std::end (stemFormats));
        };

        for (const auto input : formatsFor (true))
        {
            for (const auto output : formatsFor (false))
            {
                if (!hostSupports (host, input) || !hostSupports (host, output))
                    continue;

                const auto layout = mainBusesLayout (processor, channelSetFor (input), channelSetFor (output));

                if (!processor.checkBusesLayoutSupported (layout))
                    continue;

                auto* component = descriptor.newComponentDescriptor();

                if (component == nullptr)
                    return Result::internalError;

                if (const auto result = describeComponent (*component, processor, input, output); !succeeded (result))
                    return result;

                // Handed over only after its properties are complete.
                if (const auto result = descriptor.addComponent (component); !succeeded (result))
                    return result;
            }
        }

        return Result::ok;
    }

    Result describeEffectUsing (EffectDescriptor& descriptor, juce::AudioProcessor& processor, const HostServices* host)
    {
        // The main name goes to the front, and removing duplicates keeps the first occurrence, so
        // it stays first even if the processor lists it again: alternates "A", "B" with the main
        // name "B" become "B", "A". The comparison is case-sensitive, so "Abc" and "ABC" both
        // remain.
        auto names = processor.getAlternateDisplayNames();
        names.insert (0, JucePlugin_Name);
        names.removeDuplicates (false);

        for (const auto& name : names)
            if (const auto result = descriptor.addName (name.toRawUTF8()); !succeeded (result))
                return result;

        if (const auto result = descriptor.addCategory (static_cast<std::uint32_t> (identity::aaxCategory)); !succeeded (result))
            return result;

#ifdef JucePlugin_AAXPageTableFile
        if (const auto result = descriptor.addResourceInfo (ResourceType::pageTable, JucePlugin_AAXPageTableFile); !succeeded (result))
            return result;
#endif

        if (const auto result = descriptor.setEffectGuiCreator (&PluginGui::create); !succeeded (result))
            return result;

        if (const auto result = descriptor.setEffectParametersCreator (&PluginInstance::create); !succeeded (result))
            return result;

        return describeComponents (descriptor, processor, host);
    }
} // namespace

Result describeEffect (Collection& collection, const HostServices* host)
{
    // Declared before the processor so that it is destroyed after it: the message thread has to
    // exist for both calls below.
    const juce::SharedResourcePointer<ModuleRuntime> runtime;

    // Made and destroyed on the module's message thread like every other processor.
    std::unique_ptr<juce::AudioProcessor> processor;
    // The lambda writes to a local by reference and the result is read right below, so this relies
    // on the call having finished when it returns.
    core::callOnMessageThread ([&processor]
                               { processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_AAX); });

    // Stays in place when either the processor or the descriptor cannot be made.
    auto result = Result::internalError;

    if (processor != nullptr)
    {
        if (auto* descriptor = collection.newDescriptor())
        {
            result = describeEffectUsing (*descriptor, *processor, host);

            if (succeeded (result))
                result = collection.addEffect (identity::aaxIdentifier, descriptor);
        }
    }

    // Comes before the result is looked at, so the early returns below cannot leave the processor
    // to the unique_ptr's destructor, which would run on the calling thread.
    core::callOnMessageThread ([&processor]
                               { processor.reset(); });

    if (!succeeded (result))
        return result;

    if (const auto named = collection.setManufacturerName (JucePlugin_Manufacturer); !succeeded (named))
        return named;

    for (const auto* packageName : {JucePlugin_Desc, JucePlugin_Name})
        if (const auto added = collection.addPackageName (packageName); !succeeded (added))
            return added;

    return collection.setPackageVersion (static_cast<std::uint32_t> (JucePlugin_VersionCode));
}
} // namespace vantrel::aax
