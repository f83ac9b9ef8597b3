#pragma once

#include "BypassDelay.h"
#include "FormatName.h"
#include "ParameterState.h"
#include "StateRestore.h"
#include "Utf8.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace nivra
{

/**
    A ready-made effect processor: stereo "Input" and "Output" buses that a host may switch
    to mono together, a parameter tree filled by Processor::declareParameters, fixed
    answers for programs, MIDI and tail, a denormal guard around the audio hook, the
    parameter tree as the plug-in state, and a bypass delayed by the latency set with
    setLatency, whichever format bypasses it.

    Processor derives from this template, names itself as the argument and provides
    a static declareParameters (ParameterList&), a static maximumLatencySamples (double
    sampleRate), releaseResources, createEditor and processAudio.
*/
template <typename Processor>
class PluginBase : public juce::AudioProcessor, public FormatName, public StateCheck
{
public:
    PluginBase()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , parameterState (*this, "Parameters", collectParameters())
    {
    }

    ~PluginBase() override = default;

    ParameterState& getParameterState() noexcept { return parameterState; }

    //==============================================================================
    const juce::String getName() const override { return JucePlugin_Name; }

    /** Sizes the bypass for the longest latency at this rate; a processor that overrides this
        calls it first. */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);

        // A rate far beyond any interface's still gets a line of bounded size; delays past it
        // are shortened to it.
        constexpr int longestLine = 1 << 21;
        const auto longest = juce::jlimit (0, longestLine, Processor::maximumLatencySamples (sampleRate));
        // Limited before the conversion: a rate of inf or 5e9 has no int of its own.
        const auto fadeLength = sampleRate > 0.0 ? static_cast<int> (juce::jlimit (1.0, 4096.0, sampleRate * bypassFadeSeconds)) : 1;
        bypassDelay.prepare (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), longest, fadeLength);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // In place: whatever processAudio leaves in the buffer is the output.
        juce::ScopedNoDenormals noDenormals;
        const auto delay = bypassLatency.load (std::memory_order_relaxed);
        bypassDelay.beginActive (buffer, delay);
        processAudio (buffer);
        bypassDelay.endActive (buffer);
    }

    /** The input delayed by the reported latency: the host compensates for it either way. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        bypassDelay.processBypassed (buffer, bypassLatency.load (std::memory_order_relaxed));
    }

    // Double precision is not offered, so a host never calls these with real audio.
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        if (auto xml = createStateXml())
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        if (auto xml = parseStateXml (data, sizeInBytes))
            restoreStateXml (*xml);
    }

    bool canRestoreState (const void* data, size_t sizeInBytes) const override
    {
        return sizeInBytes <= maximumStateBytes && parseStateXml (data, static_cast<int> (sizeInBytes)) != nullptr;
    }

    /** Mono to mono and stereo to stereo; only the main buses are looked at. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto output = layouts.getMainOutputChannelSet();

        if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
            return false;

        return layouts.getMainInputChannelSet() == output;
    }

    /** The audio hook, called on the audio thread once per float block, in place. */
    virtual void processAudio (juce::AudioBuffer<float>& buffer) = 0;

protected:
    /** Sets the latency the host is told of, and the bypassed audio's delay with it. */
    void setLatency (int samples)
    {
        bypassLatency = samples;
        setLatencySamples (samples);
    }

    /** The parameter tree as XML, with every parameter's value as the parameter holds it,
        also where a restored tree gave it otherwise (40.2 for a whole number): saved as it
        came, the state would not read back to the same bytes, and a value missing from it
        would read back as the default. */
    std::unique_ptr<juce::XmlElement> createStateXml() { return parameterState.createXml(); }

    /** The state held by a blob, or null when the blob is damaged or its root is not the
        tree's type (in any letter case): such a blob must change nothing. */
    std::unique_ptr<juce::XmlElement> parseStateXml (const void* data, int sizeInBytes) const
    {
        if (!hasValidText (data, sizeInBytes))
            return {};

        auto xml = getXmlFromBinary (data, sizeInBytes);

        if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (parameterState.getType().toString()) || hasText (*xml))
            return {};

        return xml;
    }

    /** Text between tags: a tree has no place for it, and the framework asserts on it. */
    static bool hasText (const juce::XmlElement& xml)
    {
        for (auto* child : xml.getChildIterator())
            if (child->isTextElement() || hasText (*child))
                return true;

        return false;
    }

    void restoreStateXml (const juce::XmlElement& xml) { parameterState.replace (xml); }

