#include "ModuleRuntime.h"

namespace vantrel::aax
{
class ModuleRuntime::MessageThread final : private juce::Thread
{
public:
    MessageThread()
        : juce::Thread ("Vantrel AAX message thread")
    {
        startThread();
        // Nothing may be posted before the thread has taken over the message queue.
        running.wait (-1);
    }

    ~MessageThread() override
    {
        juce::MessageManager::getInstance()->stopDispatchLoop();
        stopThread (-1);
    }

private:
    void run() override
    {
        auto* messageManager = juce::MessageManager::getInstance();
        messageManager->setCurrentThreadAsMessageThread();
        running.signal();
        messageManager->runDispatchLoop();
    }

    juce::WaitableEvent running;
};

ModuleRuntime::ModuleRuntime()
{
#if !JUCE_WINDOWS
    messageThread = std::make_unique<MessageThread>();
#endif
}

ModuleRuntime::~ModuleRuntime()
{
    messageThread.reset();

    // The framework's shutdown destroys objects that belong to the message thread; with
    // that thread gone, the thread releasing the last holder takes its place.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void ModuleRuntime::callOnMessageThread (const std::function<void()>& function)
{
    auto* messageManager = juce::MessageManager::getInstance();

    if (messageManager->isThisTheMessageThread())
    {
        function();
        return;
    }

    messageManager->callFunctionOnMessageThread (
        [] (void* argument) -> void*
        {
            (*static_cast<const std::function<void()>*> (argument))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&function));
}

std::atomic<int>& LiveObject::count() noexcept
{
    static std::atomic<int> live {0};
    return live;
}
} // namespace vantrel::aax
