// What Windows reads from each delivered module file, asked through the Windows API as the
// loader, Explorer and installers ask it: the exports, the DLLs it imports, the version
// resource and the manifest. Every module the build delivers is checked.

#include "helpers/ModuleLibrary.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
/** A module file the build delivers, as the build description lists them. */
struct Deliverable
{
    // Also names the test instances, so it must be unique and made of characters GoogleTest
    // accepts in a test name.
    const char* target;
    const char* file; // relative to this program's folder
};

const Deliverable deliverables[] = {
#include <WindowsDeliverables.inc>
};

// GoogleTest finds this through the argument's namespace and uses it in its messages; without it,
// the struct would print as raw bytes.
void PrintTo (const Deliverable& module, std::ostream* stream)
{
    *stream << module.target;
}

// Both kinds need the invoker's level. The first also needs exactly one dependency, on the common
// controls; the second must have none.
enum class Manifest
{
    invokerAndCommonControls,
    invokerOnly
};

/** What Windows must read from each module file, by its name. */
struct ModuleFacts
{
    const char* fileName;
    // The complete set, in any order: one export too many fails just as a missing one does.
    std::vector<std::string> exports;
    // False means the resource must be absent, not merely that it goes unchecked.
    bool versionResource;
    Manifest manifest;
};

const ModuleFacts moduleFacts[] {
    {"Vantrel.vst3", {"GetPluginFactory", "InitDll", "ExitDll"}, true, Manifest::invokerAndCommonControls},
    {"Vantrel.clap", {"clap_entry"}, false, Manifest::invokerAndCommonControls},
    {"Vantrel.aaxplugin",
     {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow", "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"},
     true,
     Manifest::invokerOnly},
};

std::filesystem::path pathOf (const Deliverable& module)
{
    return std::filesystem::absolute (getTestProgramFolder() / module.file);
}

// Compares the file name alone, so the folders above it don't matter. An unknown name gives null,
// which SetUp turns into a failure.
const ModuleFacts* factsFor (const Deliverable& module)
{
    const auto name = std::filesystem::path (module.file).filename().string();

    for (const auto& facts : moduleFacts)
        if (name == facts.fileName)
            return &facts;

    return nullptr;
}

/** The module mapped as an image without running any of its code. */
class MappedImage
{
public:
    // The image flag lays the sections out at their virtual addresses, which at relies on; mapped
    // as a plain data file, they would lie at their file offsets. On failure the handle is null,
    // so a test must check it before reading tables.
    explicit MappedImage (const std::filesystem::path& file)
        : module (::LoadLibraryExW (file.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE))
    {
    }

    ~MappedImage()
    {
        if (module != nullptr)
            ::FreeLibrary (module);
    }

    // A copy would free the same handle a second time.
    MappedImage (const MappedImage&) = delete;
    MappedImage& operator= (const MappedImage&) = delete;

    HMODULE handle() const { return module; }

    template <typename Type>
    const Type* at (DWORD rva) const
    {
        // A handle of a module loaded as data carries flags in its low bits.
        const auto base = reinterpret_cast<const char*> (reinterpret_cast<uintptr_t> (module) & ~uintptr_t {3});
        // A handle of 0x10002 gives the base 0x10000, so RVA 0x1000 is read at 0x11000. The
        // pointer is valid only while this object lives.
        return reinterpret_cast<const Type*> (base + rva);
    }

    const IMAGE_DATA_DIRECTORY& directory (int index) const
    {
        // The DOS header is at the very start, and its e_lfanew field gives the offset of the NT
        // headers.
        const auto* dos = at<IMAGE_DOS_HEADER> (0);
        // The data directories lie at another offset in 32-bit headers, so this reads 64-bit
        // modules only.
        const auto* nt = at<IMAGE_NT_HEADERS64> (static_cast<DWORD> (dos->e_lfanew));
        return nt->OptionalHeader.DataDirectory[index];
    }

    std::vector<std::string> exportedNames() const
    {
        const auto& entry = directory (IMAGE_DIRECTORY_ENTRY_EXPORT);
        // A zero address means the module has no export table.
        if (entry.VirtualAddress == 0)
            return {};

        const auto* exports = at<IMAGE_EXPORT_DIRECTORY> (entry.VirtualAddress);
        // This table holds RVAs, each leading to a null-terminated name. Functions exported by
        // ordinal alone have no entry in it.
        const auto* names = at<DWORD> (exports->AddressOfNames);

        std::vector<std::string> result;
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            result.emplace_back (at<char> (names[i]));

        return result;
    }

    std::vector<std::string> importedLibraries() const
    {
        const auto& entry = directory (IMAGE_DIRECTORY_ENTRY_IMPORT);
        std::vector<std::string> result;

        if (entry.VirtualAddress == 0)
            return result;

        // The import table carries no count; a zeroed descriptor ends it. Delay-loaded libraries
        // are kept in another directory and are not listed here.
        for (const auto* import = at<IMAGE_IMPORT_DESCRIPTOR> (entry.VirtualAddress); import->Name != 0; ++import)
            result.emplace_back (at<char> (import->Name));

        return result;
    }

private:
    HMODULE module;
};

std::vector<std::string> sorted (std::vector<std::string> names)
{
    std::sort (names.begin(), names.end());
    return names;
}

std::filesystem::path systemFolder()
{
    wchar_t folder[MAX_PATH] {};
    ::GetSystemDirectoryW (folder, MAX_PATH);
    return folder;
}

// RT_MANIFEST, in the wide form the W functions take.
const auto manifestType = MAKEINTRESOURCEW (24);

// Windows calls this once per resource name and hands back the list's address as a plain integer.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK collectResourceName (HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names)
{
    auto& list = *reinterpret_cast<std::vector<std::wstring>*> (names);
    // A numeric ID is stored in the pointer value itself and must not be read as a string, so ID 2
    // becomes "#2".
    list.push_back (IS_INTRESOURCE (name) ? L"#" + std::to_wstring (reinterpret_cast<uintptr_t> (name)) : std::wstring (name));
    return TRUE;
}

class WindowsModuleTest : public ::testing::TestWithParam<Deliverable>
{
protected:
    void SetUp() override
    {
        facts = factsFor (GetParam());
        // A fatal failure here keeps the test body from running, so the tests use facts without a
        // null check.
        ASSERT_NE (facts, nullptr) << GetParam().file << " is delivered, but nothing here says what it must carry";
    }

    const ModuleFacts* facts = nullptr;
};
} // namespace

