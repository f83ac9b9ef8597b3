/*
 * Saves and restores the processor's state through its binary form and checks that delay and
 * preset survive, that damaged or foreign data changes nothing, and that a saved state reads back
 * to the same bytes. Helpers build envelopes by hand, so the header, length and text can be
 * damaged one at a time, and parseBlob opens saved ones for inspection. Tests that need a given
 * preset set the delay first, because a delay change marks the preset as custom.
 */
#include "helpers/ProcessorFixture.h"

#include <cstring>
#include <string>

namespace
{
// The framework's binary envelope, written by hand so damaged variants can be made.
juce::MemoryBlock envelope (const juce::String& text, juce::uint32 magic = 0x21324356, std::optional<juce::int32> lengthField = {})
{
    // Four bytes of magic, four of length, the text and a closing zero: 9 bytes more than the
    // text. writeInt stores the low byte first, as the reader expects.
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    const auto utf8 = text.toRawUTF8();
    const auto length = static_cast<juce::int32> (std::strlen (utf8));
    // Replaces only the number in the header. The whole text is still written, so the field can
    // claim less or more than is there.
    out.writeInt (lengthField.value_or (length));
    out.write (utf8, static_cast<size_t> (length));
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The text's bytes as they stand, UTF-8 or not.
juce::MemoryBlock rawEnvelope (const std::string& bytes)
{
    // Takes the bytes from a std::string, because a juce::String is meant to hold valid UTF-8 and
    // could not carry the damaged text unchanged.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (bytes.size()));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// presetAttribute goes in right behind the tag name, so it has to bring its own leading space, as
// in " preset=\"2\"". An empty one leaves the root without attributes.
juce::String treeXml (const juce::String& rootTag, int delayMs, const juce::String& presetAttribute)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + rootTag + presetAttribute + "><PARAM id=\"customDelayMS\" value=\"" + juce::String (delayMs) + "\"/></" + rootTag + ">";
}

// Checks neither magic nor length field, so it suits blobs the processor saved itself. Returns
// null for text that isn't XML.
std::unique_ptr<juce::XmlElement> parseBlob (const juce::MemoryBlock& block)
{
    const auto size = block.getSize();
    // Below 9 bytes the subtraction further down would wrap round, as the size is unsigned.
    if (size < 9)
        return {};
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (size - 9)));
}

class StateRoundTripTest : public ProcessorFixture
{
};
} // namespace

TEST_F (StateRoundTripTest, SavedBlobIsTheEnvelopeAroundTheTreeWithThePreset)
{
    setDelay (250);
    // Set after the delay, whose change callback would otherwise overwrite it with the custom
    // index.
    processor.presetIndex = 3;
    const auto block = saveState();

    ASSERT_GE (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u) << "magic \"VC2!\"";
    // The length field counts the text alone, without the 8 bytes before it and the zero behind
    // it.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0) << "text is zero-terminated";

    const auto xml = parseBlob (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "3");
    const auto* param = xml->getChildByAttribute ("id", "customDelayMS");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getDoubleAttribute ("value"), 250.0);
}

TEST_F (StateRoundTripTest, RestoreBringsBackDelayAndPresetIntoANewInstance)
{
    setDelay (283);
    processor.presetIndex = 3;
    const auto block = saveState();

    // A second instance starts from the defaults, so the values checked below can only come from
    // the blob.
    std::unique_ptr<juce::AudioProcessor> other (createPluginFilter());
    auto& restored = dynamic_cast<VantrelTest&> (*other);
    other->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (restored.delayParameter->get(), 283);
    EXPECT_EQ (restored.presetIndex, 3) << "the stored index overrides the custom index set by the change callback";

    other->prepareToPlay (48000.0, 512);
    // In exact arithmetic 283 ms at 48000 Hz is 13584 samples. The expected latency is one lower,
    // so keep the literal rather than computing it from the delay.
    EXPECT_EQ (other->getLatencySamples(), 13583);
}

