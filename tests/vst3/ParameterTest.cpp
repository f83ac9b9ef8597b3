/*
 * Checks what a host can read from the edit controller: the two parameters, the text form of the
 * delay, the root unit and its program list. The last test then follows an edit from the
 * controller to the latency of the processor, once for each way of connecting the two. Counts are
 * asserted before an entry is read by index, so a wrong count ends the test before the reads that
 * depend on it.
 */
#include "helpers/Vst3Fixtures.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The root unit and the program list must both carry this id, since a host goes from the unit to
// its list by it.
constexpr ProgramListID factoryPresetsListId = 0x70727374;

struct ParameterCase
{
    // The position in the controller's list, used only to fetch the info; values are read by id,
    // so the two must not be mixed up.
    int32 index;
    ParamID id;
    const char* title;
    // 0 stands for a continuous parameter and 1 for a switch with two states.
    int32 stepCount;
    ParamValue defaultValue;
    int32 flags;
};

void PrintTo (const ParameterCase& c, std::ostream* os)
{
    *os << c.title;
}

class ParameterInfoTest : public Vst3InstanceTest, public ::testing::WithParamInterface<ParameterCase>
{
};

// Built on the module fixture rather than the instance one, because the test has to create its
// instance with the connection under test.
class ConnectionTest : public Vst3ModuleTest, public ::testing::WithParamInterface<PluginInstance::Connection>
{
};

using ParameterTextTest = Vst3InstanceTest;
using UnitTest = Vst3InstanceTest;
} // namespace

TEST_P (ParameterInfoTest, HostSeesTheDeclaredParameter)
{
    const auto c = GetParam();
    auto& controller = plugin->controller();
    ASSERT_EQ (controller.getParameterCount(), 2) << "the delay and the bypass, never a program parameter";

    ParameterInfo info {};
    ASSERT_EQ (controller.getParameterInfo (c.index, info), kResultTrue);
    EXPECT_EQ (info.id, c.id);
    EXPECT_EQ (toUtf8 (info.title), c.title);
    EXPECT_EQ (toUtf8 (info.units), "");
    EXPECT_EQ (info.stepCount, c.stepCount);
    EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, c.defaultValue);
    // The whole set of flags is compared, so an extra flag fails as much as a lost one.
    EXPECT_EQ (info.flags, c.flags);
    EXPECT_EQ (info.unitId, kRootUnitId);
    // Nothing has edited this instance yet, so the current value must still be the default.
    EXPECT_DOUBLE_EQ (controller.getParamNormalized (c.id), c.defaultValue);
}

// Hosts offer an automation lane only for parameters with the can-automate flag: the delay
// is declared not automatable and must not get one.
INSTANTIATE_TEST_SUITE_P (Parameters,
                          ParameterInfoTest,
                          ::testing::Values (ParameterCase {0, delayParameterId, "Custom Delay (ms)", 0, 1.0, 0},
                                             ParameterCase {1, bypassParameterId, "Bypass", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass}));

TEST_F (ParameterTextTest, DelayTextsRoundTripInWholeMilliseconds)
{
    auto& controller = plugin->controller();
    String128 text {};

    ASSERT_EQ (controller.getParamStringByValue (delayParameterId, normalisedDelay (350), text), kResultTrue);
    EXPECT_EQ (toUtf8 (text), "350");

    // Starts outside 0 to 1, so a call that succeeds without writing a value fails the comparison
    // below.
    ParamValue value = -1.0;
    ASSERT_EQ (controller.getParamValueByString (delayParameterId, text, value), kResultTrue);
    EXPECT_NEAR (value, normalisedDelay (350), 1.0e-6) << "the framework keeps parameter values in single precision";
}

TEST_F (UnitTest, OneRootUnitWithTheFactoryPresetList)
{
    const auto units = queryVst3<IUnitInfo> (&plugin->controller());
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getUnitCount(), 1);

    UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultTrue);
    EXPECT_EQ (unit.id, kRootUnitId);
    EXPECT_EQ (unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ (toUtf8 (unit.name), "Root Unit");
    EXPECT_EQ (unit.programListId, factoryPresetsListId);

    ASSERT_EQ (units->getProgramListCount(), 1);
    ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.id, factoryPresetsListId);
    EXPECT_EQ (toUtf8 (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);

    String128 name {};
    // The buffer starts out empty, which is also the expected answer; the letter makes sure the
    // call itself has to write the empty name.
    name[0] = 'x';
    ASSERT_EQ (units->getProgramName (factoryPresetsListId, 0, name), kResultTrue);
    EXPECT_EQ (toUtf8 (name), "") << "the processor's single program has no name";
}

// Whether the host connects the parts directly or through its own proxies, the controller
// must end up on the audio module's processor.
TEST_P (ConnectionTest, ControllerDrivesTheAudioModulesProcessor)
{
    PluginInstance plugin {module, GetParam()};
    ASSERT_TRUE (plugin.isReady()) << plugin.getError();
    ASSERT_EQ (plugin.controller().getParameterCount(), 2);

    // The edit goes in at the controller and is read back at the processor: 250 ms at 48000 Hz is
    // 12000 samples, while a processor the edit never reached would still report 48000 for its
    // starting 1000 ms.
    plugin.editParameter (delayParameterId, normalisedDelay (250));
    ASSERT_TRUE (plugin.activate (48000.0));
    EXPECT_EQ (plugin.processor().getLatencySamples(), 12000u);
}

// The lambda gives the tests readable names in place of an index; a new connection kind needs a
// branch of its own, or it would be named "Proxied" too.
INSTANTIATE_TEST_SUITE_P (Connections,
                          ConnectionTest,
                          ::testing::Values (PluginInstance::Connection::direct, PluginInstance::Connection::proxied),
                          [] (const auto& testCase)
                          { return testCase.param == PluginInstance::Connection::direct ? "Direct" : "Proxied"; });
