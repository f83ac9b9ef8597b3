#pragma once

#include <pluginterfaces/base/smartpointer.h>

#include <deque>
#include <mutex>
#include <thread>

namespace vantrel::vst3
{
class HostCallGate;

/**
    Delivers what state loads deferred, for hosts without a run loop. It holds a reference to
    each gate it serves and ends once its queue is empty, so nothing of it sleeps at rest and
    the module's exit joins a thread that has already finished instead of waking one (on a
    busy machine that wait was most of an unload). Only the next post or the module's exit
    joins it, so a host call it is stuck in (the host finishing its load) never blocks a
    terminate or a release.
*/
class DeliveryThread final
{
public:
    /** The module's one delivery thread. */
    static DeliveryThread& instance();

    ~DeliveryThread();

    DeliveryThread (const DeliveryThread&) = delete;
    DeliveryThread& operator= (const DeliveryThread&) = delete;

    /** Has the gate deliver its deferred batch from this thread; nothing once the module is
        exiting. */
    void post (Steinberg::IPtr<HostCallGate> gate);

private:
    DeliveryThread() = default;

    void run();

    std::mutex lock;
    std::deque<Steinberg::IPtr<HostCallGate>> queue;
    bool stopping = false;
    bool running = false;
    std::thread thread;
};
} // namespace vantrel::vst3
