// The identifiers of the VST3 interfaces the test host uses, defined once as the SDK asks.
#include "Vst3TestHost.h"

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)

namespace Vst
{
    DEF_CLASS_IID (IComponent)
    DEF_CLASS_IID (IAudioProcessor)
    DEF_CLASS_IID (IEditController)
    DEF_CLASS_IID (IConnectionPoint)
    DEF_CLASS_IID (IHostApplication)
    DEF_CLASS_IID (IComponentHandler)
    DEF_CLASS_IID (IParameterChanges)
    DEF_CLASS_IID (IParamValueQueue)
} // namespace Vst
} // namespace Steinberg
