/*
 * Puts its own class list in front of another plug-in factory. The constructor records which
 * framework classes to show, a compatibility entry to append after them, and the IDs of the audio
 * module and controller. Information calls turn the host's index into the framework's or answer
 * from the stored entry, while createInstance goes by class ID and picks between the compatibility
 * object, a guarded object and plain forwarding.
 */
#include "Vst3Factory.h"

#include "ComponentGuard.h"
#include "ControllerGuard.h"
#include "PluginCompatibility.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <framework/FrameworkVersion.h>
#include <framework/Vst3Client.h>

#include <cstring>

namespace vantrel::vst3
{
using namespace Steinberg;

// The framework's rule: 0xABCDEF01, a word naming the class, then the maker's and the
// plug-in's codes.
const TUID Vst3Factory::compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

namespace
{
    // A non-null result carries a reference of its own, which the destructor gives back. Null
    // means the framework's factory does not offer that interface, and callers must check for it.
    template <typename Interface>
    Interface* queryFramework (IPluginFactory* factory)
    {
        void* result = nullptr;

        if (factory->queryInterface (Interface::iid, &result) != kResultOk)
            return nullptr;

        return static_cast<Interface*> (result);
    }

    template <typename Interface>
    void releaseIfSet (Interface* object)
    {
        if (object != nullptr)
            object->release();
    }
} // namespace

// The members are initialised in the order the header declares them, and that order matters: the
// list and lookup functions read framework, framework2 and numFrameworkClasses, so those must stay
// declared ahead of the results built from them. The pointer passed in must not be null, as it is
// used at once.
Vst3Factory::Vst3Factory (IPluginFactory* frameworkFactory)
    : framework (frameworkFactory)
    , framework2 (queryFramework<IPluginFactory2> (frameworkFactory))
    , framework3 (queryFramework<IPluginFactory3> (frameworkFactory))
    , numFrameworkClasses (frameworkFactory->countClasses())
    , frameworkClasses (listFrameworkClasses())
    , compatibilityClass (describeCompatibilityClass())
    , audioModuleClass (findFrameworkClass (kVstAudioEffectClass))
    , controllerClass (findFrameworkClass (kVstComponentControllerClass))
{
}

// Gives back the references gained by the two interface queries, then the one the constructor took
// over.
Vst3Factory::~Vst3Factory()
{
    releaseIfSet (framework3);
    releaseIfSet (framework2);
    framework->release();
}

tresult PLUGIN_API Vst3Factory::queryInterface (const TUID queriedId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // The factory interfaces form a single chain of inheritance, so one pointer serves all four
    // IDs.
    for (const auto* known : {&IPluginFactory3::iid, &IPluginFactory2::iid, &IPluginFactory::iid, &FUnknown::iid})
    {
        if (FUnknownPrivate::iidEqual (queriedId, known->toTUID()))
        {
            addRef();
            *obj = static_cast<IPluginFactory3*> (this);
            return kResultOk;
        }
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3Factory::addRef()
{
    return ++refCount;
}

uint32 PLUGIN_API Vst3Factory::release()
{
    // The count is kept in a local because refCount no longer exists after the delete.
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API Vst3Factory::getFactoryInfo (PFactoryInfo* info)
{
    return framework->getFactoryInfo (info);
}

// The compatibility class, when there is one, takes the index right after the last listed
// framework class.
int32 PLUGIN_API Vst3Factory::countClasses()
{
    return static_cast<int32> (frameworkClasses.size()) + (compatibilityClass.has_value() ? 1 : 0);
}

tresult PLUGIN_API Vst3Factory::getClassInfo (int32 index, PClassInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;

    if (const auto fromFramework = frameworkIndex (index); fromFramework >= 0)
        return framework->getClassInfo (fromFramework, info);

    if (isCompatibilityClass (index))
    {
        // PClassInfo is the leading part of PClassInfo2.
        *info = PClassInfo (compatibilityClass->cid, compatibilityClass->cardinality, compatibilityClass->category, compatibilityClass->name);
        return kResultOk;
    }

    return kInvalidArgument;
}

tresult PLUGIN_API Vst3Factory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    if (info == nullptr)
        return kInvalidArgument;

    // Without IPluginFactory2 the framework's classes have no such record to give, hence
    // kNotImplemented rather than a complaint about the index.
    if (const auto fromFramework = frameworkIndex (index); fromFramework >= 0)
        return framework2 != nullptr ? framework2->getClassInfo2 (fromFramework, info) : kNotImplemented;

    if (isCompatibilityClass (index))
    {
        *info = *compatibilityClass;
        return kResultOk;
    }

    return kInvalidArgument;
}

tresult PLUGIN_API Vst3Factory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    if (info == nullptr)
        return kInvalidArgument;

    if (const auto fromFramework = frameworkIndex (index); fromFramework >= 0)
        return framework3 != nullptr ? framework3->getClassInfoUnicode (fromFramework, info) : kNotImplemented;

    if (isCompatibilityClass (index))
    {
        *info = PClassInfoW();
        info->fromAscii (*compatibilityClass);
        return kResultOk;
    }

    return kInvalidArgument;
}

tresult PLUGIN_API Vst3Factory::createInstance (FIDString cid, FIDString interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;

    if (cid == nullptr || interfaceId == nullptr)
        return kInvalidArgument;

    // Tested before any forwarding, so this ID yields our object even when the framework has a
    // class under the same one.
    if (compatibilityClass.has_value() && FUnknownPrivate::iidEqual (cid, compatibilityClassId))
    {
        auto* compatibility = new PluginCompatibility();
        // The new object starts with one reference and a successful query adds the caller's. The
        // release below then leaves just the caller's, or deletes the object when the interface
        // was refused.
        const auto result = compatibility->queryInterface (interfaceId, obj);
        compatibility->release();
        return result;
    }

    if (audioModuleClass.has_value() && FUnknownPrivate::iidEqual (cid, audioModuleClass->toTUID()))
        return createGuardedComponent (interfaceId, obj);

    if (controllerClass.has_value() && FUnknownPrivate::iidEqual (cid, controllerClass->toTUID()))
        return createGuardedController (interfaceId, obj);

    return framework->createInstance (cid, interfaceId, obj);
}

// Asks the framework for IComponent whatever the host requested, because that is what the guard
// wraps; the host's interface is then requested from the guard. audioModuleClass must hold a
// value, which createInstance checks first.
tresult Vst3Factory::createGuardedComponent (FIDString interfaceId, void** obj)
{
    void* created = nullptr;
    const auto result = framework->createInstance (audioModuleClass->toTUID(), Vst::IComponent::iid, &created);

    // A success that comes with a null object is turned into kNoInterface, so the host is not told
    // it received something.
    if (result != kResultOk || created == nullptr)
        return result != kResultOk ? result : kNoInterface;

    auto* component = static_cast<Vst::IComponent*> (created);
    auto* guard = ComponentGuard::wrap (component, vantrel::framework::vst3ProcessorOf (*component));

    if (guard == nullptr)
        return kNoInterface;

    const auto answer = guard->queryInterface (interfaceId, obj);
    // Gives up the reference held here; after a successful query, the one handed out through obj
    // keeps the guard alive.
    guard->release();
    return answer;
}

// Takes the same path as createGuardedComponent, with IEditController as the wrapped interface,
// and likewise needs controllerClass to be set.
tresult Vst3Factory::createGuardedController (FIDString interfaceId, void** obj)
{
    void* created = nullptr;
    const auto result = framework->createInstance (controllerClass->toTUID(), Vst::IEditController::iid, &created);

    if (result != kResultOk || created == nullptr)
        return result != kResultOk ? result : kNoInterface;

    auto* guard = ControllerGuard::wrap (static_cast<Vst::IEditController*> (created));

    if (guard == nullptr)
        return kNoInterface;

    const auto answer = guard->queryInterface (interfaceId, obj);
    guard->release();
    return answer;
}

tresult PLUGIN_API Vst3Factory::setHostContext (FUnknown* context)
{
    return framework3 != nullptr ? framework3->setHostContext (context) : kNotImplemented;
}

// The two indices differ once a class is left out: if the framework's class 1 of 3 is skipped, the
// list holds 0 and 2, and the host's index 1 becomes 2.
int32 Vst3Factory::frameworkIndex (int32 index) const noexcept
{
    if (index < 0 || static_cast<size_t> (index) >= frameworkClasses.size())
        return -1;

    return frameworkClasses[static_cast<size_t> (index)];
}

bool Vst3Factory::isCompatibilityClass (int32 index) const noexcept
{
    // A negative index converts to a huge unsigned number, so it cannot match the list's size.
    return compatibilityClass.has_value() && static_cast<size_t> (index) == frameworkClasses.size();
}

std::vector<int32> Vst3Factory::listFrameworkClasses() const
{
    std::vector<int32> listed;

    for (int32 i = 0; i < numFrameworkClasses; ++i)
    {
        PClassInfo info;

        // From 7.0.12 the framework lists a compatibility class of its own, under our ID: one
        // is all a host may see, and ours answers without making a processor.
        if (framework->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, pluginCompatibilityCategory) == 0)
            continue;

        // An entry whose information cannot be read is kept too, so the host gets the framework's
        // own answer for it.
        listed.push_back (i);
    }

    return listed;
}

// Copies the first readable audio module entry and replaces its ID, category and subcategories.
// The result is empty without IPluginFactory2 or such an entry, and then no compatibility class is
// counted, described or created here.
std::optional<PClassInfo2> Vst3Factory::describeCompatibilityClass() const
{
    if (framework2 == nullptr)
        return {};

    // Name, vendor, version, flags and cardinality follow the audio module's entry, so
    // the three classes cannot drift apart.
    for (int32 i = 0; i < numFrameworkClasses; ++i)
    {
        PClassInfo2 info;

        if (framework2->getClassInfo2 (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        std::memcpy (info.cid, compatibilityClassId, sizeof (TUID));
        strncpy8 (info.category, pluginCompatibilityCategory, PClassInfo::kCategorySize);
        std::memset (info.subCategories, 0, sizeof (info.subCategories));
        return info;
    }

    return {};
}

// The first readable class of the category wins. When none is found, createInstance skips the
// matching guard branch.
std::optional<FUID> Vst3Factory::findFrameworkClass (const char* category) const
{
    for (int32 i = 0; i < numFrameworkClasses; ++i)
    {
        PClassInfo info;

        if (framework->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
            return FUID::fromTUID (info.cid);
    }

    return {};
}
} // namespace vantrel::vst3
