#pragma once

#include "CustomSliderAttachment.h"
#include "VantrelTest.h"
#include "gui/CustomLNF.h"
#include "gui/CustomPopupMenuLookAndFeel.h"
#include "gui/DarkModeButton.h"
#include "gui/LogoOverlay.h"

/**
    The plug-in's fixed 600 x 600 window: logo, title and description, the preset box and
    the delay slider (whose text box is the latency readout), the sun/moon switch and the
    information menu behind the logo. It follows the delay parameter whichever thread
    changes it, and writes the parameter only through the preset box and the slider.
*/
class PluginEditor final : public juce::AudioProcessorEditor, public nivra::ParameterState::Listener
{
public:
    explicit PluginEditor (VantrelTest& p);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;

    /** May come on any thread; the controls are brought up to date later on the message thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Opens the information menu next to the logo, in the current mode's colours: on the
        desktop, or inside menuParent when one is given (for drawing it offscreen). */
    void showInfoMenu (juce::Component* menuParent = nullptr);

    /** The information menu as showInfoMenu shows it: three read-only lines drawn with the
        menu look and feel, set to the current mode. */
    juce::PopupMenu createInfoMenu();

private:
    void updatePresetBox();
    void updateColours();

    VantrelTest& proc;
    std::unique_ptr<juce::Drawable> logoLight;
    std::unique_ptr<juce::Drawable> logoDark;
    LogoOverlay logoOverlay;
    juce::Rectangle<float> logoArea;
    juce::Font titleFont;
    juce::Font bodyFont;
    juce::ComboBox presetBox;
    juce::Slider delaySlider;
    CustomSliderAttachment sliderAttachment;
    DarkModeButton darkModeButton;
    bool darkMode = false;
    CustomLNF controlsLookAndFeel;
    CustomPopupMenuLookAndFeel popupLookAndFeel;

    // Made here, on the message thread: copying it from a host thread is safe, creating the
    // component's first weak reference there is not.
    const SafePointer<PluginEditor> safeThis {this};

    // The menu window last opened; closed with the editor, before its look and feel goes.
    SafePointer<juce::Component> infoMenuWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
