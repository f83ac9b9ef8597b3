/*
 * Opens the plug-in's editor as a host does and checks the result against what the operating
 * system reports. The calls build on each other: an instance, a window initialised with it, view
 * contents, then attachment to a native parent window. The first test takes the whole path and
 * asks the window system for parent and size, through a class with one interface and two platform
 * versions. The other two leave a step out or pull the instance away, and expect error codes
 * rather than a crash.
 */
#include "AaxTestHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if defined(_WIN32)
#include <windows/UserSettingsFile.h>

#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

#include <chrono>
#include <cstdint>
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
        // The native window exists only once addToDesktop has run; before that getWindowHandle
        // returns null and there is nothing to attach to.
        HostWindow()
        {
            setSize (800, 700);
            addToDesktop (0);
            setVisible (true);
        }

        ~HostWindow() override { removeFromDesktop(); }
    };

    /** What the window system itself knows of a window, as a host's own toolkit sees it. */
    struct WindowFacts
    {
        // A void pointer holds either an HWND or an X11 window number, so the test compares it
        // with getWindowHandle in the same way on both platforms.
        void* parent = nullptr;
        int width = 0, height = 0;
    };

#if defined(_WIN32)
    // Windows answers these questions without a connection, so isOpen is constant and exists only
    // to match the X11 version.
    class WindowSystem final
    {
    public:
        bool isOpen() const { return true; }

        std::optional<WindowFacts> factsOf (void* window) const
        {
            const auto handle = static_cast<HWND> (window);
            RECT client {};

            // The client area excludes any frame, which makes it comparable with the size the
            // editor reports. A handle that is not a window gives an empty result.
            if (!::IsWindow (handle) || !::GetClientRect (handle, &client))
                return {};

            return WindowFacts {::GetParent (handle), client.right - client.left, client.bottom - client.top};
        }
    };
#else
    // Holds an X connection of its own, so the answers come from the X server and not from the
    // state of the code under test.
    class WindowSystem final
    {
    public:
        WindowSystem()
            : display (XOpenDisplay (nullptr))
        {
        }

        ~WindowSystem()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        // A copy would close the same display a second time.
        WindowSystem (const WindowSystem&) = delete;
        WindowSystem& operator= (const WindowSystem&) = delete;

        bool isOpen() const { return display != nullptr; }

        std::optional<WindowFacts> factsOf (void* handle) const
        {
            // An X11 window is a number carried in the pointer's value, not an address, so it must
            // never be dereferenced.
            const auto window = static_cast<::Window> (reinterpret_cast<std::uintptr_t> (handle));
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int numChildren = 0;

            // Only the parent is wanted, but the call also allocates a list of children, which has
            // to be freed here. The list is null for a window without children.
            if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                return {};

            if (children != nullptr)
                XFree (children);

            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, window, &attributes) == 0)
                return {};

            return WindowFacts {reinterpret_cast<void*> (static_cast<std::uintptr_t> (parent)), attributes.width, attributes.height};
        }

    private:
        ::Display* display;
    };
#endif
} // namespace

using EditorWindowTest = AaxHostTest;

TEST_F (EditorWindowTest, ShowsTheProcessorsEditorInsideTheHostsWindowAtItsOwnSize)
{
#if defined(_WIN32)
    // A new Windows user: the first editor writes the settings file under %APPDATA%.
    const UserSettingsFile settings;
    // Has to run before the editor is created, or the check at the end could not tell a newly
    // written file from an old one.
    ASSERT_FALSE (settings.read().has_value());
#endif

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

    const WindowSystem windowSystem;
    ASSERT_TRUE (windowSystem.isOpen());

    // The module's window system connection may flush on its own thread; give it a moment.
    std::optional<WindowFacts> facts;
    // Tries every 20 ms for up to 5 seconds. Running out of time is no failure by itself: the
    // checks after the loop then show which fact is missing or different.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for (std::chrono::milliseconds (20)))
    {
        // Needed on every turn, as on Windows the module's messages are handled on this thread and
        // would wait for as long as the loop only slept.
        dispatchHostMessages();
        facts = windowSystem.factsOf (view);
        if (facts.has_value() && facts->parent == parentHandle && facts->width == width)
            break;
    }

    ASSERT_TRUE (facts.has_value()) << "the editor's window is unknown to the window system";
    EXPECT_EQ (facts->parent, parentHandle) << "the editor is a child of the host's window";
    EXPECT_EQ (facts->width, width);
    EXPECT_EQ (facts->height, height);

#if defined(_WIN32)
    EXPECT_EQ (settings.read(), std::optional<std::string> ("{\r\n  \"darkMode\": false\r\n}")) << "at " << settings.path();
#endif

    // The parent was declared after the window and would be destroyed first, so the editor is
    // closed explicitly while its parent still exists.
    window.reset();
}

TEST_F (EditorWindowTest, WindowWithoutAnInstanceHasNothingToShow)
{
    host::GuiPtr window (registeredEffect().createGui());
    std::int32_t width = 0, height = 0;

    EXPECT_EQ (window->createViewContents(), Result::notReady);
    EXPECT_EQ (window->viewSize (width, height), Result::notReady);
    // The null parent is what gets reported, although this window has no contents either.
    EXPECT_EQ (window->attachToParent (nullptr), Result::invalidArgument);
}

TEST_F (EditorWindowTest, WindowLeftOpenWhenTheInstanceGoesIsEmptiedNotBroken)
{
    // Hosts close the window first; one that does not must not bring the module down.
    auto instance = createInstance();
    host::GuiPtr window (registeredEffect().createGui());
    ASSERT_EQ (window->initialize (*instance), Result::ok);
    ASSERT_EQ (window->createViewContents(), Result::ok);

    // The window still refers to the instance here. Its later calls, and its destruction at the
    // end of the test, run with the instance gone.
    instance.reset();

    std::int32_t width = 0, height = 0;
    EXPECT_EQ (window->viewSize (width, height), Result::notReady);
    EXPECT_EQ (window->createViewContents(), Result::notReady);
    EXPECT_EQ (window->nativeView(), nullptr);
}
} // namespace aaxtest
