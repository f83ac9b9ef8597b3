// Whatever a user or another program left in the settings file: reading it never fails and
// never touches the file, and writing afterwards gives exactly the two forms we write.

#include "FuzzSupport.h"

#include <gui/DarkModeButton.h>

#include <cstdint>
#include <cstdlib>

namespace
{
const juce::File& sandbox()
{
    // One private settings folder for the whole run; the user's own is never reached.
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vantrel-settings-fuzz", {});
        f.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", f.getFullPathName().toRawUTF8(), 1);
        return f;
    }();
    return folder;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock writtenForm (bool dark)
{
    const juce::String text = dark ? "{\r\n  \"darkMode\": true\r\n}" : "{\r\n  \"darkMode\": false\r\n}";
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

void warmUp()
{
    sandbox();
    saveDarkModeSetting (false);
    loadDarkModeSetting();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using vantrel::fuzz::check;

    sandbox();
    const auto file = getSettingsFile();
    check (file.getParentDirectory().isAChildOf (sandbox()), "the settings file lies in the sandbox");
    // An empty input leaves no file (the framework deletes it): the first read then creates it.
    check (file.replaceWithData (data, size), "the fuzz input is written as the settings file");
    const auto existed = file.existsAsFile();

    const auto dark = loadDarkModeSetting();
    if (existed)
        check (contentsOf (file) == juce::MemoryBlock (data, size), "reading leaves the file as it was");
    else
        check (!dark && contentsOf (file) == writtenForm (false), "a missing file is created in light mode");

    saveDarkModeSetting (dark);
    check (contentsOf (file) == writtenForm (dark), "a write gives exactly the three-line form");
    check (loadDarkModeSetting() == dark, "what was written reads back");

    return 0;
}
