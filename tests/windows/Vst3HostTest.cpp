// The Windows VST3 module in a host of our own: loaded with LoadLibrary, entered through
// InitDll and GetPluginFactory, and driven only through the VST3 interfaces.

#include "UserSettingsFile.h"
#include "Vst3TestHost.h"
#include "helpers/ModuleLibrary.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>

using namespace vst3host;
using namespace std::chrono_literals;

namespace
{
constexpr Vst::ParamID delayId = 0x190CE9B8;
constexpr Vst::ParamID bypassId = 0x62797073;

// Loads the module afresh for each test and unloads it afterwards. Plug-in instances are locals of
// the test bodies, so they are destroyed before TearDown lets go of the factory and the library.
class Vst3HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto file = moduleFileInBundle (getTestProgramFolder() / VANTREL_VST3_BUNDLE);
        library = std::make_unique<ModuleLibrary> (file);
        ASSERT_TRUE (library->isLoaded()) << file << ": " << library->getError();

        const auto initDll = library->getFunction<bool (*)()> ("InitDll");
        const auto getFactory = library->getFunction<IPluginFactory*(PLUGIN_API*)()> ("GetPluginFactory");
        // Kept in a member because TearDown calls it, while the other two entry points are needed
        // only here.
        exitDll = library->getFunction<bool (*)()> ("ExitDll");
        ASSERT_NE (initDll, nullptr);
        ASSERT_NE (getFactory, nullptr);
        ASSERT_NE (exitDll, nullptr);

        ASSERT_TRUE (initDll());
        factory = Ref<IPluginFactory> (getFactory());
        ASSERT_TRUE (factory);
    }

    void TearDown() override
    {
        // Every plug-in object is gone before the factory, and the factory before the module.
        factory = {};
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the pointer is still
        // null when the module did not load.
        if (exitDll != nullptr)
        {
            EXPECT_TRUE (exitDll());
        }
        // Last, because exitDll points into the module's code and must be called while the library
        // is still loaded.
        library.reset();
    }

    // Builds an instance from the first class in the audio effect category. When there is none it
    // records a failure and returns null, so callers assert on the result before using it.
    std::unique_ptr<PluginInstance> makeInstance()
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return std::make_unique<PluginInstance> (*factory.get(), info.cid, host, handler);
        }

        ADD_FAILURE() << "the factory lists no audio module";
        return nullptr;
    }

    /** Lets the plug-in's posted work run, then forgets the restarts it asked for. */
    void settle()
    {
        pumpMessagesFor (300ms);
        // Clearing makes latencyRestarts() count from zero, so a later wait sees only restarts
        // requested after this point.
        handler.restartFlags.clear();
    }

    // Instances are handed references to these two, which live as long as the fixture and so
    // outlast every instance a test body makes.
    HostApplication host;
    ComponentHandler handler;
    std::unique_ptr<ModuleLibrary> library;
    bool (*exitDll)() = nullptr;
    Ref<IPluginFactory> factory;
};

/** A window of the host's own that a plug-in view is attached to. */
class HostWindow
{
public:
    HostWindow()
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"VantrelTestHostWindow";
        ::RegisterClassW (&windowClass);

        handle = ::CreateWindowExW (0, windowClass.lpszClassName, L"Vantrel test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 800, nullptr, nullptr, windowClass.hInstance, nullptr);
    }

    // Destroying the window also destroys any child windows still inside it, so a test has to look
    // for leftovers before this runs.
    ~HostWindow() { ::DestroyWindow (handle); }

    HWND handle = nullptr;
};
} // namespace

TEST_F (Vst3HostTest, FactoryNamesTheMaker)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Orrisby");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (Vst3HostTest, ClassesCarryTheIdentityInOrder)
{
    struct ExpectedClass
    {
        const char* category;
        const char* classId;
        const char* subCategories;
        bool required;
    };

    // Row order matters: the factory must list its classes in this order, and only rows marked as
    // not required may be left out.
    const ExpectedClass expected[] {
        {"Audio Module Class", "ABCDEF019182FAEB4F726279436D7730", "Fx", true},
        {"Component Controller Class", "ABCDEF011234ABCD4F726279436D7730", "Fx", true},
        // Listed by our own factory with the VST3 extras; the framework's factory stops at two.
        {"Plugin Compatibility Class", "ABCDEF01C0DEF00D4F726279436D7730", "", false},
    };

    const auto factory2 = factory.query<IPluginFactory2>();
    ASSERT_TRUE (factory2);

    size_t nextRow = 0;
    std::vector<bool> seen (std::size (expected));

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        SCOPED_TRACE (info.category);

        // The search starts after the last matched row, which enforces the order and rejects
        // repeats. A second "Audio Module Class" would start at row 1, run to 3 and fail the
        // assertion below.
        auto row = nextRow;
        while (row < std::size (expected) && std::strcmp (expected[row].category, info.category) != 0)
            ++row;
        ASSERT_LT (row, std::size (expected)) << "a class that is not expected here, or out of order";

        EXPECT_EQ (classIdString (info.cid), expected[row].classId);
        EXPECT_STREQ (info.name, "Vantrel");
        EXPECT_STREQ (info.vendor, "Orrisby");
        EXPECT_STREQ (info.version, "1.2.4");
        EXPECT_STREQ (info.subCategories, expected[row].subCategories);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

        seen[row] = true;
        nextRow = row + 1;
    }

    // With only the first two classes listed, seen is {true, true, false}, and the test still
    // passes because row 2 is not required.
    for (size_t row = 0; row < std::size (expected); ++row)
        EXPECT_TRUE (seen[row] || !expected[row].required) << expected[row].category << " is missing";
}

