// The editor in a Windows host's window: the view asked of the edit controller, attached to
// the host's HWND, and the user's settings file the first editor writes.

#include "helpers/Vst3Fixtures.h"

#include <helpers/ModuleLibrary.h>
#include <pluginterfaces/gui/iplugview.h>
#include <windows/HostWindow.h>
#include <windows/UserSettingsFile.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Steinberg;

namespace
{
// Dispatches the calling thread's window messages in rounds 5 ms apart until the time is up. A
// plain sleep would leave messages for the editor and its host window waiting in the queue, so
// work that depends on them would not happen before the checks that follow.
void runHostLoopFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < end)
    {
        dispatchHostMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

using EditorViewTest = Vst3InstanceTest;

TEST_F (EditorViewTest, EditorOpensInAHostWindowAndCreatesTheSettingsFile)
{
    const UserSettingsFile settings;
    // The file must be absent beforehand, or the comparison near the end could pass on a file that
    // an earlier run had left.
    ASSERT_FALSE (settings.read().has_value());

    const auto* appData = std::getenv ("APPDATA");
    ASSERT_NE (appData, nullptr);
    EXPECT_EQ (UserSettingsFile::roamingApplicationData(), std::filesystem::path (appData)) << "the roaming folder is %APPDATA%";

    // owned takes over the reference that createView hands out without adding one, so the smart
    // pointer's release balances it.
    const auto view = owned (plugin->controller().createView (Vst::ViewType::kEditor));
    ASSERT_TRUE (view);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);
    EXPECT_NE (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    const Win32HostWindow window {L"VantrelVst3TestHost", L"VST3 test host"};
    ASSERT_NE (window.handle, nullptr);
    ASSERT_EQ (view->attached (window.handle, kPlatformTypeHWND), kResultOk);
    runHostLoopFor (std::chrono::milliseconds (300));

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), 600);
    EXPECT_EQ (size.getHeight(), 600);

    // GW_CHILD gives the child at the top of the Z order, or null when there is none, so the same
    // call serves after removal to show that the editor's window is gone.
    const auto editorWindow = ::GetWindow (window.handle, GW_CHILD);
    ASSERT_NE (editorWindow, nullptr) << "no editor window inside the host's";
    RECT client {};
    ::GetClientRect (editorWindow, &client);
    EXPECT_EQ (client.right - client.left, 600);
    EXPECT_EQ (client.bottom - client.top, 600);

    // A new user's first editor writes light mode, in the system's CR LF line endings.
    EXPECT_EQ (settings.read(), std::optional<std::string> ("{\r\n  \"darkMode\": false\r\n}"))
        << "at " << settings.path();

    EXPECT_EQ (view->removed(), kResultOk);
    // Gives any part of the teardown that arrives as messages time to run before the child window
    // is looked for again.
    runHostLoopFor (std::chrono::milliseconds (100));
    EXPECT_EQ (::GetWindow (window.handle, GW_CHILD), nullptr) << "the editor's window outlived its view";
}
