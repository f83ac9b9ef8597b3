// Writes the seed corpus of fuzz_state_blob from real processors: the states a host stores,
// and the damaged and foreign variants the restore has to cope with.
//
//   vantrel-state-seeds <folder>

#include <VantrelTest.h>

#include <functional>
#include <iostream>

namespace
{
juce::MemoryBlock save (VantrelTest& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The saved tree, edited, in the same envelope.
juce::MemoryBlock edited (VantrelTest& processor, const std::function<void (juce::XmlElement&)>& edit)
{
    const auto saved = save (processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    edit (*xml);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

bool write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
{
    const auto file = folder.getChildFile (name);
    if (!file.replaceWithData (block.getData(), block.getSize()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vantrel-state-seeds <folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
        return 1;

    bool ok = true;

    {
        VantrelTest processor;
        ok &= write (folder, "default", save (processor));
    }

    for (int preset = 1; preset < VantrelTest::customPresetIndex; ++preset)
    {
        VantrelTest processor;
        processor.applyPreset (preset);
        ok &= write (folder, "preset-" + juce::String (preset), save (processor));
    }

    VantrelTest custom;
    *custom.delayParameter = 283;
    const auto customState = save (custom);
    ok &= write (folder, "custom-283ms", customState);

    ok &= write (folder, "root-in-capitals", edited (custom, [] (juce::XmlElement& xml)
                                                     { xml.setTagName ("PARAMETERS"); }));
    ok &= write (folder, "without-preset", edited (custom, [] (juce::XmlElement& xml)
                                                   { xml.removeAttribute ("preset"); }));
    ok &= write (folder, "truncated", juce::MemoryBlock (customState.getData(), customState.getSize() / 2));

    // Text that stops inside a character made the framework's XML reader read past its end.
    juce::MemoryOutputStream endsInsideACharacter;
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters preset=\"2\">");
    endsInsideACharacter.writeInt (0x21324356);
    endsInsideACharacter.writeInt (static_cast<int> (text.getNumBytesAsUTF8()) + 1);
    endsInsideACharacter << text;
    endsInsideACharacter.writeByte (static_cast<char> (0xe2));
    endsInsideACharacter.writeByte (0);
    ok &= write (folder, "ends-inside-a-character", endsInsideACharacter.getMemoryBlock());

    return ok ? 0 : 1;
}
