#pragma once

#include <host/DescriptionRecorder.h>
#include <host/HostText.h>
#include <host/LoadedModule.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace aaxtest
{
using namespace vantrel::aax;

/** An AAX host's services: every stream format is supported unless declined. */
struct TestHostServices final : HostServices
{
    bool supportsStemFormat (StemFormat format) const override;

    std::vector<StemFormat> declined;
};

/** One set-signal-latency call as the host received it. */
struct LatencyReport
{
    std::int32_t samples;
    std::thread::id thread;
};

/** The host side of one instance: records every set-signal-latency call. */
class RecordingController final : public Controller
{
public:
    Result setSignalLatency (std::int32_t samples) override;

    /** Waits, at most a few seconds, until at least this many reports have come. */
    bool waitForReports (size_t count);

    std::vector<LatencyReport> reports() const;
    void clear();

private:
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::vector<LatencyReport> received;
};

/** Where the module runs the framework's messages: a thread of its own on Linux, the
    host's main thread on Windows, where the framework's messages are window messages. */
#if defined(_WIN32)
inline constexpr bool messageThreadIsHostMainThread = true;
#else
inline constexpr bool messageThreadIsHostMainThread = false;
#endif

/** The loaded and started module, shared by every test of the program as a host keeps
    one module for all its instances. */
host::LoadedModule& loadedModule();
TestHostServices& hostServices();

/** What the module described at start-up. */
const host::DescriptionRecord& registeredDescription();
const host::EffectRecord& registeredEffect();

/** Fixture for tests that work on instances, each with its own recording controller. */
class AaxHostTest : public ::testing::Test
{
protected:
    void SetUp() override;

    /** A new instance on the component with this format in and out, initialised. */
    host::InstancePtr createInstance (StemFormat format = StemFormat::stereo);
    host::InstancePtr createInstance (RecordingController& host, StemFormat format = StemFormat::stereo);

    /** Returns once the module's message thread has done everything queued on it so
        far: the window object's calls run there, behind any work a host change queued.
        On Windows it runs the pending messages on this thread. */
    static void waitForMessageThread();

    static double valueOf (EffectParameters& instance, const char* id);
    static std::string textOf (EffectParameters& instance, const char* id, double value);
    static void setDelay (EffectParameters& instance, int ms);

    /** A chunk read the way hosts read one: the size, then the bytes. */
    static std::vector<char> readChunk (EffectParameters& instance, TypeId id);
    static Result writeChunk (EffectParameters& instance, TypeId id, const std::vector<char>& bytes);

    RecordingController controller;
};

inline constexpr const char* delayId = "customDelayMS";
inline constexpr const char* bypassId = "MasterBypassID";
inline constexpr TypeId parameterChunk = fourCharCode ("elck");
inline constexpr TypeId stateChunk = fourCharCode ("juce");
} // namespace aaxtest
