/*
 * Drives the loading and saving of the dark mode setting against real files in a sandbox. The
 * parameterised test takes each row through one cycle: put the content in place, load, check the
 * file, save the opposite mode, load again. The remaining tests pin the exact bytes written, the
 * location of the file, and what happens when a folder or a file blocks that location. Loading
 * falls back to false on content it refuses, and failures show only in what a later load returns.
 */
#include "helpers/SettingsSandbox.h"

#include <gui/DarkModeButton.h>

#include <gtest/gtest.h>

namespace
{
struct SettingsCase
{
    const char* name;
    // With no content the test skips the write, so the load meets a missing file rather than a
    // short one.
    std::optional<std::string> content; // none: no file
    // What the first load must return. Refused content gives false even when it holds "darkMode":
    // true, so the rows with an empty member name expect false.
    bool readsDark;
};

// Found by the test framework through the type's namespace; without it a failing row would be
// printed as raw bytes.
void PrintTo (const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileTest : public ::testing::TestWithParam<SettingsCase>
{
protected:
    // Built anew for each row, because the framework makes a fresh fixture per test, so no row
    // sees the file of another.
    SettingsSandbox sandbox;
};

std::string nested (int depth)
{
    // nested (2) gives {"darkMode": true, "x": [[]]}. The brackets balance at any depth, so the
    // text is valid JSON and a false result can't come from a syntax error.
    return "{\"darkMode\": true, \"x\": " + std::string (static_cast<size_t> (depth), '[') + std::string (static_cast<size_t> (depth), ']') + "}";
}

// Overlong forms pass the framework's UTF-8 check, and its strings copy them into buffers sized
// for the shortest form: the reader must never copy them as they stand.
std::string overlong (int count)
{
    // Three bytes are added per round, so overlong (40) yields 120 bytes for 40 characters.
    std::string text;
    for (auto i = 0; i < count; ++i)
        text += "\xe0\x80\xb1";
    return text;
}
} // namespace

TEST_P (SettingsFileTest, ReadsTheModeAndLeavesTheFileAloneUntilTheNextSwitch)
{
    const auto c = GetParam();
    if (c.content.has_value())
        sandbox.writeSettingsBytes (*c.content);

    EXPECT_EQ (loadDarkModeSetting(), c.readsDark);

    // Taken from the row and not from the disk, so a load that rewrites an existing file shows up
    // as a difference. Only a missing file gets the default content, which is false.
    const auto expectedAfterLoad = c.content.has_value() ? juce::String::fromUTF8 (c.content->data(), static_cast<int> (c.content->size()))
                                                         : storedSettings (false);
    EXPECT_EQ (sandbox.readSettings(), expectedAfterLoad) << "a missing file is created, any other is not rewritten";

    // Saves the opposite of what was read, so a save that does nothing fails the checks below in
    // every row.
    saveDarkModeSetting (!c.readsDark);

    // Foreign members do not survive a switch: "theme" and "size" from the row
    // ForeignMembersAlongside are gone afterwards.
    EXPECT_EQ (sandbox.readSettings(), storedSettings (!c.readsDark)) << "the switch replaces the whole file";
    EXPECT_EQ (loadDarkModeSetting(), !c.readsDark);
    // Two counts are needed: where a leading dot hides a file, this one skips such names, and the
    // next one looks for just those.
    EXPECT_EQ (sandbox.settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1)
        << "no temporary file is left beside it";
    EXPECT_EQ (sandbox.settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

// Number rows come in pairs around the reader's limits: an 18-digit integer and a 9-digit exponent
// are taken, a 20-digit integer and a 10-digit exponent are refused. The row names become part of
// the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P (
    Files,
    SettingsFileTest,
    ::testing::Values (
        SettingsCase {"Missing", std::nullopt, false},
        SettingsCase {"AsWritten", "{\r\n  \"darkMode\": true\r\n}", true},
        SettingsCase {"OneLine", "{\"darkMode\":true}", true},
        SettingsCase {"OtherWhitespace", "\n\t{ \"darkMode\"\t:\n true }  \n", true},
        SettingsCase {"False", "{\"darkMode\": false}", false},
        SettingsCase {"NonZeroNumber", "{\"darkMode\": 1}", true},
        SettingsCase {"Zero", "{\"darkMode\": 0}", false},
        SettingsCase {"ForeignMembersAlongside", "{\"theme\": \"x\", \"darkMode\": true, \"size\": [1, 2]}", true},
        SettingsCase {"OnlyForeignMembers", "{\"theme\": \"dark\", \"scale\": 2}", false},
        SettingsCase {"Array", "[true]", false},
        SettingsCase {"NotJson", "not json", false},
        SettingsCase {"Empty", "", false},
        SettingsCase {"Truncated", "{\"darkMode\": tr", false},
        SettingsCase {"ModeratelyNested", nested (10), true},
        SettingsCase {"NestedDeepEnoughToExhaustTheStack", nested (200000), false},
        SettingsCase {"EmptyMemberName", "{\"\": 1, \"darkMode\": true}", false},
        SettingsCase {"EmptyMemberNameAfterSpace", "{\"darkMode\": true, \"\" \n :1}", false},
        SettingsCase {"EmptyMemberNameInAnInnerObject", "{\"darkMode\": true, \"x\": [1, {\"a\": 1, \"\"{", false},
        SettingsCase {"EmptyStringsInAnArray", "{\"x\": [\"\", \"\"], \"darkMode\": true}", true},
        SettingsCase {"IntegerTooLongForSixtyFourBits", "{\"x\": [12345678901234567890], \"darkMode\": true}", false},
        SettingsCase {"ExponentTooLongForThirtyTwoBits", "{\"x\": 1.5e1234567890, \"darkMode\": true}", false},
        SettingsCase {"NegativeExponentTooLongForThirtyTwoBits", "{\"x\": 2E-1234567890, \"darkMode\": true}", false},
        SettingsCase {"LongestIntegersAndLongFractions", "{\"x\": [123456789012345678, -123456789012345678, 0.12345678901234567890123, 1.5e+3, 2e-123456789], \"darkMode\": true}", true},
        SettingsCase {"MinusWithoutADigit", "{\"darkMode\": true, \"x\": - a}", false},
        SettingsCase {"NegativeNumbersAndQuotedMinus", "{\"x\": - 1, \"y\": -2.5, \"z\": \"-\", \"darkMode\": true}", true},
        SettingsCase {"EmptyStringValuesAndQuotedColons", "{\"a\": \"\", \"b\": \":\", \"darkMode\": true}", true},
        SettingsCase {"OverlongCharactersInNamesAndStrings", "{\"" + overlong (40) + "\": \"" + overlong (40) + "\", \"darkMode\": true}", true},
        SettingsCase {"FarTooLargeToBeOurs", "{\"darkMode\": true, \"pad\": \"" + std::string (100000, ' ') + "\"}", false}),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST (SettingsFileWrite, ExactBytesForBothModes)
{
    SettingsSandbox sandbox;

    for (const auto dark : {true, false})
    {
        saveDarkModeSetting (dark);

        juce::MemoryBlock bytes;
        // Read as raw bytes, since loading as text could hide a byte-order mark.
        ASSERT_TRUE (sandbox.settingsFile().loadFileAsData (bytes));
        const auto expected = std::string ("{\r\n  \"darkMode\": ") + (dark ? "true" : "false") + "\r\n}";

        // The fixed part is 20 bytes, plus 4 for "true" or 5 for "false". The second pass
        // overwrites the file of the first.
        EXPECT_EQ (bytes.getSize(), dark ? 24u : 25u);
        EXPECT_EQ (bytes.toString().toStdString(), expected) << "CR LF breaks, no byte-order mark, no final break";
    }
}

TEST (SettingsFileLocation, UnderTheUsersConfigFolderWhichIsCreated)
{
    SettingsSandbox sandbox;
    const auto folder = sandbox.root.getChildFile ("Orrisby/Vantrel");
    // Must come before getSettingsFile, which creates the folder as a side effect.
    ASSERT_FALSE (folder.exists());

    EXPECT_EQ (getSettingsFile(), sandbox.settingsFile());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (sandbox.settingsFile().exists()) << "asking for the location writes no file";
}

#if JUCE_LINUX || JUCE_BSD
TEST (SettingsFileLocation, WithoutAnAbsoluteConfigHomeTheFrameworksFolderIsUsed)
{
    SettingsSandbox sandbox;
    const auto* previousHome = std::getenv ("HOME");
    // Copied before setenv, which may invalidate the text getenv returned; afterwards the old
    // pointer is only tested for null.
    const std::string restoreHome = previousHome != nullptr ? previousHome : "";
    ::setenv ("HOME", sandbox.root.getFullPathName().toRawUTF8(), 1);

    // The cast gives the list one element type. Unset and empty are separate cases, and both must
    // be treated like a relative path.
    for (const auto* configHome : {static_cast<const char*> (nullptr), "relative/folder", ""})
    {
        if (configHome == nullptr)
            ::unsetenv ("XDG_CONFIG_HOME");
        else
            ::setenv ("XDG_CONFIG_HOME", configHome, 1);

        EXPECT_EQ (getSettingsFile(), sandbox.root.getChildFile (".config/Orrisby/Vantrel/PluginSettings.json"))
            << (configHome == nullptr ? "unset" : configHome);
    }

    // Reached even after a failed check, because the loop uses EXPECT; an ASSERT there would leave
    // HOME pointing into the sandbox.
    if (previousHome != nullptr)
        ::setenv ("HOME", restoreHome.c_str(), 1);
    else
        ::unsetenv ("HOME");
}
#endif

TEST (SettingsFileFailures, FolderInPlaceOfTheFileIsNeverReplaced)
{
    // A plain delete can remove an empty folder but not one with a file in it, so both are tried.
    for (const auto withContent : {false, true})
    {
        SCOPED_TRACE (withContent ? "folder with a file in it" : "empty folder");
        SettingsSandbox sandbox;
        const auto blocker = sandbox.settingsFile();
        ASSERT_TRUE (blocker.createDirectory());
        if (withContent)
            blocker.getChildFile ("keep.txt").replaceWithText ("mine");

        EXPECT_FALSE (loadDarkModeSetting());
        saveDarkModeSetting (true);

        EXPECT_TRUE (blocker.isDirectory()) << "the user's folder stays";
        EXPECT_FALSE (loadDarkModeSetting()) << "the switch was not persisted";
        EXPECT_EQ (blocker.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
        EXPECT_EQ (blocker.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file is left";
    }
}

TEST (SettingsFileFailures, UnusableLocationIsSilent)
{
    SettingsSandbox sandbox;
    const auto notAFolder = sandbox.blockSettingsFolder();
    ASSERT_TRUE (notAFolder.existsAsFile());

    // A path is still returned although its folder could not be created.
    EXPECT_FALSE (getSettingsFile().getParentDirectory().exists());
    EXPECT_FALSE (loadDarkModeSetting());
    saveDarkModeSetting (true);
    EXPECT_FALSE (loadDarkModeSetting());
    // The file that stands in the way keeps its content after the failed save.
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");
}
