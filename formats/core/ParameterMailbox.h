#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vantrel::core
{
/**
    A processor's parameter traffic between threads, in both directions, through atomics
    alone: nothing here allocates, locks or blocks after construction.

    - The host's values, posted from any of its threads or the audio thread, wait for the
      message thread, which takes them (and gives them to the parameter, or to its listeners).
      Each post is counted, so a poster can tell that a value is still on its way.
    - The plug-in's own changes (its editor, a state load, a gesture), posted on the message
      thread, wait for whoever sends them to the host next (a block, a flush).

    Indices are the processor's parameter indices; one out of range is ignored. One taker at a
    time in each direction.
*/
class ParameterMailbox final
{
public:
    explicit ParameterMailbox (size_t numParameters);

    size_t size() const noexcept { return numSlots; }

    //==============================================================================
    /** Stores the host's latest value; the caller wakes the message thread. */
    void postHostValue (size_t index, float value) noexcept;

    /** Whether a value the host posted has not been taken yet. */
    bool isHostValuePending (size_t index) const noexcept;

    /** The host's latest value, taken or not. */
    float latestHostValue (size_t index) const noexcept;

    /** Calls apply (index, value) for each parameter with a value posted since it last did; the
        value counts as taken only once apply has returned. True when any was taken. */
    template <typename Apply>
    bool takeHostValues (Apply&& apply)
    {
        const TakingHostValues taking;
        auto any = false;

        for (size_t i = 0; i < numSlots; ++i)
        {
            auto& slot = slots[i];
            const auto count = slot.hostCount.load (std::memory_order_acquire);

            if (count == slot.takenCount.load (std::memory_order_relaxed))
                continue;

            apply (i, slot.hostValue.load (std::memory_order_relaxed));
            slot.takenCount.store (count, std::memory_order_release);
            any = true;
        }

        return any;
    }

    /** True on a thread while it is inside takeHostValues: a change the parameter reports then is
        the host's own value arriving, not one to send back to the host. */
    static bool isTakingHostValues() noexcept { return takingHostValues(); }

    //==============================================================================
    void postPluginValue (size_t index, float value) noexcept;
    void postPluginGesture (size_t index, bool starting) noexcept;

    struct PluginChange
    {
        bool gestureBegan = false;
        bool valueChanged = false;
        float value = 0.0f;
        bool gestureEnded = false;
    };

    /** Calls send (index, change) for each parameter with something posted since, in index
        order, and clears it: a whole gesture in between still arrives as begin, value, end. */
    template <typename Send>
    void takePluginChanges (Send&& send)
    {
        for (size_t i = 0; i < numSlots; ++i)
        {
            auto& slot = slots[i];
            PluginChange change;
            change.gestureBegan = slot.gestureBegan.exchange (false, std::memory_order_acquire);
            change.valueChanged = slot.pluginValueChanged.exchange (false, std::memory_order_acquire);
            change.value = slot.pluginValue.load (std::memory_order_relaxed);
            change.gestureEnded = slot.gestureEnded.exchange (false, std::memory_order_acquire);

            if (change.gestureBegan || change.valueChanged || change.gestureEnded)
                send (i, change);
        }
    }

private:
    static bool& takingHostValues() noexcept;

    struct TakingHostValues
    {
        TakingHostValues() noexcept
            : before (std::exchange (takingHostValues(), true))
        {
        }
        ~TakingHostValues() { takingHostValues() = before; }
        TakingHostValues (const TakingHostValues&) = delete;
        TakingHostValues& operator= (const TakingHostValues&) = delete;

        const bool before;
    };

    struct Slot
    {
        std::atomic<float> hostValue {0.0f};
        std::atomic<std::uint32_t> hostCount {0};
        std::atomic<std::uint32_t> takenCount {0};

        std::atomic<float> pluginValue {0.0f};
        std::atomic<bool> pluginValueChanged {false};
        std::atomic<bool> gestureBegan {false};
        std::atomic<bool> gestureEnded {false};
    };

    Slot* at (size_t index) const noexcept { return index < numSlots ? &slots[index] : nullptr; }

    const size_t numSlots;
    const std::unique_ptr<Slot[]> slots;
};
} // namespace vantrel::core
