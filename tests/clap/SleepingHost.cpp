/*
 * Runs a TestHost on a thread of its own, which sleeps on a pipe until there is work. Other
 * threads queue functions under the lock and write a byte to the pipe; the loop swaps the queue
 * out and runs it. Destruction sets quit, wakes the loop and joins it before closing the pipe.
 */
#include "ClapTestHost.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <future>

namespace clap_test
{
SleepingHost::SleepingHost (HostOffers offers)
{
    if (pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error ("no pipe for the host's main loop");

    std::promise<void> started;
    auto ready = started.get_future();
    thread = std::thread ([this, offers, &started]
                          {
                              // Made here, so this thread is the host's main thread.
                              TestHost mainHost (offers);
                              mainHost.onCallbackRequest = [this] { wake(); };
                              host = &mainHost;
                              started.set_value();

                              for (;;)
                              {
                                  std::vector<std::function<void (TestHost&)>> due;
                                  {
                                      const std::lock_guard<std::mutex> guard (lock);
                                      due.swap (tasks);
                                      // Leaves only on an empty queue, so tasks queued before quit
                                      // still run.
                                      if (due.empty() && quit)
                                          break;
                                  }

                                  for (auto& task : due)
                                      task (mainHost);

                                  // After running tasks, the loop checks the queue again before it
                                  // sleeps.
                                  if (due.empty())
                                      mainHost.sleepAndServe (wakePipe[0]);
                              }

                              mainHost.destroyPlugin(); });
    // Once this returns, host points at the thread's TestHost.
    ready.wait();
}

SleepingHost::~SleepingHost()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quit = true;
    }
    wake();
    thread.join();

    for (auto fd : wakePipe)
        close (fd);
}

void SleepingHost::wake() noexcept
{
    const char byte = 0;
    // A full pipe refuses the byte, but those already in it keep the read end readable.
    [[maybe_unused]] const auto written = write (wakePipe[1], &byte, 1);
}

// Blocks until fn has run, so the task can hold locals by reference; an exception from fn is
// rethrown here. Called from within a task, it would wait forever.
void SleepingHost::onMainThread (const std::function<void (TestHost&)>& fn)
{
    std::promise<void> done;
    auto finished = done.get_future();
    {
        const std::lock_guard<std::mutex> guard (lock);
        tasks.push_back ([&] (TestHost& onHost)
                         {
                             try
                             {
                                 fn (onHost);
                                 done.set_value();
                             }
                             catch (...)
                             {
                                 done.set_exception (std::current_exception());
                             } });
    }
    wake();
    finished.get();
}
} // namespace clap_test
#endif
