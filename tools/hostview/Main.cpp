/*
 * Turns the command line into options and hands the module to the inspector its file extension
 * selects. Control runs from JUCE start-up through parsing and an existence check to one
 * inspector, whose result becomes the exit code. Bad usage gives 2; a path that does not exist or
 * an extension it does not know gives 1.
 */
#include "HostView.h"

#include <iostream>

namespace
{
void printUsage()
{
    std::cout << "usage: vantrel-inspect [--rate HZ] [--delay-ms MS] <module>\n"
                 "  module: a Vantrel.vst3 bundle, a Vantrel.clap file, a Vantrel.aaxplugin bundle\n"
                 "          or a Vantrel.lv2 bundle\n"
                 "  --rate      sample rate to prepare at (default 48000)\n"
                 "  --delay-ms  delay to set before preparing, 0 to 1000 (default: the plug-in's own)\n";
}

// Returns nothing for input it cannot use, so the caller needs a single check. An unknown option,
// an option with no value after it and a second module path all reach the final else.
std::optional<InspectOptions> parseArguments (const juce::StringArray& args)
{
    InspectOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();

        if (arg == "--rate" && hasValue)
        {
            // Text with no leading number parses as 0. The negated comparison then rejects 0,
            // negatives and NaN alike.
            options.sampleRate = args[++i].getDoubleValue();
            if (!(options.sampleRate > 0.0))
                return {};
        }
        else if (arg == "--delay-ms" && hasValue)
        {
            const auto text = args[++i];
            // Digits only, so "-5" and "2.5" are refused; 1000 passes and 1001 does not.
            if (!text.containsOnly ("0123456789") || text.isEmpty() || text.getIntValue() > 1000)
                return {};
            options.delayMs = text.getIntValue();
        }
        else if (!arg.startsWith ("--") && options.module == juce::File())
        {
            options.module = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        }
        else
        {
            return {};
        }
    }

    if (options.module == juce::File())
        return {};

    return options;
}
} // namespace

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int main (int argc, char* argv[])
{
    // Declared first so that JUCE stays initialised until the chosen inspector has returned.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = parseArguments (args);

    if (!options.has_value())
    {
        printUsage();
        return 2;
    }

    if (!options->module.exists())
    {
        std::cerr << "no such module: " << options->module.getFullPathName() << "\n";
        return 1;
    }

    const auto extension = options->module.getFileExtension().toLowerCase();

    if (extension == ".vst3")
        return inspectVst3 (*options);

    if (extension == ".clap")
        return inspectClap (*options);

    if (extension == ".aaxplugin")
        return inspectAax (*options);

#if VANTREL_INSPECT_LV2
    if (extension == ".lv2")
        return inspectLv2 (*options);
#endif

    std::cerr << "not a module this tool knows: " << options->module.getFullPathName() << "\n";
    return 1;
}
