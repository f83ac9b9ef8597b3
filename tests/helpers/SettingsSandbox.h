#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

/**
    Points the per-user settings folder at a fresh temporary folder while it lives, so no
    test ever reads or writes the real user's settings.
*/
class SettingsSandbox
{
public:
    SettingsSandbox()
    {
        if (const auto* value = std::getenv ("XDG_CONFIG_HOME"))
            previous = value;

        root.createDirectory();
        pointAt (root);
    }

    ~SettingsSandbox()
    {
        if (previous.has_value())
            ::setenv ("XDG_CONFIG_HOME", previous->toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");

        root.deleteRecursively();
    }

    /** Makes the given folder the user's application-data folder. */
    static void pointAt (const juce::File& folder) { ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1); }

    /** Where the settings file must be: typed out here, not taken from the code under test. */
    juce::File settingsFile() const { return root.getChildFile ("Orrisby/Vantrel/PluginSettings.json"); }

    void writeSettings (const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (text, false, false, nullptr);
    }

    juce::String readSettings() const { return settingsFile().loadFileAsString(); }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vantrel-settings-", {}, false);

private:
    std::optional<juce::String> previous;
};

/** The exact bytes the plug-in writes for each mode. */
inline juce::String storedSettings (bool darkMode)
{
    return darkMode ? "{\r\n  \"darkMode\": true\r\n}" : "{\r\n  \"darkMode\": false\r\n}";
}
