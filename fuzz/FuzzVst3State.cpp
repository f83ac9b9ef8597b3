// Whatever bytes a VST3 host hands back as the audio module's state, through the built module's
// interfaces: the delay stays within 0 to 1000 ms and the preset index within 0 to 4, a state
// the module refuses changes nothing, and what it saves afterwards restores into a fresh
// instance to the same bytes. The binding's trailer (bypass, private data) is read here too.
// Each input also comes a byte at a time, which must give the same answer and state, and
// padded past the bound on a state's size, which must be refused unchanged after reading no
// more than one byte past the bound. setState answers true exactly for a state it took.

#include "FuzzSupport.h"
#include "StateBlobRules.h"
#include "Vst3FuzzSupport.h"

#include <vst3/helpers/PieceStream.h>

#include <nivra/StateRestore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Steinberg;

namespace
{
using vantrel::fuzz::freshState;
using vantrel::fuzz::module;

constexpr Vst::ParamID delayParameterId = 0x190CE9B8;
constexpr Vst::ParamID bypassParameterId = 0x62797073;

/** The processor's blob at the start of a saved state: the envelope's header, text and zero. */
std::vector<char> processorBlobOf (const std::vector<char>& state)
{
    if (state.size() < 9)
        return {};

    const auto textSize = static_cast<size_t> (juce::ByteOrder::littleEndianInt (state.data() + 4));
    return {state.begin(), state.begin() + static_cast<long> (std::min (state.size(), 8 + textSize + 1))};
}

/** The state every input starts from: preset 2 (40 ms), bypassed, away from every default so
    that any change shows. Made through the module, as a host would have saved it. */
const std::vector<char>& startingState()
{
    static const std::vector<char> state = []
    {
        PluginInstance plugin {module()};
        if (!plugin.isReady())
            vantrel::fuzz::fail (plugin.getError().c_str());

        const auto blob = vantrel::fuzz::envelope (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters preset="2"><PARAM id="customDelayMS" value="40"/></Parameters>)");

        const auto fresh = plugin.saveState();
        const auto trailerStart = processorBlobOf (fresh).size();
        std::vector<char> withTrailer (static_cast<const char*> (blob.getData()), static_cast<const char*> (blob.getData()) + blob.getSize());
        withTrailer.insert (withTrailer.end(), fresh.begin() + static_cast<long> (trailerStart), fresh.end());

        vantrel::fuzz::check (plugin.loadState (withTrailer) == kResultTrue, "the module takes the starting state");
        plugin.editParameter (bypassParameterId, 1.0);
        return plugin.saveState();
    }();
    return state;
}

/** The instances live for the whole run, as in a host with a project open: each input starts
    them from a state of their own. An instance made and torn down per input is slow, and its
    teardown takes the framework's message manager lock, whose own race ASan reports now and
    then (see the report). 0: the one restored; 1: read a byte at a time; 2: past the bound;
    3: a fresh one, restored from a new instance's state first. */
PluginInstance& instance (size_t which)
{
    static PluginInstance plugins[] {PluginInstance {module()}, PluginInstance {module()}, PluginInstance {module()}, PluginInstance {module()}};
    vantrel::fuzz::check (plugins[which].isReady(), "an instance is set up");
    return plugins[which];
}

void warmUp()
{
    vantrel::fuzz::check (module().isLoaded(), "the VST3 module loads");
    startingState();

    freshState();
    instance (0);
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

    // A VST3 stream hands out int32-sized pieces; the module's own limit is far below this.
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    const std::vector<char> input (data, data + size);

    auto& plugin = instance (0);
    check (plugin.loadState (startingState()) == kResultTrue, "the starting state loads");
    const auto before = plugin.saveState();
    check (before == startingState(), "the starting state reads back as it was saved");

    // As a host restores a project: the audio module first, then the controller from it.
    const auto result = plugin.loadState (input);
    check (result == kResultTrue || result == kResultFalse, "setState answers true or false");

    const auto after = plugin.saveState();
    check (after == plugin.saveState(), "saving twice gives the same bytes");

    const auto blob = processorBlobOf (after);
    const auto saved = vantrel::fuzz::readSavedFields (blob.data(), static_cast<int> (blob.size()));
    check (saved.has_value(), "the saved state holds a delay and a preset");
    check (saved->delayMs >= 0 && saved->delayMs <= 1000, "the delay stays within 0 to 1000 ms");
    check (saved->preset >= 0 && saved->preset <= 4, "the preset index stays within 0 to 4");

    const auto normalised = plugin.controller().getParamNormalized (delayParameterId);
    check (normalised >= 0.0 && normalised <= 1.0, "the controller's delay stays within its range");
    check (static_cast<int> (std::lround (normalised * 1000.0)) == saved->delayMs, "the controller shows the delay the module saves");

    const auto inputBlob = processorBlobOf (input);
    if (result != kResultTrue)
    {
        check (after == before, "a refused state changes nothing");
    }
    else
    {
        check (vantrel::fuzz::isParameterTree (inputBlob.data(), static_cast<int> (inputBlob.size())), "a state reported as taken is a tree the processor takes");
        check (saved->preset == vantrel::fuzz::storedPresetOf (inputBlob.data(), static_cast<int> (inputBlob.size())),
               "a restored state keeps its own preset index");
    }

    // The same bytes a byte at a time: the same answer and the same state.
    {
        auto& slow = instance (1);
        check (slow.loadState (startingState()) == kResultTrue, "the starting state loads");
        PieceStream stream (input, 1);
        check (slow.component().setState (&stream) == result, "a state read a byte at a time gets the same answer");
        check (slow.saveState() == after, "a state read a byte at a time restores the same");
    }

    // Padded past the bound: refused unchanged, read no further than one byte past it.
    {
        auto& huge = instance (2);
        check (huge.loadState (startingState()) == kResultTrue, "the starting state loads");
        PieceStream stream (input, 65536);
        stream.paddedTo (nivra::maximumStateBytes + 1 + input.size());
        check (huge.component().setState (&stream) == kResultFalse, "a state past the bound is refused");
        check (stream.getHandedOut() <= nivra::maximumStateBytes + 1, "no more than the bound is read");
        check (huge.saveState() == before, "a state past the bound changes nothing");
    }

    auto& fresh = instance (3);
    check (fresh.loadState (freshState()) == kResultTrue, "a new instance's state loads");
    check (fresh.loadState (after) == kResultTrue, "a saved state loads");
    check (fresh.saveState() == after, "a saved state restores to the same bytes");

    return 0;
}
