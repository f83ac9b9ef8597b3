#pragma once

#include "ClapHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vantrel::clap
{
/**
    The processor's editor embedded in a host window (no floating windows). Every call
    comes from the host's main thread and is carried out on the framework's message
    thread; sizes cross the boundary in physical pixels.
*/
class EditorBridge final : private juce::ComponentListener
{
public:
    EditorBridge (juce::AudioProcessor& processor, const ClapHost& host);
    ~EditorBridge() override;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;
    static const char* preferredApi() noexcept;

    bool create (const char* api, bool isFloating);
    void destroy();
    bool getSize (uint32_t& width, uint32_t& height);
    bool canResize();
    bool getResizeHints (clap_gui_resize_hints_t& hints);
    bool adjustSize (uint32_t& width, uint32_t& height);
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool setVisible (bool shouldBeVisible);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    double scale() const;

    juce::AudioProcessor& processor;
    const ClapHost& host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;
};
} // namespace vantrel::clap
