#include "VantrelTest.h"

#include "PluginEditor.h"

#include <cmath>
#include <limits>

const juce::String delayParameterId {"customDelayMS"};

namespace
{
const juce::Identifier presetAttribute {"preset"};

bool isStoredPresetIndex (int index) noexcept
{
    return index >= 0 && index < VantrelTest::numPresets;
}
} // namespace

/** Holds presetLock and marks this thread as its holder, so that the latency changes made
    inside are announced once it is let go. */
class VantrelTest::PairScope final
{
public:
    explicit PairScope (VantrelTest& ownerIn)
        : owner (ownerIn)
        , lock (owner.presetLock)
    {
        if (owner.pairDepth++ == 0)
            owner.pairHolder = std::this_thread::get_id();
    }

    ~PairScope()
    {
        if (--owner.pairDepth == 0)
            owner.pairHolder = std::thread::id();
    }

    PairScope (const PairScope&) = delete;
    PairScope& operator= (const PairScope&) = delete;

private:
    VantrelTest& owner;
    const juce::ScopedLock lock;
};

VantrelTest::VantrelTest()
{
    delayParameter = dynamic_cast<juce::AudioParameterInt*> (getParameterState().getParameter (delayParameterId));
    jassert (delayParameter != nullptr);

    // No initial update: the latency stays at 0 until the first preparation.
    delayAttachment.emplace (
        *delayParameter, [this] (float value)
        { delayChanged (value); },
        nullptr);
}

VantrelTest::~VantrelTest()
{
    // Detach from the parameter before the base destroys the parameter tree.
    delayAttachment.reset();
}

void VantrelTest::declareParameters (nivra::ParameterList& list)
{
    list.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID {delayParameterId, 102},
                                                               "Custom Delay (ms)",
                                                               0,
                                                               maximumDelayMs,
                                                               maximumDelayMs,
                                                               juce::AudioParameterIntAttributes().withAutomatable (false)));
}

//==============================================================================
void VantrelTest::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    PluginBase::prepareToPlay (sampleRate, maximumBlockSize);

    // The delay is read under the lock: a change on the message thread either lands before it
    // or recomputes after it, never with the older delay winning.
    {
        const juce::ScopedLock writer (latencyLock);
        preparedSampleRate = sampleRate;
        queueLatency (delayParameter->get());
    }

    announceQueued();
}

void VantrelTest::releaseResources()
{
    // The announced latency stays in force until the next preparation.
    const juce::ScopedLock writer (latencyLock);
    preparedSampleRate = 0.0;
}

juce::AudioProcessorEditor* VantrelTest::createEditor()
{
    return new PluginEditor (*this);
}

void VantrelTest::processAudio (juce::AudioBuffer<float>&)
{
}

//==============================================================================
int VantrelTest::delayToSamples (int delayMs, double sampleRate) noexcept
{
    if (!(sampleRate > 0.0))
        return 0;

    // The quotient first, then the product, truncated: 9 ms at 48 kHz is 431 samples.
    const auto samples = static_cast<double> (delayMs) / 1000.0 * sampleRate;
    constexpr auto largest = static_cast<double> (std::numeric_limits<int>::max());

    return samples >= largest ? std::numeric_limits<int>::max() : static_cast<int> (samples);
}

void VantrelTest::updateLatency (int delayMs)
{
    {
        const juce::ScopedLock writer (latencyLock);
        queueLatency (delayMs);
    }

    announceQueued();
}

void VantrelTest::queueLatency (int delayMs)
{
    const double rate = preparedSampleRate;

    if (!(rate > 0.0) || !std::isfinite (rate))
        return;

    queuedLatencies.push_back (delayToSamples (delayMs, rate));
}

