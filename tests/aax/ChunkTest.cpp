/*
 * Checks the two chunks a host saves and restores: the parameter values, which include the bypass,
 * and the processor's own state. The helpers build both formats by hand, so that tests can damage
 * single bytes and compare the outcome with a known good chunk. Most tests set a delay, write a
 * chunk to an instance and read the delay back through the host's parameter, the state chunk or
 * both. Where work may be queued on the message thread, they wait for it before comparing.
 */
#include "AaxTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <nivra/StateRestore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <optional>

namespace aaxtest
{
namespace
{
    std::unique_ptr<juce::XmlElement> stateXml (const std::vector<char>& blob)
    {
        // Gives null when the bytes do not hold a readable state, so callers that cannot rule this
        // out check the pointer first.
        return juce::AudioProcessor::getXmlFromBinary (blob.data(), static_cast<int> (blob.size()));
    }

    /** A processor state as a saved project holds it. */
    std::vector<char> stateBlob (int delayMs, const std::optional<juce::String>& preset, const char* rootTag = "Parameters")
    {
        juce::XmlElement root (rootTag);
        // No value leaves the attribute out altogether, which is not the same as writing an empty
        // one.
        if (preset.has_value())
            root.setAttribute ("preset", *preset);
        auto* parameter = root.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", delayId);
        parameter->setAttribute ("value", delayMs);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        const auto* bytes = static_cast<const char*> (block.getData());
        return {bytes, bytes + block.getSize()};
    }

    void appendUint32 (std::vector<char>& bytes, std::uint32_t value)
    {
        // Lowest byte first, whatever the machine: 1 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<char> ((value >> (8 * i)) & 0xffu));
    }

    void appendValue (std::vector<char>& bytes, const std::string& id, double value)
    {
        // The length takes a single byte, so an identifier can have at most 255 characters.
        bytes.push_back (static_cast<char> (id.size()));
        bytes.insert (bytes.end(), id.begin(), id.end());
        char raw[8];
        std::memcpy (raw, &value, sizeof (raw)); // little-endian machine
        bytes.insert (bytes.end(), raw, raw + 8);
    }

    /** A parameter chunk of the module's layout holding one delay value. */
    std::vector<char> parameterChunkWith (double delay)
    {
        // The layout is version, count, then the entries. With the 13 characters of the delay's
        // identifier this makes 4 + 4 + 1 + 13 + 8 = 30 bytes. The damage tests rely on these
        // offsets: version at 0, count at 4, identifier length at 8.
        std::vector<char> bytes;
        appendUint32 (bytes, 1);
        appendUint32 (bytes, 1);
        appendValue (bytes, delayId, delay);
        return bytes;
    }
} // namespace

using ChunkTest = AaxHostTest;

TEST_F (ChunkTest, TwoChunksParameterValuesThenTheProcessorState)
{
    auto instance = createInstance();
    ASSERT_EQ (instance->chunkCount(), 2);

    TypeId id = 0;
    ASSERT_EQ (instance->chunkIdFromIndex (0, id), Result::ok);
    // Written out as a number rather than through fourCharCode(), so the test also pins the byte
    // order: 'e' is 0x65 and sits in the highest byte.
    EXPECT_EQ (id, 0x656C636Bu) << "'elck'";
    ASSERT_EQ (instance->chunkIdFromIndex (1, id), Result::ok);
    EXPECT_EQ (id, 0x6A756365u) << "'juce'";

    // The chunk count is 2, so this is the first index past the end.
    EXPECT_EQ (instance->chunkIdFromIndex (2, id), Result::invalidArgument);
    EXPECT_EQ (instance->chunkIdFromIndex (-1, id), Result::invalidArgument);
}

TEST_F (ChunkTest, AnyOtherChunkIsRefused)
{
    auto instance = createInstance();
    const auto other = fourCharCode ("abcd");
    std::uint32_t size = 0;
    char bytes[64] {};

    EXPECT_EQ (instance->chunkSize (other, size), Result::unknownId);
    EXPECT_EQ (instance->chunk (other, bytes, sizeof (bytes), size), Result::unknownId);
    EXPECT_EQ (instance->setChunk (other, bytes, sizeof (bytes)), Result::unknownId);
}

TEST_F (ChunkTest, StateChunkIsTheProcessorsBlobWithNoHeader)
{
    auto instance = createInstance();
    setDelay (*instance, 250);

    const auto blob = readChunk (*instance, stateChunk);
    // Four bytes of magic, four of length and the text's closing zero make 9, the least an
    // envelope can take. The check also keeps the four-byte read below in range.
    ASSERT_GE (blob.size(), 9u);
    EXPECT_EQ (std::string (blob.data(), 4), "VC2!") << "the framework's envelope starts the chunk";

    const auto xml = stateXml (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_TRUE (xml->hasAttribute ("preset"));

    auto* delay = xml->getChildByAttribute ("id", delayId);
    ASSERT_NE (delay, nullptr);
    // The state holds whole milliseconds, unlike the host's normalised 0.25.
    EXPECT_EQ (delay->getIntAttribute ("value"), 250);
    EXPECT_EQ (xml->getChildByAttribute ("id", bypassId), nullptr) << "the bypass is the binding's, not the processor's";
}

TEST_F (ChunkTest, RestoredStateMovesTheHostsParameterWithoutAutomation)
{
    auto saved = createInstance();
    setDelay (*saved, 250);
    const auto blob = readChunk (*saved, stateChunk);

    auto reopened = createInstance();
    // A new instance starts at 1000 ms, so the 0.25 expected below can come from nothing but the
    // restored state.
    ASSERT_NEAR (valueOf (*reopened, delayId), 1.0, 1e-6);
    ASSERT_EQ (writeChunk (*reopened, stateChunk, blob), Result::ok);

    EXPECT_NEAR (valueOf (*reopened, delayId), 0.25, 1e-6) << "the host's view follows the restored state at once";
    EXPECT_EQ (readChunk (*reopened, stateChunk), blob) << "the state comes back as it was saved";
}

namespace
{
    /** A host whose first report after arm() holds the calling thread for a moment. */
    class SlowController final : public Controller
    {
    public:
        void arm() { armed = true; }

        Result setSignalLatency (std::int32_t) override
        {
            // Tests and clears the flag in one step, so one arm() leads to one pass through this
            // branch. Arming a second time would throw, because a promise can be fulfilled once.
            if (armed.exchange (false))
            {
                // Signals before sleeping, so the test can go on while this thread is still held.
                entered.set_value();
                std::this_thread::sleep_for (std::chrono::milliseconds (300));
            }

            return Result::ok;
        }

        // May be called once per object; a promise hands out a single future.
        std::future<void> whenEntered() { return entered.get_future(); }

    private:
        std::atomic<bool> armed {false};
        std::promise<void> entered;
    };
} // namespace

TEST_F (ChunkTest, RestoringKeepsTheSavedPresetAndReportsTheNewLatency)
{
    auto instance = createInstance();
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 512), Result::ok);
    controller.clear();