TEST (WindowsDeliverables, EveryFormatHasItsModule)
{
    // A format whose target forgot vantrel_windows_deliverable would go unchecked.
    for (const auto& facts : moduleFacts)
    {
        // SetUp catches a delivered file with no facts; this catches the reverse, facts with no
        // delivered file.
        const auto delivered = std::any_of (std::begin (deliverables), std::end (deliverables), [&facts] (const Deliverable& module)
                                            { return std::filesystem::path (module.file).filename() == facts.fileName; });
        EXPECT_TRUE (delivered) << facts.fileName << " is not among the Windows deliverables";
    }
}

TEST_P (WindowsModuleTest, ExportsExactlyTheFormatEntryPoints)
{
    const auto& module = GetParam();
    const MappedImage image (pathOf (module));
    // Must be fatal, as the table reads below would start from a null base.
    ASSERT_NE (image.handle(), nullptr) << pathOf (module) << " could not be mapped";

    // Sorting both sides leaves the order of the export table out of the comparison.
    EXPECT_EQ (sorted (image.exportedNames()), sorted (facts->exports));

    // The loader resolves each of them in the module as a host loads it.
    const ModuleLibrary library (pathOf (module));
    ASSERT_TRUE (library.isLoaded()) << library.getError();

    // The function type only serves the lookup; nothing is called through it.
    for (const auto& name : facts->exports)
        EXPECT_NE (library.getFunction<void (*)()> (name.c_str()), nullptr) << name;
}

TEST_P (WindowsModuleTest, ImportsOnlySystemLibraries)
{
    const auto& module = GetParam();
    const MappedImage image (pathOf (module));
    ASSERT_NE (image.handle(), nullptr);

    const auto imports = image.importedLibraries();
    // With an empty list the loop below would pass without checking anything.
    EXPECT_FALSE (imports.empty());

    // A C++ runtime, libgcc or winpthread DLL would have to be shipped beside the module.
    for (const auto& library : imports)
        EXPECT_TRUE (std::filesystem::exists (systemFolder() / library)) << library << " is not a system library";
}

