// Loading a CLAP state as large as a state may be (the bound, a real state padded with zeros)
// in 4096-byte and in 1-byte reads, against loading the real state alone in the same reads.
// Growth that copied the state on every read would show as a square in the 1-byte row.

#include "clap/ClapTestHost.h"

#include <nivra/StateRestore.h>

#include <benchmark/benchmark.h>

#include <cstring>

#if !defined(_WIN32)
namespace
{
using namespace clap_test;

struct PieceStream
{
    static int64_t CLAP_ABI read (const clap_istream_t* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<PieceStream*> (s->ctx);
        const auto n = std::min<uint64_t> ({size, self.piece, self.bytes.size() - self.position});
        std::memcpy (buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return static_cast<int64_t> (n);
    }

    const std::vector<char>& bytes;
    uint64_t piece;
    size_t position = 0;
    clap_istream_t stream {this, read};
};

void measureLoad (benchmark::State& state, bool atTheBound)
{
    auto bytes = stateWithDelay (250);
    if (atTheBound)
        bytes.resize (nivra::maximumStateBytes, 0);

    TestHost host;
    host.createPlugin();
    const auto& extension = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    const auto piece = static_cast<uint64_t> (state.range (0));
    state.SetLabel (piece == 1 ? "1-byte reads" : "4 KiB reads");

    for (auto _ : state)
    {
        PieceStream in {bytes, piece};
        if (!extension.load (&host.plugin(), &in.stream))
        {
            state.SkipWithError ("the state did not load");
            break;
        }
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bytes.size()));
}

void ClapStateLoadAtTheBound (benchmark::State& state) { measureLoad (state, true); }
void ClapStateLoadAtTheBound_Baseline (benchmark::State& state) { measureLoad (state, false); }
} // namespace

BENCHMARK (ClapStateLoadAtTheBound)->Arg (4096)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ClapStateLoadAtTheBound_Baseline)->Arg (4096)->Arg (1)->Unit (benchmark::kMillisecond);
#endif
