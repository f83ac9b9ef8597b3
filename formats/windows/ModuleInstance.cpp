// A Windows module runs inside the host's process, so the framework has to be told which
// module it lives in: it registers its window classes and finds its resources under that
// handle, not the host's. The framework's own VST3 wrapper does the same for its module.

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#include <windows.h>

extern "C" BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        juce::Process::setCurrentModuleInstanceHandle (instance);

    return TRUE;
}
#endif
