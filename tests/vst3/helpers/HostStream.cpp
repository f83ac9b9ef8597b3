/*
 * Implements a host's stream over a byte vector with one position shared by reads and writes.
 * Reads stop at the end of the bytes, writes grow them, and seeking may go past the end. The
 * object deletes itself when its last reference is released.
 */
#include "HostStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

tresult PLUGIN_API HostStream::queryInterface (const TUID queriedId, void** obj)
{
    if (FUnknownPrivate::iidEqual (queriedId, IBStream::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (queriedId, ISizeableStream::iid))
    {
        // The cast matters: the two interfaces are separate bases, so their pointers differ.
        addRef();
        *obj = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API HostStream::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API HostStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0)
        return kInvalidArgument;

    // The inner min keeps the subtraction from wrapping when the position lies past the end: with
    // 10 bytes and position 12 it gives 10 - 10 = 0. Reading at the end is therefore a success
    // with a count of 0.
    const auto count = std::min (static_cast<size_t> (numBytes), bytes.size() - std::min (position, bytes.size()));

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API HostStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    const auto count = static_cast<size_t> (numBytes);

    // Writing past the end fills the gap with zeros: 4 bytes, position 6 and a count of 2 give 8
    // bytes, with bytes 4 and 5 zero.
    if (bytes.size() < position + count)
        bytes.resize (position + count);

    if (count > 0)
        std::memcpy (bytes.data() + position, buffer, count);

    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API HostStream::seek (int64 pos, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? static_cast<int64> (position) : static_cast<int64> (bytes.size()));
    const auto target = base + pos;

    if (target < 0)
        return kResultFalse;

    position = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return kResultTrue;
}

tresult PLUGIN_API HostStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = static_cast<int64> (position);
    return kResultTrue;
}

tresult PLUGIN_API HostStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (bytes.size());
    return kResultOk;
}

tresult PLUGIN_API HostStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // The position stays where it was, even if it now lies past the end.
    bytes.resize (static_cast<size_t> (size));
    return kResultOk;
}
