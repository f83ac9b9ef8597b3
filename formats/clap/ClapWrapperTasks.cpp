// What the wrapper owes its host beyond process(): the processor's changes as host calls,
// made on the main thread and never inside a state call.

#include "ClapWrapper.h"

namespace vantrel::clap
{
void ClapWrapper::onMainThread()
{
    // The framework's messages first: they may have changed what the tasks report.
    if (messageLoop != nullptr)
        messageLoop->onMainThread();

    deliverHostValues();
    runPendingTasks();
}

void ClapWrapper::endDeferringHostCalls()
{
    deferringHostCalls = false;
    runPendingTasks();
}

void ClapWrapper::requestFlush()
{
    // request_flush() is thread-safe, so it goes to the host at once, except from inside a
    // state call on the main thread, where it waits with the tasks.
    if (deferringHostCalls && host.isMainThread())
        pendingTasks[static_cast<size_t> (Task::requestFlush)].fetch_add (1);
    else
        host.requestFlush();
}

bool ClapWrapper::mayCallHostNow (Task task)
{
    const auto onMainThread = host.isMainThread();

    if (onMainThread && !deferringHostCalls)
        return !beingDestroyed;

    // Later, on the main thread, or once the state call is over.
    pendingTasks[static_cast<size_t> (task)].fetch_add (1);

    if (!onMainThread)
        host.requestCallback();

    return false;
}

void ClapWrapper::post (Task task)
{
    if (mayCallHostNow (task))
        run (task);
}

void ClapWrapper::runPendingTasks()
{
    for (size_t i = 0; i < numTasks; ++i)
        for (auto n = pendingTasks[i].exchange (0); n > 0; --n)
            run (static_cast<Task> (i));
}

void ClapWrapper::run (Task task)
{
    if (beingDestroyed)
        return;

    switch (task)
    {
        case Task::requestFlush:
            host.requestFlush();
            return;

        case Task::latencyChanged:
            latency->announce();
            return;

        case Task::rescanValues:
        case Task::rescanAll:
            if (host.params != nullptr && host.params->rescan != nullptr)
            {
                const auto flags = task == Task::rescanValues ? CLAP_PARAM_RESCAN_VALUES
                                                              : CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO;
                host.params->rescan (host.get(), static_cast<clap_param_rescan_flags> (flags));
            }
            return;

        case Task::markDirty:
            if (host.state != nullptr && host.state->mark_dirty != nullptr)
                host.state->mark_dirty (host.get());
            return;
    }
}

//==============================================================================
void ClapWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The latency bridge hears of latency changes itself.
    if (details.programChanged)
        post (Task::rescanValues);
    if (details.parameterInfoChanged)
        post (Task::rescanAll);
    if (details.nonParameterStateChanged)
        post (Task::markDirty);
}

void ClapWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Changes the plug-in makes itself reach the host as output events; a host that is
    // not processing is asked to flush for them.
    if (parameters.pluginChangedValue (parameterIndex, newValue) && !processing)
        requestFlush();
}

void ClapWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (parameters.pluginChangedGesture (parameterIndex, true) && !processing)
        requestFlush();
}

void ClapWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (parameters.pluginChangedGesture (parameterIndex, false) && !processing)
        requestFlush();
}
} // namespace vantrel::clap
