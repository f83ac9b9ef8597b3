/*
 * Serves a byte vector held in memory as a seekable stream that refuses writes and resizing.
 * Reading, seeking and telling share one position, which reads advance and seeks keep between zero
 * and the vector's size. The object starts with one reference and deletes itself when release
 * brings the count to zero.
 */
#include "StateStream.h"

#include <algorithm>
#include <cstring>

namespace vantrel::vst3
{
using namespace Steinberg;

StateStream::StateStream (std::vector<char> contents)
    : bytes (std::move (contents))
{
}

tresult PLUGIN_API StateStream::queryInterface (const TUID queriedId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // Both stream interfaces carry their own FUnknown base, so each needs its own cast. FUnknown
    // goes out through IBStream every time, which keeps the object's identity pointer the same.
    if (FUnknownPrivate::iidEqual (queriedId, IBStream::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (queriedId, ISizeableStream::iid))
    {
        addRef();
        *obj = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API StateStream::addRef()
{
    return ++refCount;
}

uint32 PLUGIN_API StateStream::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API StateStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    // Clamps the request to what is left: with 10 bytes and position 8, asking for 4 copies 2. At
    // the end it copies 0 and still answers kResultOk.
    const auto count = std::min (static_cast<size_t> (numBytes), bytes.size() - std::min (position, bytes.size()));

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API StateStream::write (void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    return kResultFalse;
}

tresult PLUGIN_API StateStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 base = 0;

    if (mode == kIBSeekCur)
        base = static_cast<int64> (position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64> (bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    // Checked before adding, so an extreme pos cannot overflow. With 10 bytes and base 8, pos may
    // run from -8 to 2; a refused seek leaves position unchanged.
    if (pos < -base || pos > static_cast<int64> (bytes.size()) - base)
        return kResultFalse;

    const auto target = base + pos;

    position = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return kResultTrue;
}

tresult PLUGIN_API StateStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = static_cast<int64> (position);
    return kResultTrue;
}

tresult PLUGIN_API StateStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (bytes.size());
    return kResultOk;
}

tresult PLUGIN_API StateStream::setStreamSize (int64)
{
    return kResultFalse;
}
} // namespace vantrel::vst3