    // Another instance's host holds the module's message thread for a moment, so that
    // anything the restore left for that thread to do later would still be waiting when
    // the restore returns. On Windows that thread is this one, which the restore runs on.
    SlowController slowHost;
    // Made directly because createInstance() takes a RecordingController. The slow host is
    // declared first and so outlives the instance that reports to it.
    host::InstancePtr other (registeredEffect().createParameters());
    ASSERT_EQ (other->initialize (&slowHost, StemFormat::stereo, StemFormat::stereo), Result::ok);
    ASSERT_EQ (other->setAudioConfiguration (48000.0, 512), Result::ok);

    // Where the message thread is this one, holding it would stop the test itself instead of some
    // other thread, so the step is left out.
    if constexpr (!messageThreadIsHostMainThread)
    {
        auto entered = slowHost.whenEntered();
        slowHost.arm();
        setDelay (*other, 500);
        // Goes on once the message thread is known to be inside the slow host's call; restoring
        // any earlier would prove nothing about queued work.
        ASSERT_EQ (entered.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    }

    // Preset 2 with its 40 ms: the delay changes inside the restore, which must not turn
    // the preset into a custom one.
    ASSERT_EQ (writeChunk (*instance, stateChunk, stateBlob (40, "2")), Result::ok);

    // Read without waiting, since a wait would also let in a report that came late.
    const auto reports = controller.reports();
    ASSERT_EQ (reports.size(), 2u) << "the restore reports the changed latency before it returns";
    // 40 ms at 48000 Hz is 0.04 * 48000 = 1920 samples.
    EXPECT_EQ (reports.back().samples, 1920);

    // Now lets the queued work run, so that a late change of the preset would show in the state
    // read next.
    waitForMessageThread();
    const auto xml = stateXml (readChunk (*instance, stateChunk));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("preset"), "2");
    EXPECT_NEAR (valueOf (*instance, delayId), 0.04, 1e-6);
}

