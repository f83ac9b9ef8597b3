/*
 * Passes each host call on to a private counterpart that runs on the message thread. The host has
 * to initialise the window with an instance, then create the contents, and only then ask for the
 * size or attach it to a parent; calls made too early return notReady or a null view. The instance
 * and the editor are held weakly, so each step checks them again before use.
 */
#include "PluginGui.h"

#include <core/MessageThreadCalls.h>

namespace vantrel::aax
{
// An exception must not cross into the host, so a failed construction is reported as null.
EffectGui* PluginGui::create()
{
    try
    {
        return new PluginGui();
    }
    catch (...)
    {
        return nullptr;
    }
}

Result PluginGui::initialize (EffectParameters& parameters)
{
    // Only an instance of this module can be shown by its window.
    auto* ours = dynamic_cast<PluginInstance*> (&parameters);

    if (ours == nullptr)
        return Result::invalidArgument;

    core::callOnMessageThread ([this, ours]
                               { instance = ours; });
    return Result::ok;
}

Result PluginGui::createViewContents()
{
    return core::resultOnMessageThread ([this]
                                        { return createEditor(); });
}

Result PluginGui::viewSize (std::int32_t& width, std::int32_t& height) const
{
    // The lambda writes through the caller's references, which requires the call to wait until it
    // has run.
    return core::resultOnMessageThread ([this, &width, &height]
                                        { return editorSize (width, height); });
}

Result PluginGui::attachToParent (void* nativeParent)
{
    if (nativeParent == nullptr)
        return Result::invalidArgument;

    return core::resultOnMessageThread ([this, nativeParent]
                                        { return attachEditor (nativeParent); });
}

void* PluginGui::nativeView() const
{
    return core::resultOnMessageThread ([this]
                                        { return editorWindow(); });
}

void PluginGui::release()
{
    core::callOnMessageThread ([this]
                               { closeEditor(); });
    // Stays on the calling thread: this object may hold the last runtime, whose destructor ends
    // the message thread and so must not run on it.
    delete this;
}

//==============================================================================
Result PluginGui::createEditor()
{
    // A repeated call keeps the editor that is already there.
    if (editor != nullptr)
        return Result::ok;

    auto* owner = instance.get();

    // Null before initialize, and again once the instance has been torn down.
    if (owner == nullptr)
        return Result::notReady;

    editor = owner->getProcessor().createEditorIfNeeded();
    return editor != nullptr ? Result::ok : Result::unsupported;
}

Result PluginGui::editorSize (std::int32_t& width, std::int32_t& height) const
{
    if (editor == nullptr)
        return Result::notReady;

    width = editor->getWidth();
    height = editor->getHeight();
    return Result::ok;
}

Result PluginGui::attachEditor (void* nativeParent)
{
    if (editor == nullptr)
        return Result::notReady;

    editor->setVisible (true);
    editor->addToDesktop (0, nativeParent);
    return editor->isOnDesktop() ? Result::ok : Result::unsupported;
}

void* PluginGui::editorWindow() const
{
    return editor != nullptr && editor->isOnDesktop() ? editor->getWindowHandle() : nullptr;
}

void PluginGui::closeEditor()
{
    // The processor must let go of its editor before the editor dies.
    if (auto* shown = editor.getComponent())
    {
        shown->processor.editorBeingDeleted (shown);
        delete shown;
    }

    instance = nullptr;
}
} // namespace vantrel::aax