TEST_F (Vst3HostTest, ControllerListsTheDelayAndTheBypass)
{
    struct ExpectedParameter
    {
        Vst::ParamID id;
        const char* title;
        int32 stepCount;
        int32 flags;
        double defaultValue;
    };

    // Compared by index, so the controller has to list the parameters in this order. The count is
    // asserted first, which keeps expected[i] in range.
    const ExpectedParameter expected[] {
        // Not automatable: no flag at all.
        {delayId, "Custom Delay (ms)", 0, 0, 1.0},
        {bypassId, "Bypass", 1, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass, 0.0},
    };

    const auto plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->controller->getParameterCount(), static_cast<int32> (std::size (expected)));

    for (int32 i = 0; i < plugin->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin->controller->getParameterInfo (i, info), kResultOk);
        const auto& row = expected[i];
        SCOPED_TRACE (row.title);

        EXPECT_EQ (info.id, row.id);
        EXPECT_EQ (toUtf8 (info.title), row.title);
        EXPECT_EQ (info.stepCount, row.stepCount);
        // Compared as a whole rather than bit by bit, so an extra flag fails as well as a missing
        // one.
        EXPECT_EQ (info.flags, row.flags);
        EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, row.defaultValue);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
    }
}

TEST_F (Vst3HostTest, LatencyFollowsTheRateAndTheDelay)
{
    const auto plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);

    plugin->activate (48000.0, 512);
    // Drops any restart requested during activation, so the wait below can only be met by the
    // parameter change.
    settle();
    EXPECT_EQ (plugin->processor->getLatencySamples(), 48000u) << "the default 1000 ms at 48 kHz";

    // The value is normalised: 1.0 stands for 1000 ms, so 0.25 is 250 ms, and 48000 * 0.25 s gives
    // the 12000 samples expected below.
    plugin->changeParameter (delayId, 0.25, 512);
    EXPECT_TRUE (pumpMessagesUntil ([this]
                                    { return handler.latencyRestarts() > 0; },
                                    5s))
        << "the host was not asked to restart with the latency-changed flag";
    EXPECT_EQ (plugin->processor->getLatencySamples(), 12000u) << "250 ms at 48 kHz";

    // The sample rate is set in activate(), so the instance is stopped and started again. The
    // delay is kept: 44100 * 0.25 s = 11025 samples.
    plugin->deactivate();
    plugin->activate (44100.0, 512);
    settle();
    EXPECT_EQ (plugin->processor->getLatencySamples(), 11025u) << "250 ms at 44.1 kHz";
}

TEST_F (Vst3HostTest, StateCarriesTheDelayToANewInstance)
{
    // Declared outside the block so that the bytes outlive the first instance, which is destroyed
    // before the second is made. The delay can then reach the second one only through loadState().
    std::vector<char> saved;
    {
        const auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        plugin->activate (48000.0, 512);
        plugin->changeParameter (delayId, 0.25, 512);
        // Gives the plug-in's posted work a chance to run before the save. The result is not
        // asserted here, as the latency test already checks the restart.
        pumpMessagesUntil ([this]
                           { return handler.latencyRestarts() > 0; },
                           5s);
        saved = plugin->saveState();
    }

    const std::string marker = "JUCEPrivateData";
    // Without this check, stepping back 15 characters from the end of a shorter state would leave
    // the vector.
    ASSERT_GT (saved.size(), marker.size());
    EXPECT_EQ (std::string (saved.end() - static_cast<std::ptrdiff_t> (marker.size()), saved.end()), marker)
        << "the binding's trailer ends the saved state";

    const auto restored = makeInstance();
    ASSERT_NE (restored, nullptr);
    // Loaded before activation, and passed by loadState() to both the component and the
    // controller, which is why the controller's value can be checked at once.
    restored->loadState (saved);
    EXPECT_DOUBLE_EQ (restored->controller->getParamNormalized (delayId), 0.25);

    restored->activate (48000.0, 512);
    settle();
    EXPECT_EQ (restored->processor->getLatencySamples(), 12000u) << "the restored 250 ms at 48 kHz";
    EXPECT_EQ (restored->saveState(), saved) << "a loaded state saves back byte for byte";
}

