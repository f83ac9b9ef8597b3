/*
 * Exercises both directions of the mailbox: values posted by the host, and the plug-in's own
 * values and gestures, which are taken as one merged change per parameter. A newer value replaces
 * one still waiting, so a taker sees the latest state rather than a history. The last case runs a
 * poster and a taker on two threads.
 */
#include <core/ParameterMailbox.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using vantrel::core::ParameterMailbox;

// Drains the host's values into a list of index and value pairs; a second call with no post in
// between returns an empty list.
std::vector<std::pair<size_t, float>> takeAll (ParameterMailbox& mailbox)
{
    std::vector<std::pair<size_t, float>> taken;
    mailbox.takeHostValues ([&taken] (size_t index, float value)
                            { taken.emplace_back (index, value); });
    return taken;
}

TEST (ParameterMailbox, AHostValueStaysPendingUntilTakenAndOnlyTheLatestArrives)
{
    ParameterMailbox mailbox (3);

    EXPECT_TRUE (takeAll (mailbox).empty());

    mailbox.postHostValue (1, 0.25f);
    mailbox.postHostValue (1, 0.75f);
    mailbox.postHostValue (5, 1.0f); // no such parameter: ignored

    EXPECT_TRUE (mailbox.isHostValuePending (1));
    EXPECT_FALSE (mailbox.isHostValuePending (0));
    EXPECT_FALSE (mailbox.isHostValuePending (5));
    EXPECT_EQ (mailbox.latestHostValue (1), 0.75f);

    // Still pending while the taker applies it: a reader meanwhile answers with the host's value.
    // A change the parameter reports meanwhile is marked as the host's own.
    auto pendingWhileApplying = false, markedAsTheHosts = false;
    mailbox.takeHostValues ([&] (size_t index, float)
                            {
                                pendingWhileApplying = mailbox.isHostValuePending (index);
                                markedAsTheHosts = ParameterMailbox::isTakingHostValues(); });

    EXPECT_TRUE (pendingWhileApplying);
    EXPECT_TRUE (markedAsTheHosts);
    EXPECT_FALSE (ParameterMailbox::isTakingHostValues());
    EXPECT_FALSE (mailbox.isHostValuePending (1));
    EXPECT_TRUE (takeAll (mailbox).empty());

    // The same 0.75 arrives again after it was taken: a post makes the value pending even if it
    // equals the previous one.
    mailbox.postHostValue (1, 0.75f);
    EXPECT_EQ (takeAll (mailbox), (std::vector<std::pair<size_t, float>> {{1, 0.75f}}));
}

TEST (ParameterMailbox, PluginChangesArriveOnceInGestureOrder)
{
    ParameterMailbox mailbox (2);

    mailbox.postPluginGesture (0, true);
    mailbox.postPluginValue (0, 0.5f);
    mailbox.postPluginValue (0, 0.6f);
    mailbox.postPluginGesture (0, false);
    mailbox.postPluginValue (1, 0.1f);
    mailbox.postPluginGesture (9, true); // ignored

    struct Sent
    {
        size_t index;
        ParameterMailbox::PluginChange change;
    };
    std::vector<Sent> sent;
    const auto take = [&]
    {
        sent.clear();
        mailbox.takePluginChanges ([&sent] (size_t index, const ParameterMailbox::PluginChange& change)
                                   { sent.push_back ({index, change}); });
    };

    take();
    // Five valid posts fold into two entries: parameter 0 gets its begin, 0.6 in place of 0.5, and
    // its end in one change, parameter 1 just its value.
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].index, 0u);
    EXPECT_TRUE (sent[0].change.gestureBegan && sent[0].change.valueChanged && sent[0].change.gestureEnded);
    EXPECT_EQ (sent[0].change.value, 0.6f);
    EXPECT_EQ (sent[1].index, 1u);
    EXPECT_FALSE (sent[1].change.gestureBegan || sent[1].change.gestureEnded);
    EXPECT_EQ (sent[1].change.value, 0.1f);

    take();
    EXPECT_TRUE (sent.empty());
}

TEST (ParameterMailbox, ATakerRacingAPosterNeverLosesTheLastValue)
{
    ParameterMailbox mailbox (1);
    // Whole numbers up to 20000 are exact in a float, so the check at the end can ask for
    // equality.
    constexpr int posts = 20000;
    std::atomic<bool> posting {true};
    // Needs no atomic: the taker alone writes it until join(), and the main thread touches it only
    // afterwards.
    float lastTaken = -1.0f;

    std::thread taker ([&]
                       {
                           while (posting)
                               mailbox.takeHostValues ([&lastTaken] (size_t, float value)
                                                       { lastTaken = value; }); });

    for (int i = 1; i <= posts; ++i)
        mailbox.postHostValue (0, static_cast<float> (i));

    posting = false;
    taker.join();
    // The taker may leave its loop with the final post still waiting, so one more take collects
    // it; if nothing is left, the callback does not run and 20000 stays.
    mailbox.takeHostValues ([&lastTaken] (size_t, float value)
                            { lastTaken = value; });

    EXPECT_EQ (lastTaken, static_cast<float> (posts));
    EXPECT_FALSE (mailbox.isHostValuePending (0));
}
} // namespace
