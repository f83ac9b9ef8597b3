// State through the host's streams: raw bytes, streams that move a little at a time, streams
// that fail, and states the plug-in cannot use or that run past the bound.

#include "ClapTestHost.h"

#include <nivra/StateRestore.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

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

        // Calls count from 0, and calls++ has already moved on when the second test runs. With
        // failAtCall 3, calls 0 to 2 succeed, call 3 matches the first test, and a fifth call
        // finds calls at 5 and fails by the second. The guard on failAtCall >= 0 keeps the default
        // of -1 from failing everything.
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
    // ctx points at this very object, so a copy's stream would still feed the original; pass the
    // struct by reference.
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

        // Without this test a position at failAtOffset would give n = 0, which reads as a normal
        // end of stream instead of an error.
        if (self.position >= self.failAtOffset)
            return -1;

        // The smallest of the four limits wins. Neither subtraction can wrap, because position
        // never moves past the data or failAtOffset.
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

// Saves through a stream that takes whole writes. Throwing on failure keeps two failed saves from
// comparing equal as empty vectors in the tests below.
std::vector<char> saveState (const TestHost& host)
{
    WriteStream out;
    if (!host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (&host.plugin(), &out.stream))
        throw std::runtime_error ("save failed");
    return out.bytes;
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
    // Nine bytes is what envelope() below makes of an empty text: four letters, four length bytes
    // and the closing zero. A real state has to be longer.
    ASSERT_GT (whole.size(), 9u);
    EXPECT_EQ (std::string (whole.data(), 4), "VC2!") << "the processor's blob, no header or length before it";

    WriteStream trickle (3);
    ASSERT_TRUE (host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (&host.plugin(), &trickle.stream));
    EXPECT_EQ (trickle.bytes, whole);
    // At three bytes a call, a blob of 100 bytes takes at least 34 calls; the check, rounding
    // down, asks for 33 or more.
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

// GoogleTest prints a case through this operator, so a failure shows its name; it has to sit in
// the struct's namespace to be found.
std::ostream& operator<< (std::ostream& os, const FailingWrite& c) { return os << c.what; }
} // namespace

class ClapStateSaveFailure : public ::testing::TestWithParam<FailingWrite>
{
};

TEST_P (ClapStateSaveFailure, ReportsFailure)
{
    TestHost host;
    host.createPlugin();

    // Five bytes a call: the case that fails at call 3 has taken 15 bytes by then, so the plug-in
    // must notice a failure in the middle of its blob.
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
    const auto state = stateWithDelay (250);

    TestHost host;
    host.createPlugin();
    // The fresh value must differ from the one loaded, or the check for 0.25 below would prove
    // nothing.
    ASSERT_EQ (host.delayValue(), 1.0);

    ReadStream in (state, GetParam());
    ASSERT_TRUE (load (host, in));
    EXPECT_EQ (in.position, state.size());
    EXPECT_LE (in.largestRequest, 4096u) << "reads in pieces of up to 4096 bytes";
    EXPECT_EQ (host.delayValue(), 0.25);

    ASSERT_TRUE (host.activate (48000.0));
    // 0.25 of the one-second range is 250 ms, and 0.25 s at 48000 Hz is 12000 samples.
    EXPECT_EQ (host.latency(), 12000u);
    host.deactivate();
}

// From single bytes to the plug-in's largest request and beyond it; at 100000 the request or the
// data left sets the size of a read, not pieceSize.
const size_t pieceSizes[] = {
    1u,
    7u,
    333u,
    4096u,
    100000u,
};

INSTANTIATE_TEST_SUITE_P (PieceSizes, ClapStateLoadPieces, ::testing::ValuesIn (pieceSizes));

