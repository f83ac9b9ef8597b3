#pragma once

#include "FuzzChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace vantrel::fuzz
{

/** Whether the processor must take a blob: the envelope read by its documented rules (magic,
    a positive length), UTF-8 text that ends with a tag and has no processing instruction or
    document type after the declaration (the framework's XML reader must never see those),
    every '&' starting a well-formed reference, and a "Parameters" root in any case. Written
    apart from the processor's own check, so that the two can catch each other out. */
inline bool isParameterTree (const void* data, int size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;

    const auto length = juce::jmin (size - 8, static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4))));
    const auto* text = static_cast<const char*> (data) + 8;
    if (length <= 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    // ... and shortest-form UTF-8 without surrogates: each character re-encodes to the bytes
    // it came from (the framework's strings overrun their copies otherwise).
    const auto textBytes = static_cast<size_t> (std::find (text, text + length, '\0') - text);
    size_t reencoded = 0;
    for (auto p = juce::CharPointer_UTF8 (text); p.getAddress() < text + textBytes;)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0xd800 && c <= 0xdfff)
            return false;
        reencoded += juce::CharPointer_UTF8::getBytesRequiredFor (c);
    }
    if (reencoded != textBytes)
        return false;

    // The framework's reader loops for ever on a processing instruction inside an element.
    const auto document = juce::String::fromUTF8 (text, length);
    const auto afterDeclaration = document.startsWith ("<?xml") ? document.fromFirstOccurrenceOf ("?>", false, false) : document;
    if (afterDeclaration.contains ("<?") || afterDeclaration.containsIgnoreCase ("<!DOCTYPE"))
        return false;

    // ... and runs past the end of text that stops inside a character reference.
    if (!document.trimEnd().endsWithChar ('>'))
        return false;

    // ... also inside the text of an unknown entity: every '&' must start "&name;", "&#digits;"
    // or "&#xhexdigits;".
    for (auto ampersand = document.indexOfChar ('&'); ampersand >= 0; ampersand = document.indexOfChar (ampersand + 1, '&'))
    {
        const auto semicolon = document.indexOfChar (ampersand + 1, ';');
        if (semicolon < 0)
            return false;

        const auto name = document.substring (ampersand + 1, semicolon);
        if (name.startsWithChar ('#'))
        {
            const auto hex = name.startsWithIgnoreCase ("#x");
            const auto digits = name.substring (hex ? 2 : 1);
            if (digits.isEmpty() || !digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return false;
        }
        else if (name.isEmpty() || !name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:.-"))
        {
            return false;
        }
    }

    // ... and text between tags, which a tree cannot hold; nor may a name the framework's XML
    // elements assert on (the reader takes more than they do), which the processor refuses.
    const FrameworkAssertionTrap::Expected ownReading;
    const auto xml = juce::parseXML (document);
    const std::function<bool (const juce::XmlElement&)> hasText = [&] (const juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
            if (child->isTextElement() || hasText (*child))
                return true;
        return false;
    };
    return xml != nullptr && !ownReading.asserted() && xml->getTagName().equalsIgnoreCase ("Parameters") && !hasText (*xml);
}

/** The preset index a blob the processor takes must leave: its "preset" attribute read as a
    decimal number, custom (4) when the attribute is missing or outside the table. */
inline int storedPresetOf (const void* data, int size)
{
    const auto length = juce::jmin (size - 8, static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4))));
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, length));
    const auto preset = xml != nullptr ? xml->getIntAttribute ("preset", 4) : 4;
    return juce::isPositiveAndBelow (preset, 5) ? preset : 4;
}

/** What a saved blob holds, read back from its XML; nothing when it is not one. */
struct SavedFields
{
    int delayMs = -1;
    int preset = -1;
};

inline std::optional<SavedFields> readSavedFields (const void* data, int size)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
    if (xml == nullptr || !xml->hasAttribute ("preset"))
        return {};

    const auto* delay = xml->getChildByAttribute ("id", "customDelayMS");
    if (delay == nullptr || !delay->hasAttribute ("value"))
        return {};

    return SavedFields {juce::roundToInt (delay->getDoubleAttribute ("value")), xml->getIntAttribute ("preset")};
}

/** Text in the framework's envelope, as the processor writes it. */
inline juce::MemoryBlock envelope (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.getNumBytesAsUTF8()));
    out << xml;
    out.writeByte (0);
    return out.getMemoryBlock();
}

} // namespace vantrel::fuzz
