#include "ModuleRuntime.h"

namespace vantrel::aax
{
ModuleRuntime::ModuleRuntime()
{
#if !JUCE_WINDOWS
    messageThread = std::make_unique<core::ModuleMessageThread> ("Vantrel AAX");
    messageThread->start();
#endif
}

ModuleRuntime::~ModuleRuntime()
{
    messageThread.reset();

    // The framework's shutdown destroys objects that belong to the message thread; with
    // that thread gone, the thread releasing the last holder takes its place.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

std::atomic<int>& LiveObject::count() noexcept
{
    static std::atomic<int> live {0};
    return live;
}
} // namespace vantrel::aax
