#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace vantrel::lv2
{
/**
    The message thread's lock, taken from a host's thread, as juce::MessageManagerLock takes it,
    but with the lock object kept alive until the message thread has let go of it. The
    framework's message thread hands the lock over by setting the flag the waiting thread
    checks and only then signalling its event: a taker woken early may finish its work and
    destroy a lock of its own stack while the message thread is still signalling it. Here the
    lock lives on the heap, and the last reference goes to a message posted after the lock is
    released, which the message thread runs only once it has left the lock's message; if that
    message never runs, it is freed with the message queue, after the thread has stopped.
*/
class MessageThreadLock final
{
public:
    MessageThreadLock()
        : lock (std::make_shared<juce::MessageManager::Lock>())
    {
        lock->enter();
    }

    ~MessageThreadLock()
    {
        lock->exit();
        juce::MessageManager::callAsync ([kept = std::move (lock)] {});
    }

    MessageThreadLock (const MessageThreadLock&) = delete;
    MessageThreadLock& operator= (const MessageThreadLock&) = delete;

private:
    std::shared_ptr<juce::MessageManager::Lock> lock;
};
} // namespace vantrel::lv2
