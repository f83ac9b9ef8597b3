/*
 * Passes parameter values between threads through one slot of atomics per parameter. A post stores
 * the value first and then releases a count or flag, which the taker acquires before reading the
 * value. A slot holds just the latest value, so several posts before a take arrive as one.
 */
#include "ParameterMailbox.h"

namespace vantrel::core
{
ParameterMailbox::ParameterMailbox (size_t numParameters)
    : numSlots (numParameters)
    , slots (std::make_unique<Slot[]> (numParameters))
{
}

bool& ParameterMailbox::takingHostValues() noexcept
{
    // One flag per thread, so a take on one thread does not mark changes made meanwhile on
    // another.
    static thread_local bool taking = false;
    return taking;
}

void ParameterMailbox::postHostValue (size_t index, float value) noexcept
{
    if (auto* slot = at (index))
    {
        slot->hostValue.store (value, std::memory_order_relaxed);
        // Counted atomically: two host threads posting at once must not lose a notification.
        slot->hostCount.fetch_add (1, std::memory_order_release);
    }
}

bool ParameterMailbox::isHostValuePending (size_t index) const noexcept
{
    const auto* slot = at (index);
    // If a third post lands while the second is being applied, the counts are 3 and 2, and the
    // value stays pending.
    return slot != nullptr && slot->hostCount.load (std::memory_order_relaxed) != slot->takenCount.load (std::memory_order_acquire);
}

float ParameterMailbox::latestHostValue (size_t index) const noexcept
{
    const auto* slot = at (index);
    return slot != nullptr ? slot->hostValue.load (std::memory_order_relaxed) : 0.0f;
}

void ParameterMailbox::postPluginValue (size_t index, float value) noexcept
{
    if (auto* slot = at (index))
    {
        slot->pluginValue.store (value, std::memory_order_relaxed);
        slot->pluginValueChanged.store (true, std::memory_order_release);
    }
}

void ParameterMailbox::postPluginGesture (size_t index, bool starting) noexcept
{
    if (auto* slot = at (index))
        (starting ? slot->gestureBegan : slot->gestureEnded).store (true, std::memory_order_release);
}
} // namespace vantrel::core
