/*
 * Lets a CLAP host open, embed, size and close a JUCE plug-in editor. The host-driven methods do
 * their editor work in lambdas run through core::callOnMessageThread, and report failure when
 * there is no editor. Sizes cross between the host's units and JUCE's logical ones by the factor
 * from scale(). create() has to come before sizing and embedding, and destroy() before the
 * destructor, which expects the editor to be gone.
 */
#include "EditorBridge.h"
#include "MessageLoop.h"

#include <core/MessageThreadCalls.h>

#include <cmath>
#include <cstring>

namespace vantrel::clap
{
namespace
{
#if JUCE_WINDOWS
    constexpr const char* nativeApi = CLAP_WINDOW_API_WIN32;
#elif JUCE_MAC
    constexpr const char* nativeApi = CLAP_WINDOW_API_COCOA;
#else
    constexpr const char* nativeApi = CLAP_WINDOW_API_X11;
#endif

    // A negative size becomes 0, as the unsigned cast would make it huge. Halves round away from
    // zero: 401 at 1.5 is 601.5 and gives 602.
    uint32_t toPhysical (int logical, double scale)
    {
        return static_cast<uint32_t> (std::max (0L, std::lround (logical * scale)));
    }

    // Rounding means a size may not come back exactly: 400 at 1.5 becomes 267, which toPhysical()
    // turns into 401.
    int toLogical (uint32_t physical, double scale)
    {
        return static_cast<int> (std::lround (physical / scale));
    }
} // namespace

EditorBridge::EditorBridge (juce::AudioProcessor& processorIn, const ClapHost& hostIn)
    : processor (processorIn)
    , host (hostIn)
{
}

EditorBridge::~EditorBridge()
{
    // The wrapper destroys the editor on the message thread before this.
    jassert (editor == nullptr);
}

bool EditorBridge::isApiSupported (const char* api, bool isFloating) noexcept
{
    // The null check must come before strcmp(). Floating windows are refused, so the editor is
    // always embedded in a window of the host's.
    return api != nullptr && !isFloating && std::strcmp (api, nativeApi) == 0;
}

const char* EditorBridge::preferredApi() noexcept
{
    return nativeApi;
}

double EditorBridge::scale() const
{
    // The editor has a peer only once it is on the desktop. Sizes asked for before setParent()
    // therefore use the primary display's scale, and the factor may differ afterwards.
    if (auto* peer = editor != nullptr ? editor->getPeer() : nullptr)
        return peer->getPlatformScaleFactor();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

bool EditorBridge::create (const char* api, bool isFloating)
{
    if (!isApiSupported (api, isFloating) || !processor.hasEditor())
        return false;

    const auto make = [this]
    {
        // A second create() keeps the editor there is and still succeeds.
        if (editor != nullptr)
            return;

        editor.reset (processor.createEditorIfNeeded());

        if (editor != nullptr)
            editor->addComponentListener (this);
    };

    // Read before the call, so that editorOpened() goes out once per editor, to be matched by
    // editorClosed() in destroy().
    const auto existed = editor != nullptr;
    core::callOnMessageThread (make);

    if (!existed && editor != nullptr)
        MessageLoopClient::editorOpened();

    return editor != nullptr;
}

void EditorBridge::destroy()
{
    const auto remove = [this]
    {
        if (editor == nullptr)
            return;

        editor->removeComponentListener (this);
        // The processor keeps track of its active editor and has to forget it before the editor is
        // deleted.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    };

    const auto existed = editor != nullptr;
    core::callOnMessageThread (remove);

    if (existed)
        MessageLoopClient::editorClosed();
}

bool EditorBridge::getSize (uint32_t& width, uint32_t& height)
{
    auto result = false;

    const auto measure = [&]
    {
        if (editor == nullptr)
            return;

        const auto factor = scale();
        width = toPhysical (editor->getWidth(), factor);
        height = toPhysical (editor->getHeight(), factor);
        result = true;
    };

    core::callOnMessageThread (measure);
    return result;
}

bool EditorBridge::canResize()
{
    auto result = false;
    const auto ask = [&]
    { result = editor != nullptr && editor->isResizable(); };
    core::callOnMessageThread (ask);
    return result;
}

bool EditorBridge::getResizeHints (clap_gui_resize_hints_t& hints)
{
    if (!canResize())
        return false;

    // Clearing the struct leaves the fixed-ratio hint off; a ratio held by the constrainer is
    // applied in adjustSize().
    hints = {};
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    return true;
}

bool EditorBridge::adjustSize (uint32_t& width, uint32_t& height)
{
    auto result = false;

    const auto adjust = [&]
    {
        if (editor == nullptr || !editor->isResizable())
            return;

        const auto factor = scale();
        auto bounds = juce::Rectangle<int> (toLogical (width, factor), toLogical (height, factor));

        if (auto* constrainer = editor->getConstrainer())
        {
            const auto limits = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
            // The last four flags name the top, left, bottom and right edges, so the change is
            // treated as a drag of the bottom right corner.
            constrainer->checkBounds (bounds, editor->getBounds(), limits, false, false, true, true);
        }

        // The constrained size replaces the host's proposal. On failure both values stay as the
        // host passed them.
        width = toPhysical (bounds.getWidth(), factor);
        height = toPhysical (bounds.getHeight(), factor);
        result = true;
    };

    core::callOnMessageThread (adjust);
    return result;
}

bool EditorBridge::setSize (uint32_t width, uint32_t height)
{
    auto result = false;

    const auto resize = [&]
    {
        if (editor == nullptr)
            return;

        const auto factor = scale();
        const auto logicalWidth = toLogical (width, factor);
        const auto logicalHeight = toLogical (height, factor);

        // A fixed-size editor accepts only the size it already has.
        if (!editor->isResizable())
        {
            // Compared in logical units, which forgives rounding: an editor 267 wide at 1.5
            // accepts both 400 and 401.
            result = logicalWidth == editor->getWidth() && logicalHeight == editor->getHeight();
            return;
        }

        // setSize() reaches componentMovedOrResized() before it returns. The flag keeps that from
        // asking the host for the size it has just set, and is put back when the scope ends.
        const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
        editor->setSize (logicalWidth, logicalHeight);
        result = true;
    };

    core::callOnMessageThread (resize);
    return result;
}

bool EditorBridge::setParent (const clap_window_t& window)
{
    // The window handle is in a union whose valid member depends on the api, so another api must
    // not get as far as the read below.
    if (window.api == nullptr || std::strcmp (window.api, nativeApi) != 0)
        return false;

    auto result = false;

    const auto embed = [&]
    {
        if (editor == nullptr)
            return;

#if JUCE_WINDOWS || JUCE_MAC
        void* parent = window.ptr;
#else
        // An X11 window is an integer id, while JUCE takes the parent as a pointer, so the id is
        // widened to pointer size first.
        auto* parent = reinterpret_cast<void*> (static_cast<uintptr_t> (window.x11));
#endif
        // Set before addToDesktop(), which decides from it whether the native window is
        // transparent. Style 0 asks for no title bar or border, as the host's window supplies
        // them.
        editor->setOpaque (true);
        editor->addToDesktop (0, parent);
        editor->setVisible (true);
        result = true;
    };

    core::callOnMessageThread (embed);
    return result;
}

bool EditorBridge::setVisible (bool shouldBeVisible)
{
    auto result = false;

    const auto show = [&]
    {
        if (editor == nullptr)
            return;

        editor->setVisible (shouldBeVisible);
        result = true;
    };

    core::callOnMessageThread (show);
    return result;
}

void EditorBridge::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // An editor that resizes itself asks the host for the room.
    if (!wasResized || resizingForHost || host.gui == nullptr || host.gui->request_resize == nullptr)
        return;

    // This runs inside the editor's own resize, already on the message thread, so the scale is
    // read directly.
    const auto factor = scale();
    host.gui->request_resize (host.get(), toPhysical (component.getWidth(), factor), toPhysical (component.getHeight(), factor));
}
} // namespace vantrel::clap