void VantrelTest::announceQueued()
{
    if (pairHolder.load() == std::this_thread::get_id())
        return;

    {
        const juce::ScopedLock writer (latencyLock);

        if (announcing || queuedLatencies.empty())
            return;

        announcing = true;
    }

    for (;;)
    {
        int samples = 0;

        {
            const juce::ScopedLock writer (latencyLock);

            if (queuedLatencies.empty())
            {
                announcing = false;
                return;
            }

            samples = queuedLatencies.front();
            queuedLatencies.pop_front();
        }

        // Only the announcing call writes the stored latency, so the host reads each value in
        // the order it was computed. setLatency announces only a change; the second
        // announcement is unconditional, so a host always hears of a recomputation.
        setLatency (samples);
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true));
    }
}

void VantrelTest::applyPreset (int index)
{
    if (index < 0 || index >= customPresetIndex)
        return;

    struct ScopedLoading
    {
        explicit ScopedLoading (std::atomic<bool>& flagIn)
            : flag (flagIn)
            , previous (flag.exchange (true))
        {
        }
        ~ScopedLoading() { flag = previous; }
        std::atomic<bool>& flag;
        const bool previous;
    };

    {
        const PairScope pair (*this);
        const ScopedLoading loading {presetLoading};
        presetIndex = index;

        // On the message thread the change callback runs inside this assignment, while the
        // flag still protects the index.
        const auto delay = presetDelaysMs[static_cast<size_t> (index)];
        if (delay != delayParameter->get())
            *delayParameter = delay;
    }

    announceQueued();
}

void VantrelTest::delayChanged (float newDelayMs)
{
    // A restore's own change keeps the restored preset, whenever it arrives; any other change
    // is the user's or the host's, and makes the delay custom.
    // While a restore replaces the tree the change is its own (or an earlier restore's, late);
    // the restore pins its token once it is done. A pinned token is used up by the next change.
    auto restored = restoredDelay.load();
    auto fromRestore = restored == anyRestoredDelay;

    if (!fromRestore)
    {
        fromRestore = restored == juce::roundToInt (newDelayMs);
        restoredDelay.compare_exchange_strong (restored, noRestoredDelay);
    }

    if (!presetLoading && !fromRestore)
        presetIndex = customPresetIndex;

    // The parameter, not the queued value: a change from another thread may have landed since.
    updateLatency (delayParameter->get());
}

//==============================================================================
void VantrelTest::getStateInformation (juce::MemoryBlock& destData)
{
    const PairScope pair (*this);

    if (auto xml = createStateXml())
    {
        // Replaces a "preset" carried in from a restored state rather than adding a second one.
        xml->setAttribute (presetAttribute, presetIndex.load());
        copyXmlToBinary (*xml, destData);
    }
}

void VantrelTest::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = parseStateXml (data, sizeInBytes);

    if (xml == nullptr)
        return;

    {
        const PairScope pair (*this);

        // A value outside the table is kept as custom.
        const auto stored = xml->getIntAttribute (presetAttribute, customPresetIndex);
        const auto restoredIndex = isStoredPresetIndex (stored) ? stored : customPresetIndex;

        // Set first as well, so that whatever reads the index on the delay's change (an open
        // editor's posted update) sees the restored one, on whichever thread the host restores.
        presetIndex = restoredIndex;
        const auto delayBefore = delayParameter->get();
        const auto earlierRestore = restoredDelay.exchange (anyRestoredDelay);

        restoreStateXml (*xml);

        // Pin the token to the restored delay for the callback still to come: on the message
        // thread it has already run inside replaceState. With no change none comes, but an
        // earlier restore's may still be on its way: it keeps its token.
        const auto delayAfter = delayParameter->get();
        const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        restoredDelay = delayAfter == delayBefore ? earlierRestore : (onMessageThread ? noRestoredDelay : delayAfter);

        // And again after replaceState: the stored index wins over any change made meanwhile.
        presetIndex = restoredIndex;
    }

    // The latency the restore changed, told once the pair is whole and the lock let go.
    announceQueued();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantrelTest();
}
