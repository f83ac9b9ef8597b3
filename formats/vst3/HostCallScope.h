#pragma once

namespace vantrel::vst3
{
/**
    On the stack of every call from a host into the module outside processing. When the
    outermost one on a thread ends, the calls queued for that thread's host are delivered.
    A call that may start work on the plug-in's message thread (a state, a parameter, an
    activation) lets that work finish first, so a latency change it causes is queued before
    it returns. After a state load what is queued is deferred instead (see HostCallGate).
*/
class HostCallScope final
{
public:
    enum class Kind
    {
        plain,
        startsWork,
        /** A state, preset or program load; starts work too. */
        loadsState
    };

    explicit HostCallScope (Kind kind = Kind::plain);
    ~HostCallScope();

    HostCallScope (const HostCallScope&) = delete;
    HostCallScope& operator= (const HostCallScope&) = delete;
};
} // namespace vantrel::vst3