private:
    /** False for text the framework's XML reader must not be given, none of which the plug-in
        ever writes, so such a blob counts as damaged: text that is not shortest-form UTF-8, that does not end
        with a tag, or with an ampersand that starts no well-formed reference (the reader runs
        past the end of text that stops inside a character or a character reference, also
        inside the text of an unknown entity), and a processing instruction or document type
        after the XML declaration (one inside an element, written out or through an entity,
        sends the reader into an endless loop). */
    static bool hasValidText (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return true;

        const auto length = juce::jmin (sizeInBytes - 8, static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4))));
        const auto* text = static_cast<const char*> (data) + 8;

        if (length <= 0)
            return true;

        if (!isShortestFormUtf8 (text, static_cast<size_t> (length)))
            return false;

        // As the reader sees it: up to the first zero byte.
        const auto document = juce::String::fromUTF8 (text, length);
        const auto body = document.startsWith ("<?xml") ? document.fromFirstOccurrenceOf ("?>", false, false) : document;
        return document.trimEnd().endsWithChar ('>') && !body.contains ("<?") && !body.containsIgnoreCase ("<!DOCTYPE") && hasOnlyWellFormedReferences (document) && hasOnlyValidNames (document);
    }

    /** A letter, digit or one of "_-:.", the characters the reader takes in an ASCII name. */
    static bool isAsciiNameCharacter (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** Every name the framework's reader makes a tag or an attribute of is one its elements
        take: the reader's tokens allow what the elements' check does not (a leading digit,
        dot or hyphen), and the element asserts. This walks the text as the reader does, at
        every '<', so it checks at least every name the reader will see. */
    static bool hasOnlyValidNames (const juce::String& document)
    {
        using Chars = juce::String::CharPointerType;

        // The reader's token characters: a table for the first 160, its letter-or-digit above.
        const auto isTokenCharacter = [] (juce::juce_wchar c)
        { return isAsciiNameCharacter (c) || (c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c)); };

        const auto endOfToken = [&isTokenCharacter] (Chars p)
        {
            while (isTokenCharacter (*p))
                ++p;
            return p;
        };

        // The reader is out of data for good once it met an unclosed comment: it then reads
        // no quoted value, only the quote that opens it.
        auto outOfData = false;

        // White space and comments, which the reader skips between the parts of a tag.
        const auto skipGap = [&outOfData] (Chars p)
        {
            for (;;)
            {
                p.incrementToEndOfWhitespace();

                if (*p != '<' || p[1] != '!' || p[2] != '-' || p[3] != '-')
                    return p;

                p += 4;
                // Once one comment was unclosed, no "-->" follows anywhere: searching again
                // for each later "<!--" would take minutes for a state at the bound made of them.
                const auto close = outOfData ? -1 : p.indexOf (juce::CharPointer_ASCII ("-->"));

                // Unclosed, the reader goes on reading right after its "<!--".
                if (close < 0)
                {
                    outOfData = true;
                    return p;
                }

                p += close + 3;
            }
        };

        const auto isValidName = [] (Chars start, Chars end)
        { return juce::XmlElement::isValidXmlName (juce::String (start, end)); };

        for (auto p = document.getCharPointer(); !p.isEmpty();)
        {
            if (p.getAndAdvance() != '<')
                continue;

            // The tag's name, then its attributes, up to whatever ends the tag or the reader's
            // patience. A gap before the tag's name is allowed, as the reader allows it.
            for (auto isTagName = true;; isTagName = false)
            {
                p = skipGap (p);
                const auto end = endOfToken (p);

                if (end == p)
                    break;

                if (!isValidName (p, end))
                    return false;

                p = end;

                if (isTagName)
                    continue;

                p = skipGap (p);

                if (*p != '=')
                    break;

                p = skipGap (p + 1);
                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    break;

                // What would have been the value is read as the tag's next names.
                if (outOfData)
                {
                    ++p;
                    continue;
                }

                const auto close = (p + 1).indexOf (quote);

                if (close < 0)
                    return true;

                p += close + 2;
            }
        }

        return true;
    }

    /** Every '&' starts "&name;", "&#digits;" or "&#xhexdigits;". One pass over the bytes: the
        text's characters are found by walking its UTF-8, so searching again from each '&' by
        index would take minutes for a state at the size bound made of references. */
    static bool hasOnlyWellFormedReferences (const juce::String& document)
    {
        const auto isDigit = [] (char c)
        { return c >= '0' && c <= '9'; };
        const auto isHexDigit = [isDigit] (char c)
        { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };

        for (const auto* p = document.toRawUTF8(); *p != 0; ++p)
        {
            if (*p != '&')
                continue;

            const auto* name = p + 1;
            const auto* end = name;
            while (*end != 0 && *end != ';')
                ++end;

            if (*end == 0)
                return false;

            const auto numeric = *name == '#';
            const auto hex = numeric && (name[1] == 'x' || name[1] == 'X');
            const auto* first = numeric ? name + (hex ? 2 : 1) : name;

            if (first == end)
                return false;

            for (const auto* c = first; c != end; ++c)
                if (!(numeric ? (hex ? isHexDigit (*c) : isDigit (*c)) : isAsciiNameCharacter (static_cast<unsigned char> (*c))))
                    return false;

            p = end;
        }
        return true;
    }

    // Runs while the base is still being built: declareParameters must not touch instance data.
    static ParameterList collectParameters()
    {
        ParameterList list;
        Processor::declareParameters (list);
        return list;
    }

    ParameterState parameterState;

    // Long enough not to click, short against the shortest useful delay.
    static constexpr double bypassFadeSeconds = 0.005;
    BypassDelay bypassDelay;
    std::atomic<int> bypassLatency {0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBase)
};

} // namespace nivra
