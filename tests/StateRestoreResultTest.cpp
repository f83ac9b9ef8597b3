#include "helpers/ProcessorFixture.h"

#include <nivra/StateRestore.h>

#include <string>
#include <vector>

namespace
{
juce::MemoryBlock envelope (const juce::String& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = static_cast<juce::uint32> (text.getNumBytesAsUTF8());
    block.append (&length, 4);
    block.append (text.toRawUTF8(), length + 1);
    return block;
}

const juce::String header {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"};

struct RestoreCase
{
    std::string what;
    juce::MemoryBlock blob;
    bool takes;
    int delayAfter;
    int presetAfter;
};

using StateRestoreResultTest = ProcessorFixture;
} // namespace

// restoreState says whether the state took, and a state it refuses changes nothing; the
// check a binding makes before its framework restores agrees with it on every row.
TEST_F (StateRestoreResultTest, TellsWhetherTheStateTook)
{
    const auto valid = envelope (header + "<Parameters preset=\"2\"><PARAM id=\"customDelayMS\" value=\"40\"/></Parameters>");

    std::vector<RestoreCase> cases {
        {"a state this version writes", valid, true, 40, 2},
        {"without its last byte, the zero", {valid.getData(), valid.getSize() - 1}, true, 40, 2},
        {"an earlier version's, without a preset", envelope (header + "<Parameters><PARAM id=\"customDelayMS\" value=\"300\"/></Parameters>"), true, 300, 4},
        {"the root in capitals", envelope ("<PARAMETERS preset=\"3\"><PARAM id=\"customDelayMS\" value=\"120\"/></PARAMETERS>"), true, 120, 3},
        {"garbage", juce::MemoryBlock (64, true), false, 250, 4},
        {"another root", envelope ("<Settings preset=\"2\"><PARAM id=\"customDelayMS\" value=\"40\"/></Settings>"), false, 250, 4},
        // The framework's reader takes these names as tokens, its elements assert on them.
        {"a tag starting with a digit", envelope ("<Parameters preset=\"2\"><1PARAM id=\"customDelayMS\" value=\"40\"/></Parameters>"), false, 250, 4},
        {"a root starting with a dot", envelope ("<.Parameters preset=\"2\"/>"), false, 250, 4},
        {"an attribute starting with a hyphen", envelope ("<Parameters -preset=\"2\"><PARAM id=\"customDelayMS\" value=\"40\"/></Parameters>"), false, 250, 4},
        {"a tag name after a gap and a comment", envelope ("<Parameters preset=\"2\">< <!-- x --> 9PARAM/></Parameters>"), false, 250, 4},
        // After an unclosed comment the reader reads on right behind it, and reads no quoted
        // value: what stands in the quotes becomes the next attribute's name.
        {"an attribute behind an unclosed comment", envelope ("<Parameters <!--7preset=\"2\"/>"), false, 250, 4},
        {"a name inside a value behind an unclosed comment", envelope ("<Parameters <!--preset=\"1x=\"b\"/>"), false, 250, 4},
    };

    for (size_t length = 0; length + 1 < valid.getSize(); ++length)
        cases.push_back ({"cut to " + std::to_string (length) + " bytes", {valid.getData(), length}, false, 250, 4});

    for (const auto& c : cases)
    {
        setDelay (250);
        ASSERT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
        const auto before = saveState();

        EXPECT_EQ (nivra::canRestoreState (*plugin, c.blob.getData(), c.blob.getSize()), c.takes) << c.what;
        EXPECT_EQ (nivra::restoreState (*plugin, c.blob.getData(), c.blob.getSize()), c.takes) << c.what;
        EXPECT_EQ (processor.delayParameter->get(), c.delayAfter) << c.what;
        EXPECT_EQ (processor.presetIndex, c.presetAfter) << c.what;

        if (!c.takes)
        {
            EXPECT_EQ (saveState(), before) << c.what << ": a refused state changes nothing";
        }
    }
}

// Past the bound a state is refused before a byte of it is read: the size here claims more
// than the buffer holds, which the address sanitizer would catch being read.
TEST_F (StateRestoreResultTest, StatePastTheBoundIsRefusedUnread)
{
    const auto valid = envelope ("<Parameters preset=\"2\"><PARAM id=\"customDelayMS\" value=\"40\"/></Parameters>");
    setDelay (250);
    const auto before = saveState();

    EXPECT_FALSE (nivra::canRestoreState (*plugin, valid.getData(), nivra::maximumStateBytes + 1));
    EXPECT_FALSE (nivra::restoreState (*plugin, valid.getData(), nivra::maximumStateBytes + 1));
    EXPECT_EQ (saveState(), before);
}
