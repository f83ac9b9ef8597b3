// The extensions a host finds on an instance and what the simple ones report.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace clap_test;

namespace
{
// An extension id to ask for, and whether the answer should be a non-null pointer.
struct ExtensionCase
{
    const char* id;
    bool offered;
};

std::ostream& operator<< (std::ostream& os, const ExtensionCase& c) { return os << c.id; }
} // namespace

class ClapExtensionTable : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P (ClapExtensionTable, IsOfferedOrRefused)
{
    TestHost host;
    const auto& plugin = host.createPlugin();

    // Only the presence of a pointer is compared; the tests further down call through some of
    // these tables to check what they do.
    EXPECT_EQ (plugin.get_extension (&plugin, GetParam().id) != nullptr, GetParam().offered);
}

// Port activation and track info are each offered under two ids, the current one and a draft one,
// so hosts built against either find them. The ids are written out, so a changed macro in the CLAP
// headers would not alter what is asked for.
const ExtensionCase offeredExtensions[] = {
    {"clap.audio-ports", true},
    {"clap.audio-ports-activation/2", true},
    {"clap.audio-ports-activation/draft-2", true},
    {"clap.note-ports", true},
    {"clap.params", true},
    {"clap.state", true},
    {"clap.latency", true},
    {"clap.tail", true},
    {"clap.render", true},
    {"clap.track-info/1", true},
    {"clap.track-info.draft/1", true},
    {"clap.gui", true},
    {"clap.timer-support", true},
#if !defined(_WIN32)
    // How a Linux host runs the framework's messages for the plug-in.
    {"clap.posix-fd-support", true},
#endif
};

INSTANTIATE_TEST_SUITE_P (Offered, ClapExtensionTable, ::testing::ValuesIn (offeredExtensions));

// Several rows are near misses of offered ids: draft-1 against draft-2 of port activation, draft/0
// against draft/1 of track info, and CLAP.PARAMS, which differs from the offered id only in case.
// They fail if the lookup ever becomes looser than an exact match.
const ExtensionCase refusedExtensions[] = {
    {"clap.audio-ports-config", false},
    {"clap.state-context/2", false},
    {"clap.preset-load/2", false},
    {"clap.preset-load.draft/2", false},
    {"clap.param-indication/4", false},
    {"clap.param-indication.draft/4", false},
    {"clap.remote-controls/2", false},
    {"clap.remote-controls.draft/2", false},
    {"clap.note-name", false},
    {"clap.voice-info", false},
    {"clap.context-menu/1", false},
    {"clap.context-menu.draft/0", false},
    {"clap.thread-pool", false},
    {"clap.resource-directory/1", false},
    {"clap.audio-ports-activation/draft-1", false},
    {"clap.track-info.draft/0", false},
    {"clap.configurable-audio-ports/1", false},
#if defined(_WIN32)
    // Windows delivers the framework's messages as window messages.
    {"clap.posix-fd-support", false},
#endif
    {"CLAP.PARAMS", false},
    {"", false},
};

INSTANTIATE_TEST_SUITE_P (Refused, ClapExtensionTable, ::testing::ValuesIn (refusedExtensions));

//==============================================================================
namespace
{
// What one direction's single port should report; isInput selects the direction to ask about.
struct PortCase
{
    bool isInput;
    clap_id id;
    const char* name;
    uint32_t flags;
    uint32_t channels;
    const char* type;
    clap_id inPlacePair;
};
} // namespace

class ClapAudioPorts : public ::testing::TestWithParam<PortCase>
{
};

TEST_P (ClapAudioPorts, DescribeTheMainBuses)
{
    const auto& expected = GetParam();
    TestHost host;
    const auto& plugin = host.createPlugin();
    const auto& ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);

    ASSERT_EQ (ports.count (&plugin, expected.isInput), 1u);

    clap_audio_port_info_t info {};
    ASSERT_TRUE (ports.get (&plugin, 0, expected.isInput, &info));
    EXPECT_EQ (info.id, expected.id);
    EXPECT_STREQ (info.name, expected.name);
    EXPECT_EQ (info.flags, expected.flags) << "only the main flag: the processor has no 64-bit path";
    EXPECT_EQ (info.channel_count, expected.channels);
    ASSERT_NE (info.port_type, nullptr);
    EXPECT_STREQ (info.port_type, expected.type);
    // The pair is the id of the port in the other direction, which tells the host that both may
    // share one buffer. Input 32768 therefore names 1, and output 1 names 32768; changing either
    // id means changing the other row's pair as well.
    EXPECT_EQ (info.in_place_pair, expected.inPlacePair);

    // With a count of one, index 1 is the first invalid index.
    EXPECT_FALSE (ports.get (&plugin, 1, expected.isInput, &info)) << "a second port";
}

