/*
    Hook, for the programs that host the modules only (tests, tools, benchmarks, fuzzers): the
    framework's VST3 hosting (juce::VST3PluginFormat and the VST3 SDK's implementation files it
    brings along).

    Replaces: JUCE_PLUGINHOST_VST3=1 on the one framework build, which put the hosting into every
    shipped module too. The framework's module source includes the hosting only with that flag
    set; here it is compiled on its own with the flag, after the part of the module source's
    preamble it relies on (the same in every checked release). The rest of the module stays in
    the plug-in library, built without the flag, which declares nothing differently.
*/

#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_SCOPED_THREAD_DPI_AWARENESS_SETTER 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "FrameworkVersion.h"

#if !JUCE_PLUGINHOST_VST3
#error "HostSupport.cpp is compiled with JUCE_PLUGINHOST_VST3=1"
#endif

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress
#endif

namespace juce
{
// As the module source defines it for its hosting code.
template <typename Callback>
void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent completionEvent;

    MessageManager::callAsync ([&callback, &completionEvent]
                               {
                                   callback();
                                   completionEvent.signal(); });

    completionEvent.wait();
}
} // namespace juce

#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
