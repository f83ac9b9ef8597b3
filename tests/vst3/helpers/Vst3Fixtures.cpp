/*
 * Converts null-terminated UTF-16 text to UTF-8 through a JUCE string.
 */
#include "Vst3Fixtures.h"

#include <juce_core/juce_core.h>

std::string toUtf8 (const Steinberg::char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text))).toStdString();
}
