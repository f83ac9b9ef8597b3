#pragma once

#include "ProcessorFixture.h"
#include "SettingsSandbox.h"

#include <PluginEditor.h>

#include <vector>

/** Records every parameter value and change gesture a host would be sent. */
struct ParameterWrites final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float newValue) override { values.push_back (newValue); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<float> values;
    int gestures = 0;
};

/** A mouse event on a component that is not on the desktop, in its own coordinates. */
inline juce::MouseEvent mouseEventAt (juce::Component& component,
                                      juce::Point<float> position,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                      juce::Time time = juce::Time::getCurrentTime())
{
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            modifiers,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            time,
            position,
            time,
            1,
            false};
}

/**
    A processor and, once opened, its editor as the host would get it, with the settings in
    a sandbox. The editor is never put on the desktop: it is driven by direct calls and
    looked at through snapshots.
*/
class EditorFixture : public ProcessorFixture
{
protected:
    EditorFixture() { plugin->addListener (&hostWrites); }

    ~EditorFixture() override
    {
        editor.reset();
        plugin->removeListener (&hostWrites);
    }

    PluginEditor& openEditor()
    {
        editor.reset (dynamic_cast<PluginEditor*> (plugin->createEditor()));
        return *editor;
    }

    /** The editor's only child of the given type. */
    template <typename ChildType>
    ChildType& child (juce::Component& parent) const
    {
        ChildType* found = nullptr;

        for (auto* c : parent.getChildren())
        {
            if (auto* match = dynamic_cast<ChildType*> (c))
            {
                EXPECT_EQ (found, nullptr) << "more than one child of this type";
                found = match;
            }
        }

        if (found == nullptr)
            throw std::runtime_error ("no child of the requested type");

        return *found;
    }

    template <typename ChildType>
    ChildType& child() const
    {
        return child<ChildType> (*editor);
    }

    juce::ComboBox& presetBox() const { return child<juce::ComboBox>(); }
    juce::Slider& delaySlider() const { return child<juce::Slider>(); }
    DarkModeButton& darkModeButton() const { return child<DarkModeButton>(); }
    LogoOverlay& logoOverlay() const { return child<LogoOverlay>(); }

    /** Lets posted updates and asynchronous notifications run. */
    static void pumpMessages (int milliseconds = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    juce::Image snapshot() const { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    SettingsSandbox sandbox;
    ParameterWrites hostWrites;
    std::unique_ptr<PluginEditor> editor;
};
