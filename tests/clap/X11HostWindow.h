#pragma once

// The host's own X11 window for an embedded editor, as a Linux host makes it, and the user's
// hand on it.

#include <abi/clap_abi.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace clap_test
{
using namespace std::chrono_literals;

/** Every X error in the process, whichever connection caused it: hosts keep running
    when a plug-in's request fails, and a clean editor causes none. */
inline std::atomic<int> xErrors {0};

inline int recordXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

inline int failedWindowRequests() { return xErrors.load(); }

/** The host's own window on its own display connection, as a host would make it. */
struct HostWindow
{
    HostWindow()
    {
        XSetErrorHandler (recordXError);

        // A busy virtual server can turn a connection away for a moment.
        for (int attempt = 0; attempt < 100 && display == nullptr; ++attempt)
        {
            display = XOpenDisplay (nullptr);
            if (display == nullptr)
                std::this_thread::sleep_for (20ms);
        }

        if (display == nullptr)
            throw std::runtime_error ("no X display");

        // The test display has no window manager; a desktop's would have made these,
        // and the framework uses them without creating them.
        for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (display, name, False);

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 800, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    std::vector<Window> children() const
    {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        XSync (display, False);

        std::vector<Window> result;
        if (XQueryTree (display, window, &root, &parent, &list, &count) != 0 && list != nullptr)
        {
            result.assign (list, list + count);
            XFree (list);
        }
        return result;
    }

    std::pair<unsigned int, unsigned int> sizeOf (Window child) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, child, &attributes);
        return {static_cast<unsigned int> (attributes.width), static_cast<unsigned int> (attributes.height)};
    }

    void setAsParent (clap_window_t& parent) const { parent.x11 = window; }

    /** What a child window shows, pixel by pixel. */
    std::vector<char> pixelsOf (Window child) const
    {
        const auto [width, height] = sizeOf (child);
        std::vector<char> pixels;

        if (auto* image = XGetImage (display, child, 0, 0, width, height, AllPlanes, ZPixmap))
        {
            pixels.assign (image->data, image->data + image->bytes_per_line * image->height);
            XDestroyImage (image);
        }

        return pixels;
    }

    /** One notch of the mouse wheel over a point of a child window, as the window system
        delivers it to whoever listens there. */
    void wheel (Window child, int x, int y, bool down) const
    {
        for (const auto type : {ButtonPress, ButtonRelease})
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = child;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.same_screen = True;
            event.xbutton.button = down ? Button5 : Button4;
            XSendEvent (display, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush (display);
    }

    Display* display = nullptr;
    Window window = 0;
};
} // namespace clap_test
