#include "helpers/StateBytes.h"
#include "helpers/Vst3Fixtures.h"

#include <pluginterfaces/base/ibstream.h>

#include <nivra/StateRestore.h>

#include <algorithm>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
/** A host stream of a state followed by spaces without end, counting the bytes it hands out. */
class EndlessStream final : public IBStream
{
public:
    explicit EndlessStream (std::vector<char> startIn)
        : start (std::move (startIn))
    {
    }
    virtual ~EndlessStream() = default;

    tresult PLUGIN_API queryInterface (const TUID queriedId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queriedId, IBStream::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = static_cast<size_t> (std::max (numBytes, 0));

        for (size_t i = 0; i < count; ++i, ++position)
            static_cast<char*> (buffer)[i] = position < start.size() ? start[position] : ' ';

        handedOut += count;
        *numBytesRead = static_cast<int32> (count);
        return kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32*) override { return kResultFalse; }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        if (mode != kIBSeekSet || pos < 0)
            return kResultFalse;

        position = static_cast<size_t> (pos);
        if (result != nullptr)
            *result = pos;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = static_cast<int64> (position);
        return kResultTrue;
    }

    size_t handedOut = 0;

private:
    std::vector<char> start;
    size_t position = 0;
};

struct ResultCase
{
    std::string what;
    std::vector<char> bytes;
    tresult result;
    int delayAfter;
    double bypassAfter;
};

class StateResultTest : public Vst3InstanceTest
{
protected:
    /** The instance at 120 ms, not bypassed: what a refused state must leave. */
    std::vector<char> settle()
    {
        plugin->editParameter (delayParameterId, normalisedDelay (120));
        plugin->loadState (plugin->saveState());
        return plugin->saveState();
    }

    void expectHolds (int delayMs, double bypass, const std::string& what)
    {
        EXPECT_NEAR (plugin->controller().getParamNormalized (delayParameterId), normalisedDelay (delayMs), 1.0e-6) << what;
        EXPECT_EQ (plugin->controller().getParamNormalized (bypassParameterId), bypass) << what;
    }
};
} // namespace

// setState answers kResultTrue exactly for a state it took; anything else is kResultFalse
// and leaves the instance as it was.
TEST_F (StateResultTest, AnswersWhetherTheStateTook)
{
    PluginInstance source {module};
    ASSERT_TRUE (source.isReady());
    source.editParameter (delayParameterId, normalisedDelay (250));
    source.editParameter (bypassParameterId, 1.0);
    const auto valid = source.saveState();
    const auto parts = split (valid);
    ASSERT_EQ (parts.problem, "");
    const std::vector<char> tail (valid.begin() + static_cast<long> (parts.blob.size()), valid.end());

    std::vector<ResultCase> cases {
        {"a state this version writes", valid, kResultTrue, 250, 1.0},
        {"without the trailer", parts.blob, kResultTrue, 250, 0.0},
        {"an earlier version's, without a preset", concat (envelope (R"(<Parameters><PARAM id="customDelayMS" value="300"/></Parameters>)"), tail), kResultTrue, 300, 1.0},
        {"garbage", std::vector<char> (64, '\x5a'), kResultFalse, 120, 0.0},
        {"garbage with a trailer", concat (std::vector<char> (64, '\x5a'), tail), kResultFalse, 120, 0.0},
        {"another root", concat (envelope (R"(<Settings preset="2"/>)"), tail), kResultFalse, 120, 0.0},
        {"a tag starting with a digit", concat (envelope (R"(<Parameters preset="2"><1PARAM id="customDelayMS" value="40"/></Parameters>)"), tail), kResultFalse, 120, 0.0},
        {"text between the tags", concat (envelope (R"(<Parameters preset="2">text</Parameters>)"), tail), kResultFalse, 120, 0.0},
    };

    // Every truncation, of the whole state and of the blob alone, leaves nothing usable.
    for (size_t length = 0; length < valid.size(); ++length)
        if (length != parts.blob.size()) // the blob whole, the row without the trailer
            cases.push_back ({"the state cut to " + std::to_string (length) + " bytes", {valid.begin(), valid.begin() + static_cast<long> (length)}, kResultFalse, 120, 0.0});

    for (size_t length = 0; length < parts.blob.size(); ++length)
        cases.push_back ({"the blob cut to " + std::to_string (length) + " bytes", {parts.blob.begin(), parts.blob.begin() + static_cast<long> (length)}, kResultFalse, 120, 0.0});

    for (const auto& c : cases)
    {
        plugin->editParameter (bypassParameterId, 0.0);
        const auto before = settle();

        EXPECT_EQ (plugin->loadState (c.bytes), c.result) << c.what;
        expectHolds (c.delayAfter, c.bypassAfter, c.what);

        if (c.result != kResultTrue)
        {
            EXPECT_EQ (plugin->saveState(), before) << c.what << ": a refused state changes nothing";
        }
    }
}

// A stream past the bound is refused once one byte past it has come, read no further.
TEST_F (StateResultTest, StatePastTheBoundIsRefusedReadingNoFurther)
{
    const auto before = settle();
    EndlessStream stream (plugin->saveState());

    EXPECT_EQ (plugin->component().setState (&stream), kResultFalse);
    EXPECT_LE (stream.handedOut, nivra::maximumStateBytes + 1);
    EXPECT_GT (stream.handedOut, nivra::maximumStateBytes);
    EXPECT_EQ (plugin->saveState(), before);
}

// At the bound itself a state is read and taken: the blob padded with white space.
TEST_F (StateResultTest, StateAtTheBoundIsTaken)
{
    const std::string text = R"(<Parameters preset="1"><PARAM id="customDelayMS" value="300"/></Parameters>)";
    auto padded = text;
    padded.resize (nivra::maximumStateBytes - 9, ' ');
    auto bytes = envelope (padded);
    ASSERT_EQ (bytes.size(), nivra::maximumStateBytes);

    EXPECT_EQ (plugin->loadState (bytes), kResultTrue);
    expectHolds (300, 0.0, "the padded state");
}
