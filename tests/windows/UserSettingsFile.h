#pragma once

#include <filesystem>
#include <optional>
#include <string>

/**
    The plug-in's settings file where Windows puts it for the current user:
    <roaming application data>\Orrisby\Vantrel\PluginSettings.json, with the folder asked of
    the system here rather than of the code under test. A file the user already had is moved
    aside while the test runs and put back afterwards.
*/
class UserSettingsFile
{
public:
    UserSettingsFile();
    ~UserSettingsFile();

    UserSettingsFile (const UserSettingsFile&) = delete;
    UserSettingsFile& operator= (const UserSettingsFile&) = delete;

    const std::filesystem::path& path() const { return file; }

    /** The file's bytes, or nothing when there is no such file. */
    std::optional<std::string> read() const;

    /** The folder the system reports for the user's roaming application data. */
    static std::filesystem::path roamingApplicationData();

private:
    std::filesystem::path file;
    std::filesystem::path backup;
};
