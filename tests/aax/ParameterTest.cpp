/*
 * Drives the parameter calls of an AAX instance as a host does: listing the parameters, setting
 * and reading normalised values, and asking for display text. Each test makes its own instance
 * through the AaxHostTest fixture and reads values back from it rather than relying on result
 * codes alone. Values cross the interface as 0 to 1, which for the delay means 0 to 1000 ms.
 */
#include "AaxTestHost.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace aaxtest
{
using ParameterTest = AaxHostTest;

TEST_F (ParameterTest, HostSeesTheDelayThenTheBindingsBypass)
{
    auto instance = createInstance();
    ASSERT_EQ (instance->parameterCount(), 2);

    ParameterInfo delay, bypass;
    ASSERT_EQ (instance->parameterInfo (0, delay), Result::ok);
    ASSERT_EQ (instance->parameterInfo (1, bypass), Result::ok);

    EXPECT_STREQ (delay.id, delayId);
    EXPECT_STREQ (delay.name, "Custom Delay (ms)");
    EXPECT_STREQ (delay.shortName, "Cust");
    // Both ends count as steps, so 0 to 1000 gives 1001, not 1000.
    EXPECT_EQ (delay.numberOfSteps, 1001u) << "0 to 1000 ms in whole steps";
    EXPECT_EQ (delay.type, ParameterType::continuous);
    EXPECT_EQ (delay.taper, Taper::linear);
    EXPECT_FALSE (delay.automatable) << "the delay is declared not automatable";
    EXPECT_DOUBLE_EQ (delay.defaultValue, 1.0) << "1000 ms";

    EXPECT_STREQ (bypass.id, bypassId);
    EXPECT_STREQ (bypass.name, "Master Bypass");
    EXPECT_LE (std::strlen (bypass.shortName), 4u);
    EXPECT_EQ (bypass.numberOfSteps, 2u);
    EXPECT_EQ (bypass.type, ParameterType::discrete);
    EXPECT_TRUE (bypass.automatable) << "only the bypass is offered for automation";
    EXPECT_DOUBLE_EQ (bypass.defaultValue, 0.0);

    ParameterInfo none;
    EXPECT_EQ (instance->parameterInfo (2, none), Result::invalidArgument);
    EXPECT_EQ (instance->parameterInfo (-1, none), Result::invalidArgument);
}

TEST_F (ParameterTest, ValuesSnapToWholeMillisecondsAndShowTheParametersOwnText)
{
    auto instance = createInstance();
    EXPECT_NEAR (valueOf (*instance, delayId), 1.0, 1e-6);

    // 0.2503 is 250.3 ms, which snaps to 250 ms and so reads back as 0.25.
    ASSERT_EQ (instance->setParameterNormalizedValue (delayId, 0.2503), Result::ok);
    EXPECT_NEAR (valueOf (*instance, delayId), 0.25, 1e-6) << "the host is shown the value the parameter holds";
    EXPECT_EQ (textOf (*instance, delayId, 0.25), "250");
    EXPECT_EQ (textOf (*instance, delayId, 0.35), "350");

    ASSERT_EQ (instance->setParameterNormalizedValue (delayId, 7.0), Result::ok);
    EXPECT_NEAR (valueOf (*instance, delayId), 1.0, 1e-6) << "out-of-range values are limited to the range";

    EXPECT_NE (textOf (*instance, bypassId, 1.0), textOf (*instance, bypassId, 0.0));
}

TEST_F (ParameterTest, BadRequestsAreRefusedAndChangeNothing)
{
    auto instance = createInstance();
    setDelay (*instance, 300);

    EXPECT_EQ (instance->setParameterNormalizedValue ("noSuchParameter", 0.5), Result::unknownId);
    EXPECT_EQ (instance->setParameterNormalizedValue (nullptr, 0.5), Result::unknownId);
    // NaN is refused, unlike 7.0, which is limited to 1.0: it has no nearest end of the range to
    // go to.
    EXPECT_EQ (instance->setParameterNormalizedValue (delayId, std::numeric_limits<double>::quiet_NaN()), Result::invalidArgument);
    // The 300 ms set at the start must survive all three refused calls.
    EXPECT_NEAR (valueOf (*instance, delayId), 0.3, 1e-6);

    double value = 0.0;
    EXPECT_EQ (instance->parameterNormalizedValue ("noSuchParameter", value), Result::unknownId);

    char small[3] {};
    // The length of 31 would allow the whole text, so only the three-byte buffer can cause this
    // refusal.
    EXPECT_EQ (instance->parameterValueString (delayId, 1.0, 31, small, sizeof (small)), Result::bufferTooSmall) << "\"1000\" needs five bytes";

    char text[16] {};
    // Here the buffer has room for all of "1000"; the length of 2 does the cutting, and it counts
    // characters without the terminator.
    ASSERT_EQ (instance->parameterValueString (delayId, 1.0, 2, text, sizeof (text)), Result::ok);
    EXPECT_STREQ (text, "10") << "cut to the host's length";
}
} // namespace aaxtest
