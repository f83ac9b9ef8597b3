// Whatever a CLAP host's stream hands the built module as its state, in whatever pieces and
// at whatever length: the load succeeds exactly when the stream ended cleanly within the size
// bound with a parameter tree, a failed load changes nothing, at most one byte past the bound
// is read, the delay stays within 0 to 1000 ms and the latency follows it, the preset index
// stays within 0 to 4, and what the module saves afterwards loads into a fresh instance and
// saves again as the same bytes.
//
// Input: the low three bits of byte 0 say how many of the next bytes (0 to 7) form the read
// schedule; the rest is the stream. Bits 4 to 6 stretch the stream past its bytes (none; to
// the bound less one, the bound, the bound and one, four times the bound, 64 MiB), bit 3
// fills the stretch with zeros instead of the stream's bytes over again. The schedule is used
// in turn for each read the plug-in makes: 0 hands out no bytes (the end of the stream for
// the plug-in), 255 answers with an error, anything else hands out at most that many bytes
// (200 and above: all that was asked for; in the stretch, at least 256).

#include "FuzzSupport.h"
#include "StateBlobRules.h"

#include <VantrelTest.h>
#include <clap/ClapTestHost.h>
#include <nivra/StateRestore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace clap_test;

namespace
{
constexpr double rate = 48000.0;

class ScheduledStream
{
public:
    ScheduledStream (std::vector<std::uint8_t> scheduleIn, const std::uint8_t* data, std::size_t size, std::size_t lengthIn = 0, bool zeroFill = false)
        : schedule (std::move (scheduleIn))
        , bytes (data, data + size)
        , length (std::max (lengthIn, size))
        , zeros (zeroFill || size == 0)
    {
    }

    const clap_istream_t* get() const noexcept { return &stream; }

    /** The bytes handed out before the plug-in stopped reading. */
    std::vector<char> delivered() const
    {
        std::vector<char> out (position);
        copy (0, out.data(), position);
        return out;
    }

    std::size_t read() const noexcept { return position; }

    /** The plug-in read to an end the stream reported, with no error on the way. */
    bool endedCleanly() const noexcept { return ended && !failed; }

private:
    void copy (std::size_t from, char* out, std::size_t n) const noexcept
    {
        while (n > 0)
        {
            const auto inBytes = from < bytes.size();
            const auto offset = inBytes ? from : (zeros ? 0 : from % bytes.size());
            const auto run = std::min (n, inBytes || !zeros ? bytes.size() - offset : n);

            if (inBytes || !zeros)
                std::memcpy (out, bytes.data() + offset, run);
            else
                std::memset (out, 0, run);

            out += run;
            from += run;
            n -= run;
        }
    }

    static int64_t CLAP_ABI read (const clap_istream_t* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<ScheduledStream*> (s->ctx);
        const auto step = self.schedule.empty() ? std::uint8_t {200} : self.schedule[self.reads++ % self.schedule.size()];

        if (step == 255)
        {
            self.failed = true;
            return -1;
        }

        // In the stretch small pieces are 256 bytes at least: a megabyte a byte at a time
        // would take the instrumented build longer than the run's timeout.
        const auto piece = step > 0 && self.position >= self.bytes.size() ? std::max<uint64_t> (step, 256) : step;
        const auto allowed = step >= 200 ? size : std::min<uint64_t> (size, piece);
        const auto n = static_cast<std::size_t> (std::min<uint64_t> (allowed, self.length - self.position));
        self.copy (self.position, static_cast<char*> (buffer), n);
        self.position += n;

        if (n == 0)
            self.ended = true;
        return static_cast<int64_t> (n);
    }

    const std::vector<std::uint8_t> schedule;
    const std::vector<char> bytes;
    const std::size_t length;
    const bool zeros;
    std::size_t position = 0, reads = 0;
    bool ended = false, failed = false;
    clap_istream_t stream {this, read};
};

std::size_t stretchedLength (std::uint8_t mode)
{
    constexpr auto bound = nivra::maximumStateBytes;
    switch ((mode >> 4) & 7u)
    {
        case 1:
            return bound - 1;
        case 2:
            return bound;
        case 3:
            return bound + 1;
        case 4:
            return 4 * bound;
        case 5:
            return std::size_t {64} << 20;
        default:
            return 0;
    }
}

struct Collected
{
    static int64_t CLAP_ABI write (const clap_ostream_t* s, const void* buffer, uint64_t size)
    {
        auto& self = *static_cast<Collected*> (s->ctx);
        const auto* first = static_cast<const char*> (buffer);
        self.bytes.insert (self.bytes.end(), first, first + size);
        return static_cast<int64_t> (size);
    }

