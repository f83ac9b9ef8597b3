#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    An invisible click target over the maker's logo, which the editor paints underneath.
    Any press, with any button, calls onClick.
*/
class LogoOverlay final : public juce::Component
{
public:
    LogoOverlay() = default;
    ~LogoOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoOverlay)
};
