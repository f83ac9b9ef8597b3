/*
 * Builds the window in which the latency is chosen and keeps it in step with the processor. A
 * preset choice goes from the combo box to proc.applyPreset, while the slider is tied to the delay
 * parameter by its attachment. Changes coming back arrive in parameterChanged, which posts an
 * update that reads the processor again on the message thread. The darkMode flag steers paint,
 * updateColours and the menu alike, so the constructor loads it before it sets the first colours.
 * The look and feels are members, so the destructor detaches them from the controls and from an
 * open menu.
 */
#include "PluginEditor.h"

#include <BinaryData.h>
#include <VantrelIdentity.h>

namespace
{
// Shown as plain text, not added as an item, so the box has no selected item while it is
// displayed.
const juce::String userSettingText {"User Setting"};

constexpr juce::uint32 textColour (bool dark) { return dark ? 0xfffefefe : 0xff000000; }

// The platform this module was built for, in the words the information menu uses.
constexpr const char* systemName =
#if JUCE_WINDOWS && JUCE_64BIT
    "Win64";
#elif JUCE_WINDOWS
    "Win32";
#elif JUCE_MAC
    "Mac";
#elif JUCE_LINUX
    "Linux";
#elif JUCE_BSD
    "BSD";
#else
    "Unknown";
#endif

// Joined to systemName with a dash in createInfoMenu, giving for example "Win64-Intel" or
// "Mac-ARM".
constexpr const char* processorName =
#if JUCE_INTEL
    "Intel";
#elif JUCE_ARM
    "ARM";
#else
    "Unknown";
#endif

// Stamped when this file is compiled.
const juce::String buildDate {__DATE__};
const juce::String buildTime {__TIME__};

std::unique_ptr<juce::Drawable> createLogo (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

// Falls back to JUCE's default font when the data yields no typeface, so paint can still draw its
// text.
juce::Font createFont (const char* data, int size)
{
    if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size)))
        return juce::Font (typeface);

    return {};
}
} // namespace

//==============================================================================
PluginEditor::PluginEditor (VantrelTest& p)
    : juce::AudioProcessorEditor (p)
    , proc (p)
    , sliderAttachment (*p.delayParameter, delaySlider)
{
    // The bounds below and most coordinates in paint are fixed numbers laid out for this size, so
    // changing it means moving them too.
    setSize (600, 600);

    logoLight = createLogo (BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_black_version_svg,
                            BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_black_version_svgSize);
    logoDark = createLogo (BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_white_version_svg,
                           BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_white_version_svgSize);

    logoArea = {215.6f, 38.8f, 168.2f, 59.2f};
    addAndMakeVisible (logoOverlay);
    // The overlay gets whole pixels, 216, 39, 168 by 59, while paint draws the logo into the
    // unrounded area.
    logoOverlay.setBounds (logoArea.toNearestInt());
    logoOverlay.setInterceptsMouseClicks (true, false);
    logoOverlay.onClick = [this]
    { showInfoMenu(); };

    titleFont = createFont (BinaryData::BebasNeue_Bold_otf, BinaryData::BebasNeue_Bold_otfSize);
    bodyFont = createFont (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize);

    presetBox.setBounds (175, 364, 250, 40);
    presetBox.setLookAndFeel (&controlsLookAndFeel);
    addAndMakeVisible (presetBox);

    // ComboBox reserves id 0 for "nothing selected", so the ids run from 1 to 4 while the item
    // indices run from 0 to 3 and match the preset table. The custom entry is left out because it
    // has no delay to apply.
    for (int index = 0; index < VantrelTest::customPresetIndex; ++index)
        presetBox.addItem (VantrelTest::presetNames[static_cast<size_t> (index)], index + 1);

    presetBox.onChange = [this]
    {
        // -1 while "User Setting" is shown: nothing was chosen.
        const auto index = presetBox.getSelectedItemIndex();

        if (index >= 0)
            proc.applyPreset (index);
    };
    updatePresetBox();

    delaySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    delaySlider.setBounds (170, 445, 260, 75);
    delaySlider.setLookAndFeel (&controlsLookAndFeel);
    delaySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 30);
    // Whole milliseconds up to maximumDelayMs, like the parameter. The range comes before the
    // value because JUCE limits a slider's value to its range.
    delaySlider.setRange (0.0, 1000.0, 1.0);
    delaySlider.setValue (proc.delayParameter->get(), juce::dontSendNotification);
    addAndMakeVisible (delaySlider);

    proc.getParameterState().addParameterListener (delayParameterId, this);

    darkMode = loadDarkModeSetting();

    addAndMakeVisible (darkModeButton);
    darkModeButton.setBounds (560, 20, 20, 20);
    darkModeButton.setToggleState (darkMode, juce::dontSendNotification);
    darkModeButton.onClick = [this]
    {
        // The button has flipped its own state already; both started equal.
        darkMode = !darkMode;
        saveDarkModeSetting (darkMode);
        updateColours();
        // updateColours reaches only the two controls; the background, logo and captions pick
        // their colours in paint.
        repaint();
    };

    updateColours();
}

