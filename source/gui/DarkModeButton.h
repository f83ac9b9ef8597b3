#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The sun/moon switch in the editor's corner. Clicking flips its toggle state; it shows
    the moon while off (light mode) and the sun while on (dark mode), with no hover or
    press look of its own.
*/
class DarkModeButton final : public juce::Button
{
public:
    DarkModeButton();
    ~DarkModeButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    // Indexed by the toggle state: the moon, then the sun.
    std::array<juce::Image, 2> icons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkModeButton)
};

/** The per-user settings file, shared by every module and instance; creates its folder
    when missing. */
juce::File getSettingsFile();

/** The stored mode, true for dark. A missing file is created holding light mode; a file
    that cannot be read as a JSON object with "darkMode" reads as light and is left alone. */
bool loadDarkModeSetting();

/** Replaces the settings file with one holding the given mode. Failures are silent. */
void saveDarkModeSetting (bool darkMode);
