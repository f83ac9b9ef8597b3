#include "DarkModeButton.h"

#include <BinaryData.h>
#include <VantrelIdentity.h>

#include <bitset>
#include <limits>
#include <utility>

namespace
{
const juce::Identifier darkModeKey {"darkMode"};

// The file is 24 or 25 bytes when we write it; anything far larger is not ours.
constexpr juce::int64 largestReadableSettingsFile = 64 * 1024;

// The framework's JSON parser recurses once per nesting level, and a host's UI thread
// may have a small stack.
constexpr int deepestReadableNesting = 64;

// Text the framework's JSON parser must not see: nesting deeper than above, what it asserts
// on (an empty member name, a minus sign before something other than a digit), or a number
// whose digits overflow the integers it reads them into.
bool unsafeToParse (const juce::String& text)
{
    std::bitset<deepestReadableNesting + 1> inObject;
    auto depth = 0;
    juce::juce_wchar quote = 0;
    juce::juce_wchar lastOutsideStrings = 0;
    juce::juce_wchar beforeLastOutsideStrings = 0;
    auto escaped = false;
    auto isMemberName = false;
    auto length = 0;
    auto digitsInRun = 0;
    auto longestRun = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
            {
                // The parser makes the member name's identifier before it reads on.
                if (isMemberName && length == 0)
                    return true;

                quote = 0;
                beforeLastOutsideStrings = std::exchange (lastOutsideStrings, c);
                continue;
            }

            ++length;
            continue;
        }

        if (juce::CharacterFunctions::isDigit (c))
        {
            // The parser reads integers into 64 bits and exponents into 32; digits after a
            // point are read into a double, which cannot overflow.
            if (digitsInRun++ == 0)
            {
                const auto afterSign = lastOutsideStrings == '+' || lastOutsideStrings == '-';
                const auto marker = afterSign ? beforeLastOutsideStrings : lastOutsideStrings;
                const auto isExponent = marker == 'e' || marker == 'E';
                longestRun = lastOutsideStrings == '.' ? std::numeric_limits<int>::max()
                                                       : (isExponent ? std::numeric_limits<int>::digits10 : std::numeric_limits<juce::int64>::digits10);
            }

            if (digitsInRun > longestRun)
                return true;
        }
        else
        {
            digitsInRun = 0;
        }

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        if (c == '"' || c == '\'')
        {
            quote = c;
            length = 0;
            isMemberName = c == '"' && inObject[(size_t)depth] && (lastOutsideStrings == '{' || lastOutsideStrings == ',');
        }
        else if (c == '-')
        {
            auto next = p + 1;
            while (juce::CharacterFunctions::isWhitespace (*next))
                ++next;

            if (!juce::CharacterFunctions::isDigit (*next))
                return true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > deepestReadableNesting)
                return true;

            inObject[(size_t)depth] = c == '{';
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }

        beforeLastOutsideStrings = std::exchange (lastOutsideStrings, c);
    }

    return false;
}

juce::File userSettingsRoot()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework only looks in ~/.config/user-dirs.dirs; the XDG base-directory rule
    // puts the environment variable first.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (configHome.startsWithChar ('/'))
        return juce::File (configHome);
#endif

    const auto root = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Without a reported folder the path would be relative to wherever the host runs.
    return root == juce::File() ? juce::File::getSpecialLocation (juce::File::tempDirectory) : root;
}

void writeWholeFile (const juce::File& file, const juce::String& text)
{
    // Never remove a folder that stands where the file should be, and write nowhere
    // when the folder could not be made.
    if (file.isDirectory() || !file.getParentDirectory().isDirectory())
        return;

    // As replaceWithText does, but a temporary file that could not be written is not
    // moved over the target.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (temporary.getFile().appendText (text, false, false, "\r\n"))
        temporary.overwriteTargetFileWithTemporary();
}
} // namespace

//==============================================================================
DarkModeButton::DarkModeButton()
    : juce::Button ("DarkModeButton")
    // Decoded for this button, not through the framework's image cache: the cache keeps a
    // timer running for seconds after the editor closes, and a module whose last instance
    // shuts the framework down from a host thread in that time trips over it.
    , icons {juce::ImageFileFormat::loadFrom (BinaryData::Moon_Logo_png, BinaryData::Moon_Logo_pngSize),
             juce::ImageFileFormat::loadFrom (BinaryData::Sun_Logo_png, BinaryData::Sun_Logo_pngSize)}
{
    setClickingTogglesState (true);
}

DarkModeButton::~DarkModeButton() = default;

void DarkModeButton::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void DarkModeButton::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void DarkModeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& icon = icons[getToggleState() ? 1u : 0u];
    g.drawImageWithin (icon, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

//==============================================================================
juce::File getSettingsFile()
{
    const auto file = userSettingsRoot()
                          .getChildFile (vantrel::identity::settingsFolder)
                          .getChildFile ("PluginSettings.json");

    file.getParentDirectory().createDirectory();
    return file;
}

bool loadDarkModeSetting()
{
    const auto file = getSettingsFile();

    if (!file.existsAsFile())
    {
        saveDarkModeSetting (false);
        return false;
    }

    if (file.getSize() > largestReadableSettingsFile)
        return false;

    const auto text = file.loadFileAsString();

    if (unsafeToParse (text))
        return false;

    const auto value = juce::JSON::parse (text);

    if (auto* object = value.getDynamicObject())
        if (object->hasProperty (darkModeKey))
            return static_cast<bool> (object->getProperty (darkModeKey));

    return false;
}

void saveDarkModeSetting (bool darkMode)
{
    const juce::DynamicObject::Ptr object {new juce::DynamicObject()};
    object->setProperty (darkModeKey, darkMode);

    const auto text = juce::JSON::toString (juce::var (object.get()));
    writeWholeFile (getSettingsFile(), text);
}
