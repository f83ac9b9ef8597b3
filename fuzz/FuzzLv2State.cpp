// Whatever an LV2 host's retrieve hands the built module's state restore, loaded as the LV2
// test host loads it: the status says whether the state took (a refusal changes nothing, a
// success restores the tree the text held, a text holding a blob the processor takes is not
// refused), the delay stays within 0 to 1000 ms and the latency follows it within 0 to the
// rate, no framework assertion fails, and what the module saves afterwards restores into
// another instance as the same text.
//
// Input: byte 0 says what the host holds. Bit 0: a program number; bit 1: a state text; bits
// 2-3: the text's type (atom:String, atom:Chunk, atom:Int, a type nobody knows); bit 4: the
// text's size is one past any bound, and nothing readable is handed out; bits 5-7: the flags.
// Byte 1: bits 0-1 the program number's type (atom:Int, atom:Long, atom:String, atom:Float),
// bits 2-3 its size (4, 8, 2 or none), bits 4-5 which size past the bound. Bytes 2 to 9: the
// program number's bytes. The rest: the text's bytes, as the host hands them out.

#include "FuzzSupport.h"
#include "StateBlobRules.h"

#include <Lv2TestHost.h>
#include <VantrelTest.h>
#include <nivra/StateRestore.h>

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lv2_test;
using vantrel::fuzz::check;

