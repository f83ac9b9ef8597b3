/*
 * Turns stem formats into the framework's channel sets and builds complete bus layouts from such
 * sets. The two functions keep no state and the processor is only read: its bus counts decide the
 * length of the layout, but nothing is applied to it here. A set from channelSetFor can be passed
 * straight to mainBusesLayout as the main input or output.
 */
#include "StemFormats.h"

namespace vantrel::aax
{
juce::AudioChannelSet channelSetFor (StemFormat format)
{
    using Set = juce::AudioChannelSet;

    // SDDS and DTS are the framework's two seven-channel families: "7.0" and "7.1"
    // without a suffix are the DTS ones.
    switch (format)
    {
        case StemFormat::none:
            return Set::disabled();
        case StemFormat::mono:
            return Set::mono();
        case StemFormat::stereo:
            return Set::stereo();
        case StemFormat::lcr:
            return Set::createLCR();
        case StemFormat::lcrs:
            return Set::createLCRS();
        case StemFormat::quad:
            return Set::quadraphonic();
        case StemFormat::surround50:
            return Set::create5point0();
        case StemFormat::surround51:
            return Set::create5point1();
        case StemFormat::surround60:
            return Set::create6point0();
        case StemFormat::surround61:
            return Set::create6point1();
        case StemFormat::surround70Sdds:
            return Set::create7point0SDDS();
        case StemFormat::surround71Sdds:
            return Set::create7point1SDDS();
        case StemFormat::surround70Dts:
            return Set::create7point0();
        case StemFormat::surround71Dts:
            return Set::create7point1();
        // Height speakers are counted apart: 7.0.2 has 7 + 0 + 2 = 9 channels and 7.1.2 has 10.
        case StemFormat::surround702:
            return Set::create7point0point2();
        case StemFormat::surround712:
            return Set::create7point1point2();
        // An ambisonic set of order n has (n + 1) squared channels, so orders 1, 2 and 3 give 4, 9
        // and 16.
        case StemFormat::ambisonics1:
            return Set::ambisonic (1);
        case StemFormat::ambisonics2:
            return Set::ambisonic (2);
        case StemFormat::ambisonics3:
            return Set::ambisonic (3);
    }

    // Reached for a value that no case names. The result equals that for none, so a caller cannot
    // tell the two apart.
    return Set::disabled();
}

juce::AudioProcessor::BusesLayout mainBusesLayout (const juce::AudioProcessor& processor,
                                                   const juce::AudioChannelSet& input,
                                                   const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;

    // The layout needs one entry per bus, disabled ones included, to match the processor's bus
    // count. With a main and a side input and a stereo set, the inputs become stereo, then
    // disabled. A processor without input buses gets an empty list, and the given set goes unused.
    for (int i = 0; i < processor.getBusCount (true); ++i)
        layout.inputBuses.add (i == 0 ? input : juce::AudioChannelSet::disabled());

    for (int i = 0; i < processor.getBusCount (false); ++i)
        layout.outputBuses.add (i == 0 ? output : juce::AudioChannelSet::disabled());

    return layout;
}
} // namespace vantrel::aax
