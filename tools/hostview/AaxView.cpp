/*
 * Loads an AAX module, plays the host's part far enough to get a description and one instance out
 * of it, and prints both. The module registers into a recorder, whose record supplies the printed
 * properties and the function that creates the instance. The instance is then initialised, given a
 * delay if one was asked for, and configured for the sample rate, after which the latency it
 * reported to the controller object is printed. The exit code is 0 only if that last line is
 * reached.
 */
#include "HostView.h"

#include <host/DescriptionRecorder.h>
#include <host/HostText.h>
#include <host/LoadedModule.h>

#include <iostream>
#include <mutex>
#include <optional>

namespace
{
using namespace vantrel::aax;

/** A host that runs every stream format. */
struct AnyFormatHost final : HostServices
{
    bool supportsStemFormat (StemFormat) const override { return true; }
};

/** Remembers the latency the instance last reported. */
struct LatencyController final : Controller
{
    Result setSignalLatency (std::int32_t samples) override
    {
        // The lock lets a report arrive on a different thread from the one that reads it through
        // last(). A later report replaces an earlier one.
        const std::lock_guard<std::mutex> guard (lock);
        latest = samples;
        return Result::ok;
    }

    std::optional<std::int32_t> last()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return latest;
    }

    std::mutex lock;
    std::optional<std::int32_t> latest;
};

std::string yesNo (const std::optional<std::uint32_t>& value)
{
    // There are three outcomes: a property that was not set prints "?", which keeps it apart from
    // one that was set to 0 and prints "no".
    return !value.has_value() ? "?" : (*value != 0 ? "yes" : "no");
}

std::string formatOf (const std::optional<std::uint32_t>& value)
{
    return value.has_value() ? host::toString (static_cast<StemFormat> (*value)) : "?";
}

std::string codeOf (const std::optional<std::uint32_t>& value)
{
    return value.has_value() ? host::fourCharText (*value) + " (" + host::hex32 (*value) + ")" : "?";
}

std::string valueText (EffectParameters& instance, const char* id, double value)
{
    char text[64] {};
    return instance.parameterValueString (id, value, 31, text, sizeof (text)) == Result::ok ? text : "?";
}

void printDescription (const host::DescriptionRecord& description, std::uint64_t reportedSdkVersion)
{
    // front() needs at least one effect; inspectAax turns away an empty record before it gets
    // here.
    const auto& [identifier, effect] = description.effects.front();

    char version[32];
    // The cast makes the argument match %llX whatever type std::uint64_t is. The prefix, sixteen
    // digits and the terminator take 19 of the 32 bytes.
    std::snprintf (version, sizeof (version), "0x%016llX", static_cast<unsigned long long> (reportedSdkVersion));

    std::cout << "  SDK version:  " << version << "\n"
              << "  effect:       " << identifier << "\n"
              << "  names:       ";
    for (const auto& name : effect.names)
        std::cout << " \"" << name << "\"";

    std::cout << "\n  manufacturer:";
    for (const auto& name : description.manufacturerNames)
        std::cout << " \"" << name << "\"";

    std::cout << "\n  packages:    ";
    for (const auto& name : description.packageNames)
        std::cout << " \"" << name << "\"";
    for (const auto packageVersion : description.packageVersions)
        std::cout << ", version " << host::hex32 (packageVersion);

    std::cout << "\n  category:    ";
    for (const auto category : effect.categories)
        std::cout << " " << category << (category == 0 ? " (none)" : "");

    std::cout << "\n  page table:   " << (effect.resources.empty() ? "none" : effect.resources.front().second) << "\n"
              << "  components:\n";

    for (const auto& component : effect.components)
    {
        std::cout << "    " << formatOf (component.property (Property::inputStemFormat))
                  << " -> " << formatOf (component.property (Property::outputStemFormat)) << "\n"
                  << "      native ID " << codeOf (component.property (Property::plugInIdNative))
                  << ", AudioSuite ID " << codeOf (component.property (Property::plugInIdAudioSuite)) << "\n"
                  << "      manufacturer " << codeOf (component.property (Property::manufacturerId))
                  << ", product " << codeOf (component.property (Property::productId)) << "\n"
                  << "      can bypass " << yesNo (component.property (Property::canBypass))
                  << ", multi-mono " << yesNo (component.property (Property::multiMonoSupport))
                  << ", observes transport " << yesNo (component.property (Property::observesTransportState)) << "\n";
    }
}

