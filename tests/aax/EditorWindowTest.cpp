#include "AaxTestHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <thread>

namespace aaxtest
{
namespace
{
    /** The host's window that the plug-in window goes into, made with the host's own
        copy of the framework. */
    struct HostWindow final : juce::Component
    {
        HostWindow()
        {
            setSize (800, 700);
            addToDesktop (0);
            setVisible (true);
        }

        ~HostWindow() override { removeFromDesktop(); }
    };

    /** Asks the X server directly, as a host's own toolkit would see the window. */
    struct WindowFacts
    {
        ::Window parent = 0;
        int width = 0, height = 0;
    };

    std::optional<WindowFacts> factsOf (::Display* display, ::Window window)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return {};

        if (children != nullptr)
            XFree (children);

        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return {};

        return WindowFacts {parent, attributes.width, attributes.height};
    }

    ::Window asWindow (void* handle) { return static_cast<::Window> (reinterpret_cast<std::uintptr_t> (handle)); }
} // namespace

using EditorWindowTest = AaxHostTest;

TEST_F (EditorWindowTest, ShowsTheProcessorsEditorInsideTheHostsWindowAtItsOwnSize)
{
    auto instance = createInstance();
    host::GuiPtr window (registeredEffect().createGui());
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->initialize (*instance), Result::ok);
    ASSERT_EQ (window->createViewContents(), Result::ok);

    std::int32_t width = 0, height = 0;
    ASSERT_EQ (window->viewSize (width, height), Result::ok);
    EXPECT_GT (width, 0);
    EXPECT_GT (height, 0);
    EXPECT_EQ (window->nativeView(), nullptr) << "not on screen before it is attached";

    HostWindow parent;
    auto* parentHandle = parent.getWindowHandle();
    ASSERT_NE (parentHandle, nullptr);
    ASSERT_EQ (window->attachToParent (parentHandle), Result::ok);

    auto* view = window->nativeView();
    ASSERT_NE (view, nullptr);

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    // The module's X connection flushes on its own thread; give the server a moment.
    std::optional<WindowFacts> facts;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for (std::chrono::milliseconds (20)))
    {
        facts = factsOf (display, asWindow (view));
        if (facts.has_value() && facts->parent == asWindow (parentHandle) && facts->width == width)
            break;
    }

    ASSERT_TRUE (facts.has_value()) << "the editor's window is unknown to the X server";
    EXPECT_EQ (facts->parent, asWindow (parentHandle)) << "the editor is a child of the host's window";
    EXPECT_EQ (facts->width, width);
    EXPECT_EQ (facts->height, height);
    XCloseDisplay (display);

    window.reset();
}

TEST_F (EditorWindowTest, WindowWithoutAnInstanceHasNothingToShow)
{
    host::GuiPtr window (registeredEffect().createGui());
    std::int32_t width = 0, height = 0;

    EXPECT_EQ (window->createViewContents(), Result::notReady);
    EXPECT_EQ (window->viewSize (width, height), Result::notReady);
    EXPECT_EQ (window->attachToParent (nullptr), Result::invalidArgument);
}

TEST_F (EditorWindowTest, WindowLeftOpenWhenTheInstanceGoesIsEmptiedNotBroken)
{
    // Hosts close the window first; one that does not must not bring the module down.
    auto instance = createInstance();
    host::GuiPtr window (registeredEffect().createGui());
    ASSERT_EQ (window->initialize (*instance), Result::ok);
    ASSERT_EQ (window->createViewContents(), Result::ok);

    instance.reset();

    std::int32_t width = 0, height = 0;
    EXPECT_EQ (window->viewSize (width, height), Result::notReady);
    EXPECT_EQ (window->createViewContents(), Result::notReady);
    EXPECT_EQ (window->nativeView(), nullptr);
}
} // namespace aaxtest
