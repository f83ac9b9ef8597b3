#pragma once

#include "../interface/AaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantrel::aax
{
/** The framework's channel set for a stem format; disabled for none. */
juce::AudioChannelSet channelSetFor (StemFormat format);

/** A layout of the processor's buses with the given main sets and every other bus
    disabled. */
juce::AudioProcessor::BusesLayout mainBusesLayout (const juce::AudioProcessor& processor,
                                                   const juce::AudioChannelSet& input,
                                                   const juce::AudioChannelSet& output);
} // namespace vantrel::aax
