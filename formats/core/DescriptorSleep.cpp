/*
 * Blocks a thread in poll() until a framework descriptor or its own eventfd becomes readable.
 * wake() adds to the eventfd's counter and sleep() reads it back to zero, so a wake is kept until
 * a sleep consumes it. sleep() also publishes a flag and a count of its sleeps, which hasSettled()
 * compares before and after a poll of its own. Off Linux, these calls do nothing or return false.
 */
#include "DescriptorSleep.h"

#if defined(__linux__)
#include <EventLoopInternal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>
#endif

namespace vantrel::core
{
#if defined(__linux__)
namespace
{
    std::vector<pollfd> frameworkDescriptors()
    {
        std::vector<pollfd> fds;

        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            fds.push_back ({fd, POLLIN, 0});

        return fds;
    }
} // namespace

DescriptorSleep::DescriptorSleep()
    : wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

DescriptorSleep::~DescriptorSleep()
{
    if (wakeFd >= 0)
        ::close (wakeFd);
}

void DescriptorSleep::wake() noexcept
{
    if (wakeFd < 0)
        return;

    const std::uint64_t one = 1;
    [[maybe_unused]] const auto bytes = ::write (wakeFd, &one, sizeof (one));
}

bool DescriptorSleep::sleep (bool watchFramework)
{
    auto fds = watchFramework ? frameworkDescriptors() : std::vector<pollfd>();

    // Added last, because the code after poll() finds it with back() and leaves it out of the
    // result.
    if (wakeFd >= 0)
        fds.push_back ({wakeFd, POLLIN, 0});

    // Without an eventfd a sleeper still sees a stop, within a second.
    const int timeoutMs = wakeFd >= 0 ? -1 : 1000;

    if (watchFramework)
    {
        ++sleeps;
        asleep = true;
    }

    const auto ready = ::poll (fds.data(), static_cast<nfds_t> (fds.size()), timeoutMs);
    asleep = false;

    if (ready <= 0)
        return false;

    if (wakeFd >= 0 && fds.back().revents != 0)
    {
        // One read takes the whole counter, so three wakes before a sleep end just that one.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto bytes = ::read (wakeFd, &count, sizeof (count));
    }

    const auto end = wakeFd >= 0 ? std::prev (fds.end()) : fds.end();
    return std::any_of (fds.begin(), end, [] (const pollfd& p)
                        { return p.revents != 0; });
}

bool DescriptorSleep::hasSettled() const
{
    const auto sleepsBefore = sleeps.load();

    if (!asleep)
        return false;

    auto fds = frameworkDescriptors();

    if (::poll (fds.data(), static_cast<nfds_t> (fds.size()), 0) != 0)
        return false;

    // If the sleeper woke and slept again during the check, asleep is true both times, but the
    // count has gone from, say, 7 to 8, and the answer is false.
    return asleep && sleeps.load() == sleepsBefore;
}
#else
DescriptorSleep::DescriptorSleep()
    : wakeFd (-1)
{
}

DescriptorSleep::~DescriptorSleep() = default;
void DescriptorSleep::wake() noexcept {}
bool DescriptorSleep::sleep (bool) { return false; }
bool DescriptorSleep::hasSettled() const { return false; }
#endif

DescriptorSleep& messageThreadSleep()
{
    static DescriptorSleep sleep;
    return sleep;
}

bool messageThreadHasSettled()
{
    return messageThreadSleep().hasSettled();
}
} // namespace vantrel::core