PluginEditor::~PluginEditor()
{
    // A host may close the window while the menu is still open.
    if (auto* window = infoMenuWindow.getComponent())
    {
        // Leaving the modal state deletes the window later, from the message loop, so it must let
        // go of popupLookAndFeel now, before that member is destroyed.
        window->setLookAndFeel (nullptr);
        window->setVisible (false);
        window->exitModalState (0);
    }

    // controlsLookAndFeel is declared after both controls and is therefore destroyed before them;
    // JUCE requires that no component still uses it by then.
    presetBox.setLookAndFeel (nullptr);
    delaySlider.setLookAndFeel (nullptr);
    proc.getParameterState().removeParameterListener (delayParameterId, this);
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (darkMode)
    {
        g.fillAll (juce::Colour (0xff000000));
    }
    else
    {
        // Lightest at the centre, reaching the outer colour at the corners.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0f0f0), width * 0.5f, height * 0.5f,
                                                 juce::Colour (0xffd0d4d5), width, height,
                                                 true));
        g.fillRect (getLocalBounds());
    }

    // A logo that could not be parsed is null and is skipped. fillDestination keeps the
    // proportions and covers the whole area, so a logo of another shape would spill over its
    // edges.
    if (auto* logo = darkMode ? logoDark.get() : logoLight.get())
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::fillDestination, 1.0f);

    g.setColour (juce::Colour (textColour (darkMode)));

    const auto drawLine = [&g] (const juce::String& text, float x, float y, float w, float h)
    {
        g.drawText (text, juce::Rectangle<float> {x, y, w, h}, juce::Justification::centred, true);
    };

    g.setFont (titleFont.withHeight (76.0f));
    drawLine ("VANTREL", 0.0f, 152.0f, width, 54.0f);

    // The two boxes overlap, but each text is centred in its 50 pixels: the lines sit at y 267 and
    // 292, 25 apart.
    g.setFont (bodyFont.withHeight (23.0f));
    drawLine ("This plugin adds and reports latency to your DAW.", 0.0f, 242.0f, width, 50.0f);
    drawLine ("The latency time can be set below.", 0.0f, 267.0f, width, 50.0f);

    // Around the slider's own text box, which shows the number.
    drawLine ("Latency:", 197.0f, 491.0f, 87.0f, 27.0f);
    drawLine ("ms", 370.0f, 491.0f, 32.0f, 27.0f);
}

void PluginEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != delayParameterId)
        return;

    // Reads the processor when it runs, so a burst of changes ends on the latest value.
    juce::MessageManager::callAsync ([editor = safeThis]
                                     {
        // The editor may have been closed between the posting and this call; the safe pointer is
        // null then.
        if (editor == nullptr)
            return;

        editor->updatePresetBox();
        // Without notification, so that the value just read is not sent on as if the user had
        // moved the slider.
        editor->delaySlider.setValue (editor->proc.delayParameter->get(), juce::dontSendNotification); });
}

//==============================================================================
juce::PopupMenu PluginEditor::createInfoMenu()
{
    // One look and feel serves each menu in turn and the dark mode switch does not touch it, so
    // the mode is handed over whenever a menu is made.
    popupLookAndFeel.setDarkMode (darkMode);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&popupLookAndFeel);

    const auto platform = juce::String (systemName) + "-" + processorName;

    // The lines can share an id because no result is read. It must not be 0, which JUCE uses for a
    // menu dismissed without a choice.
    menu.addItem (-1, "Version: " + juce::String (vantrel::identity::versionString), false, false);
    menu.addItem (-1, "Build Date: " + buildDate + " " + buildTime, false, false);
    menu.addItem (-1, proc.getFormatName (proc.wrapperType) + " " + platform, false, false);

    return menu;
}

void PluginEditor::showInfoMenu (juce::Component* menuParent)
{
    // Remembered so that a dialog that was already modal is not mistaken for the menu and closed
    // by the destructor.
    const auto* modalBefore = juce::Component::getCurrentlyModalComponent();

    // Every line is disabled, so nothing can be chosen and no callback is needed.
    createInfoMenu().showMenuAsync (juce::PopupMenu::Options()
                                        .withTargetComponent (&logoOverlay)
                                        .withParentComponent (menuParent));

    // The new menu window has made itself the modal component.
    if (auto* window = juce::Component::getCurrentlyModalComponent(); window != modalBefore)
        infoMenuWindow = window;
}

//==============================================================================
void PluginEditor::updatePresetBox()
{
    // Index 1 has a delay of 300 and selects the second item; index 4 has -1 and shows the user
    // setting text. The range check must stay first, as it guards the table read.
    const int index = proc.presetIndex;

    // Outside the table (a damaged state) counts as the user's own setting.
    if (juce::isPositiveAndBelow (index, VantrelTest::numPresets) && VantrelTest::presetDelaysMs[static_cast<size_t> (index)] >= 0)
        presetBox.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        presetBox.setText (userSettingText);
}

// Must run after each change of darkMode, since the controls store the colours they are given and
// do not look at the flag.
void PluginEditor::updateColours()
{
    const auto pick = [this] (juce::uint32 light, juce::uint32 dark)
    { return juce::Colour (darkMode ? dark : light); };

    presetBox.setColour (juce::ComboBox::backgroundColourId, pick (0xff000000, 0xff222222));
    presetBox.setColour (juce::ComboBox::textColourId, pick (0xffffffff, 0xfffefefe));
    presetBox.setColour (juce::ComboBox::outlineColourId, pick (0xff222222, 0xff222222));
    presetBox.setColour (juce::ComboBox::arrowColourId, pick (0xffffffff, 0xfffefefe));
    presetBox.setColour (juce::ComboBox::focusedOutlineColourId, pick (0xff000000, 0xfffefefe));

    delaySlider.setColour (juce::Slider::backgroundColourId, pick (0xff000000, 0xff333333));
    delaySlider.setColour (juce::Slider::trackColourId, pick (0xff000000, 0xff333333));
    delaySlider.setColour (juce::Slider::textBoxTextColourId, pick (0xffffffff, 0xfffefefe));
    delaySlider.setColour (juce::Slider::textBoxBackgroundColourId, pick (0xff000000, 0xff222222));
    delaySlider.setColour (juce::Slider::textBoxHighlightColourId, pick (0xff888888, 0xff888888));
    delaySlider.setColour (juce::Slider::textBoxOutlineColourId, pick (0xfffefefe, 0xfffefefe));
}
