#pragma once

#include <functional>

namespace vantrel::core
{
/** The one way the bindings run work on the framework's message thread, waiting for it: at
    once when the calling thread is that thread, which it is whenever the host runs the
    framework's loop. Only call it from a thread the message thread never waits for. */
void callOnMessageThread (const std::function<void()>& function);

/** As callOnMessageThread, handing back the function's result. */
template <typename Function>
auto resultOnMessageThread (Function&& function)
{
    decltype (function()) result {};
    callOnMessageThread ([&result, &function]
                         { result = function(); });
    return result;
}

/** Runs the function on the message thread later, without waiting; false when it could not
    be posted (the framework is shutting down). */
bool postToMessageThread (std::function<void()> function);

/** Lets the message thread handle everything posted to it so far, waiting at most
    timeoutMs; returns at once on the message thread, or when it sleeps with nothing ready. */
void waitForMessageThread (int timeoutMs);
} // namespace vantrel::core