void printParameters (EffectParameters& instance)
{
    std::cout << "  parameters:\n";

    for (std::int32_t i = 0; i < instance.parameterCount(); ++i)
    {
        ParameterInfo info;
        // An index whose info cannot be read is passed over, and the parameters after it are still
        // printed.
        if (instance.parameterInfo (i, info) != Result::ok)
            continue;

        double value = 0.0;
        instance.parameterNormalizedValue (info.id, value);

        std::cout << "    " << info.id << "  \"" << info.name << "\" (\"" << info.shortName << "\")"
                  << "  " << info.numberOfSteps << " steps, "
                  << (info.type == ParameterType::discrete ? "discrete" : "continuous")
                  << (info.taper == Taper::linear ? ", linear" : "")
                  << (info.automatable ? ", automatable" : ", not automatable")
                  << "  value " << valueText (instance, info.id, value) << "\n";
    }
}
} // namespace

// What an AAX host sees, through our stand-in for the AAX host interface.
int inspectAax (const InspectOptions& options)
{
    const auto bundle = options.module.getFullPathName().toStdString();
    host::LoadedModule module (bundle);

    if (!module.isLoaded())
    {
        std::cerr << "cannot load the AAX module: " << module.loadError() << "\n";
        return 1;
    }

    AnyFormatHost services;
    std::uint64_t reportedSdkVersion = 0;
    host::DescriptionRecorder recorder;

    // The calls run from left to right and stop at the first failure. The check for an empty
    // record has to come last, because registerPlugin is what fills the recorder.
    if (module.startup (&services) != Result::ok || module.getSdkVersion (&reportedSdkVersion) != Result::ok || module.registerPlugin (&services, &recorder) != Result::ok || recorder.record().effects.empty())
    {
        std::cerr << "the AAX module did not describe an effect\n";
        module.shutdown (&services);
        return 1;
    }

    // Both names refer into the recorder without copying, so it must stay alive and unchanged
    // while they are in use.
    const auto& description = recorder.record();
    const auto& effect = description.effects.front().second;

    std::cout << options.module.getFileName() << " (AAX)\n";
    printDescription (description, reportedSdkVersion);

    // An instance on the last component offered: stereo for this plug-in.
    int result = 1;
    // Declared outside the block below, so that it outlives the instance, which is given its
    // address.
    LatencyController controller;

    if (effect.createParameters != nullptr && !effect.components.empty())
    {
        const auto& component = effect.components.back();
        // A component without the property counts as stem format value 0.
        const auto input = static_cast<StemFormat> (component.property (Property::inputStemFormat).value_or (0));
        const auto output = static_cast<StemFormat> (component.property (Property::outputStemFormat).value_or (0));

        // The instance belongs to this block and is gone at its closing brace, before the module
        // is shut down. Its code lives in the module, so that order must hold.
        host::InstancePtr instance (effect.createParameters());

        if (instance != nullptr && instance->initialize (&controller, input, output) == Result::ok)
        {
            printParameters (*instance);

            // The delay parameter spans 0 to 1000 ms in whole steps.
            const auto* delayId = "customDelayMS";
            // The instance takes normalised values, so a request for 250 ms is passed as 250 /
            // 1000 = 0.25. Without a request the plug-in's default stays in place.
            if (options.delayMs.has_value())
                instance->setParameterNormalizedValue (delayId, static_cast<double> (*options.delayMs) / 1000.0);

            double delay = 0.0;
            instance->parameterNormalizedValue (delayId, delay);

            // The configuration has to succeed before the report is looked at. An instance that
            // configures but has reported no latency counts as a failure, which also keeps the
            // dereference below from meeting an empty optional.
            if (instance->setAudioConfiguration (options.sampleRate, options.blockSize) == Result::ok && controller.last().has_value())
            {
                std::cout << "latency: " << *controller.last() << " samples at "
                          << juce::String (options.sampleRate, 0) << " Hz (" << valueText (*instance, delayId, delay) << " ms)\n";
                result = 0;
            }
        }

        if (result != 0)
            std::cerr << "could not create and prepare an instance\n";
    }

    module.shutdown (&services);
    return result;
}
