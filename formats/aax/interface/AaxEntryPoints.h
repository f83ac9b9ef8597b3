// The module's seven exports, looked up by these names (see AaxInterface.h).
#pragma once

#include "AaxHost.h"

namespace vantrel::aax
{
/** Keeps the host's services and readies the module. */
using AcfStartupProc = Result (*) (HostServices* host);
/** Describes the module's one effect into the host's collection. */
using AcfRegisterPluginProc = Result (*) (HostServices* host, Collection* collection);
/** Registers further components: this layer has none, so the answer is null. */
using AcfRegisterComponentProc = Result (*) (HostServices* host, TypeId componentId, void** definition);
/** Offers class factories: this layer has none, so the answer is null. */
using AcfGetClassFactoryProc = Result (*) (HostServices* host, TypeId classId, void** factory);
/** ok when no object of the module is alive, notNow otherwise. */
using AcfCanUnloadNowProc = Result (*) (HostServices* host);
/** Forgets the services kept by ACFStartup. */
using AcfShutdownProc = Result (*) (HostServices* host);
using AcfGetSDKVersionProc = Result (*) (std::uint64_t* version);

inline constexpr const char* acfStartupName = "ACFStartup";
inline constexpr const char* acfRegisterPluginName = "ACFRegisterPlugin";
inline constexpr const char* acfRegisterComponentName = "ACFRegisterComponent";
inline constexpr const char* acfGetClassFactoryName = "ACFGetClassFactory";
inline constexpr const char* acfCanUnloadNowName = "ACFCanUnloadNow";
inline constexpr const char* acfShutdownName = "ACFShutdown";
inline constexpr const char* acfGetSDKVersionName = "ACFGetSDKVersion";
} // namespace vantrel::aax
