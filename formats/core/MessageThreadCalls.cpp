/*
 * Runs functions on the framework's message thread, either waiting for them or posting them for
 * later. waitForMessageThread() builds on the posting: it sends a signal after the messages
 * already queued and waits for it, unless the thread is found asleep with nothing ready.
 */
#include "MessageThreadCalls.h"

#include "DescriptorSleep.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace vantrel::core
{
void callOnMessageThread (const std::function<void()>& function)
{
    auto* messageManager = juce::MessageManager::getInstance();

    if (messageManager->isThisTheMessageThread())
    {
        function();
        return;
    }

    // This blocks until the function has run, so a pointer to the caller's own object stays valid.
    messageManager->callFunctionOnMessageThread (
        [] (void* argument) -> void*
        {
            (*static_cast<const std::function<void()>*> (argument))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&function));
}

bool postToMessageThread (std::function<void()> function)
{
    return juce::MessageManager::callAsync (std::move (function));
}

void waitForMessageThread (int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return;

    // A round trip costs two thread switches; a thread asleep with nothing ready has nothing
    // left to run.
    if (messageThreadHasSettled())
        return;

    // Shared with the posted lambda, which may still signal it after this wait has timed out and
    // returned.
    auto done = std::make_shared<juce::WaitableEvent>();

    if (postToMessageThread ([done]
                             { done->signal(); }))
        done->wait (timeoutMs);
}
} // namespace vantrel::core
