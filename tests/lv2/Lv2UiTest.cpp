// The editor as an X11 UI embedded in a window of the host's, created and destroyed the way
// a host does it: found through lilv, given the parent window, instance access and a resize
// feature, and driven through the idle interface.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <memory>

using namespace lv2_test;

namespace
{
struct DisplayCloser
{
    void operator() (Display* d) const { XCloseDisplay (d); }
};

std::vector<Window> childrenOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        result.assign (children, children + count);
        if (children != nullptr)
            XFree (children);
    }
    return result;
}

/** Every X error in the process, whichever connection caused it: hosts keep running when a
    plug-in's request fails, and a clean editor causes none. */
std::atomic<int> xErrors {0};

int recordXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

/** What a desktop's window manager would have made before any plug-in runs: the framework
    looks these atoms up once, when its first instance starts, and uses them without creating
    them. Set up before every test of the program, since any of them may start it. */
class WindowManagerAtoms : public ::testing::Environment
{
public:
    void SetUp() override
    {
        XSetErrorHandler (recordXError);
        // Held open: a virtual server that loses its last client resets and forgets its atoms.
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
        {
            for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                XInternAtom (display, name, False);
            XSync (display, False);
        }
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

private:
    Display* display = nullptr;
};

[[maybe_unused]] auto* const windowManagerAtoms = ::testing::AddGlobalTestEnvironment (new WindowManagerAtoms);

struct ResizeRecord
{
    int width = 0, height = 0;

    static int resize (LV2UI_Feature_Handle handle, int w, int h)
    {
        auto& self = *static_cast<ResizeRecord*> (handle);
        self.width = w;
        self.height = h;
        return 0;
    }
};
} // namespace

TEST (Lv2Ui, EditorOpensInsideTheHostsWindowAndClosesCleanly)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    ASSERT_NE (display, nullptr) << "no X display";

    const auto hostWindow = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 800, 700, 0, 0, 0);
    XMapWindow (display.get(), hostWindow);
    XSync (display.get(), False);
    const auto errorsBefore = xErrors.load();

    World world;
    Instance instance (world, 48000.0);
    instance.run (64);

    auto* uis = lilv_plugin_get_uis (world.getPlugin());
    ASSERT_NE (uis, nullptr);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    ASSERT_TRUE (lilv_ui_is_a (ui, world.uri (LV2_UI__X11UI)));

    auto* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
    lilv_uis_free (uis);

    void* library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto getDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (getDescriptor, nullptr);

    const LV2UI_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; (descriptor = getDescriptor (i)) != nullptr; ++i)
        if (uiUri == descriptor->URI)
            break;
    ASSERT_NE (descriptor, nullptr) << "the UI " << uiUri << " is not in the module";

    ResizeRecord resized;
    LV2UI_Resize resize {&resized, ResizeRecord::resize};
    int writes = 0;
    const auto write = [] (LV2UI_Controller controller, uint32_t, uint32_t, uint32_t, const void*)
    { ++*static_cast<int*> (controller); };

    const LV2_Feature parentFeature {LV2_UI__parent, reinterpret_cast<void*> (hostWindow)};
    const LV2_Feature instanceFeature {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get())};
    const LV2_Feature resizeFeature {LV2_UI__resize, &resize};
    const LV2_Feature mapFeature {LV2_URID__map, world.getUrids().getMap()};
    const LV2_Feature idleFeature {LV2_UI__idleInterface, nullptr};
    const LV2_Feature* features[] {&parentFeature, &instanceFeature, &resizeFeature, &mapFeature, &idleFeature, nullptr};

    LV2UI_Widget widget = nullptr;
    auto* handle = descriptor->instantiate (descriptor, pluginUri().c_str(), bundlePath, write, &writes, &widget, features);
    ASSERT_NE (handle, nullptr);
    ASSERT_NE (widget, nullptr);

    const auto* idle = descriptor->extension_data != nullptr
                           ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                           : nullptr;
    ASSERT_NE (idle, nullptr) << "the host drives the editor's events through the idle interface";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (idle->idle (handle), 0);

    // The editor's window is a child of ours, at its own size, which it asked the host for.
    XSync (display.get(), False);
    const auto editorWindow = static_cast<Window> (reinterpret_cast<uintptr_t> (widget));
    const auto children = childrenOf (display.get(), hostWindow);
    EXPECT_EQ (children, std::vector<Window> {editorWindow});
    EXPECT_EQ (resized.width, 600);
    EXPECT_EQ (resized.height, 600);

    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (display.get(), editorWindow, &attributes), 0);
    EXPECT_EQ (attributes.width, 600);
    EXPECT_EQ (attributes.height, 600);
    EXPECT_EQ (attributes.map_state, IsViewable);

    // While it is open the instance keeps running and takes the host's changes.
    instance.run (64, 40.0f);
    for (int i = 0; i < 50 && instance.latency() != 1920; ++i)
    {
        idle->idle (handle);
        instance.run (64);
    }
    EXPECT_EQ (instance.latency(), 1920);

    descriptor->cleanup (handle);
    XSync (display.get(), False);
    EXPECT_TRUE (childrenOf (display.get(), hostWindow).empty()) << "the editor's window outlived its UI";

    // The framework's own message thread is back: a change is applied with no UI to drive it.
    EXPECT_EQ (instance.setDelay (9.0f, 431), 431);

    dlclose (library);
    lilv_free (binaryPath);
    lilv_free (bundlePath);
    XDestroyWindow (display.get(), hostWindow);
    XSync (display.get(), False);
    EXPECT_EQ (xErrors.load(), errorsBefore) << "failed X requests";
}
