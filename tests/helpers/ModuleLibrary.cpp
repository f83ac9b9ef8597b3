/*
 * Loads a module through the system's loader, looks up its exports and unloads it with the object,
 * once for Windows and once for other systems. A failed load leaves a null handle and an error
 * text, and lookups then yield nullptr.
 */
#include "ModuleLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <vector>

#if defined(_WIN32)

ModuleLibrary::ModuleLibrary (const std::filesystem::path& file)
{
    // As hosts do: the module's own folder is searched for anything it loads in turn.
    handle = ::LoadLibraryExW (std::filesystem::absolute (file).wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);

    if (handle == nullptr)
        error = "LoadLibrary failed with error " + std::to_string (::GetLastError());
}

ModuleLibrary::~ModuleLibrary()
{
    if (handle != nullptr)
        ::FreeLibrary (static_cast<HMODULE> (handle));
}

void* ModuleLibrary::getSymbol (const char* name) const
{
    if (handle == nullptr)
        return nullptr;

    return reinterpret_cast<void*> (::GetProcAddress (static_cast<HMODULE> (handle), name));
}

void dispatchHostMessages()
{
    MSG message {};

    // Runs until the thread's queue is empty and does not wait for more; PM_REMOVE takes each
    // message out, without which the loop would not end.
    while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage (&message);
        ::DispatchMessageW (&message);
    }
}

std::filesystem::path getTestProgramFolder()
{
    std::vector<wchar_t> path (32768);
    const auto length = ::GetModuleFileNameW (nullptr, path.data(), static_cast<DWORD> (path.size()));
    return std::filesystem::path (std::wstring (path.data(), length)).parent_path();
}

#else

ModuleLibrary::ModuleLibrary (const std::filesystem::path& file)
{
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    handle = ::dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        error = ::dlerror();
}

ModuleLibrary::~ModuleLibrary()
{
    if (handle != nullptr)
        ::dlclose (handle);
}

void* ModuleLibrary::getSymbol (const char* name) const
{
    // In glibc a null handle means RTLD_DEFAULT, which would search the test program itself, so it
    // is kept from dlsym().
    return handle != nullptr ? ::dlsym (handle, name) : nullptr;
}

void dispatchHostMessages() {}

std::filesystem::path getTestProgramFolder()
{
    return std::filesystem::canonical ("/proc/self/exe").parent_path();
}

#endif
