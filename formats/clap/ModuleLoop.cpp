/*
 * Keeps one runner for the framework's messages across all instances in the module. Clients join
 * and leave through add and remove, and both end in update, which settles on a driving client, the
 * module's own thread, or neither once no client is left. Descriptor changes and editor counts are
 * passed on to the current driver.
 */
#include "ModuleLoop.h"

#if JUCE_LINUX || JUCE_BSD

#include "MessageLoop.h"

#include <algorithm>

namespace vantrel::clap
{
ModuleLoop& ModuleLoop::get()
{
    static ModuleLoop loop;
    return loop;
}

void ModuleLoop::add (MessageLoopClient& client)
{
    clients.push_back (&client);
    update();
}

void ModuleLoop::remove (MessageLoopClient& client)
{
    // Erased before update runs, so the leaving client cannot be chosen again.
    clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());

    if (driver == &client)
    {
        // Stops descriptor notices first, so none reaches a client that is shutting down.
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        client.stopDriving();
        driver = nullptr;
    }

    update();
}

void ModuleLoop::editorsChanged (int delta)
{
    openEditors = std::max (0, openEditors + delta);

    if (driver != nullptr)
        driver->updateTimer();
}

void ModuleLoop::update()
{
    // A driver keeps its role until it is removed, even if another capable client joins.
    if (driver == nullptr)
    {
        const auto capable = std::find_if (clients.begin(), clients.end(), [] (auto* c)
                                           { return c->canDrive(); });

        if (capable != clients.end())
        {
            // The own thread must stop before the calling thread takes over as message thread, or
            // two threads would run messages.
            stopOwnThread();
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

            driver = *capable;
            // A notice arriving before startDriving does no harm: syncDescriptors registers
            // nothing until driving is set, and startDriving then reads the full set.
            juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
            driver->startDriving();
        }
    }

    if (driver != nullptr)
        return;

    if (!clients.empty())
    {
        // Thread names of at most 15 characters, or Linux keeps none.
        if (ownThread == nullptr)
            ownThread = std::make_unique<core::ModuleMessageThread> ("Vantrel CLAP");

        // Also restarts the thread after a driver has left, since stopOwnThread keeps the object.
        ownThread->start();
    }
    else
    {
        // Gone before the last instance shuts the framework down.
        stopOwnThread();
        ownThread.reset();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }
}

void ModuleLoop::stopOwnThread()
{
    if (ownThread != nullptr && ownThread->isThreadRunning())
        ownThread->stop();
}

void ModuleLoop::fdCallbacksChanged()
{
    if (driver != nullptr)
        driver->syncDescriptors();
}
} // namespace vantrel::clap
#endif