TEST_F (Vst3HostTest, AudioPassesThroughUnchanged)
{
    struct Block
    {
        int32 numSamples;
        bool inPlace;
    };

    const auto plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->activate (48000.0, 512);

    // A fixed seed gives the same samples on every run, so a failure at a given index can be
    // reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    // Sizes stay within the 512 samples promised in activate(). 37 and 1 cover short blocks, and
    // the last two blocks use the same buffers for input and output.
    for (const auto block : {Block {512, false}, Block {37, false}, Block {1, false}, Block {512, true}, Block {100, true}})
    {
        SCOPED_TRACE (std::to_string (block.numSamples) + (block.inPlace ? " samples in place" : " samples"));
        const auto size = static_cast<size_t> (block.numSamples);

        std::vector<float> left (size), right (size);
        for (size_t i = 0; i < size; ++i)
        {
            left[i] = sample (random);
            right[i] = sample (random);
        }

        // Values a careless gain stage or denormal flush would change.
        left[0] = std::numeric_limits<float>::denorm_min();
        // In the one-sample block both special values land at index 0, but in different channels,
        // so neither overwrites the other.
        right[size - 1] = -0.0f;

        // Copied before processing, because an in-place block writes its output over left and
        // right.
        const auto expectedLeft = left, expectedRight = right;
        // 9.0 lies outside the range of the random input, so a sample the plug-in leaves unwritten
        // cannot pass as a correct one.
        std::vector<float> outLeft (size, 9.0f), outRight (size, 9.0f);

        float* inputs[] {left.data(), right.data()};
        float* separate[] {outLeft.data(), outRight.data()};
        auto* const* outputs = block.inPlace ? inputs : separate;

        ASSERT_EQ (plugin->process (inputs, outputs, block.numSamples), kResultOk);

        for (size_t i = 0; i < size; ++i)
        {
            // Compares bits, not values: with == a negative zero turned into a positive one would
            // still count as equal.
            ASSERT_EQ (std::memcmp (&outputs[0][i], &expectedLeft[i], sizeof (float)), 0) << "left sample " << i;
            ASSERT_EQ (std::memcmp (&outputs[1][i], &expectedRight[i], sizeof (float)), 0) << "right sample " << i;
        }
    }
}

TEST_F (Vst3HostTest, EditorOpensInAHostWindowAndCreatesTheSettingsFile)
{
    // Declared first and so destroyed last: the view, window and plug-in are gone before the
    // test's file is deleted and the user's own is put back.
    const UserSettingsFile settings;
    ASSERT_FALSE (settings.read().has_value());

    const auto* appData = std::getenv ("APPDATA");
    ASSERT_NE (appData, nullptr);
    // Checks the shell's answer against the environment, two independent sources for the same
    // folder.
    EXPECT_EQ (UserSettingsFile::roamingApplicationData(), std::filesystem::path (appData)) << "the roaming folder is %APPDATA%";

    const auto plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);

    Ref<IPlugView> view (plugin->controller->createView (Vst::ViewType::kEditor));
    ASSERT_TRUE (view);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);

    const HostWindow window;
    ASSERT_NE (window.handle, nullptr);
    ASSERT_EQ (view->attached (window.handle, kPlatformTypeHWND), kResultOk);
    // Lets messages posted during attachment run before the size, the child window and the file
    // are examined.
    pumpMessagesFor (300ms);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), 600);
    EXPECT_EQ (size.getHeight(), 600);

    // The host window creates no children itself, so a first child found here was put there by the
    // view.
    const auto editorWindow = ::GetWindow (window.handle, GW_CHILD);
    ASSERT_NE (editorWindow, nullptr) << "no editor window inside the host's";
    RECT client {};
    ::GetClientRect (editorWindow, &client);
    EXPECT_EQ (client.right - client.left, 600);
    EXPECT_EQ (client.bottom - client.top, 600);

    // A new user's first editor writes light mode, in the system's CR LF line endings.
    EXPECT_EQ (settings.read(), std::optional<std::string> ("{\r\n  \"darkMode\": false\r\n}"))
        << "at " << settings.path();

    // Called while the parent window still exists, so the check below tests the view's own
    // clean-up and not the destruction of the parent.
    EXPECT_EQ (view->removed(), kResultOk);
    pumpMessagesFor (100ms);
    EXPECT_EQ (::GetWindow (window.handle, GW_CHILD), nullptr) << "the editor's window outlived its view";
}
