#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

/**
    Guards a test that would hang on a deadlock: if it is still running when the time is up,
    the stacks of every thread of the process are written to the error output and the process
    ends with a failure, instead of ctest waiting for its own timeout with nothing to show.
    Stacks come from gdb when it is installed, otherwise from the threads themselves.
*/
class Watchdog final
{
public:
    Watchdog (std::string whatIsGuarded, std::chrono::seconds limit);
    ~Watchdog();

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    void watch (std::chrono::seconds limit);

    const std::string what;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};
