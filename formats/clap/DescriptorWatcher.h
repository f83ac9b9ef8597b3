#pragma once

#include "ClapHost.h"

#include <memory>

namespace vantrel::clap
{
/**
    For a host with timers only: a thread that sleeps on the framework's descriptors and asks
    the host for on_main_thread when one is ready, then sleeps again once the main thread has
    run it. It is not the framework's message thread, so it sleeps in a descriptor sleep of
    its own. Made and destroyed on the host's main thread; the destructor wakes and joins it.
*/
class DescriptorWatcher final
{
public:
    explicit DescriptorWatcher (const ClapHost& host);
    ~DescriptorWatcher();

    /** The main thread ran what was ready. */
    void resume();

    /** The framework's descriptors changed. */
    void refresh();

private:
    class Thread;
    std::unique_ptr<Thread> thread;
};
} // namespace vantrel::clap
