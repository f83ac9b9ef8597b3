/*
 * Plays the host for a test program: it loads and starts the AAX module once, then lets tests
 * create instances, set values and exchange chunks. The environment is registered with GoogleTest
 * during static initialisation; its SetUp fills the module and the recorded description that the
 * accessor functions read, so they are usable from then on. The fixture builds instances from the
 * factory functions in that record. Latency reports may come from another thread, so the
 * controller guards its list with a mutex.
 */
#include "AaxTestHost.h"

#if !defined(_WIN32)
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <memory>

namespace aaxtest
{
namespace
{
    constexpr auto reportTimeout = std::chrono::seconds (5);

#if defined(_WIN32)
    // Nothing to prepare: Windows keeps no window-manager atoms.
    struct DesktopAtoms
    {
    };
#else

    /** A desktop's window manager creates the window-manager atoms; on the tests' bare
        virtual display nobody has, and the framework then sets and reads properties with
        a null atom, which ends the process. This connection creates them and stays open:
        the virtual display forgets its atoms whenever its last client leaves. */
    class DesktopAtoms final
    {
    public:
        DesktopAtoms()
            : display (XOpenDisplay (nullptr))
        {
            if (display == nullptr)
                return;

            // The False argument makes the server create an atom it lacks. The returned ids are
            // dropped: what counts is that the atoms exist on the server.
            for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                     "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                XInternAtom (display, name, False);

            XSync (display, False);
        }

        ~DesktopAtoms()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        DesktopAtoms (const DesktopAtoms&) = delete;
        DesktopAtoms& operator= (const DesktopAtoms&) = delete;

    private:
        ::Display* display;
    };
#endif

    /** Loads and starts the module before the first test and shuts it down after the
        last, so every test program ends with the module's framework shut down. */
    class ModuleEnvironment final : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            atoms = std::make_unique<DesktopAtoms>();
            // Relative to this program's folder on Windows, so the path reads the same under Wine.
            module = std::make_unique<host::LoadedModule> ((getTestProgramFolder() / VANTREL_AAX_BUNDLE).string());
            ASSERT_TRUE (module->isLoaded()) << module->loadError();
            ASSERT_EQ (module->startup (&services), Result::ok);
            ASSERT_EQ (module->registerPlugin (&services, &recorder), Result::ok);
            // registeredEffect() takes the first entry without looking, and this check is what
            // makes that valid.
            ASSERT_EQ (recorder.record().effects.size(), 1u);
        }

        void TearDown() override
        {
            // GoogleTest calls TearDown even after SetUp failed, so the module may be missing or
            // not loaded.
            if (module == nullptr || !module->isLoaded())
                return;

            EXPECT_EQ (module->canUnloadNow (&services), Result::ok) << "a test left an object of the module alive";
            EXPECT_EQ (module->shutdown (&services), Result::ok);
        }

