// Writes a VST3 preset file (.vstpreset) with what a VST3 module itself saves at a given delay,
// as a host's "save preset" does: the audio module's state and the controller's, behind the
// format's header (chunk ID "VST3", version, class ID, offset of the chunk list) and followed by
// the chunk list. The Ardour stage loads such a file through Ardour's preset menu.
//
//   vantrel-vstpreset --delay-ms MS <Vantrel.vst3> <out.vstpreset>

#include <vst3/helpers/HostStream.h>
#include <vst3/helpers/PluginInstance.h>
#include <vst3/helpers/Vst3Module.h>

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// The framework's VST3 ID of the delay parameter: the identifier's string hash, bit 31 cleared.
constexpr Vst::ParamID delayParameterId = 0x190CE9B8;

struct Chunk
{
    const char* id;
    std::vector<char> bytes;
};

void writeChunkId (juce::MemoryOutputStream& out, const char* id)
{
    out.write (id, 4);
}

/** The preset file container; every number is little-endian. */
juce::MemoryBlock presetFile (const FUID& classId, const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream out;
    char classText[33] {};
    classId.toString (classText);

    writeChunkId (out, "VST3");
    out.writeInt (1);
    out.write (classText, 32);
    const auto listOffsetAt = out.getPosition();
    out.writeInt64 (0);

    std::vector<juce::int64> offsets;
    for (const auto& chunk : chunks)
    {
        offsets.push_back (out.getPosition());
        out.write (chunk.bytes.data(), chunk.bytes.size());
    }

    const auto listOffset = out.getPosition();
    writeChunkId (out, "List");
    out.writeInt (static_cast<int> (chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        writeChunkId (out, chunks[i].id);
        out.writeInt64 (offsets[i]);
        out.writeInt64 (static_cast<juce::int64> (chunks[i].bytes.size()));
    }

    out.setPosition (listOffsetAt);
    out.writeInt64 (listOffset);
    return out.getMemoryBlock();
}

std::optional<int> parseDelay (const juce::String& text)
{
    if (text.isEmpty() || !text.containsOnly ("0123456789") || text.length() > 4 || text.getIntValue() > 1000)
        return {};
    return text.getIntValue();
}
} // namespace

int main (int argc, char* argv[])
{
    const std::optional<int> delayMs = argc == 5 && juce::String (argv[1]) == "--delay-ms" ? parseDelay (argv[2]) : std::nullopt;

    if (!delayMs.has_value())
    {
        std::cerr << "usage: vantrel-vstpreset --delay-ms MS <Vantrel.vst3> <out.vstpreset>  (MS: 0 to 1000)\n";
        return 2;
    }

    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]);

    Vst3Module module {bundle.getFullPathName().toStdString()};
    const auto classId = module.findClass (kVstAudioEffectClass);

    if (!module.isLoaded() || !classId.has_value())
    {
        std::cerr << "cannot load the VST3 module " << bundle.getFullPathName() << ": " << module.getError() << "\n";
        return 1;
    }

    std::vector<Chunk> chunks;
    {
        PluginInstance plugin {module};
        if (!plugin.isReady())
        {
            std::cerr << "cannot set up an instance: " << plugin.getError() << "\n";
            return 1;
        }

        // The user sets the delay. The parameter holds it at once; the module marks the preset
        // as custom on its own message thread, which gets a moment for it.
        plugin.editParameter (delayParameterId, *delayMs / 1000.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (200));

        IPtr<HostStream> component = owned (new HostStream());
        if (plugin.component().getState (component) != kResultOk || component->getBytes().empty())
        {
            std::cerr << "the audio module saved no state\n";
            return 1;
        }
        chunks.push_back ({"Comp", component->getBytes()});

        IPtr<HostStream> controller = owned (new HostStream());
        if (plugin.controller().getState (controller) == kResultOk && !controller->getBytes().empty())
            chunks.push_back ({"Cont", controller->getBytes()});
    }

    const auto file = presetFile (*classId, chunks);
    if (!target.replaceWithData (file.getData(), file.getSize()))
    {
        std::cerr << "cannot write " << target.getFullPathName() << "\n";
        return 1;
    }

    std::cout << target.getFullPathName() << ": " << *delayMs << " ms, " << file.getSize() << " bytes\n";
    return 0;
}
