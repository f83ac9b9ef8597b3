#include "PluginGui.h"

namespace vantrel::aax
{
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

        ModuleRuntime::callOnMessageThread ([this, ours] { instance = ours; });
        return Result::ok;
    }

    Result PluginGui::createViewContents()
    {
        auto result = Result::notReady;

        ModuleRuntime::callOnMessageThread ([this, &result]
                                            {
                                                if (editor != nullptr)
                                                {
                                                    result = Result::ok;
                                                }
                                                else if (auto* owner = instance.get())
                                                {
                                                    editor = owner->getProcessor().createEditorIfNeeded();
                                                    result = editor != nullptr ? Result::ok : Result::unsupported;
                                                }
                                            });
        return result;
    }

    Result PluginGui::viewSize (std::int32_t& width, std::int32_t& height) const
    {
        auto result = Result::notReady;

        ModuleRuntime::callOnMessageThread ([this, &result, &width, &height]
                                            {
                                                if (editor != nullptr)
                                                {
                                                    width = editor->getWidth();
                                                    height = editor->getHeight();
                                                    result = Result::ok;
                                                }
                                            });
        return result;
    }

    Result PluginGui::attachToParent (void* nativeParent)
    {
        if (nativeParent == nullptr)
            return Result::invalidArgument;

        auto result = Result::notReady;

        ModuleRuntime::callOnMessageThread ([this, nativeParent, &result]
                                            {
                                                if (editor == nullptr)
                                                    return;

                                                editor->setVisible (true);
                                                editor->addToDesktop (0, nativeParent);
                                                result = editor->isOnDesktop() ? Result::ok : Result::unsupported;
                                            });
        return result;
    }

    void* PluginGui::nativeView() const
    {
        void* view = nullptr;

        ModuleRuntime::callOnMessageThread ([this, &view]
                                            {
                                                if (editor != nullptr && editor->isOnDesktop())
                                                    view = editor->getWindowHandle();
                                            });
        return view;
    }

    void PluginGui::release()
    {
        ModuleRuntime::callOnMessageThread ([this]
                                            {
                                                // The processor must let go of its editor before it dies.
                                                if (auto* shown = editor.getComponent())
                                                {
                                                    shown->processor.editorBeingDeleted (shown);
                                                    delete shown;
                                                }

                                                instance = nullptr;
                                            });
        delete this;
    }
} // namespace vantrel::aax