// A state the processor cannot use is refused and changes nothing; one it can use, whether
// this version wrote it or an earlier one, is taken.
TEST_F (ChunkTest, StateChunkIsTakenOrRefusedWhole)
{
    const auto valid = stateBlob (40, "2");
    auto wrongMagic = valid;
    // Replaces the magic alone; the length and the text behind it stay valid.
    std::memcpy (wrongMagic.data(), "XXXX", 4);
    auto badName = valid;
    const auto tag = std::search (badName.begin(), badName.end(), std::begin ("<PARAM"), std::end ("<PARAM") - 1);
    ASSERT_NE (tag, badName.end());
    // Turns the tag into "<1ARAM". The text keeps its length, so the envelope still matches and
    // the name is the one thing wrong.
    tag[1] = '1'; // a tag name the framework's reader takes but its elements do not

    struct Case
    {
        std::string what;
        std::vector<char> bytes;
        Result result;
        int delayAfter;
    };

    // A refused case keeps the 120 ms set beforehand. Losing the last byte does no harm, because
    // that byte is the zero after the text and the XML is still complete.
    std::vector<Case> cases {
        {"only the magic", {'V', 'C', '2', '!'}, Result::invalidData, 120},
        {"noise", std::vector<char> (64, '\x7f'), Result::invalidData, 120},
        {"wrong magic", wrongMagic, Result::invalidData, 120},
        {"another root", stateBlob (40, "2", "Settings"), Result::invalidData, 120},
        {"a tag name starting with a digit", badName, Result::invalidData, 120},
        {"the valid state", valid, Result::ok, 40},
        {"without its last byte", {valid.begin(), valid.end() - 1}, Result::ok, 40},
        {"without a preset, as an earlier version wrote", stateBlob (300, {}), Result::ok, 300},
    };

    // Every shorter truncation restores nothing.
    for (size_t length = 0; length + 1 < valid.size(); ++length)
        cases.push_back ({"cut to " + std::to_string (length) + " bytes", {valid.begin(), valid.begin() + static_cast<long> (length)}, Result::invalidData, 120});

    for (const auto& c : cases)
    {
        auto instance = createInstance();
        // Differs from the default of 1000 ms and from the 40 and 300 ms in the usable states, so
        // the value read back tells which outcome happened.
        setDelay (*instance, 120);
        waitForMessageThread(); // the change marks the preset custom there
        const auto before = readChunk (*instance, stateChunk);

        EXPECT_EQ (writeChunk (*instance, stateChunk, c.bytes), c.result) << c.what;
        waitForMessageThread();
        EXPECT_NEAR (valueOf (*instance, delayId), c.delayAfter / 1000.0, 1e-6) << c.what;

        if (c.result != Result::ok)
        {
            EXPECT_EQ (readChunk (*instance, stateChunk), before) << c.what << ": a refused state changes nothing";
        }
    }
}

TEST_F (ChunkTest, StateChunkPastTheBoundIsRefusedUnread)
{
    auto instance = createInstance();
    setDelay (*instance, 120);
    waitForMessageThread();
    const auto before = readChunk (*instance, stateChunk);

    // The size claims more than the buffer holds: reading any of it would be caught by the
    // address sanitizer, so a refusal that reads nothing is the only one that passes there.
    const auto valid = stateBlob (40, "2");
    // The bytes themselves are a usable state, so the claimed size is the sole reason to refuse
    // them.
    EXPECT_EQ (instance->setChunk (stateChunk, valid.data(), static_cast<std::uint32_t> (nivra::maximumStateBytes + 1)), Result::invalidData);
    EXPECT_EQ (readChunk (*instance, stateChunk), before);

    // At the bound itself a state is read: one padded with white space to exactly the bound.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters preset=\"2\"><PARAM id=\"customDelayMS\" value=\"40\"/></Parameters>");
    // The 9 bytes left over are the magic, the length and the closing zero. The text is plain
    // ASCII, so its characters and bytes count the same.
    text = text.paddedRight (' ', static_cast<int> (nivra::maximumStateBytes - 9));
    juce::MemoryBlock padded;
    padded.append ("VC2!", 4);
    const auto length = static_cast<std::uint32_t> (text.getNumBytesAsUTF8());
    padded.append (&length, 4);
    // One byte more than the stored length, to take in the closing zero. The total is 4 + 4 +
    // (maximum - 9) + 1, exactly the maximum.
    padded.append (text.toRawUTF8(), length + 1);
    ASSERT_EQ (padded.getSize(), nivra::maximumStateBytes);
    EXPECT_EQ (instance->setChunk (stateChunk, padded.getData(), static_cast<std::uint32_t> (padded.getSize())), Result::ok);
    EXPECT_NEAR (valueOf (*instance, delayId), 0.04, 1e-6);
}

TEST_F (ChunkTest, NullStateChunkIsAnInvalidArgument)
{
    auto instance = createInstance();
    // The size is not zero, so the null pointer is what gets refused, and with a different result
    // from unusable bytes.
    EXPECT_EQ (instance->setChunk (stateChunk, nullptr, 10), Result::invalidArgument);
}