namespace
{
constexpr double rate = 48000.0;

std::string stateKey() { return pluginUri() + ":StateString"; }
std::string programKey() { return pluginUri() + ":Program"; }

/** The world, and one instance that keeps the module's framework running between inputs. */
struct Session
{
    World world;
    std::unique_ptr<Instance> keeper;
};

Session* session = nullptr;

/** Preset 2 (40 ms), away from every default so that any change shows. */
const std::string& startingText()
{
    static const std::string text = []
    {
        const auto blob = vantrel::fuzz::envelope (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters preset="2"><PARAM id="customDelayMS" value="40"/></Parameters>)");
        const auto* first = static_cast<const char*> (blob.getData());
        return base64Encode (std::vector<char> (first, first + blob.getSize()));
    }();
    return text;
}

std::vector<char> withZero (const std::string& text)
{
    std::vector<char> bytes (text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

std::unique_ptr<Instance> startedInstance()
{
    auto instance = std::make_unique<Instance> (session->world, rate);
    check (instance->restoreProperty (stateKey(), LV2_ATOM__String, withZero (startingText())) == LV2_STATE_SUCCESS, "the starting state restores");
    return instance;
}

/** The text as the module's own reader must take it: a count, a dot and only characters of
    the framework's alphabet, up to the first zero byte. */
bool isCleanText (const std::string& text)
{
    const auto dot = text.find ('.');
    if (dot == 0 || dot == std::string::npos || text.find_first_not_of ("0123456789") != dot)
        return false;

    constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    return dot < 8 && text.find_first_not_of (alphabet, dot + 1) == std::string::npos;
}

/** What the saved text holds, its delay checked against its range. */
vantrel::fuzz::SavedFields savedFieldsOf (const std::string& stateText)
{
    const auto blob = base64Decode (stateText);
    const auto saved = vantrel::fuzz::readSavedFields (blob.data(), static_cast<int> (blob.size()));
    check (saved.has_value(), "the saved state holds a delay and a preset");
    check (saved->delayMs >= 0 && saved->delayMs <= 1000, "the delay stays within 0 to 1000 ms");
    check (saved->preset >= 0 && saved->preset <= 4, "the preset index stays within 0 to 4");
    return *saved;
}

/** The processor's own verdict on a blob, from this program's copy of it: what the module's
    copy must then take. Its rules are fuzz_state_blob's to check; this target checks the LV2
    layer in front of them. */
bool processorTakesBlob (const std::vector<char>& blob)
{
    static VantrelTest processor;
    const vantrel::fuzz::FrameworkAssertionTrap::Expected ownReading;
    const auto takes = nivra::canRestoreState (processor, blob.data(), blob.size());
    return takes && !ownReading.asserted();
}

void checkLatencyFollows (Instance& instance, int delayMs)
{
    const auto expected = VantrelTest::delayToSamples (delayMs, rate);
    const auto latency = instance.runUntilLatency (expected, std::chrono::seconds (5));
    check (latency >= 0 && latency <= static_cast<int> (rate), "the latency stays within 0 to the rate");
    check (latency == expected, "the latency follows the delay");
}

void warmUp()
{
    // The framework's long-lived objects are made here, not inside the first input.
    auto instance = startedInstance();
    checkLatencyFollows (*instance, 40);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::FrameworkAssertionTrap::install();

    session = new Session();
    session->keeper = std::make_unique<Instance> (session->world, rate);
    warmUp();

    // The instances go before the world, the keeper last, so the framework stops once.
    std::atexit ([]
                 { delete std::exchange (session, nullptr); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::uint8_t header[10] {};
    std::memcpy (header, data, std::min (size, sizeof (header)));
    const auto* textStart = reinterpret_cast<const char*> (data) + std::min (size, sizeof (header));
    const std::vector<char> textBytes (textStart, reinterpret_cast<const char*> (data) + size);

    const auto holdsProgram = (header[0] & 1u) != 0;
    const auto holdsText = (header[0] & 2u) != 0;
    const char* const textTypes[] = {LV2_ATOM__String, LV2_ATOM__Chunk, LV2_ATOM__Int, "urn:vantrel-fuzz:no-such-type"};
    const auto textType = (header[0] >> 2) & 3u;
    const auto claimsSize = (header[0] & 16u) != 0;
    const uint32_t flagChoices[] = {LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, 0, LV2_STATE_IS_POD, LV2_STATE_IS_PORTABLE, LV2_STATE_IS_NATIVE,
                                    0xffffffffu, LV2_STATE_IS_POD | LV2_STATE_IS_NATIVE, 0x80000000u};
    const auto flags = flagChoices[header[0] >> 5];

    const char* const programTypes[] = {LV2_ATOM__Int, LV2_ATOM__Long, LV2_ATOM__String, LV2_ATOM__Float};
    const auto programType = header[1] & 3u;
    const size_t programSizes[] = {4, 8, 2, 0};
    const auto programSize = programSizes[(header[1] >> 2) & 3u];
    const size_t pastTheBound[] = {size_t {2} << 20, SIZE_MAX, (size_t {1} << 32) + 5, size_t {1} << 40};

    std::vector<Instance::StoredValue> values;
    if (holdsProgram)
    {
        Instance::StoredValue program {programKey(), programTypes[programType], std::vector<char> (header + 2, header + 2 + programSize), flags};
        if (programSize == 0)
            program.claimedSize = 0;
        values.push_back (program);
    }
    if (holdsText)
    {
        Instance::StoredValue text {stateKey(), textTypes[textType], textBytes, flags};
        if (claimsSize)
            text.claimedSize = pastTheBound[(header[1] >> 4) & 3u];
        else if (textBytes.empty())
            text.claimedSize = 0;
        values.push_back (text);
    }

    // What the module must make of it: program 0 (its only one) in an integer of 4 or 8 bytes
    // takes, as the state it is; otherwise the text decides.
    int64_t programNumber = -1;
    if (programSize == 4)
    {
        int32_t number = 0;
        std::memcpy (&number, header + 2, sizeof (number));
        programNumber = number;
    }
    else if (programSize == 8)
    {
        std::memcpy (&programNumber, header + 2, sizeof (programNumber));
    }
    const auto takesProgram = holdsProgram && programType < 2 && programNumber == 0;
    const std::string text (textBytes.data(), static_cast<size_t> (std::find (textBytes.begin(), textBytes.end(), '\0') - textBytes.begin()));
    const auto blob = isCleanText (text) ? base64Decode (text) : std::vector<char>();
    const auto isTree = vantrel::fuzz::isParameterTree (blob.data(), static_cast<int> (blob.size()));
    const auto processorTakes = processorTakesBlob (blob);
    const auto usableText = holdsText && textType == 0 && !claimsSize && isCleanText (text) && processorTakes;

    auto instance = startedInstance();
    const auto before = instance->storeStateText();

    const auto status = instance->restoreValues (values);
    const auto after = instance->storeStateText();

    if (takesProgram)
    {
        check (status == LV2_STATE_SUCCESS, "the bundle's preset restores");
        check (after == before, "the bundle's preset is the state as it is");
    }
    else if (!holdsText)
    {
        check (status == LV2_STATE_ERR_NO_PROPERTY, "no state text is reported as a missing property");
    }
    else if (textType != 0)
    {
        check (status == LV2_STATE_ERR_BAD_TYPE, "a text of another type is reported as a bad type");
    }
    else if (usableText)
    {
        check (status == LV2_STATE_SUCCESS, "a usable state is not refused");
    }

    if (status != LV2_STATE_SUCCESS)
    {
        check (after == before, "a refused restore changes nothing");
    }
    else if (!takesProgram)
    {
        check (isTree, "only a parameter tree restores");
        check (processorTakes, "only a blob the processor takes restores");
        check (savedFieldsOf (after).preset == vantrel::fuzz::storedPresetOf (blob.data(), static_cast<int> (blob.size())),
               "a restored state keeps its own preset index");
    }

    const auto delay = savedFieldsOf (after).delayMs;
    checkLatencyFollows (*instance, delay);
    check (instance->storeStateText() == after, "saving twice gives the same text");
    instance.reset();

    // Into another instance: the one that lives across inputs, with whatever the last left.
    auto& other = *session->keeper;
    check (other.restoreProperty (stateKey(), LV2_ATOM__String, withZero (after)) == LV2_STATE_SUCCESS, "a saved state restores");
    check (other.storeStateText() == after, "a saved state restores to the same text");
    checkLatencyFollows (other, delay);

    return 0;
}