TEST_P (WindowsModuleTest, VersionResourceCarriesTheIdentity)
{
    const auto& module = GetParam();
    const auto file = pathOf (module).wstring();

    DWORD ignored = 0;
    // A size of 0 is how the API answers when it finds no version resource.
    const auto size = ::GetFileVersionInfoSizeW (file.c_str(), &ignored);

    if (!facts->versionResource)
    {
        EXPECT_EQ (size, 0u) << "this module carries no version resource";
        return;
    }

    ASSERT_GT (size, 0u) << "no version resource";
    // VerQueryValueW returns pointers into this block, so it must outlive fixed, translation and
    // value.
    std::vector<char> block (size);
    ASSERT_TRUE (::GetFileVersionInfoW (file.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE (::VerQueryValueW (block.data(), L"\\", reinterpret_cast<void**> (&fixed), &length));
    ASSERT_EQ (length, sizeof (VS_FIXEDFILEINFO));
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    // Each half of a DWORD is one part of the version: 0x00010002 is 1 and 2, and 0x00040000 is 4
    // and 0.
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00010002u) << "file version 1.2.4.0";
    EXPECT_EQ (fixed->dwFileVersionLS, 0x00040000u) << "file version 1.2.4.0";
    // The product version is expected only as text, in the string table below.
    EXPECT_EQ (fixed->dwProductVersionMS, 0u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileFlags, 0u);
    EXPECT_EQ (fixed->dwFileOS, 0u);
    EXPECT_EQ (fixed->dwFileType, 0u);

    // One string table: US English, Windows-1252.
    WORD* translation = nullptr;
    ASSERT_TRUE (::VerQueryValueW (block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**> (&translation), &length));
    // The value is an array of language and code page pairs, so the length of one pair means a
    // single table.
    ASSERT_EQ (length, 2 * sizeof (WORD));
    EXPECT_EQ (translation[0], 0x0409);
    EXPECT_EQ (translation[1], 0x04E4);

    const std::pair<const wchar_t*, const wchar_t*> strings[] {
        {L"CompanyName", L"Orrisby"},
        {L"FileDescription", L"Vantrel"},
        {L"FileVersion", L"1.2.4"},
        {L"ProductName", L"Vantrel"},
        {L"ProductVersion", L"1.2.4"},
    };

    for (const auto& [name, expected] : strings)
    {
        // The table's name is the language and code page in hex, 0409 and 04E4 joined. The path
        // around the wide name in the messages lets a narrow stream print it.
        const auto key = std::wstring (L"\\StringFileInfo\\040904E4\\") + name;
        wchar_t* value = nullptr;
        ASSERT_TRUE (::VerQueryValueW (block.data(), key.c_str(), reinterpret_cast<void**> (&value), &length))
            << "no " << std::filesystem::path (name);
        EXPECT_EQ (std::wstring (value), expected) << std::filesystem::path (name);
        // For strings the length counts characters with the terminator: "1.2.4" must give 6.
        EXPECT_EQ (length, std::wstring (expected).size() + 1) << std::filesystem::path (name) << ": one terminating null";
    }
}

TEST_P (WindowsModuleTest, ManifestAsksForTheInvokersRightsAndItsControls)
{
    const auto& module = GetParam();
    const MappedImage image (pathOf (module));
    ASSERT_NE (image.handle(), nullptr);

    std::vector<std::wstring> names;
    ::EnumResourceNamesW (image.handle(), manifestType, collectResourceName, reinterpret_cast<LONG_PTR> (&names));

    // One, under the ID the loader applies to a DLL.
    ASSERT_EQ (names, std::vector<std::wstring> {L"#2"});

    const auto resource = ::FindResourceW (image.handle(), MAKEINTRESOURCEW (2), manifestType);
    ASSERT_NE (resource, nullptr);
    const auto* bytes = static_cast<const char*> (::LockResource (::LoadResource (image.handle(), resource)));
    // The resource is bytes in the mapped image with no terminator, so its length has to come from
    // SizeofResource.
    const std::string manifest (bytes, ::SizeofResource (image.handle(), resource));

    // Counts matches instead of just finding one, so a duplicated element is noticed.
    const auto count = [&manifest] (const char* pattern)
    {
        const std::regex expression (pattern);
        return std::distance (std::sregex_iterator (manifest.begin(), manifest.end(), expression), std::sregex_iterator());
    };

    EXPECT_EQ (count (R"(<requestedExecutionLevel\s+level="asInvoker"\s+uiAccess="false"\s*/>)"), 1) << manifest;
    // The first count demands the exact form, this one any form, so a second element asking for
    // another level fails here.
    EXPECT_EQ (count (R"(<requestedExecutionLevel)"), 1) << manifest;

    const auto commonControls = R"(<dependentAssembly>\s*<assemblyIdentity\s+type="win32"\s+name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"\s+processorArchitecture="\*"\s+publicKeyToken="6595b64144ccf1df"\s+language="\*"\s*/>\s*</dependentAssembly>)";
    const auto expectedDependencies = facts->manifest == Manifest::invokerAndCommonControls ? 1 : 0;
    EXPECT_EQ (count (commonControls), expectedDependencies) << manifest;
    // Likewise catches a dependency on some other assembly, which the full pattern would miss.
    EXPECT_EQ (count ("<dependentAssembly>"), expectedDependencies) << manifest;

    // The system reads it as the loader would: well formed, and at the invoker's level.
    ACTCTXW request {};
    request.cbSize = sizeof (request);
    // Without this flag lpResourceName would be ignored. lpSource points into file, which must
    // stay alive until the context is created.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    const auto file = pathOf (module).wstring();
    request.lpSource = file.c_str();
    request.lpResourceName = MAKEINTRESOURCEW (2);

    const auto context = ::CreateActCtxW (&request);
    // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, not null.
    ASSERT_NE (context, INVALID_HANDLE_VALUE) << "the system rejects the manifest, error " << ::GetLastError();

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel {};
    // With no flags the query reads the given context, so it need not be activated first.
    EXPECT_TRUE (::QueryActCtxW (0, context, nullptr, RunlevelInformationInActivationContext, &runLevel, sizeof (runLevel), nullptr));
    EXPECT_EQ (runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);

    ::ReleaseActCtx (context);
}

// Runs each test of the suite once per delivered module, named after its target.
INSTANTIATE_TEST_SUITE_P (Deliverables,
                          WindowsModuleTest,
                          ::testing::ValuesIn (deliverables),
                          [] (const auto& row)
                          { return std::string (row.param.target); });