TEST_F (StateRoundTripTest, PresetAttributeIsWrittenOnceAfterARestore)
{
    restoreState (envelope (treeXml ("Parameters", 40, " preset=\"2\"")));
    // Differs from the restored 2, so a stale attribute kept from the restored tree would show.
    processor.presetIndex = 1;

    const auto xml = parseBlob (saveState());
    ASSERT_NE (xml, nullptr);
    // The count catches a second attribute written beside the restored one, which looking it up by
    // name would miss.
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("preset"), "1");
}

namespace
{
struct PresetAttributeCase
{
    // Spliced into the root tag as it stands, which lets a row leave the attribute out or misspell
    // it.
    const char* attribute;
    int expectedIndex;
};

void PrintTo (const PresetAttributeCase& c, std::ostream* os) { *os << "[" << c.attribute << "]"; }

// ProcessorFixture is already a test class, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class PresetAttributeTest : public ProcessorFixture, public ::testing::WithParamInterface<PresetAttributeCase>
{
};
} // namespace

// " +3" reads as 3, since leading space and a plus sign are accepted, and "abc" reads as 0, since
// it has no digits. 9 and -1 fall outside the table and become custom. "Preset" with a capital
// counts as missing, because attribute names are matched by case, unlike the root tag.
TEST_P (PresetAttributeTest, RestoredIndexIsReadAsADecimalWithinTheTable)
{
    // Not the custom index, so the rows that expect custom can't pass on the starting value.
    processor.presetIndex = 0;
    restoreState (envelope (treeXml ("Parameters", 500, GetParam().attribute)));

    EXPECT_EQ (processor.delayParameter->get(), 500);
    EXPECT_EQ (processor.presetIndex, GetParam().expectedIndex);
}

// Values outside the table are kept as custom so nothing indexes the preset tables out of range.
INSTANTIATE_TEST_SUITE_P (Attributes,
                          PresetAttributeTest,
                          ::testing::Values (PresetAttributeCase {" preset=\"1\"", 1},
                                             PresetAttributeCase {" preset=\" +3\"", 3},
                                             PresetAttributeCase {"", VantrelTest::customPresetIndex},
                                             PresetAttributeCase {" Preset=\"2\"", VantrelTest::customPresetIndex},
                                             PresetAttributeCase {" preset=\"abc\"", 0},
                                             PresetAttributeCase {" preset=\"9\"", VantrelTest::customPresetIndex},
                                             PresetAttributeCase {" preset=\"-1\"", VantrelTest::customPresetIndex}));

TEST_F (StateRoundTripTest, RootTagIsMatchedWithoutRegardToCase)
{
    restoreState (envelope (treeXml ("PARAMETERS", 120, " preset=\"3\"")));

    EXPECT_EQ (processor.delayParameter->get(), 120);
    EXPECT_EQ (processor.presetIndex, 3);
}

// The narrowest and widest characters of each UTF-8 length: a strict reader must still take them.
TEST_F (StateRoundTripTest, AttributesInEveryUtf8LengthAreTaken)
{
    // The note attribute only carries the characters. A refused blob would leave delay and preset
    // as they were, so 77 and 2 show that the whole text was accepted.
    restoreState (rawEnvelope ("<Parameters preset=\"2\" note=\"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"
                               "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"><PARAM id=\"customDelayMS\" value=\"77\"/></Parameters>"));

    EXPECT_EQ (processor.delayParameter->get(), 77);
    EXPECT_EQ (processor.presetIndex, 2);
}

namespace
{
// Made on demand: blocks that outlive main() would trip the framework's leak detector.
struct IgnoredBlob
{
    const char* what;
    // A plain function pointer, to which lambdas without captures convert; the block is built when
    // the test body calls it and gone when the test ends.
    juce::MemoryBlock (*make)();
};

void PrintTo (const IgnoredBlob& c, std::ostream* os) { *os << c.what; }

class IgnoredBlobTest : public ProcessorFixture, public ::testing::WithParamInterface<IgnoredBlob>
{
};

// Copies the first bytes of the block; size must not exceed the block's own.
juce::MemoryBlock truncated (const juce::MemoryBlock& block, size_t size)
{
    return {block.getData(), size};
}
} // namespace

