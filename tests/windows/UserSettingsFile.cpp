/*
 * Holds the real settings path for the lifetime of one object: construction renames a file found
 * there to the backup name, destruction deletes what was written since and renames the backup
 * back.
 */
#include "UserSettingsFile.h"

#include <shlobj.h>
#include <windows.h>

#include <fstream>
#include <iterator>

UserSettingsFile::UserSettingsFile()
    : file (roamingApplicationData() / "Orrisby" / "Vantrel" / "PluginSettings.json")
    , backup (file.parent_path() / "PluginSettings.json.before-test")
{
    std::error_code ignored;
    if (std::filesystem::exists (file, ignored))
        std::filesystem::rename (file, backup, ignored);
}

UserSettingsFile::~UserSettingsFile()
{
    std::error_code ignored;
    // Deleted even when no backup exists, so a file first created during the test does not stay
    // behind.
    std::filesystem::remove (file, ignored);

    if (std::filesystem::exists (backup, ignored))
        std::filesystem::rename (backup, file, ignored);
}

std::optional<std::string> UserSettingsFile::read() const
{
    // Binary mode keeps CR LF pairs as they are on disk.
    std::ifstream stream (file, std::ios::binary);
    if (!stream)
        return std::nullopt;

    return std::string (std::istreambuf_iterator<char> (stream), {});
}

std::filesystem::path UserSettingsFile::roamingApplicationData()
{
    wchar_t folder[MAX_PATH] {};
    if (::SHGetFolderPathW (nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};

    return folder;
}
