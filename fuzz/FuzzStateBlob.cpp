// Whatever bytes a host hands back as our state: the processor stays within its ranges, its
// latency follows its delay, a blob it rejects changes nothing, and what it saves afterwards
// restores to the same state and the same bytes in a fresh instance.

#include "FuzzSupport.h"

#include <VantrelTest.h>

#include <cstdint>
#include <limits>

namespace
{
constexpr double rate = 48000.0;

juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// The envelope read by its documented rules: magic, a positive length, UTF-8 text that ends
// with a tag and has no processing instruction or document type after the declaration (the
// framework's XML reader must never see those), a "Parameters" root in any case.
bool isParameterTree (const void* data, int size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;

    const auto length = juce::jmin (size - 8, static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4))));
    const auto* text = static_cast<const char*> (data) + 8;
    if (length <= 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    // The framework's reader loops for ever on a processing instruction inside an element.
    const auto document = juce::String::fromUTF8 (text, length);
    const auto afterDeclaration = document.startsWith ("<?xml") ? document.fromFirstOccurrenceOf ("?>", false, false) : document;
    if (afterDeclaration.contains ("<?") || afterDeclaration.containsIgnoreCase ("<!DOCTYPE"))
        return false;

    // ... and runs past the end of text that stops inside a character reference.
    if (!document.trimEnd().endsWithChar ('>'))
        return false;

    // ... also inside the text of an unknown entity: every '&' must start a reference that ends
    // with ';' before anything a name cannot hold.
    for (auto ampersand = document.indexOfChar ('&'); ampersand >= 0; ampersand = document.indexOfChar (ampersand + 1, '&'))
    {
        const auto rest = document.substring (ampersand + 1);
        const auto name = rest.upToFirstOccurrenceOf (";", false, false);
        if (name.isEmpty() || name == rest || name.containsAnyOf ("<>&\"' \t\r\n"))
            return false;
    }

    const auto xml = juce::parseXML (document);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("Parameters");
}

void oneStateRoundTrip()
{
    VantrelTest processor;
    restore (processor, save (processor));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (oneStateRoundTrip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using vantrel::fuzz::check;

    // Hosts hand over an int-sized block.
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    const auto sizeInBytes = static_cast<int> (size);

    // Away from the defaults in both fields, so that any change shows.
    VantrelTest processor;
    processor.prepareToPlay (rate, 512);
    processor.applyPreset (2);
    const auto before = save (processor);

    processor.setStateInformation (data, sizeInBytes);

    const int delay = processor.delayParameter->get();
    const int preset = processor.presetIndex;
    check (delay >= 0 && delay <= 1000, "the delay stays within 0 to 1000 ms");
    check (preset >= 0 && preset < VantrelTest::numPresets, "the preset index stays within 0 to 4");
    check (processor.getLatencySamples() == VantrelTest::delayToSamples (delay, rate), "the latency follows the restored delay");

    const auto after = save (processor);
    check (after == save (processor), "saving twice gives the same bytes");

    if (!isParameterTree (data, sizeInBytes))
        check (after == before, "a rejected blob changes nothing");

    VantrelTest fresh;
    restore (fresh, after);
    check (fresh.delayParameter->get() == delay, "the saved state restores the same delay");
    check (fresh.presetIndex == preset, "the saved state restores the same preset index");
    check (save (fresh) == after, "the saved state restores to the same bytes");

    return 0;
}