TEST_P (IgnoredBlobTest, DamagedOrForeignStateChangesNothing)
{
    // No blob carries 321, and a tree without a delay would reset it to 1000, so even a partial
    // restore shows.
    setDelay (321);
    processor.presetIndex = 1;

    restoreState (GetParam().make());

    EXPECT_EQ (processor.delayParameter->get(), 321);
    EXPECT_EQ (processor.presetIndex, 1);
}

// The cuts fall at chosen places: 8 bytes is a header with no text or closing zero, and 40 bytes
// leaves 32 of text, which ends inside the XML declaration. The length rows keep the full text, so
// only the field can be the reason for refusal. Zero and negative lengths are refused, while one
// that is too large is accepted.
INSTANTIATE_TEST_SUITE_P (
    Blobs,
    IgnoredBlobTest,
    ::testing::Values (
        IgnoredBlob {"empty", []
                     { return juce::MemoryBlock(); }},
        IgnoredBlob {"eight bytes", []
                     { return truncated (envelope (treeXml ("Parameters", 5, "")), 8); }},
        IgnoredBlob {"wrong magic", []
                     { return envelope (treeXml ("Parameters", 5, ""), 0x21324357); }},
        IgnoredBlob {"zero length", []
                     { return envelope (treeXml ("Parameters", 5, ""), 0x21324356, 0); }},
        IgnoredBlob {"negative length", []
                     { return envelope (treeXml ("Parameters", 5, ""), 0x21324356, -5); }},
        IgnoredBlob {"foreign root", []
                     { return envelope (treeXml ("Settings", 5, " preset=\"2\"")); }},
        IgnoredBlob {"not XML", []
                     { return envelope ("Parameters customDelayMS=5"); }},
        IgnoredBlob {"cut inside the text", []
                     { return truncated (envelope (treeXml ("Parameters", 5, " preset=\"2\"")), 40); }},
        // The framework's XML reader would read past the end of the text in these.
        IgnoredBlob {"text ending inside a character", []
                     { return rawEnvelope ("<Parameters preset=\"2\">\xe2"); }},
        IgnoredBlob {"quote ending inside a character", []
                     { return rawEnvelope ("<Parameters preset=\"\xf4"); }},
        IgnoredBlob {"character reference cut off at the end", []
                     { return rawEnvelope ("<Parameters preset=\"1\"><PARAM id=\"customDelayMS\" value=\"5\"/>&#x"); }},
        IgnoredBlob {"character reference cut off inside an entity", []
                     { return envelope ("<Parameters>&<a>&#x0;</Parameters>"); }},
        // The framework's strings overrun their buffers when copying overlong characters.
        IgnoredBlob {"overlong characters in an attribute", []
                     { return rawEnvelope ("<Parameters preset=\"2\" x=\"\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\xe0\x80\xb1\"><PARAM id=\"customDelayMS\" value=\"5\"/></Parameters>"); }},
        IgnoredBlob {"overlong characters in a character reference", []
                     { return rawEnvelope ("<Parameters preset=\"2\" x=\"&#x\xf0\x80\x80\xb1\xf0\x80\x80\xb1\xf0\x80\x80\xb1\xf0\x80\x80\xb1\xf0\x80\x80\xb1\xf0\x80\x80\xb1;\"><PARAM id=\"customDelayMS\" value=\"5\"/></Parameters>"); }},
        IgnoredBlob {"encoded surrogate", []
                     { return rawEnvelope ("<Parameters preset=\"2\" x=\"\xed\xa0\x80\"><PARAM id=\"customDelayMS\" value=\"5\"/></Parameters>"); }},
        IgnoredBlob {"code point above U+10FFFF", []
                     { return rawEnvelope ("<Parameters preset=\"2\" x=\"\xf4\x90\x80\x80\"><PARAM id=\"customDelayMS\" value=\"5\"/></Parameters>"); }},
        // ... and loop for ever on these.
        IgnoredBlob {"processing instruction between texts", []
                     { return envelope ("<?xml version=\"1.0\"?> <Parameters preset=\"1\">a<?x?>b</Parameters>"); }},
        IgnoredBlob {"entity holding a processing instruction", []
                     { return envelope ("<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY e \"<a>x<?y?>z</a>\">]><Parameters>&e;</Parameters>"); }}));

