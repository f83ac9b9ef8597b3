/*
 * Checks how the announcer passes a processor's latency on to a host, whose place a callback
 * takes. A latency change on the processor, or a direct announce(), leads to a call of that
 * callback with the value, and its answer decides whether the host counts as holding it. The cases
 * cover this bookkeeping, a change made inside the callback, and requests from several threads.
 */
#include <core/LatencyAnnouncer.h>

#include <VantrelTest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** The plug-in's processor; the tests set its latency directly, which notifies as a delay
    change does. */
std::unique_ptr<juce::AudioProcessor> makeProcessor()
{
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

TEST (LatencyAnnouncer, TellsEveryNotificationOnceAndRemembersWhatTheHostHolds)
{
    const auto owner = makeProcessor();
    auto& processor = *owner;
    std::vector<int> told;
    vantrel::core::LatencyAnnouncer announcer (processor, [&told] (int samples)
                                               {
                                                   told.push_back (samples);
                                                   return samples != 7; });

    EXPECT_EQ (announcer.lastTold(), -1);

    processor.setLatencySamples (480);
    // JUCE notifies only when the latency differs from the stored one, so the second 480 brings no
    // second callback.
    processor.setLatencySamples (480);
    EXPECT_EQ (told, (std::vector<int> {480}));
    EXPECT_EQ (announcer.lastTold(), 480);
    EXPECT_FALSE (announcer.isHostBehind());

    // A binding that only arranged to tell the host leaves what it holds unchanged.
    processor.setLatencySamples (7);
    // The callback answered false for 7, so the last told value stays 480 and the host counts as
    // behind.
    EXPECT_EQ (announcer.lastTold(), 480);
    EXPECT_TRUE (announcer.isHostBehind());

    announcer.noteTold (7);
    EXPECT_FALSE (announcer.isHostBehind());

    // An explicit request is passed on even though the host already holds 7, hence the second 7 in
    // the list.
    announcer.announce();
    EXPECT_EQ (told, (std::vector<int> {480, 7, 7}));
}

TEST (LatencyAnnouncer, AnAnnouncementAskedForInsideOneFollowsItWithTheNewValue)
{
    const auto owner = makeProcessor();
    auto& processor = *owner;
    std::vector<int> told;
    int depth = 0, deepest = 0;

    vantrel::core::LatencyAnnouncer announcer (processor, [&] (int samples)
                                               {
                                                   const juce::ScopedValueSetter<int> inside (depth, depth + 1);
                                                   deepest = std::max (deepest, depth);
                                                   told.push_back (samples);

                                                   // The host sets the delay again from its callback.
                                                   if (samples == 100)
                                                       processor.setLatencySamples (200);

                                                   return true; });

    processor.setLatencySamples (100);

    // The list alone could not show nesting, since 100 is stored before 200 is set either way; a
    // nested call would have raised the depth to 2.
    EXPECT_EQ (deepest, 1);
    EXPECT_EQ (told, (std::vector<int> {100, 200}));
    EXPECT_EQ (announcer.lastTold(), 200);
}

TEST (LatencyAnnouncer, RacingRequestsAreEachAnsweredOneAtATimeEndingWithTheLatest)
{
    const auto owner = makeProcessor();
    auto& processor = *owner;
    std::atomic<int> inside {0}, overlaps {0}, announcements {0}, last {-1};

    vantrel::core::LatencyAnnouncer announcer (processor, [&] (int samples)
                                               {
                                                   // A count that was not zero before the add means
                                                   // another thread is in the callback; the yield below
                                                   // widens the window for such an overlap.
                                                   if (inside.fetch_add (1) != 0)
                                                       ++overlaps;
                                                   std::this_thread::yield();
                                                   last = samples;
                                                   ++announcements;
                                                   inside.fetch_sub (1);
                                                   return true; });

    constexpr int perThread = 2000;
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&announcer]
                              {
                                  for (int i = 0; i < perThread; ++i)
                                      announcer.announce(); });

    for (auto& thread : threads)
        thread.join();

    // Set after the joins, so no racing request can follow it and 4321 has to come last.
    processor.setLatencySamples (4321);

    EXPECT_EQ (overlaps.load(), 0);
    // 4 threads times 2000 requests plus the latency change make 8001: requests are not merged
    // when they collide.
    EXPECT_EQ (announcements.load(), 4 * perThread + 1);
    EXPECT_EQ (last.load(), 4321);
    EXPECT_EQ (announcer.lastTold(), 4321);
}
} // namespace
