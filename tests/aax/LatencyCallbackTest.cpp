#include "AaxTestHost.h"

#include <helpers/Watchdog.h>

#include <atomic>
#include <functional>

namespace aaxtest
{
namespace
{
    /** A host that calls back into the instance from inside its first set-signal-latency
        after arm(), as hosts do, and notes any call that arrives while another is still
        running, on this thread (recursion) or another (overlap). */
    class CallingBackController final : public Controller
    {
    public:
        void arm (std::function<void()> callBackIn)
        {
            callBack = std::move (callBackIn);
            armed = true;
        }

        Result setSignalLatency (std::int32_t samples) override
        {
            if (running.exchange (true))
                ++overlapping;

            recorder.setSignalLatency (samples);

            if (armed.exchange (false))
                callBack();

            running = false;
            return Result::ok;
        }

        RecordingController recorder;
        std::atomic<int> overlapping {0};

    private:
        std::function<void()> callBack;
        std::atomic<bool> armed {false};
        std::atomic<bool> running {false};
    };

    enum class Trigger
    {
        preparation,
        delayChange,
        stateRestore
    };

    enum class Caller
    {
        /** On the thread the report came on. */
        sameThread,
        /** From another host thread, which the callback waits for. */
        otherThread
    };

    struct CallbackCase
    {
        Trigger trigger;
        Caller caller;
    };

    void PrintTo (const CallbackCase& c, std::ostream* os)
    {
        const char* triggers[] {"preparation", "delay change", "state restore"};
        *os << triggers[static_cast<int> (c.trigger)] << (c.caller == Caller::sameThread ? ", same thread" : ", other thread");
    }

} // namespace

class LatencyCallbackTest : public AaxHostTest, public ::testing::WithParamInterface<CallbackCase>
{
protected:
    /** A state saved at this delay, by an instance of its own. */
    std::vector<char> savedState (int delayMs)
    {
        auto source = createInstance();
        setDelay (*source, delayMs);
        waitForMessageThread();
        return readChunk (*source, stateChunk);
    }
};

// Inside set-signal-latency the host reads the delay and the state and sets a new delay;
// one on another thread prepares again too. Nothing may wait for a lock the reporting thread
// holds, no report may come inside another, and the last report carries the final latency.
TEST_P (LatencyCallbackTest, HostMayCallBackFromInsideTheLatencyReport)
{
    const auto c = GetParam();
    const Watchdog watchdog ("a host calling back from inside set-signal-latency", std::chrono::seconds (30));
    const auto restored = savedState (40);

    CallingBackController host;
    host::InstancePtr instance (registeredEffect().createParameters());
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->initialize (&host, StemFormat::stereo, StemFormat::stereo), Result::ok);
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 512), Result::ok);

    std::atomic<bool> calledBack {false};
    auto callBack = [&instance, &calledBack, c]
    {
        double delay = -1.0;
        EXPECT_EQ (instance->parameterNormalizedValue (delayId, delay), Result::ok);
        std::uint32_t size = 0;
        EXPECT_EQ (instance->chunkSize (stateChunk, size), Result::ok) << "the state can be read";
        EXPECT_EQ (instance->setParameterNormalizedValue (delayId, 0.25), Result::ok);

        if (c.caller == Caller::otherThread)
        {
            EXPECT_EQ (instance->setAudioConfiguration (44100.0, 512), Result::ok);
        }

        calledBack = true;
    };

    if (c.caller == Caller::sameThread)
        host.arm (callBack);
    else
        host.arm ([callBack]
                  { std::thread other (callBack);
                    other.join(); });

    switch (c.trigger)
    {
        case Trigger::preparation:
            ASSERT_EQ (instance->setAudioConfiguration (96000.0, 512), Result::ok);
            break;
        case Trigger::delayChange:
            setDelay (*instance, 500);
            break;
        case Trigger::stateRestore:
            ASSERT_EQ (writeChunk (*instance, stateChunk, restored), Result::ok);
            break;
    }

    // The delay set in the callback reaches the processor on the message thread.
    for (int i = 0; i < 3; ++i)
        waitForMessageThread();

    EXPECT_TRUE (calledBack);
    EXPECT_EQ (host.overlapping, 0) << "a report came while another was still running";

    const auto rate = c.caller == Caller::otherThread ? 44100 : c.trigger == Trigger::preparation ? 96000
                                                                                                  : 48000;
    const auto reports = host.recorder.reports();
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back().samples, rate / 4) << "the last report carries the final latency, 250 ms at " << rate << " Hz";
    EXPECT_NEAR (valueOf (*instance, delayId), 0.25, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (Callbacks,
                          LatencyCallbackTest,
                          ::testing::Values (CallbackCase {Trigger::preparation, Caller::sameThread},
                                             CallbackCase {Trigger::preparation, Caller::otherThread},
                                             CallbackCase {Trigger::delayChange, Caller::sameThread},
                                             CallbackCase {Trigger::delayChange, Caller::otherThread},
                                             CallbackCase {Trigger::stateRestore, Caller::sameThread},
                                             CallbackCase {Trigger::stateRestore, Caller::otherThread}));
} // namespace aaxtest
