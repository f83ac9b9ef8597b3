// The editor as the Windows build makes it: the platform words of the information menu and
// the settings file in the user's roaming application-data folder.

#include "UserSettingsFile.h"

#include <PluginEditor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
struct FormatCase
{
    juce::AudioProcessor::WrapperType wrapperType;
    const char* thirdLine;
};

// GoogleTest finds this by argument-dependent lookup, so it shares the row's namespace; without
// it, a failing case would be shown as raw bytes.
void PrintTo (const FormatCase& row, std::ostream* stream)
{
    *stream << row.thirdLine;
}

class WindowsInfoMenuTest : public ::testing::TestWithParam<FormatCase>
{
protected:
    UserSettingsFile settings; // the editor reads, and may create, the settings file
};
} // namespace

TEST_P (WindowsInfoMenuTest, ThirdLineNamesTheFormatAndWin64Intel)
{
    const auto row = GetParam();

    // As each binding does before it creates the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (row.wrapperType);
    const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // The processor takes the type up while it is being constructed, so the setting is put back at
    // once. Otherwise the next processor made in this process would take on this row's format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // Declared after the processor, so that the editor is destroyed first; it refers to its
    // processor for as long as it lives.
    const std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (plugin->createEditor()));
    ASSERT_NE (editor, nullptr);

    const auto menu = editor->createInfoMenu();
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it {menu}; it.next();)
        lines.add (it.getItem().text);

    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[2], row.thirdLine);
}

// Test names must be unique and free of spaces and hyphens, so they come from the wrapper type,
// such as "VST3", and not from the menu line "VST3 Win64-Intel".
INSTANTIATE_TEST_SUITE_P (Formats,
                          WindowsInfoMenuTest,
                          ::testing::Values (FormatCase {juce::AudioProcessor::wrapperType_VST3, "VST3 Win64-Intel"},
                                             FormatCase {juce::AudioProcessor::wrapperType_AAX, "AAX Win64-Intel"},
                                             FormatCase {juce::AudioProcessor::wrapperType_Undefined, "Undefined Win64-Intel"}),
                          [] (const auto& row)
                          { return std::string (juce::AudioProcessor::getWrapperTypeDescription (row.param.wrapperType)); });

TEST (WindowsSettingsFileTest, LivesUnderTheRoamingApplicationDataFolder)
{
    const UserSettingsFile settings;

    const auto* appData = std::getenv ("APPDATA");
    ASSERT_NE (appData, nullptr);
    EXPECT_EQ (UserSettingsFile::roamingApplicationData(), std::filesystem::path (appData))
        << "the system's roaming folder is %APPDATA%";

    EXPECT_EQ (std::filesystem::path (getSettingsFile().getFullPathName().toWideCharPointer()), settings.path());

    // Both values are saved and loaded, so a loader that merely returned a default would fail one
    // of them. The exact match on the file text also shows that the second save replaces the
    // first.
    saveDarkModeSetting (true);
    EXPECT_EQ (settings.read(), std::optional<std::string> ("{\r\n  \"darkMode\": true\r\n}"));
    EXPECT_TRUE (loadDarkModeSetting());

    saveDarkModeSetting (false);
    EXPECT_EQ (settings.read(), std::optional<std::string> ("{\r\n  \"darkMode\": false\r\n}"));
    EXPECT_FALSE (loadDarkModeSetting());
}
