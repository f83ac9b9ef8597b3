/*
 * Declares a reference-counted byte buffer that a test can fill beforehand, hand to a plug-in as a
 * stream, and read back through getBytes().
 */
#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <atomic>
#include <vector>

/** The memory stream a host hands to getState and setState; it can tell its size, as most
    hosts' streams can. */
class HostStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    HostStream() = default;
    explicit HostStream (std::vector<char> contents)
        : bytes (std::move (contents))
    {
    }
    virtual ~HostStream() = default;

    /* The reference is valid only while the stream lives, so copy the bytes before the last
       release(). */
    const std::vector<char>& getBytes() const noexcept { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    /* Starts at one for the creator, who either calls release() or passes the pointer to owned(),
       which takes that reference over without adding another. */
    std::atomic<Steinberg::uint32> refCount {1};
    std::vector<char> bytes;
    /* May exceed bytes.size() after a seek or a shrink; read() and write() both allow for that. */
    size_t position = 0;
};
