#include "helpers/PieceStream.h"
#include "helpers/StateBytes.h"
#include "helpers/Vst3Fixtures.h"

#include <nivra/StateRestore.h>

#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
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
    const auto saved = plugin->saveState();
    PieceStream stream (saved);
    stream.paddedTo (PieceStream::unlimited);

    EXPECT_EQ (plugin->component().setState (&stream), kResultFalse);
    EXPECT_LE (stream.getHandedOut(), nivra::maximumStateBytes + 1);
    EXPECT_GT (stream.getHandedOut(), nivra::maximumStateBytes);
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