//==============================================================================
namespace
{
/** The framework's envelope around a text, as the processor writes it. */
std::vector<char> envelope (const std::string& xml)
{
    std::vector<char> blob {'V', 'C', '2', '!'};
    // The length counts the closing zero and is stored low byte first: a text of 300 bytes gives
    // 301, or 0x12D, written as 2D 01 00 00.
    const auto length = static_cast<uint32_t> (xml.size() + 1);
    for (int shift = 0; shift < 32; shift += 8)
        blob.push_back (static_cast<char> ((length >> shift) & 0xffu));
    blob.insert (blob.end(), xml.begin(), xml.end());
    blob.push_back (0);
    return blob;
}

struct LoadCase
{
    const char* what;
    std::function<std::vector<char> (const std::vector<char>& valid)> make;
    bool loads;
    int delayMsAfter; // the instance starts at 120 ms
};

std::ostream& operator<< (std::ostream& os, const LoadCase& c) { return os << c.what; }

std::vector<char> truncated (const std::vector<char>& valid, size_t size) { return {valid.begin(), valid.begin() + static_cast<long> (std::min (size, valid.size()))}; }

// The cuts at 8 and 9 bytes lie just where the eight-byte header ends and the text begins. In the
// layout envelope() writes, dropping the last byte loses only the closing zero, and such a state
// still loads.
const LoadCase loadCases[] = {
    {"a valid state", [] (const auto& valid)
     { return valid; },
     true, 250},
    {"all but its last byte", [] (const auto& valid)
     { return truncated (valid, valid.size() - 1); },
     true, 250},
    {"truncated to 64 bytes", [] (const auto& valid)
     { return truncated (valid, 64); },
     false, 120},
    {"truncated to 9 bytes", [] (const auto& valid)
     { return truncated (valid, 9); },
     false, 120},
    {"truncated to 8 bytes", [] (const auto& valid)
     { return truncated (valid, 8); },
     false, 120},
    {"truncated to 1 byte", [] (const auto& valid)
     { return truncated (valid, 1); },
     false, 120},
    {"empty", [] (const auto&)
     { return std::vector<char>(); },
     false, 120},
    {"garbage", [] (const auto&)
     {
         std::vector<char> bytes (125);
         // A fixed formula gives the same bytes on every run. The first is 13, so the blob does
         // not begin with the envelope's 'V'.
         for (size_t i = 0; i < bytes.size(); ++i)
             bytes[i] = static_cast<char> ((i * 7919u + 13u) & 0xffu);
         return bytes;
     },
     false, 120},
    {"the envelope around foreign XML", [] (const auto&)
     { return envelope (R"(<?xml version="1.0" encoding="UTF-8"?> <Settings><PARAM id="customDelayMS" value="40"/></Settings>)"); },
     false, 120},
    {"a valid state padded to the bound", [] (const auto& valid)
     {
         auto padded = valid;
         padded.resize (nivra::maximumStateBytes, 0);
         return padded;
     },
     true, 250},
    {"a valid state padded past the bound", [] (const auto& valid)
     {
         auto padded = valid;
         // One byte more than the case above with the same leading content, so the size alone
         // decides between loading and refusal.
         padded.resize (nivra::maximumStateBytes + 1, 0);
         return padded;
     },
     false, 120},
    // As the first release wrote it, preset index and all.
    {"a state from the first release", [] (const auto&)
     { return envelope (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters preset="4"><PARAM id="customDelayMS" value="283.0"/></Parameters>)"); },
     true, 283},
};
} // namespace

class ClapStateLoadResult : public ::testing::TestWithParam<LoadCase>
{
};

// Each state is loaded twice into one instance, in large and in single-byte reads. The starting
// 120 ms is unlike the 250, 283 and 40 ms in the cases, so a load that took when it should not, or
// did not when it should, shows in the delay.
TEST_P (ClapStateLoadResult, SaysWhetherTheStateTookAndAFailedLoadChangesNothing)
{
    const auto& c = GetParam();
    const auto bytes = c.make (stateWithDelay (250));

    TestHost host;
    host.createPlugin();
    host.flushDelay (120);
    const auto before = saveState (host);

    for (const auto piece : {size_t {4096}, size_t {1}})
    {
        SCOPED_TRACE (piece == 1 ? "one byte a read" : "4096 bytes a read");
        ReadStream in (bytes, piece);
        EXPECT_EQ (load (host, in), c.loads);
        EXPECT_NEAR (host.delayValue() * 1000.0, c.delayMsAfter, 1e-3);

        if (!c.loads)
        {
            // Comparing whole blobs also catches changes to anything saved besides the delay.
            EXPECT_EQ (saveState (host), before) << "a failed load changed the state";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (States, ClapStateLoadResult, ::testing::ValuesIn (loadCases));

namespace
{
/** A stream of a valid state and zeros after it, as long as it is told, counting what is read. */
struct EndlessStream
{
    static int64_t CLAP_ABI read (const clap_istream_t* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<EndlessStream*> (s->ctx);
        const auto n = static_cast<size_t> (std::min<uint64_t> ({size, self.piece, self.length - self.position}));
        auto* out = static_cast<char*> (buffer);

        // Bytes past the state are made up as zeros on the fly, so a stream of 4 GiB needs no such
        // buffer.
        for (size_t i = 0; i < n; ++i, ++self.position)
            out[i] = self.position < self.state.size() ? self.state[self.position] : char {0};

        return static_cast<int64_t> (n);
    }

    std::vector<char> state;
    uint64_t length;
    uint64_t piece;
    uint64_t position = 0;
    clap_istream_t stream {this, read};
};
} // namespace

TEST (ClapStateLoad, AStateLongerThanTheBoundIsRefusedAndReadNoFurther)
{
    TestHost host;
    host.createPlugin();
    host.flushDelay (120);
    const auto before = saveState (host);
    const auto& extension = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);

    for (const auto piece : {uint64_t {4096}, uint64_t {1}, uint64_t {1000}})
    {
        SCOPED_TRACE (std::to_string (piece) + " bytes a read");
        EndlessStream huge {stateWithDelay (250), uint64_t {1} << 32, piece};
        EXPECT_FALSE (extension.load (&host.plugin(), &huge.stream));
        // The plug-in needs one byte beyond the bound to tell a state that is too long from one
        // that just fits, so position must end at exactly maximumStateBytes + 1.
        EXPECT_GT (huge.position, nivra::maximumStateBytes);
        EXPECT_LE (huge.position, nivra::maximumStateBytes + 1) << "read past the bound";
        EXPECT_EQ (saveState (host), before);
    }
}

TEST (ClapStateLoad, AFailingStreamLoadsNothingAndFails)
{
    const auto state = stateWithDelay (250);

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
    const auto state = stateWithDelay (250);

    TestHost host;
    host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    const auto before = host.recorded();

    ReadStream in (state, 4096);
    ASSERT_TRUE (load (host, in));
    // With the default habits pump() does not carry out a restart, so the request is only recorded
    // and the test restarts the plug-in itself.
    host.pump (50ms);

    // The host hears of the new latency in the activation its restart makes, not before.
    const auto after = host.recorded();
    EXPECT_EQ (after.latencyChanged.size(), before.latencyChanged.size());
    EXPECT_EQ (after.restartRequests, 1);
    // Still the latency of the first activation: 1.0, or one second, at 48000 Hz. After the
    // restart 250 ms makes it 12000.
    EXPECT_EQ (after.hostLatency, 48000);
    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    EXPECT_EQ (host.recorded().latencyChanged.size(), before.latencyChanged.size() + 1);
    EXPECT_EQ (host.recorded().hostLatency, 12000);
    host.deactivate();
}
