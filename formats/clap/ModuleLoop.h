#pragma once

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <core/ModuleMessageThread.h>

#include <EventLoopInternal.h>

#include <memory>
#include <vector>

namespace vantrel::clap
{
class MessageLoopClient;

/**
    Which instance drives the framework's loop, module-wide: the first whose host can run the
    framework's messages. While none can, the module's own message thread runs them. Linux
    only; main thread only.
*/
class ModuleLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    static ModuleLoop& get();

    void add (MessageLoopClient& client);
    void remove (MessageLoopClient& client);

    bool isDriver (const MessageLoopClient& client) const noexcept { return driver == &client; }

    int editorsOpen() const noexcept { return openEditors; }
    void editorsChanged (int delta);

private:
    ModuleLoop() = default;

    void update();
    void stopOwnThread();
    void fdCallbacksChanged() override;

    std::vector<MessageLoopClient*> clients;
    MessageLoopClient* driver = nullptr;
    std::unique_ptr<core::ModuleMessageThread> ownThread;
    int openEditors = 0;
};
} // namespace vantrel::clap
#endif
