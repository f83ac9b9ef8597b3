#pragma once

#include "Lv2NotifyWriter.h"
#include "Lv2PatchReader.h"

#include <core/ParameterMailbox.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vantrel::lv2
{
/**
    The processor's parameters as LV2 properties, one each, set and asked for with patch
    messages on the atom ports. A host's value goes from the audio thread to the message thread
    through the core's mailbox, which an eventfd the framework's loop watches wakes; the
    plug-in's own changes go through it back to the next block. Which values the next block owes
    the host (asked for, changed, or never sent) is the audio thread's alone.
*/
class Parameters final : private juce::AudioProcessorParameter::Listener
{
public:
    /** Throws when the wake cannot be made. */
    Parameters (juce::AudioProcessor& processor, const LV2_URID_Map& map);
    ~Parameters() override;

    Parameters (const Parameters&) = delete;
    Parameters& operator= (const Parameters&) = delete;

    //==============================================================================
    // The audio thread: no allocation, no lock, no call that may block.

    /** A host's patch:Set goes to the message thread; a patch:Get is answered by writeOwed. */
    void receive (const PatchMessage& message) noexcept;

    /** Wakes the message thread when receive passed it a value since the last call. */
    void wakeForReceived() noexcept;

    /** Owes the host what changed since the last block, or everything when announceAll asked. */
    void collectChanges() noexcept;

    /** Writes what is owed, as far as there is room: the rest stays owed. */
    void writeOwed (NotifyWriter& writer) noexcept;

    //==============================================================================
    /** Any thread: the next block tells the host every property's value, as after a restore,
        which a host's view of them may no longer match. */
    void announceAll() noexcept { allOwed.store (true, std::memory_order_release); }

    /** Applies the values hosts have sent and the message thread has not yet: on the message
        thread when woken, and before a state is saved or restored, which must see them. */
    void applyHostValues();

private:
    struct Wake;

    struct Slot
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr;
        LV2_URID urid = 0;
        bool owed = false;
        bool owedNamingSubject = false;
    };

    static void deliver (Wake& wake);
    static void apply (Wake& wake);
    void applyHostValue (size_t index, float value);

    float normalised (const Slot& slot, float value) const noexcept;
    float currentValue (size_t index) const noexcept;

    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int, bool) override {}

    core::ParameterMailbox mailbox;
    std::unique_ptr<Slot[]> slots;
    bool anyReceived = false;
    // Set when the instance is made and by a restore: the host's view starts from what it is told.
    std::atomic<bool> allOwed {true};
    const std::shared_ptr<Wake> wake;
};
} // namespace vantrel::lv2
