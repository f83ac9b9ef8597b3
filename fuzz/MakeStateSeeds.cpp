// Writes the seed corpus of fuzz_state_blob from real processors: the states a host stores,
// and the damaged and foreign variants the restore has to cope with.
//
//   vantrel-state-seeds <folder>

#include <VantrelTest.h>

#include <functional>
#include <iostream>
#include <string>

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

// Any bytes as the text of the framework's envelope.
juce::MemoryBlock envelope (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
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

    // A value the parameter rounds was saved again as it came, not as the delay it gave.
    ok &= write (folder, "fraction-of-a-millisecond", edited (custom, [] (juce::XmlElement& xml)
                                                              { xml.getChildByName ("PARAM")->setAttribute ("value", "283.4"); }));

    // Text the framework's XML reader overran or looped on before the base refused it.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    ok &= write (folder, "ends-inside-a-character", envelope (declaration + "<Parameters preset=\"2\">\xe2"));
    ok &= write (folder, "reference-cut-off-at-the-end", envelope (declaration + "<Parameters preset=\"3\"><PARAM id=\"customDelayMS\" value=\"120.0\"/>&#x"));
    ok &= write (folder, "reference-cut-off-inside-an-entity", envelope (declaration + "<Parameters preset=\"3\">&<a>&#x0;</Parameters>"));
    ok &= write (folder, "instruction-inside-the-tree", envelope (declaration + "<Parameters preset=\"1\">a<?x?>b</Parameters>"));

    return ok ? 0 : 1;
}
