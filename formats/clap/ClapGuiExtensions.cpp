// The editor, and the host run-loop callbacks that keep it (and the framework) running.

#include "ClapExtensions.h"
#include "ClapWrapper.h"

namespace vantrel::clap
{
namespace
{
    // Each call finds its editor through the plug-in pointer, so the callbacks here hold no state
    // of their own.
    EditorBridge& editorOf (const clap_plugin_t* plugin) { return ClapWrapper::from (plugin).getEditor(); }

    // Answered by a static function, without the instance, so the reply does not depend on whether
    // an editor has been created.
    bool CLAP_ABI isApiSupported (const clap_plugin_t*, const char* api, bool isFloating)
    {
        return EditorBridge::isApiSupported (api, isFloating);
    }

    bool CLAP_ABI getPreferredApi (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // Both targets are checked before either is written, so a refused call leaves the host's
        // variables as they were.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = EditorBridge::preferredApi();
        *isFloating = false;
        return true;
    }

    bool CLAP_ABI create (const clap_plugin_t* plugin, const char* api, bool isFloating) { return editorOf (plugin).create (api, isFloating); }
    void CLAP_ABI destroy (const clap_plugin_t* plugin) { editorOf (plugin).destroy(); }

    // The framework works out the display scale itself.
    bool CLAP_ABI setScale (const clap_plugin_t*, double) { return false; }

    bool CLAP_ABI getSize (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height)
    {
        // The null checks must stay to the left: the call binds the dereferenced pointers to
        // references, and the short circuit keeps it from running when one is null.
        return width != nullptr && height != nullptr && editorOf (plugin).getSize (*width, *height);
    }

    bool CLAP_ABI canResize (const clap_plugin_t* plugin) { return editorOf (plugin).canResize(); }

    bool CLAP_ABI getResizeHints (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints)
    {
        return hints != nullptr && editorOf (plugin).getResizeHints (*hints);
    }

    // Width and height carry values both ways: the host passes in the size it proposes and reads
    // the adjusted size from the same variables. Resizing itself goes through setSize.
    bool CLAP_ABI adjustSize (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && editorOf (plugin).adjustSize (*width, *height);
    }

    bool CLAP_ABI setSize (const clap_plugin_t* plugin, uint32_t width, uint32_t height) { return editorOf (plugin).setSize (width, height); }

    bool CLAP_ABI setParent (const clap_plugin_t* plugin, const clap_window_t* window)
    {
        // The window is passed on by reference, so a null one has to be refused here.
        return window != nullptr && editorOf (plugin).setParent (*window);
    }

    // Embedded windows only.
    bool CLAP_ABI setTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
    void CLAP_ABI suggestTitle (const clap_plugin_t*, const char*) {}

    // Showing and hiding share one editor call and differ only in its argument.
    bool CLAP_ABI show (const clap_plugin_t* plugin) { return editorOf (plugin).setVisible (true); }
    bool CLAP_ABI hide (const clap_plugin_t* plugin) { return editorOf (plugin).setVisible (false); }

    void CLAP_ABI onTimer (const clap_plugin_t* plugin, clap_id timerId)
    {
        // An instance may have no message loop, in which case the tick is dropped.
        if (auto* loop = ClapWrapper::from (plugin).getMessageLoop())
            loop->onTimer (timerId);
    }

    void CLAP_ABI onFd (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags)
    {
        // The descriptor and its flags go to the same loop that takes the timers, and are likewise
        // ignored without one.
        if (auto* loop = ClapWrapper::from (plugin).getMessageLoop())
            loop->onFd (fd, flags);
    }

    // The entries are matched to the CLAP structure by position. Several share a signature, such
    // as getSize and adjustSize, or canResize, show and hide, so swapping two of them would still
    // compile and send host calls to the wrong function.
    constexpr clap_plugin_gui_t gui {isApiSupported, getPreferredApi, create, destroy, setScale, getSize, canResize, getResizeHints, adjustSize, setSize, setParent, setTransient, suggestTitle, show, hide};
    constexpr clap_plugin_timer_support_t timerSupport {onTimer};
    constexpr clap_plugin_posix_fd_support_t posixFdSupport {onFd};
} // namespace

// One constant table serves all instances; the plug-in argument of each callback tells them apart.
const clap_plugin_gui_t* guiExtension() noexcept { return &gui; }
const clap_plugin_timer_support_t* timerSupportExtension() noexcept { return &timerSupport; }
const clap_plugin_posix_fd_support_t* posixFdSupportExtension() noexcept { return &posixFdSupport; }
} // namespace vantrel::clap
