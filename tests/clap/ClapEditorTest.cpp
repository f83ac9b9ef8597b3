// The editor inside a host's own window, and the run loop the host lends the framework.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows/HostWindow.h>
#include <windows/UserSettingsFile.h>

#include <windows.h>
#else
#include "X11HostWindow.h"
#endif

#include <atomic>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

using namespace clap_test;

namespace
{
struct ApiCase
{
    const char* api;
    bool floating;
    bool supported;
};

std::ostream& operator<< (std::ostream& os, const ApiCase& c) { return os << (c.api != nullptr ? c.api : "null") << (c.floating ? " floating" : " embedded"); }

#if defined(_WIN32)
constexpr const char* nativeApi = "win32";
constexpr const char* foreignApi = "x11";

/** The host's own top-level window, as a Windows host makes it. */
struct HostWindow : Win32HostWindow
{
    HostWindow()
        : Win32HostWindow (L"VantrelClapTestHost", L"CLAP test host")
    {
    }

    void setAsParent (clap_window_t& parent) const { parent.win32 = handle; }
};

int failedWindowRequests() { return 0; }
#else
constexpr const char* nativeApi = "x11";
constexpr const char* foreignApi = "win32";

#endif
} // namespace

class ClapEditorApi : public ::testing::TestWithParam<ApiCase>
{
};

TEST_P (ClapEditorApi, OnlyTheEmbeddedNativeWindow)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    const auto& gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    EXPECT_EQ (gui.is_api_supported (&plugin, GetParam().api, GetParam().floating), GetParam().supported);
}

const ApiCase apiCases[] = {
    {nativeApi, false, true},
    {nativeApi, true, false},
    {"wayland", false, false},
    {foreignApi, false, false},
    {"cocoa", false, false},
    {nullptr, true, false},
};

INSTANTIATE_TEST_SUITE_P (Apis, ClapEditorApi, ::testing::ValuesIn (apiCases));

TEST (ClapEditor, PrefersTheEmbeddedNativeWindowAndRefusesFloatingCreation)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    const auto& gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui.get_preferred_api (&plugin, &api, &floating));
    EXPECT_STREQ (api, nativeApi);
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui.create (&plugin, nativeApi, true));
    uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui.get_size (&plugin, &width, &height)) << "no editor was made";
}

//==============================================================================
class ClapEditorEmbedding : public ::testing::TestWithParam<RunLoopCase>
{
};

