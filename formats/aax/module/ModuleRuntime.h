#pragma once

#include <core/ModuleMessageThread.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vantrel::aax
{
/**
    The framework inside the module: initialised while anything holds a runtime (the
    started module, a registration in progress, each instance and window) and shut down
    when the last holder goes. Hold it through juce::SharedResourcePointer<ModuleRuntime>,
    and run work on its message thread through core::callOnMessageThread.

    On Linux no AAX host runs the module's own copy of the framework's event loop, so the
    module runs it on a thread of its own (core::ModuleMessageThread), which sleeps until the
    framework has work for it. That thread is the module's message thread: it creates and
    destroys processors and editors and runs the processor's parameter callbacks, so a
    latency change made by the host's thread reaches the host from this thread.

    On Windows the framework's messages travel through a window owned by the thread that
    starts the framework, and only that thread's message loop delivers them: the host's
    main thread, which starts the module and pumps its windows' messages, is the message
    thread there, as in the framework's own Windows plug-in wrappers.
*/
class ModuleRuntime final
{
public:
    ModuleRuntime();
    ~ModuleRuntime();

private:
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<core::ModuleMessageThread> messageThread;

    JUCE_DECLARE_NON_COPYABLE (ModuleRuntime)
};

/** Counts itself among the module's live objects for as long as it exists. */
class LiveObject final
{
public:
    LiveObject() noexcept { ++count(); }
    ~LiveObject() { --count(); }
    LiveObject (const LiveObject&) = delete;
    LiveObject& operator= (const LiveObject&) = delete;

    static bool anyAlive() noexcept { return count().load() > 0; }

private:
    static std::atomic<int>& count() noexcept;
};
} // namespace vantrel::aax
