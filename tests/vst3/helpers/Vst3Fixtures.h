#pragma once

#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/** The IDs a host stores for the two parameters. */
inline constexpr Steinberg::Vst::ParamID delayParameterId = 0x190CE9B8;
inline constexpr Steinberg::Vst::ParamID bypassParameterId = 0x62797073;

/** The normalised value of a delay in milliseconds: the parameter spans 0 to 1000 ms. */
inline Steinberg::Vst::ParamValue normalisedDelay (int milliseconds)
{
    return milliseconds / 1000.0;
}

/** A UTF-16 string of the VST3 interfaces as UTF-8. */
std::string toUtf8 (const Steinberg::char16* text);

/** Tests against the built module, loaded once per run as a host loads it. */
class Vst3ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
    }

    Vst3Module& module = Vst3Module::built();
};

/** Tests against one plug-in instance, set up as a host sets one up. */
class Vst3InstanceTest : public Vst3ModuleTest
{
protected:
    void SetUp() override
    {
        Vst3ModuleTest::SetUp();
        plugin = std::make_unique<PluginInstance> (module);
        ASSERT_TRUE (plugin->isReady()) << plugin->getError();
    }

    void TearDown() override { plugin.reset(); }

    std::unique_ptr<PluginInstance> plugin;
};
