#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look and feel of the information menu, whose lines are all disabled: they are drawn
    at full text opacity and never highlighted. Black with white text until setDarkMode
    chooses otherwise.
*/
class CustomPopupMenuLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    CustomPopupMenuLookAndFeel();
    ~CustomPopupMenuLookAndFeel() override;

    /** Dark grey with near-white text when dark is true, black with white text otherwise. */
    void setDarkMode (bool dark);

    /** The stock item drawing except that the caller's text colour is ignored and an
        inactive item looks like an active one that is not highlighted. */
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPopupMenuLookAndFeel)
};
