#pragma once

#include <filesystem>
#include <string>

/**
    A plug-in module loaded the way a host loads it: LoadLibrary and GetProcAddress on
    Windows, dlopen and dlsym elsewhere. Test hosts use it so that one host source serves
    every platform's build.
*/
class ModuleLibrary
{
public:
    explicit ModuleLibrary (const std::filesystem::path& file);
    ~ModuleLibrary();

    ModuleLibrary (const ModuleLibrary&) = delete;
    ModuleLibrary& operator= (const ModuleLibrary&) = delete;

    bool isLoaded() const { return handle != nullptr; }

    /** Why loading failed, in the system's words. */
    const std::string& getError() const { return error; }

    /** The exported function, or nullptr. */
    template <typename Function>
    Function getFunction (const char* name) const
    {
        return reinterpret_cast<Function> (getSymbol (name));
    }

    /** The system's handle of the loaded module. */
    void* getHandle() const { return handle; }

    /** An exported variable, or nullptr. */
    template <typename Data>
    Data* getData (const char* name) const
    {
        return static_cast<Data*> (getSymbol (name));
    }

private:
    void* getSymbol (const char* name) const;

    void* handle = nullptr;
    std::string error;
};

/** The folder of the running test program: built files are found relative to it. */
std::filesystem::path getTestProgramFolder();

/** Delivers the calling thread's pending window messages, as a host's main loop does. A
    module's framework runs its messages through them on Windows, so a Windows host that
    waits for the module on its main thread has to keep doing this; elsewhere it does
    nothing. */
void dispatchHostMessages();
