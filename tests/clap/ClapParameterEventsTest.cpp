// Parameter values the plug-in changes itself reach the host as output events; values the
// host sent are not echoed back.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace clap_test;

namespace
{
// Runs one params flush and returns a copy of what the plug-in pushed during it. Each call has an
// output list of its own, so a second flush shows only what is new.
std::vector<OutputEvents::Event> flush (const TestHost& host, const InputEvents& in)
{
    OutputEvents out;
    host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS).flush (&host.plugin(), in.get(), out.get());
    return out.events;
}
} // namespace

TEST (ClapParameterEvents, AValueThePluginChangesReachesTheHostInTheNextFlush)
{
    const auto state = stateWithDelay (250);

    TestHost host;
    host.createPlugin();

    struct Cursor
    {
        const std::vector<char>& data;
        size_t position = 0;
    } cursor {state};

    clap_istream_t stream {&cursor, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                           {
                               auto& c = *static_cast<Cursor*> (s->ctx);
                               // Once all bytes are handed out n is 0, which a CLAP stream reader
                               // takes as the end of the data.
                               const auto n = std::min<uint64_t> (size, c.data.size() - c.position);
                               std::memcpy (buffer, c.data.data() + c.position, n);
                               c.position += n;
                               return static_cast<int64_t> (n);
                           }};

    ASSERT_TRUE (host.extension<clap_plugin_state_t> (CLAP_EXT_STATE).load (&host.plugin(), &stream));
    EXPECT_GE (host.recorded().flushRequests, 1) << "an inactive plug-in asks the host to flush";

    const InputEvents none;
    const auto events = flush (host, none);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (events[0].paramId, delayParamId);
    // 250 ms goes in as 250 / 1000 = 0.25, which binary floating point holds exactly, so the test
    // can ask for equality; 0.3 below needs a tolerance.
    EXPECT_EQ (events[0].value, 0.25);

    EXPECT_TRUE (flush (host, none).empty()) << "sent once";
}

TEST (ClapParameterEvents, ValuesTheHostSentAreNotSentBack)
{
    TestHost host;
    const auto& plugin = host.createPlugin();

    InputEvents in;
    in.addParamValue (delayParamId, 0.3);
    EXPECT_TRUE (flush (host, in).empty());
    EXPECT_NEAR (host.delayValue(), 0.3, 1e-6);

    ASSERT_TRUE (host.activate (48000.0));
    InputEvents block;
    block.addParamValue (delayParamId, 0.12);
    ASSERT_EQ (processOnAudioThread (plugin, block), CLAP_PROCESS_CONTINUE);
    // Serves the main thread while the plug-in is still active, so a flush request that followed
    // the block late would be counted below.
    host.pump (50ms);
    host.deactivate();

    const InputEvents none;
    EXPECT_TRUE (flush (host, none).empty());
    // The count runs from the host's creation, so it covers the flush, the activation and the
    // block alike.
    EXPECT_EQ (host.recorded().flushRequests, 0);
}
