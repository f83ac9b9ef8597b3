// Whatever a CLAP host's stream hands the built module as its state, in whatever pieces: the
// delay stays within 0 to 1000 ms and the latency follows it, the preset index stays within
// 0 to 4, a refused load or a blob the processor rejects changes nothing, and what the module
// saves afterwards loads into a fresh instance and saves again as the same bytes.
//
// Input: byte 0 says how many of the next bytes (0 to 7) form the read schedule; the rest is
// the stream. The schedule is used in turn for each read the plug-in makes: 0 hands out no
// bytes (the end of the stream for the plug-in), 255 answers with an error, anything else hands
// out at most that many bytes (200 and above: all that was asked for).

#include "FuzzSupport.h"
#include "StateBlobRules.h"

#include <VantrelTest.h>
#include <clap/ClapTestHost.h>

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
    ScheduledStream (std::vector<std::uint8_t> scheduleIn, const std::uint8_t* data, std::size_t size)
        : schedule (std::move (scheduleIn))
        , bytes (data, data + size)
    {
    }

    const clap_istream_t* get() const noexcept { return &stream; }

    /** The bytes handed out before the plug-in stopped reading. */
    std::vector<char> delivered() const { return {bytes.begin(), bytes.begin() + static_cast<long> (position)}; }

private:
    static int64_t CLAP_ABI read (const clap_istream_t* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<ScheduledStream*> (s->ctx);
        const auto step = self.schedule.empty() ? std::uint8_t {200} : self.schedule[self.reads++ % self.schedule.size()];

        if (step == 255)
            return -1;

        const auto allowed = step >= 200 ? size : std::min<uint64_t> (size, step);
        const auto n = std::min<uint64_t> (allowed, self.bytes.size() - self.position);
        if (n > 0)
            std::memcpy (buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return static_cast<int64_t> (n);
    }

    const std::vector<std::uint8_t> schedule;
    const std::vector<char> bytes;
    std::size_t position = 0, reads = 0;
    clap_istream_t stream {this, read};
};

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

    ScheduledStream in (schedule, data + streamStart, size - streamStart);
    const auto loaded = stateOf (host).load (&host.plugin(), in.get());
    host.pump();

    const auto delay = delayMsOf (host);
    check (host.latency() == static_cast<uint32_t> (VantrelTest::delayToSamples (delay, rate)), "the latency follows the delay");

    const auto after = save (host);
    check (after == save (host), "saving twice gives the same bytes");

    const auto saved = vantrel::fuzz::readSavedFields (after.data(), static_cast<int> (after.size()));
    check (saved.has_value(), "the saved state holds a delay and a preset");
    check (saved->delayMs == delay, "the saved delay is the parameter's");
    check (saved->preset >= 0 && saved->preset <= 4, "the preset index stays within 0 to 4");

    const auto delivered = in.delivered();
    if (!loaded)
        check (after == before, "a refused load changes nothing");
    else if (!vantrel::fuzz::isParameterTree (delivered.data(), static_cast<int> (delivered.size())))
        check (after == before, "a blob the processor rejects changes nothing");
    else
        check (saved->preset == vantrel::fuzz::storedPresetOf (delivered.data(), static_cast<int> (delivered.size())),
               "a restored state keeps its own preset index");

    host.deactivate();

    TestHost freshHost;
    freshHost.createPlugin();
    check (load (freshHost, after), "a saved state loads");
    check (delayMsOf (freshHost) == delay, "a saved state restores the same delay");
    check (save (freshHost) == after, "a saved state restores to the same bytes");

    return 0;
}
