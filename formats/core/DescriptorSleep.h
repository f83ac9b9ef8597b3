#pragma once

#include <atomic>
#include <cstdint>

namespace vantrel::core
{
/**
    How every thread of the module that waits for the framework's messages sleeps: on the
    descriptors the framework's Linux run loop watches (its message queue, the display
    connection) plus one eventfd of its own, with no lock held, so other threads may post or
    register descriptors meanwhile. wake() writes the eventfd, so waking or stopping the
    sleeper never waits for a timeout, and a wake that comes before the sleep makes it return
    at once. Elsewhere the framework's message thread is the host's, and nothing sleeps here.
*/
class DescriptorSleep final
{
public:
    DescriptorSleep();
    ~DescriptorSleep();

    DescriptorSleep (const DescriptorSleep&) = delete;
    DescriptorSleep& operator= (const DescriptorSleep&) = delete;

    /** Any thread, lock-free. */
    void wake() noexcept;

    /** One sleeper thread at a time: returns when woken or, with watchFramework, when one of
        the framework's descriptors is ready; true in that case only. */
    bool sleep (bool watchFramework);

    /** True only while the sleeper sleeps on the framework's descriptors with none of them
        ready, and slept through the check: then everything another thread posted to the
        framework's queue before the call has been handled, since a post leaves the queue's
        descriptor readable until the message is taken. False whenever that cannot be told. */
    bool hasSettled() const;

private:
    const int wakeFd;
    std::atomic<bool> asleep {false};
    std::atomic<std::uint64_t> sleeps {0};
};

/** The one sleep of the module's message thread, whichever thread that is: the framework's
    plug-in message thread (VST3, LV2) or the module's own (ModuleMessageThread). */
DescriptorSleep& messageThreadSleep();

/** Whether the module's message thread has handled everything posted to it so far (see
    DescriptorSleep::hasSettled). */
bool messageThreadHasSettled();
} // namespace vantrel::core
