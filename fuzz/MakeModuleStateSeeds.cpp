// Writes the seed corpora of fuzz_vst3_state and fuzz_clap_state from the built modules: the
// states each module really saves for every preset and a custom delay, the VST3 ones with and
// without the binding's trailer and with the bypass on and off, the CLAP ones behind read
// schedules that hand the bytes out whole, in small pieces, cut short and failing.
//
//   vantrel-module-state-seeds <vst3 folder> <clap folder>

#include <VantrelTest.h>
#include <clap/ClapTestHost.h>
#include <vst3/helpers/PluginInstance.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr Vst::ParamID bypassParameterId = 0x62797073;

struct Setting
{
    juce::String name;
    int preset;
    int delayMs; // for the custom entry
};

const std::vector<Setting> settings {
    {"preset-0", 0, 0},
    {"preset-1", 1, 0},
    {"preset-2", 2, 0},
    {"preset-3", 3, 0},
    {"custom-283ms", VantrelTest::customPresetIndex, 283},
};

/** The processor's blob for a setting, as the editor or a host would have left it. */
std::vector<char> processorState (const Setting& setting)
{
    VantrelTest processor;
    if (setting.preset < VantrelTest::customPresetIndex)
        processor.applyPreset (setting.preset);
    else
        *processor.delayParameter = setting.delayMs;

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* first = static_cast<const char*> (block.getData());
    return {first, first + block.getSize()};
}

size_t blobSizeOf (const std::vector<char>& state)
{
    return 8 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (state.data() + 4)) + 1;
}

bool write (const juce::File& folder, const juce::String& name, const std::vector<char>& bytes)
{
    const auto file = folder.getChildFile (name);
    if (!file.replaceWithData (bytes.data(), bytes.size()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

bool writeVst3Seeds (const juce::File& folder)
{
    auto& module = Vst3Module::built();
    if (!module.isLoaded())
    {
        std::cerr << "cannot load the VST3 module: " << module.getError() << "\n";
        return false;
    }

    bool ok = true;

    for (const auto& setting : settings)
    {
        for (const bool bypassed : {false, true})
        {
            PluginInstance plugin {module};
            const auto blob = processorState (setting);
            if (!plugin.isReady() || plugin.loadState (blob) != kResultTrue)
                return false;

            plugin.editParameter (bypassParameterId, bypassed ? 1.0 : 0.0);
            // The module's own message thread catches up with the restored delay.
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

            const auto saved = plugin.saveState();
            const auto name = setting.name + (bypassed ? "-bypassed" : "");
            ok &= write (folder, name, saved);

            if (!bypassed)
                ok &= write (folder, setting.name + "-without-trailer", {saved.begin(), saved.begin() + static_cast<long> (blobSizeOf (saved))});
        }
    }

    return ok;
}

std::vector<char> withSchedule (std::vector<std::uint8_t> schedule, const std::vector<char>& stream)
{
    // Sized once: growing from one element trips a false array-bounds warning in GCC 12 at -O3.
    std::vector<char> bytes (1 + schedule.size() + stream.size());
    bytes[0] = static_cast<char> (schedule.size());
    std::copy (schedule.begin(), schedule.end(), bytes.begin() + 1);
    std::copy (stream.begin(), stream.end(), bytes.begin() + 1 + static_cast<long> (schedule.size()));
    return bytes;
}

std::vector<char> savedByClap (const clap_test::TestHost& host)
{
    struct Out
    {
        static int64_t CLAP_ABI write (const clap_ostream_t* s, const void* buffer, uint64_t size)
        {
            auto& bytes = *static_cast<std::vector<char>*> (s->ctx);
            bytes.insert (bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + size);
            return static_cast<int64_t> (size);
        }
    };

    std::vector<char> bytes;
    const clap_ostream_t stream {&bytes, Out::write};
    host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (&host.plugin(), &stream);
    return bytes;
}

bool writeClapSeeds (const juce::File& folder)
{
    bool ok = true;

    for (const auto& setting : settings)
    {
        clap_test::TestHost host;
        host.createPlugin();
        if (!host.loadState (processorState (setting)))
            return false;

        const auto saved = savedByClap (host);
        ok &= write (folder, setting.name, withSchedule ({}, saved));

        // The same state as hosts' streams hand it out, for the first preset and the custom one.
        if (setting.preset == 0 || setting.preset == VantrelTest::customPresetIndex)
        {
            ok &= write (folder, setting.name + "-one-byte-reads", withSchedule ({1}, saved));
            ok &= write (folder, setting.name + "-uneven-reads", withSchedule ({7, 200, 3}, saved));
            ok &= write (folder, setting.name + "-ends-after-two-reads", withSchedule ({50, 50, 0}, saved));
            ok &= write (folder, setting.name + "-fails-after-two-reads", withSchedule ({50, 50, 255}, saved));
        }
    }

    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vantrel-module-state-seeds <vst3 folder> <clap folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto vst3Folder = here.getChildFile (argv[1]);
    const auto clapFolder = here.getChildFile (argv[2]);

    if (!vst3Folder.createDirectory() || !clapFolder.createDirectory())
        return 1;

    const auto vst3Written = writeVst3Seeds (vst3Folder);
    const auto clapWritten = writeClapSeeds (clapFolder);
    return vst3Written && clapWritten ? 0 : 1;
}
