#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

#if !JUCE_WINDOWS
// Each test process picks its own folder: ctest runs them side by side.
#include <unistd.h>
#endif

/**
    Keeps the tests away from the real user's settings while it lives.

    On Linux the per-user settings folder is pointed at a fresh temporary folder. Windows
    takes the folder from the system, which no variable redirects: there the user's own
    application-data folder is used, with the maker's folder in it moved aside until the
    sandbox goes.
*/
class SettingsSandbox
{
public:
#if JUCE_WINDOWS
    SettingsSandbox()
    {
        if (makersFolder().exists())
        {
            aside = makersFolder().getNonexistentSibling (false);
            makersFolder().moveFileTo (aside);
        }
    }

    ~SettingsSandbox()
    {
        makersFolder().deleteRecursively();

        if (aside != juce::File())
            aside.moveFileTo (makersFolder());
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#else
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

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vantrel-settings-" + juce::String (::getpid()) + "-", {}, false);
#endif

    /** Where the settings file must be: typed out here, not taken from the code under test. */
    juce::File settingsFile() const { return root.getChildFile ("Orrisby/Vantrel/PluginSettings.json"); }

    void writeSettings (const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (text, false, false, nullptr);
    }

    // The bytes as they stand: the framework writes a string's text in its shortest form.
    void writeSettingsBytes (const std::string& bytes) const
    {
        settingsFile().getParentDirectory().createDirectory();
        // Writing no data deletes the file.
        if (bytes.empty())
            settingsFile().replaceWithText ({});
        else
            settingsFile().replaceWithData (bytes.data(), bytes.size());
    }

    juce::String readSettings() const { return settingsFile().loadFileAsString(); }

    /** Makes the settings folder impossible to create: a plain file, returned here, stands
        where a folder on its path must be. No one, an administrator or root included, can
        create folders under a file. */
    juce::File blockSettingsFolder() const
    {
#if JUCE_WINDOWS
        const auto notAFolder = makersFolder();
#else
        const auto notAFolder = root.getChildFile ("config-is-a-file");
        pointAt (notAFolder);
#endif
        notAFolder.replaceWithText ("x");
        return notAFolder;
    }

private:
#if JUCE_WINDOWS
    juce::File makersFolder() const
    {
        return root.getChildFile ("Orrisby");
    }

    juce::File aside;
#else
    /** Makes the given folder the user's application-data folder. */
    static void pointAt (const juce::File& folder) { ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1); }

    std::optional<juce::String> previous;
#endif
};

/** The exact bytes the plug-in writes for each mode. */
inline juce::String storedSettings (bool darkMode)
{
    return darkMode ? "{\r\n  \"darkMode\": true\r\n}" : "{\r\n  \"darkMode\": false\r\n}";
}