TEST_F (ChunkTest, ParameterChunkCarriesTheHostsValuesIncludingBypass)
{
    auto saved = createInstance();
    setDelay (*saved, 250);
    ASSERT_EQ (saved->setParameterNormalizedValue (bypassId, 1.0), Result::ok);
    const auto chunk = readChunk (*saved, parameterChunk);

    auto reopened = createInstance();
    // Unlike the state chunk, this one carries the bypass as well, so both values must come back.
    ASSERT_EQ (writeChunk (*reopened, parameterChunk, chunk), Result::ok);
    EXPECT_NEAR (valueOf (*reopened, delayId), 0.25, 1e-6);
    EXPECT_NEAR (valueOf (*reopened, bypassId), 1.0, 1e-6);

    waitForMessageThread();
    const auto xml = stateXml (readChunk (*reopened, stateChunk));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", delayId)->getIntAttribute ("value"), 250) << "the processor follows";
}

TEST_F (ChunkTest, DamagedParameterChunkIsRefusedAndChangesNothing)
{
    auto instance = createInstance();
    // The chunks below carry 0.5 or a value out of range, so a 0.3 read back means that nothing
    // was applied.
    setDelay (*instance, 300);

    // Ends one byte short of the last value, 29 bytes instead of 30. The trailing case is one byte
    // too long, so the length has to match exactly.
    auto truncated = parameterChunkWith (0.5);
    truncated.pop_back();
    auto trailing = parameterChunkWith (0.5);
    trailing.push_back (0);
    auto wrongVersion = parameterChunkWith (0.5);
    wrongVersion[0] = 2;
    auto hugeCount = parameterChunkWith (0.5);
    // The highest byte of the count, which turns 1 into 0x7f000001, over two thousand million
    // entries in a 30-byte chunk.
    hugeCount[7] = '\x7f';
    auto emptyId = parameterChunkWith (0.5);
    emptyId[8] = 0;

    // The last case needs a check of its own kind: comparing NaN with 0 or with 1 is false both
    // ways, so a test for "below 0 or above 1" lets it through.
    const std::pair<const char*, std::vector<char>> cases[] {
        {"empty", {}},
        {"truncated", truncated},
        {"trailing byte", trailing},
        {"another version", wrongVersion},
        {"count beyond the data", hugeCount},
        {"empty identifier", emptyId},
        {"value above 1", parameterChunkWith (2.0)},
        {"value below 0", parameterChunkWith (-0.5)},
        {"not a number", parameterChunkWith (std::numeric_limits<double>::quiet_NaN())},
    };

    // One instance serves all cases, and the delay is checked after each, so a change is pinned on
    // the case that made it.
    for (const auto& [what, bytes] : cases)
    {
        EXPECT_EQ (writeChunk (*instance, parameterChunk, bytes), Result::invalidData) << what;
        EXPECT_NEAR (valueOf (*instance, delayId), 0.3, 1e-6) << what;
    }

    // A size past the bound, over a buffer that holds less: refused before a byte is read.
    const auto small = parameterChunkWith (0.5);
    EXPECT_EQ (instance->setChunk (parameterChunk, small.data(), static_cast<std::uint32_t> (nivra::maximumStateBytes + 1)), Result::invalidData);
    EXPECT_NEAR (valueOf (*instance, delayId), 0.3, 1e-6);

    // The same chunk the damaged ones were made from. That it is accepted shows the refusals above
    // were due to the damage.
    ASSERT_EQ (writeChunk (*instance, parameterChunk, parameterChunkWith (0.5)), Result::ok) << "the well-formed chunk";
    EXPECT_NEAR (valueOf (*instance, delayId), 0.5, 1e-6);
}

TEST_F (ChunkTest, ChunkHandsOverTheBytesItsSizeQueryMeasured)
{
    auto instance = createInstance();
    std::uint32_t size = 0;
    // Measures the state at the default delay, whose value text is "1000".
    ASSERT_EQ (instance->chunkSize (stateChunk, size), Result::ok);

    setDelay (*instance, 5); // a shorter value text: the state would now be smaller

    std::vector<char> bytes (size);
    std::uint32_t written = 0;
    ASSERT_EQ (instance->chunk (stateChunk, bytes.data(), size, written), Result::ok);
    ASSERT_EQ (written, size);
    // The value from the time of the size query, not the 5 ms set since: the bytes must fit the
    // buffer the host made from the measured size.
    EXPECT_EQ (stateXml (bytes)->getChildByAttribute ("id", delayId)->getIntAttribute ("value"), 1000);

    // Without a size query the chunk is taken now, and must fit.
    std::vector<char> tooSmall (4);
    EXPECT_EQ (instance->chunk (stateChunk, tooSmall.data(), 4, written), Result::bufferTooSmall);
    // On this failure the output tells how much room is needed, not how many bytes were written.
    EXPECT_GT (written, 4u) << "the size needed";
}
} // namespace aaxtest
