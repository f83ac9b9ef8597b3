#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

/** A read-only host stream over bytes the caller keeps alive, as slow or faulty hosts hand a
    state to setState: at most a piece per read, the bytes padded with spaces to a length of
    their own, and reads that fail with a status once some bytes have gone. It cannot tell its
    size, and counts the bytes it handed out. */
class PieceStream final : public Steinberg::IBStream
{
public:
    static constexpr size_t unlimited = std::numeric_limits<size_t>::max();

    explicit PieceStream (const std::vector<char>& contentsIn, size_t pieceSizeIn = unlimited)
        : contents (contentsIn)
        , length (contentsIn.size())
        , pieceSize (pieceSizeIn)
    {
    }
    PieceStream (std::vector<char>&&, size_t = unlimited) = delete;
    virtual ~PieceStream() = default;

    /** Spaces follow the bytes up to this length; unlimited for a stream without end. */
    PieceStream& paddedTo (size_t lengthIn)
    {
        length = lengthIn;
        return *this;
    }

    /** Once this many bytes have been read, a read hands out nothing and answers status. */
    PieceStream& failingAfter (size_t count, Steinberg::tresult status)
    {
        failAfter = count;
        failStatus = status;
        return *this;
    }

    size_t getHandedOut() const noexcept { return handedOut; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (queriedId, Steinberg::IBStream::iid) || Steinberg::FUnknownPrivate::iidEqual (queriedId, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Steinberg::IBStream*> (this);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }

    /** Made on the stack, the stream holds its first reference for good; made with new and
        handed to owned(), it goes with the last one. */
    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return remaining;
    }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        if (position >= failAfter)
        {
            if (numBytesRead != nullptr)
                *numBytesRead = 0;

            return failStatus;
        }

        const auto wanted = static_cast<size_t> (std::max (numBytes, Steinberg::int32 {0}));
        const auto count = std::min ({wanted, pieceSize, length - std::min (position, length), failAfter - position});

        auto* bytes = static_cast<char*> (buffer);
        const auto fromContents = position < contents.size() ? std::min (count, contents.size() - position) : 0;

        if (fromContents > 0)
            std::memcpy (bytes, contents.data() + position, fromContents);

        if (count > fromContents)
            std::memset (bytes + fromContents, ' ', count - fromContents);

        position += count;
        handedOut += count;

        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32> (count);

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override { return Steinberg::kResultFalse; }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        constexpr auto largest = static_cast<size_t> (std::numeric_limits<Steinberg::int64>::max());
        const auto end = static_cast<Steinberg::int64> (std::min (length, largest));
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? static_cast<Steinberg::int64> (position) : end);

        if (pos < -base || pos > end - base)
            return Steinberg::kResultFalse;

        position = static_cast<size_t> (base + pos);

        if (result != nullptr)
            *result = base + pos;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;

        *pos = static_cast<Steinberg::int64> (position);
        return Steinberg::kResultTrue;
    }

private:
    std::atomic<Steinberg::uint32> refCount {1};
    const std::vector<char>& contents;
    size_t length;
    const size_t pieceSize;
    size_t failAfter = unlimited;
    Steinberg::tresult failStatus = Steinberg::kResultFalse;
    size_t position = 0;
    size_t handedOut = 0;
};