namespace
{
struct LooseValueCase
{
    const char* what;
    // Children of the root as raw XML, so a row can leave the delay out or give it twice.
    const char* params;
    // Where this equals delayAfter, the restore doesn't change the parameter and no change
    // callback can correct the stored text: 40.2 restored onto 40 must still be saved as 40.
    int delayBefore;
    int delayAfter;
};

void PrintTo (const LooseValueCase& c, std::ostream* os) { *os << c.what; }

class LooseValueTest : public ProcessorFixture, public ::testing::WithParamInterface<LooseValueCase>
{
};
} // namespace

// A restored value the parameter rounds or clamps, or one that is missing, is saved as the
// value the processor really has, so the saved state reads back to itself.
TEST_P (LooseValueTest, SavedStateHoldsTheValueTheParameterTook)
{
    const auto c = GetParam();
    setDelay (c.delayBefore);
    restoreState (envelope (juce::String ("<?xml version=\"1.0\"?><Parameters preset=\"2\">") + c.params + "</Parameters>"));
    // Has to hold before the saved text is compared, since that comparison assumes delayAfter is
    // what the processor really has.
    ASSERT_EQ (processor.delayParameter->get(), c.delayAfter);

    const auto saved = saveState();
    const auto xml = parseBlob (saved);
    ASSERT_NE (xml, nullptr);
    // The framework takes the value from the last child with the parameter's id.
    const juce::XmlElement* param = nullptr;
    // Runs on after a match so that the last one wins: with 7 and then 9 in the tree, the 9
    // counts.
    for (const auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "customDelayMS")
            param = child;
    ASSERT_NE (param, nullptr);
    // The fallback of -1 lies outside the delay's range, so a missing value can't pass for a real
    // one.
    EXPECT_EQ (param->getDoubleAttribute ("value", -1.0), static_cast<double> (c.delayAfter));

    std::unique_ptr<juce::AudioProcessor> other (createPluginFilter());
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (dynamic_cast<VantrelTest&> (*other).delayParameter->get(), c.delayAfter);
    juce::MemoryBlock again;
    other->getStateInformation (again);
    // Compares whole blocks, so a change in the preset, the order of children or the number format
    // fails as well.
    EXPECT_EQ (again, saved) << "the saved state does not read back to the same bytes";
}

// 283.4 rounds to 283, 5000 is clamped to 1000, and with no delay in the tree the parameter goes
// from 40 to its default of 1000.
INSTANTIATE_TEST_SUITE_P (
    Values,
    LooseValueTest,
    ::testing::Values (LooseValueCase {"a fraction of the current delay", "<PARAM id=\"customDelayMS\" value=\"40.2\"/>", 40, 40},
                       LooseValueCase {"a fraction of another delay", "<PARAM id=\"customDelayMS\" value=\"283.4\"/>", 40, 283},
                       LooseValueCase {"a delay beyond the range", "<PARAM id=\"customDelayMS\" value=\"5000\"/>", 1000, 1000},
                       LooseValueCase {"no delay at all", "", 40, 1000},
                       LooseValueCase {"the delay twice", "<PARAM id=\"customDelayMS\" value=\"7\"/><PARAM id=\"customDelayMS\" value=\"9\"/>", 40, 9}));

TEST_F (StateRoundTripTest, LengthFieldLargerThanTheDataReadsOnlyWhatIsThere)
{
    const auto text = treeXml ("Parameters", 60, " preset=\"2\"");
    // Claims 1073741824 bytes for a text far shorter than that. Reading has to be limited by the
    // size of the block, and the state is still taken.
    restoreState (envelope (text, 0x21324356, 1 << 30));

    EXPECT_EQ (processor.delayParameter->get(), 60);
    EXPECT_EQ (processor.presetIndex, 2);
}