const PortCase portCases[] = {
    {true, 32768, "Input", CLAP_AUDIO_PORT_IS_MAIN, 2, "stereo", 1},
    {false, 1, "Output", CLAP_AUDIO_PORT_IS_MAIN, 2, "stereo", 32768},
};

INSTANTIATE_TEST_SUITE_P (Ports, ClapAudioPorts, ::testing::ValuesIn (portCases));

TEST (ClapPorts, NoNotePortsAndNoPortActivation)
{
    TestHost host;
    const auto& plugin = host.createPlugin();

    // The extension is present although it has no ports, so a host learns that there are none from
    // the counts, not from a missing table.
    const auto& notes = host.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    EXPECT_EQ (notes.count (&plugin, true), 0u);
    EXPECT_EQ (notes.count (&plugin, false), 0u);

    clap_note_port_info_t info {};
    EXPECT_FALSE (notes.get (&plugin, 0, true, &info));

    const auto& activation = host.extension<clap_plugin_audio_ports_activation_t> (CLAP_EXT_AUDIO_PORTS_ACTIVATION);
    EXPECT_FALSE (activation.can_activate_while_processing (&plugin));
    // Switching the main input off is refused, and so is switching the main output on, so the
    // refusal depends on neither the direction nor the requested state.
    EXPECT_FALSE (activation.set_active (&plugin, true, 0, false, 32));
    EXPECT_FALSE (activation.set_active (&plugin, false, 0, true, 32));
}

//==============================================================================
TEST (ClapParams, ExactlyTheDelayWithNoFlagsAndNormalisedValues)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    const auto& params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);

    ASSERT_EQ (params.count (&plugin), 1u);

    clap_param_info_t info {};
    ASSERT_TRUE (params.get_info (&plugin, 0, &info));
    EXPECT_EQ (info.id, delayParamId);
    // The literal pins the id itself: the check above would still pass if the constant and the
    // plug-in changed together, yet hosts refer to a parameter by this number.
    EXPECT_EQ (info.id, 2567760312u);
    EXPECT_EQ (info.flags, 0u) << "not automatable, stepped, modulatable, bypass or hidden";
    EXPECT_STREQ (info.name, "Custom Delay (ms)");
    EXPECT_STREQ (info.module, "");
    EXPECT_EQ (info.min_value, 0.0);
    EXPECT_EQ (info.max_value, 1.0);
    EXPECT_EQ (info.default_value, 1.0) << "the default of 1000 ms, normalised";

    // -1 lies outside the range, so a call that reports success without writing a value fails the
    // next check.
    double value = -1.0;
    ASSERT_TRUE (params.get_value (&plugin, delayParamId, &value));
    EXPECT_EQ (value, 1.0);

    EXPECT_FALSE (params.get_info (&plugin, 1, &info));
    // 2567760312 is 0x990CE9B8; clearing bit 31 gives the 0x190CE9B8 asked for here, which must
    // not be taken as another name for the delay.
    EXPECT_FALSE (params.get_value (&plugin, 0x190CE9B8u, &value)) << "the id with bit 31 cleared is the VST3 one";
}

