#include "helpers/ProcessorFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
/** A host's latency callback that notes any announcement arriving while another is still
    under way, on this thread or another, and can call back into the processor once. */
struct OverlapWatcher final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (!details.latencyChanged)
            return;

        if (inside.exchange (true))
            ++overlapping;

        last = processor->getLatencySamples();

        // Long enough for a racing thread to arrive while this one is still here.
        std::this_thread::sleep_for (std::chrono::microseconds (50));

        if (auto callBack = std::exchange (callBackOnce, nullptr))
            callBack();

        inside = false;
    }

    std::atomic<bool> inside {false};
    std::atomic<int> overlapping {0};
    std::atomic<int> last {-1};
    std::function<void()> callBackOnce;
};

class LatencyRaceTest : public ProcessorFixture
{
protected:
    LatencyRaceTest() { plugin->addListener (&watcher); }
    ~LatencyRaceTest() override { plugin->removeListener (&watcher); }

    OverlapWatcher watcher;
};
} // namespace

// A host thread preparing while the user changes the delay on the message thread: the host
// hears one announcement at a time, and the last one carries the latency both ended on.
TEST_F (LatencyRaceTest, RacingAnnouncementsComeOneAtATimeEndingOnTheFinalLatency)
{
    plugin->prepareToPlay (48000.0, 512);
    constexpr int rounds = 200;

    std::thread host ([this]
                      {
        for (int i = 0; i < rounds; ++i)
            plugin->prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 512); });

    for (int i = 0; i < rounds; ++i)
        setDelay (100 + (i * 37) % 900);

    host.join();

    const auto expected = VantrelTest::delayToSamples (processor.delayParameter->get(), 48000.0);
    EXPECT_EQ (watcher.overlapping, 0) << "an announcement came while another was under way";
    EXPECT_EQ (plugin->getLatencySamples(), expected);
    EXPECT_EQ (watcher.last, expected) << "the last announcement carries the final latency";
}

struct CallBackCase
{
    const char* what;
    std::function<void (VantrelTest&)> callBack;
    int finalDelay;
    double finalRate;
};

// A host calling back into the processor from inside an announcement gets no announcement
// inside it; the one its call causes follows once the first is over.
TEST_F (LatencyRaceTest, CallBackFromInsideAnAnnouncementIsNotAnsweredInsideIt)
{
    const auto presetTwo = []
    {
        juce::MemoryBlock block;
        VantrelTest source;
        source.applyPreset (2);
        source.getStateInformation (block);
        return block;
    }();

    const CallBackCase cases[] {
        {"prepares again", [] (VantrelTest& p)
         { p.prepareToPlay (96000.0, 512); },
         1000,
         96000.0},
        {"changes the delay", [] (VantrelTest& p)
         { p.delayParameter->setValueNotifyingHost (p.delayParameter->convertTo0to1 (250.0f)); },
         250,
         48000.0},
        {"restores a state", [presetTwo] (VantrelTest& p)
         { p.setStateInformation (presetTwo.getData(), static_cast<int> (presetTwo.getSize())); },
         40,
         48000.0},
        {"applies a preset", [] (VantrelTest& p)
         { p.applyPreset (3); },
         120,
         48000.0},
    };

    for (const auto& c : cases)
    {
        setDelay (1000);
        plugin->prepareToPlay (48000.0, 512);
        watcher.overlapping = 0;
        watcher.callBackOnce = [this, &c]
        { c.callBack (processor); };

        plugin->prepareToPlay (48000.0, 512);

        EXPECT_EQ (watcher.overlapping, 0) << c.what;
        EXPECT_EQ (processor.delayParameter->get(), c.finalDelay) << c.what;
        EXPECT_EQ (watcher.last, VantrelTest::delayToSamples (c.finalDelay, c.finalRate)) << c.what;
    }
}
