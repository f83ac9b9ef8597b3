/*
 * Asks the loaded module what a host would ask before and around its plug-in instances: its SDK
 * version, further components, a class factory, and whether it may be unloaded. The lifetime tests
 * run on AaxHostTest because they also create instances and a window. The shutdown test starts the
 * module again before it ends.
 */
#include "AaxTestHost.h"

namespace aaxtest
{
TEST (ModuleEntryTest, ReportsSdkVersion2Point4Revision20204000)
{
    std::uint64_t version = 0;
    ASSERT_EQ (loadedModule().getSdkVersion (&version), Result::ok);
    // The upper half, 0x0204, carries 2 and 4; the lower half, 0x013449E0, is 20204000 in decimal.
    EXPECT_EQ (version, 0x00000204013449E0u);

    EXPECT_EQ (loadedModule().getSdkVersion (nullptr), Result::invalidArgument);
}

TEST (ModuleEntryTest, OffersNoFurtherComponentAndNoClassFactory)
{
    // Pointing the variable at itself makes it non-null, so the null check below passes only if
    // the module wrote to it.
    void* definition = &definition;
    EXPECT_EQ (loadedModule().registerComponent (&hostServices(), fourCharCode ("comp"), &definition), Result::ok);
    EXPECT_EQ (definition, nullptr);

    void* factory = &factory;
    EXPECT_NE (loadedModule().getClassFactory (&hostServices(), fourCharCode ("clss"), &factory), Result::ok);
    EXPECT_EQ (factory, nullptr);
}

using ModuleLifetimeTest = AaxHostTest;

TEST_F (ModuleLifetimeTest, CannotUnloadWhileAnInstanceOrWindowLives)
{
    auto& module = loadedModule();
    EXPECT_EQ (module.canUnloadNow (&hostServices()), Result::ok);

    auto instance = createInstance();
    EXPECT_EQ (module.canUnloadNow (&hostServices()), Result::notNow) << "an instance is alive";

    host::GuiPtr window (registeredEffect().createGui());
    // The instance goes first, so the window alone must hold the module at notNow.
    instance.reset();
    EXPECT_EQ (module.canUnloadNow (&hostServices()), Result::notNow) << "a window is alive";

    window.reset();
    EXPECT_EQ (module.canUnloadNow (&hostServices()), Result::ok);
}

TEST_F (ModuleLifetimeTest, InstancesOutliveShutdownAndStartupComesBack)
{
    // A host may shut the module down before releasing its last instance; the instance
    // keeps working until it is released, and the module starts again afterwards.
    auto& module = loadedModule();
    auto instance = createInstance();
    ASSERT_EQ (module.shutdown (&hostServices()), Result::ok);

    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 256), Result::ok);
    EXPECT_TRUE (controller.waitForReports (1));
    instance.reset();

    ASSERT_EQ (module.startup (&hostServices()), Result::ok);
    host::DescriptionRecorder again;
    ASSERT_EQ (module.registerPlugin (&hostServices(), &again), Result::ok);
    EXPECT_EQ (again.record().effects.size(), 1u);
}
} // namespace aaxtest