    std::vector<char> bytes;
    clap_ostream_t stream {this, write};
};

const clap_plugin_state_t& stateOf (const TestHost& host)
{
    return host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
}

std::vector<char> save (const TestHost& host)
{
    Collected out;
    vantrel::fuzz::check (stateOf (host).save (&host.plugin(), &out.stream), "the state saves");
    return out.bytes;
}

bool load (const TestHost& host, const std::vector<char>& bytes)
{
    ScheduledStream in ({}, reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
    return stateOf (host).load (&host.plugin(), in.get());
}

int delayMsOf (const TestHost& host)
{
    const auto normalised = host.delayValue();
    vantrel::fuzz::check (normalised >= 0.0 && normalised <= 1.0, "the delay parameter stays within its range");
    return static_cast<int> (std::lround (normalised * 1000.0));
}

/** Preset 2 (40 ms), away from every default so that any change shows. */
const std::vector<char>& startingState()
{
    static const std::vector<char> state = []
    {
        const auto blob = vantrel::fuzz::envelope (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters preset="2"><PARAM id="customDelayMS" value="40"/></Parameters>)");
        const auto* first = static_cast<const char*> (blob.getData());
        return std::vector<char> (first, first + blob.getSize());
    }();
    return state;
}

void warmUp()
{
    TestHost host;
    host.createPlugin();
    vantrel::fuzz::check (load (host, startingState()), "the starting state loads");
}

/** The processor's verdict on a blob, from this program's copy of it. */
bool processorTakes (const std::vector<char>& blob)
{
    static VantrelTest processor;
    return nivra::canRestoreState (processor, blob.data(), blob.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using vantrel::fuzz::check;

    const auto scheduleSize = size > 0 ? std::min<std::size_t> (data[0] & 7u, size - 1) : 0;
    const std::vector<std::uint8_t> schedule (data + std::min<std::size_t> (size, 1), data + std::min<std::size_t> (size, 1 + scheduleSize));
    const auto streamStart = std::min<std::size_t> (size, 1 + scheduleSize);

    TestHost host;
    host.createPlugin();
    check (host.activate (rate), "the plug-in activates");
    check (load (host, startingState()), "the starting state loads");
    const auto before = save (host);

    const auto mode = size > 0 ? data[0] : std::uint8_t {0};
    ScheduledStream in (schedule, data + streamStart, size - streamStart, stretchedLength (mode), (mode & 8u) != 0);
    const auto loaded = stateOf (host).load (&host.plugin(), in.get());
    host.pump();

    check (in.read() <= nivra::maximumStateBytes + 1, "no more than one byte past the bound is read");

    const auto delay = delayMsOf (host);
    check (host.latency() == static_cast<uint32_t> (VantrelTest::delayToSamples (delay, rate)), "the latency follows the delay");

    const auto after = save (host);
    check (after == save (host), "saving twice gives the same bytes");

    const auto saved = vantrel::fuzz::readSavedFields (after.data(), static_cast<int> (after.size()));
    check (saved.has_value(), "the saved state holds a delay and a preset");
    check (saved->delayMs == delay, "the saved delay is the parameter's");
    check (saved->preset >= 0 && saved->preset <= 4, "the preset index stays within 0 to 4");

    // The result says whether the state took: a clean end within the bound, and a tree. The
    // processor's own check is stricter than the independent rules in a few odd texts, so a
    // refusal is judged by the verdict of this program's copy of it: what the module's copy
    // must then give too, whatever pieces the stream came in.
    const auto whole = in.endedCleanly() && in.read() <= nivra::maximumStateBytes;
    const auto delivered = whole ? in.delivered() : std::vector<char>();
    check (!loaded || (whole && vantrel::fuzz::isParameterTree (delivered.data(), static_cast<int> (delivered.size()))),
           "a load reported as taken held a parameter tree");
    check (loaded || !whole || !processorTakes (delivered), "a state the processor takes is not refused");

    if (!loaded)
        check (after == before, "a refused load changes nothing");
    else
        check (saved->preset == vantrel::fuzz::storedPresetOf (delivered.data(), static_cast<int> (delivered.size())),
               "a restored state keeps its own preset index");

    host.deactivate();

    TestHost freshHost;
    freshHost.createPlugin();
    check (load (freshHost, after), "a saved state loads");
    check (delayMsOf (freshHost) == delay, "a saved state restores the same delay");
    check (save (freshHost) == after, "a saved state restores to the same bytes");

    check (host.recorded().breaches.empty() && freshHost.recorded().breaches.empty(), "the plug-in keeps the interface's rules");

    return 0;
}
