#pragma once

/*
    Forced into the framework's plug-in client sources (VST3, and LV2 alike) on Linux, before
    anything else. The framework's plug-in message thread loops on
    dispatchNextMessageOnSystemQueue (true) and sleeps a millisecond whenever nothing is pending,
    so an idle instance wakes its host about a thousand times a second, and anything that waits
    for that thread waits for the next poll. The name is redirected here, in those sources
    only, to dispatchOrWaitOnPluginThread: on the plug-in's message thread it blocks until a
    message or a descriptor the framework watches is ready, or the thread is told to stop; on
    any other thread it is the framework's dispatch unchanged.
*/

#if defined(__linux__)

namespace juce
{
bool dispatchOrWaitOnPluginThread (bool returnIfNoPendingMessages);
} // namespace juce

#define dispatchNextMessageOnSystemQueue dispatchOrWaitOnPluginThread

#endif
