/*
 * Runs a worker thread on demand: post queues a gate and starts the thread if none is running, and
 * run serves the gates in order until the queue is empty, both under one mutex that is let go
 * during a delivery.
 */
#include "DeliveryThread.h"

#include "HostCallGate.h"

#include <utility>

namespace vantrel::vst3
{
using namespace Steinberg;

DeliveryThread& DeliveryThread::instance()
{
    static DeliveryThread thread;
    return thread;
}

DeliveryThread::~DeliveryThread()
{
    {
        const std::lock_guard<std::mutex> guarded (lock);
        stopping = true;
    }

    if (thread.joinable())
        thread.join();
}

void DeliveryThread::post (IPtr<HostCallGate> gate)
{
    const std::lock_guard<std::mutex> guarded (lock);

    if (stopping)
        return;

    queue.push_back (std::move (gate));

    if (!running)
    {
        // The thread before has left its loop and touches nothing of ours again.
        if (thread.joinable())
            thread.join();

        running = true;
        thread = std::thread ([this]
                              { run(); });
    }
}

void DeliveryThread::run()
{
    std::unique_lock<std::mutex> guarded (lock);

    for (;;)
    {
        if (queue.empty())
        {
            // Cleared under the lock that found the queue empty, so a concurrent post is either
            // served by this loop or starts a new thread.
            running = false;
            return;
        }

        auto gate = std::move (queue.front());
        queue.pop_front();

        guarded.unlock();
        gate->deliverPending (HostCallGate::Route::deliveryThread);
        // Dropped before locking again, since the last reference runs the gate's destructor.
        gate = nullptr;
        guarded.lock();
    }
}
} // namespace vantrel::vst3