TEST (ClapParams, TextGoesThroughTheParameter)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    const auto& params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);

    // The text is the normalised value times 1000, in whole milliseconds and without a unit: 0.25
    // becomes "250".
    const std::pair<double, const char*> toText[] = {{0.0, "0"}, {0.25, "250"}, {0.3, "300"}, {1.0, "1000"}};
    for (const auto& [value, text] : toText)
    {
        char buffer[64] {};
        ASSERT_TRUE (params.value_to_text (&plugin, delayParamId, value, buffer, sizeof (buffer)));
        EXPECT_STREQ (buffer, text) << "for " << value;
    }

    const std::pair<const char*, double> fromText[] = {{"300", 0.3}, {"0", 0.0}, {"1000", 1.0}, {"40", 0.04}};
    for (const auto& [text, expected] : fromText)
    {
        double value = -1.0;
        ASSERT_TRUE (params.text_to_value (&plugin, delayParamId, text, &value));
        // One millisecond is 0.001 in normalised form, so this tolerance absorbs rounding but not
        // a result that is one step off.
        EXPECT_NEAR (value, expected, 1e-6) << "for \"" << text << "\"";
    }

    // Text from the host reaches the framework's strings only as shortest-form UTF-8: they overrun
    // their copies of overlong characters.
    double typed = -1.0;
    EXPECT_TRUE (params.text_to_value (&plugin, delayParamId, "300\xc2\xa0ms", &typed)) << "other characters are read as the framework reads them";
    // In order: an overlong zero followed by 300 digits, a 3 followed by two overlong zeros in
    // three-byte form, a surrogate, a byte that UTF-8 never uses, and a three-byte character
    // missing its last byte.
    const std::string refused[] = {"\xc0\x80" + std::string (300, '5'), "3\xe0\x80\xb0\xe0\x80\xb0", "\xed\xa0\x80", "5\xff", "5\xe2\x82"};
    for (const auto& text : refused)
    {
        double value = -1.0;
        EXPECT_FALSE (params.text_to_value (&plugin, delayParamId, text.c_str(), &value)) << "for " << ::testing::PrintToString (text);
        // A refusal must leave the caller's variable as it was.
        EXPECT_EQ (value, -1.0);
    }

    // A tiny buffer still gets a terminated string.
    char small[2] = {'x', 'x'};
    // The buffer starts without a terminator, so the zero found at index 1 was written by the
    // call. "1000" does not fit, yet the call still succeeds with shortened text.
    ASSERT_TRUE (params.value_to_text (&plugin, delayParamId, 1.0, small, sizeof (small)));
    EXPECT_EQ (small[1], '\0');

    char buffer[16] {};
    double value = 0.0;
    // 12345 is not the delay's id, so both directions must fail on the id even though the value
    // and the text are valid.
    EXPECT_FALSE (params.value_to_text (&plugin, 12345, 0.5, buffer, sizeof (buffer)));
    EXPECT_FALSE (params.text_to_value (&plugin, 12345, "5", &value));
}

//==============================================================================
TEST (ClapEngine, NoTailAndBothRenderModes)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));

    EXPECT_EQ (host.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL).get (&plugin), 0u);

    const auto& render = host.extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    EXPECT_FALSE (render.has_hard_realtime_requirement (&plugin));
    EXPECT_TRUE (render.set (&plugin, CLAP_RENDER_OFFLINE));
    // Going back to realtime after offline shows that the mode can be changed in both directions,
    // here while the plug-in is active.
    EXPECT_TRUE (render.set (&plugin, CLAP_RENDER_REALTIME));
    EXPECT_FALSE (render.set (&plugin, 7)) << "an unknown mode";

    host.deactivate();
}

TEST (ClapEngine, ActivationRefusesSettingsNoProcessorCanRunAt)
{
    TestHost host;
    host.createPlugin();

    EXPECT_FALSE (host.activate (0.0));
    EXPECT_FALSE (host.activate (-44100.0));
    // NaN needs its own case because it compares false with everything: a test for "rate at or
    // below zero" would let it pass.
    EXPECT_FALSE (host.activate (std::numeric_limits<double>::quiet_NaN()));
    // The rate is valid here, so the refusal has to come from the block size of zero.
    EXPECT_FALSE (host.activate (48000.0, 0));
    // A refused activation must not announce a latency change to the host.
    EXPECT_EQ (host.recorded().latencyChanged.size(), 0u);

    // The refusals must leave the instance able to activate normally. Only this call succeeded, so
    // there is just one deactivation to match it.
    EXPECT_TRUE (host.activate (48000.0));
    host.deactivate();
}
