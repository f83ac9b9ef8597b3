// What a host implements for the module: its services, the instance controller and the
// description it collects (see AaxInterface.h).
#pragma once

#include "AaxPlugin.h"

namespace vantrel::aax
{
/** Handed to every ACF entry point; ACFStartup's is kept until ACFShutdown. */
class HostServices
{
public:
    /** Whether the host can run a stream in this format; a module offers no component
        in a format the host declines. */
    virtual bool supportsStemFormat (StemFormat format) const = 0;

protected:
    virtual ~HostServices() = default;
};

/** The host's side of one plug-in instance. */
class Controller
{
public:
    /** The instance's processing latency in samples, effective from now on. */
    virtual Result setSignalLatency (std::int32_t samples) = 0;

protected:
    virtual ~Controller() = default;
};

//==============================================================================
// The description: created and owned by the host, filled by ACFRegisterPlugin.

class ComponentDescriptor
{
public:
    virtual Result addProperty (Property property, std::uint32_t value) = 0;

protected:
    virtual ~ComponentDescriptor() = default;
};

class EffectDescriptor
{
public:
    virtual Result addName (const char* name) = 0;
    virtual Result addCategory (std::uint32_t category) = 0;
    virtual Result addResourceInfo (ResourceType type, const char* path) = 0;
    virtual Result setEffectGuiCreator (CreateEffectGuiProc create) = 0;
    virtual Result setEffectParametersCreator (CreateEffectParametersProc create) = 0;
    virtual ComponentDescriptor* newComponentDescriptor() = 0;
    virtual Result addComponent (ComponentDescriptor* component) = 0;

protected:
    virtual ~EffectDescriptor() = default;
};

class Collection
{
public:
    virtual EffectDescriptor* newDescriptor() = 0;
    virtual Result addEffect (const char* identifier, EffectDescriptor* descriptor) = 0;
    virtual Result setManufacturerName (const char* name) = 0;
    virtual Result addPackageName (const char* name) = 0;
    virtual Result setPackageVersion (std::uint32_t version) = 0;

protected:
    virtual ~Collection() = default;
};
} // namespace vantrel::aax
