#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <atomic>
#include <vector>

namespace vantrel::vst3
{
/** A read-only stream over a state that was read and checked, handed to the framework in
    place of the host's stream. It tells its size, as most hosts' streams do, so the framework
    reads it in one piece. */
class StateStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit StateStream (std::vector<char> contents);
    virtual ~StateStream() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    std::atomic<Steinberg::uint32> refCount {1};
    const std::vector<char> bytes;
    size_t position = 0;
};
} // namespace vantrel::vst3
