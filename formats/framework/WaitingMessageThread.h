#pragma once

/*
    Hook: forced into the framework's plug-in client sources (VST3, and LV2 alike) on Linux,
    before anything else (vantrel_waiting_message_thread in FrameworkHooks.cmake).

    Replaces: the framework's plug-in message thread loops on dispatchNextMessageOnSystemQueue
    (true) and sleeps a millisecond whenever nothing is pending, so an idle instance wakes its
    host about a thousand times a second, and anything that waits for that thread waits for the
    next poll. The name is redirected here, in those sources only, to
    dispatchOrWaitOnPluginThread. The framework's own declaration of the function, renamed with
    it, declares ours in whichever namespace that release keeps it; WaitingMessageThread.cpp
    defines it there for each checked release and stops the build on any other. On the plug-in's
    message thread it blocks until a message or a descriptor the framework watches is ready, or
    the thread is told to stop; on any other thread it is the framework's dispatch unchanged.
*/

#if defined(__linux__)
#define dispatchNextMessageOnSystemQueue dispatchOrWaitOnPluginThread
#endif