        // Members are destroyed in reverse order, so the display connection, declared first,
        // outlives the module.
        std::unique_ptr<DesktopAtoms> atoms;
        std::unique_ptr<host::LoadedModule> module;
        TestHostServices services;
        host::DescriptionRecorder recorder;
    };

    ModuleEnvironment* environment = nullptr;

    // The initialiser is here for its side effect: it registers the environment before main runs
    // the tests. GoogleTest owns the object from then on.
    [[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment (environment = new ModuleEnvironment());
} // namespace

bool TestHostServices::supportsStemFormat (StemFormat format) const
{
    // An empty list declines nothing. It lives in the one shared services object, so a format a
    // test adds stays declined for later tests until it is removed.
    return std::find (declined.begin(), declined.end(), format) == declined.end();
}

//==============================================================================
Result RecordingController::setSignalLatency (std::int32_t samples)
{
    {
        // The scope ends before notify_all(), so a woken waiter does not find the mutex still held
        // here.
        const std::lock_guard<std::mutex> guard (lock);
        received.push_back ({samples, std::this_thread::get_id()});
    }

    arrived.notify_all();
    return Result::ok;
}

// Returns false when the time runs out. Reports received since the last clear() count too, even
// those that came before this call.
bool RecordingController::waitForReports (size_t count)
{
#if defined(_WIN32)
    // The reports come from the message thread, which is this one: it has to run.
    const auto deadline = std::chrono::steady_clock::now() + reportTimeout;

    for (;;)
    {
        // Runs with the mutex free: a dispatched message may call setSignalLatency() on this same
        // thread, which locks it, and std::mutex is not recursive. The guard below is released at
        // the end of each pass for the same reason.
        dispatchHostMessages();
        std::unique_lock<std::mutex> guard (lock);

        if (arrived.wait_for (guard, std::chrono::milliseconds (5), [this, count]
                              { return received.size() >= count; }))
            return true;

        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
#else
    std::unique_lock<std::mutex> guard (lock);
    return arrived.wait_for (guard, reportTimeout, [this, count]
                             { return received.size() >= count; });
#endif
}

std::vector<LatencyReport> RecordingController::reports() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

void RecordingController::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    received.clear();
}

//==============================================================================
host::LoadedModule& loadedModule() { return *environment->module; }
TestHostServices& hostServices() { return environment->services; }
const host::DescriptionRecord& registeredDescription() { return environment->recorder.record(); }
const host::EffectRecord& registeredEffect() { return registeredDescription().effects.front().second; }

void AaxHostTest::SetUp()
{
    // createInstance() and waitForMessageThread() call these two pointers unchecked.
    ASSERT_NE (registeredEffect().createParameters, nullptr);
    ASSERT_NE (registeredEffect().createGui, nullptr);
}

host::InstancePtr AaxHostTest::createInstance (StemFormat format)
{
    // Instances made this way within one test share the fixture's controller, so their reports end
    // up in one list.
    return createInstance (controller, format);
}

host::InstancePtr AaxHostTest::createInstance (RecordingController& host, StemFormat format)
{
    host::InstancePtr instance (registeredEffect().createParameters());

    if (instance == nullptr)
    {
        ADD_FAILURE() << "the module made no instance";
        return instance;
    }

    const auto initialised = instance->initialize (&host, format, format);
    EXPECT_EQ (initialised, Result::ok) << "initialising on " << host::toString (format);
    return instance;
}

void AaxHostTest::waitForMessageThread()
{
    dispatchHostMessages();

    host::GuiPtr window (registeredEffect().createGui());
    // The size itself is not used; the call matters for its place behind the queued work.
    std::int32_t width = 0, height = 0;
    window->viewSize (width, height);
}

double AaxHostTest::valueOf (EffectParameters& instance, const char* id)
{
    // Outside the normalised range of 0 to 1, so it cannot pass for a real value if the query
    // leaves it untouched.
    double value = -1.0;
    EXPECT_EQ (instance.parameterNormalizedValue (id, value), Result::ok) << id;
    return value;
}

std::string AaxHostTest::textOf (EffectParameters& instance, const char* id, double value)
{
    char text[64] {};
    EXPECT_EQ (instance.parameterValueString (id, value, 31, text, sizeof (text)), Result::ok) << id;
    return text;
}

// Sends the delay as a fraction of its span: 250 ms becomes 0.25. A refusal marks the test as
// failed but does not end it, since a fatal assertion returns from this function alone.
void AaxHostTest::setDelay (EffectParameters& instance, int ms)
{
    // The delay spans 0 to 1000 ms in whole steps.
    ASSERT_EQ (instance.setParameterNormalizedValue (delayId, ms / 1000.0), Result::ok);
}

std::vector<char> AaxHostTest::readChunk (EffectParameters& instance, TypeId id)
{
    std::uint32_t size = 0;
    EXPECT_EQ (instance.chunkSize (id, size), Result::ok) << host::fourCharText (id);

    std::vector<char> bytes (size);
    std::uint32_t written = 0;
    EXPECT_EQ (instance.chunk (id, bytes.data(), size, written), Result::ok) << host::fourCharText (id);
    EXPECT_EQ (written, size) << "the chunk must hold the bytes its size query measured";
    return bytes;
}

Result AaxHostTest::writeChunk (EffectParameters& instance, TypeId id, const std::vector<char>& bytes)
{
    // The result goes back unchecked because some tests expect a refusal.
    return instance.setChunk (id, bytes.data(), static_cast<std::uint32_t> (bytes.size()));
}
} // namespace aaxtest