TEST_P (ClapEditorEmbedding, ShowsTheEditorInsideTheHostWindowAtItsOwnSize)
{
#if defined(_WIN32)
    // A new Windows user: the first editor writes the settings file under %APPDATA%.
    const UserSettingsFile settings;
    ASSERT_FALSE (settings.read().has_value());
#endif

    HostWindow window;
    TestHost host (GetParam().offers);
    const auto& plugin = host.createPlugin();
    const auto& gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    ASSERT_TRUE (gui.create (&plugin, nativeApi, false));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui.get_size (&plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    clap_window_t parent {};
    parent.api = nativeApi;
    window.setAsParent (parent);
    ASSERT_TRUE (gui.set_parent (&plugin, &parent));
    ASSERT_TRUE (gui.show (&plugin));

    // The framework maps its window while its messages run, through whatever loop there is.
    const auto embedded = [&]
    { return window.children().size() == 1; };
    ASSERT_TRUE (host.pumpUntil (embedded)) << "no window inside the host's";
    const auto child = window.children().front();
    EXPECT_EQ (window.sizeOf (child), std::make_pair (width, height));

#if defined(_WIN32)
    EXPECT_EQ (settings.read(), std::optional<std::string> ("{\r\n  \"darkMode\": false\r\n}")) << "at " << settings.path();
#endif

    ASSERT_TRUE (gui.hide (&plugin));
    gui.destroy (&plugin);
    const auto gone = [&]
    { return window.children().empty(); };
    EXPECT_TRUE (host.pumpUntil (gone)) << "the editor's window outlived destroy";

    EXPECT_TRUE (host.recorded().offMainThreadCalls.empty()) << host.recorded().offMainThreadCalls.front();
    EXPECT_EQ (failedWindowRequests(), 0) << "window system requests that failed";
}

#if !defined(_WIN32)
// ctest: RUN_SERIAL, as it reads its window's pixels back, which another test's window may cover.
TEST_P (ClapEditorEmbedding, RepaintsToFollowADelayTheHostSets)
{
    HostWindow window;
    TestHost host (GetParam().offers);
    const auto& plugin = host.createPlugin();
    const auto& gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    ASSERT_TRUE (gui.create (&plugin, nativeApi, false));
    clap_window_t parent {};
    parent.api = nativeApi;
    window.setAsParent (parent);
    ASSERT_TRUE (gui.set_parent (&plugin, &parent));
    ASSERT_TRUE (gui.show (&plugin));

    const auto embedded = [&]
    { return window.children().size() == 1; };
    ASSERT_TRUE (host.pumpUntil (embedded));
    const auto child = window.children().front();

    // The first paint is done once two looks a while apart agree.
    auto shown = window.pixelsOf (child);
    const auto painted = [&]
    {
        host.pump (200ms);
        return !std::exchange (shown, window.pixelsOf (child)).empty() && shown == window.pixelsOf (child);
    };
    ASSERT_TRUE (host.pumpUntil (painted));

    // The host moves the delay from 1000 ms to 0: slider and readout move, through the
    // framework's messages and its repaint timer, whichever loop runs them.
    host.flushDelay (0);
    const auto repainted = [&]
    { return window.pixelsOf (child) != shown; };
    EXPECT_TRUE (host.pumpUntil (repainted)) << "the editor still shows the old delay";

    gui.destroy (&plugin);
    EXPECT_EQ (failedWindowRequests(), 0) << "window system requests that failed";
}
#endif

const RunLoopCase runLoops[] = {
    {"descriptors", HostOffers {}},
    {"timers", HostOffers::timersOnly()},
    {"none", HostOffers::withoutRunLoop()},
};

INSTANTIATE_TEST_SUITE_P (RunLoops, ClapEditorEmbedding, ::testing::ValuesIn (runLoops));

//==============================================================================
// On Windows the framework's messages arrive as window messages on the host's main thread:
// the module asks the host for neither descriptors nor timers there.
#if defined(_WIN32)
#define SKIP_WITHOUT_POSIX_RUN_LOOP() GTEST_SKIP() << "the run loop lent through descriptors and timers is Linux's"
#else
#define SKIP_WITHOUT_POSIX_RUN_LOOP()
#endif

TEST (ClapRunLoop, TheFrameworkUsesDescriptorsWhenOfferedElseATimerElseItsOwnThread)
{
    SKIP_WITHOUT_POSIX_RUN_LOOP();

    {
        TestHost host;
        host.createPlugin();
        const auto record = host.recorded();
        EXPECT_FALSE (record.fds.empty()) << "the framework's message queue at least";
        EXPECT_TRUE (record.timers.empty());
        for (const auto& [fd, flags] : record.fds)
            EXPECT_EQ (flags, static_cast<clap_posix_fd_flags_t> (CLAP_POSIX_FD_READ)) << "descriptor " << fd;
    }
    {
        // A timer only while an editor is open; messages in between come through callback requests.
        TestHost host (HostOffers::timersOnly());
        const auto& plugin = host.createPlugin();
        ASSERT_TRUE (host.activate (48000.0));
        EXPECT_TRUE (host.recorded().timers.empty());
        EXPECT_TRUE (host.recorded().fds.empty());

        const auto& gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_TRUE (gui.create (&plugin, nativeApi, false));
        auto record = host.recorded();
        ASSERT_EQ (record.timers.size(), 1u);
        EXPECT_EQ (record.timers.begin()->second, 10u);

        gui.destroy (&plugin);
        EXPECT_TRUE (host.recorded().timers.empty());
        host.deactivate();
    }
    {
        TestHost host (HostOffers::withoutRunLoop());
        host.createPlugin();
        const auto record = host.recorded();
        EXPECT_TRUE (record.fds.empty());
        EXPECT_TRUE (record.timers.empty());
    }
}

TEST (ClapRunLoop, RegistrationsAreReleasedAndTheNextInstanceTakesOver)
{
    SKIP_WITHOUT_POSIX_RUN_LOOP();

    TestHost first;
    first.createPlugin();
    TestHost second;
    const auto& plugin = second.createPlugin();

    // One instance drives the loop for the whole module.
    ASSERT_FALSE (first.recorded().fds.empty());
    EXPECT_TRUE (second.recorded().fds.empty());

    first.destroyPlugin();
    EXPECT_TRUE (first.recorded().fds.empty()) << "descriptors left registered with a host whose plug-in is gone";
    ASSERT_FALSE (second.recorded().fds.empty());

    // The survivor's messages still run: a delay change reaches its host.
    ASSERT_TRUE (second.activate (48000.0));
    InputEvents events;
    events.addParamValue (delayParamId, 0.5);
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);
    const auto updated = [&]
    { return second.latency() == 24000u; };
    EXPECT_TRUE (second.pumpUntil (updated));
    second.deactivate();
}
