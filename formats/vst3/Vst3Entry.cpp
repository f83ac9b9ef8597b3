#include "Vst3Factory.h"

// The framework's own factory export, renamed by the build so that ours is the module's.
extern "C" Steinberg::IPluginFactory* PLUGIN_API VANTREL_FRAMEWORK_PLUGIN_FACTORY();

// The module's factory entry point: every call hands out a new factory object holding one
// reference, which the host releases when it is done.
extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* framework = VANTREL_FRAMEWORK_PLUGIN_FACTORY();

    if (framework == nullptr)
        return nullptr;

    return new vantrel::vst3::Vst3Factory (framework);
}
