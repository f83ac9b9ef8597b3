// State through the host's streams: raw bytes, streams that move a little at a time, and
// streams that fail.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace clap_test;

namespace
{
/** Takes at most maxPerWrite bytes a call; answers failWith from call failAtCall on. */
struct WriteStream
{
    explicit WriteStream (int64_t maxPerWriteIn = std::numeric_limits<int64_t>::max(), int failAtCallIn = -1, int64_t failWithIn = -1)
        : maxPerWrite (maxPerWriteIn)
        , failAtCall (failAtCallIn)
        , failWith (failWithIn)
    {
    }

    static int64_t CLAP_ABI write (const clap_ostream_t* s, const void* buffer, uint64_t size)
    {
        auto& self = *static_cast<WriteStream*> (s->ctx);

        if (self.calls++ == self.failAtCall || (self.failAtCall >= 0 && self.calls > self.failAtCall))
            return self.failWith;

        const auto n = std::min<uint64_t> (size, static_cast<uint64_t> (self.maxPerWrite));
        const auto* bytes = static_cast<const char*> (buffer);
        self.bytes.insert (self.bytes.end(), bytes, bytes + n);
        return static_cast<int64_t> (n);
    }

    const int64_t maxPerWrite;
    const int failAtCall;
    const int64_t failWith;
    int calls = 0;
    std::vector<char> bytes;
    clap_ostream_t stream {this, write};
};

/** Hands out data in pieces of at most pieceSize; fails once failAtOffset is reached. */
struct ReadStream
{
    ReadStream (std::vector<char> dataIn, size_t pieceSizeIn, size_t failAtOffsetIn = std::numeric_limits<size_t>::max())
        : data (std::move (dataIn))
        , pieceSize (pieceSizeIn)
        , failAtOffset (failAtOffsetIn)
    {
    }

    static int64_t CLAP_ABI read (const clap_istream_t* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<ReadStream*> (s->ctx);
        self.largestRequest = std::max (self.largestRequest, size);

        if (self.position >= self.failAtOffset)
            return -1;

        const auto n = std::min<uint64_t> ({size, self.pieceSize, self.data.size() - self.position, self.failAtOffset - self.position});
        if (n > 0)
            std::memcpy (buffer, self.data.data() + self.position, n);
        self.position += n;
        return static_cast<int64_t> (n);
    }

    const std::vector<char> data;
    const size_t pieceSize;
    const size_t failAtOffset;
    size_t position = 0;
    uint64_t largestRequest = 0;
    clap_istream_t stream {this, read};
};

std::vector<char> saveState (const TestHost& host)
{
    WriteStream out;
    if (!host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (&host.plugin(), &out.stream))
        throw std::runtime_error ("save failed");
    return out.bytes;
}

/** The state of an instance whose delay is 250 ms. */
std::vector<char> stateWithDelay250()
{
    TestHost host;
    host.createPlugin();
    host.flushDelay (250);
    return saveState (host);
}

bool load (const TestHost& host, ReadStream& in)
{
    return host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).load (&host.plugin(), &in.stream);
}
} // namespace

TEST (ClapStateSave, WritesTheRawBlobThroughAStreamTakingAFewBytesAtATime)
{
    TestHost host;
    host.createPlugin();
    host.flushDelay (250);

    const auto whole = saveState (host);
    ASSERT_GT (whole.size(), 9u);
    EXPECT_EQ (std::string (whole.data(), 4), "VC2!") << "the processor's blob, no header or length before it";

    WriteStream trickle (3);
    ASSERT_TRUE (host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (&host.plugin(), &trickle.stream));
    EXPECT_EQ (trickle.bytes, whole);
    EXPECT_GT (trickle.calls, static_cast<int> (whole.size() / 3) - 1);
}

namespace
{
struct FailingWrite
{
    const char* what;
    int failAtCall;
    int64_t failWith;
};

std::ostream& operator<< (std::ostream& os, const FailingWrite& c) { return os << c.what; }
} // namespace

class ClapStateSaveFailure : public ::testing::TestWithParam<FailingWrite>
{
};

TEST_P (ClapStateSaveFailure, ReportsFailure)
{
    TestHost host;
    host.createPlugin();

    WriteStream failing (5, GetParam().failAtCall, GetParam().failWith);
    EXPECT_FALSE (host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (&host.plugin(), &failing.stream));
    EXPECT_EQ (failing.calls, GetParam().failAtCall + 1) << "no write after the failing one";
}

// A stream that takes nothing would otherwise be written to for ever.
const FailingWrite failingWrites[] = {
    {"error at once", 0, -1},
    {"error part-way", 3, -1},
    {"takes nothing", 2, 0},
};

INSTANTIATE_TEST_SUITE_P (Streams, ClapStateSaveFailure, ::testing::ValuesIn (failingWrites));

//==============================================================================
class ClapStateLoadPieces : public ::testing::TestWithParam<size_t>
{
};

TEST_P (ClapStateLoadPieces, RestoresFromAStreamInOddPieces)
{
    const auto state = stateWithDelay250();

    TestHost host;
    host.createPlugin();
    ASSERT_EQ (host.delayValue(), 1.0);

    ReadStream in (state, GetParam());
    ASSERT_TRUE (load (host, in));
    EXPECT_EQ (in.position, state.size());
    EXPECT_LE (in.largestRequest, 4096u) << "reads in pieces of up to 4096 bytes";
    EXPECT_EQ (host.delayValue(), 0.25);

    ASSERT_TRUE (host.activate (48000.0));
    EXPECT_EQ (host.latency(), 12000u);
    host.deactivate();
}

const size_t pieceSizes[] = {
    1u,
    7u,
    333u,
    4096u,
    100000u,
};

INSTANTIATE_TEST_SUITE_P (PieceSizes, ClapStateLoadPieces, ::testing::ValuesIn (pieceSizes));

TEST (ClapStateLoad, AnEmptyStreamLoadsAnEmptyBlobAndChangesNothing)
{
    TestHost host;
    host.createPlugin();
    host.flushDelay (120);
    const auto before = saveState (host);

    ReadStream empty ({}, 4096);
    EXPECT_TRUE (load (host, empty));
    EXPECT_NEAR (host.delayValue(), 0.12, 1e-6);
    EXPECT_EQ (saveState (host), before);
}

TEST (ClapStateLoad, AFailingStreamLoadsNothingAndFails)
{
    const auto state = stateWithDelay250();

    TestHost host;
    host.createPlugin();
    const auto before = saveState (host);

    // Everything but the last byte arrives, then the error.
    ReadStream failing (state, 64, state.size() - 1);
    EXPECT_FALSE (load (host, failing));
    EXPECT_EQ (host.delayValue(), 1.0);
    EXPECT_EQ (saveState (host), before);
}

TEST (ClapStateLoad, ADifferentDelayWhileActiveAsksForARestart)
{
    const auto state = stateWithDelay250();

    TestHost host;
    host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    const auto before = host.recorded();

    ReadStream in (state, 4096);
    ASSERT_TRUE (load (host, in));
    host.pump (50ms);

    const auto after = host.recorded();
    EXPECT_EQ (after.latencyChanged.size(), before.latencyChanged.size() + 1);
    EXPECT_EQ (after.restartRequests, 1);
    EXPECT_EQ (host.latency(), 12000u);
    host.deactivate();
}
