/*
 * Checks what the module tells a host about itself at registration, and that its instances then
 * keep to it. The description tests read a recorded registration: names, call order, and one
 * component per channel layout with its properties. Tests with declining hosts register again with
 * a recorder of their own, leaving the shared record alone. The last group initialises real
 * instances with offered and other format pairs and runs audio through those accepted.
 */
#include "AaxTestHost.h"

#include <algorithm>
#include <set>
#include <vector>

namespace aaxtest
{
namespace
{
    // What one layout must register. A single format is enough, as input and output are expected
    // to be the same.
    struct ComponentCase
    {
        StemFormat format;
        std::uint32_t nativeId;
        std::uint32_t audioSuiteId;
    };

    // The IDs are the characters 'j', 'c' or 'y', then one letter per layout.
    const ComponentCase expectedComponents[] {
        {StemFormat::mono, fourCharCode ("jcbb"), fourCharCode ("jybb")},
        {StemFormat::stereo, fourCharCode ("jccc"), fourCharCode ("jycc")},
    };

    // Collects the pairs without regard to registration order. A set drops duplicates, so a caller
    // who cares about them has to count the components as well. A missing property is read as the
    // format with value 0.
    std::set<std::pair<StemFormat, StemFormat>> formatPairs (const host::EffectRecord& effect)
    {
        std::set<std::pair<StemFormat, StemFormat>> pairs;

        for (const auto& component : effect.components)
            pairs.emplace (static_cast<StemFormat> (component.property (Property::inputStemFormat).value_or (0)),
                           static_cast<StemFormat> (component.property (Property::outputStemFormat).value_or (0)));

        return pairs;
    }
} // namespace

TEST (EffectDescriptionTest, DescribesOneEffectWithTheBuildIdentity)
{
    const auto& description = registeredDescription();

    ASSERT_EQ (description.effects.size(), 1u);
    EXPECT_EQ (description.effects.front().first, "com.Orrisby.Vantrel");
    EXPECT_EQ (description.manufacturerNames, std::vector<std::string> {"Orrisby"});
    EXPECT_EQ (description.packageNames, (std::vector<std::string> {"Vantrel", "Vantrel"}));
    EXPECT_EQ (description.packageVersions, std::vector<std::uint32_t> {0x00010204u});

    const std::vector<std::string> order {"newDescriptor", "addEffect", "setManufacturerName",
                                          "addPackageName", "addPackageName", "setPackageVersion"};
    // Compares the whole sequence, so an additional, missing or reordered call fails. The two
    // addPackageName entries belong to the two equal names above.
    EXPECT_EQ (description.collectionCalls, order);

    const auto& effect = registeredEffect();
    EXPECT_EQ (effect.names, std::vector<std::string> {"Vantrel"}) << "one name, no duplicates";
    EXPECT_EQ (effect.categories, std::vector<std::uint32_t> {0u}) << "category none";
    EXPECT_TRUE (effect.resources.empty()) << "no page table";
    EXPECT_NE (effect.createGui, nullptr);
    EXPECT_NE (effect.createParameters, nullptr);
}

TEST (EffectDescriptionTest, OffersExactlyMonoToMonoAndStereoToStereo)
{
    const std::set<std::pair<StemFormat, StemFormat>> expected {
        {StemFormat::mono, StemFormat::mono},
        {StemFormat::stereo, StemFormat::stereo},
    };

    // No mono-to-stereo, surround or ambisonic component.
    EXPECT_EQ (formatPairs (registeredEffect()), expected);
    // The set alone would not show a repeat: mono registered twice plus stereo still gives two
    // pairs, but three components.
    EXPECT_EQ (registeredEffect().components.size(), 2u) << "each pair once";
}

TEST (EffectDescriptionTest, EachComponentCarriesItsIdsAndCapabilitiesOnce)
{
    for (const auto& expected : expectedComponents)
    {
        const auto& components = registeredEffect().components;
        // Looks the component up by input format, so the order of registration does not matter. A
        // component without that property never matches, as an empty optional equals no value.
        const auto found = std::find_if (components.begin(), components.end(), [&] (const auto& component)
                                         { return component.property (Property::inputStemFormat) == static_cast<std::uint32_t> (expected.format); });

        // Must come before the iterator is dereferenced. A failure ends the test, so later layouts
        // are not checked.
        ASSERT_NE (found, components.end()) << host::toString (expected.format);
        const auto& component = *found;
        SCOPED_TRACE (host::toString (expected.format));

        // The search has settled the input format and the checks below cover eight more
        // properties. With exactly nine entries, finding all nine leaves no room for an extra or
        // repeated one.
        EXPECT_EQ (component.properties.size(), 9u) << "no property beyond the nine, none twice";
        EXPECT_EQ (component.property (Property::outputStemFormat), static_cast<std::uint32_t> (expected.format));
        EXPECT_EQ (component.property (Property::manufacturerId), 0x4F726279u);
        EXPECT_EQ (component.property (Property::productId), 0x436D7730u);
        EXPECT_EQ (component.property (Property::plugInIdNative), expected.nativeId)
            << host::fourCharText (component.property (Property::plugInIdNative).value_or (0));
        EXPECT_EQ (component.property (Property::plugInIdAudioSuite), expected.audioSuiteId)
            << host::fourCharText (component.property (Property::plugInIdAudioSuite).value_or (0));
        EXPECT_EQ (component.property (Property::canBypass), 1u);
        EXPECT_EQ (component.property (Property::multiMonoSupport), 1u);
        EXPECT_EQ (component.property (Property::observesTransportState), 1u);
    }
}

// A host that turns down some formats, and the pairs that should remain on offer.
struct DeclinedCase
{
    const char* what;
    std::vector<StemFormat> declined;
    std::set<std::pair<StemFormat, StemFormat>> offered;
};

// GoogleTest finds this through the type's namespace and prints the text instead of the raw bytes
// of the struct.
void PrintTo (const DeclinedCase& c, std::ostream* os) { *os << c.what; }

class DeclinedFormatTest : public ::testing::TestWithParam<DeclinedCase>
{
};

TEST_P (DeclinedFormatTest, FormatsTheHostDeclinesAreNotOffered)
{
    TestHostServices host;
    host.declined = GetParam().declined;

    host::DescriptionRecorder recorder;
    ASSERT_EQ (loadedModule().registerPlugin (&host, &recorder), Result::ok);
    // The effect itself is registered even when both formats are declined; it then has no
    // components, as in the last case below.
    ASSERT_EQ (recorder.record().effects.size(), 1u);
    EXPECT_EQ (formatPairs (recorder.record().effects.front().second), GetParam().offered);
}

// Declining formats that are not offered anyway changes nothing, and declining one of the two
// leaves the other in place.
INSTANTIATE_TEST_SUITE_P (Hosts,
                          DeclinedFormatTest,
                          ::testing::Values (DeclinedCase {"surround declined", {StemFormat::surround51, StemFormat::quad}, {{StemFormat::mono, StemFormat::mono}, {StemFormat::stereo, StemFormat::stereo}}},
                                             DeclinedCase {"stereo declined", {StemFormat::stereo}, {{StemFormat::mono, StemFormat::mono}}},
                                             DeclinedCase {"mono declined", {StemFormat::mono}, {{StemFormat::stereo, StemFormat::stereo}}},
                                             DeclinedCase {"both declined", {StemFormat::mono, StemFormat::stereo}, {}}));

TEST (EffectDescriptionTest, RegistrationWithoutACollectionIsRefused)
{
    EXPECT_EQ (loadedModule().registerPlugin (&hostServices(), nullptr), Result::invalidArgument);
}
} // namespace aaxtest

namespace aaxtest
{
struct InstanceFormatCase
{
    StemFormat input, output;
    Result expected;
};

void PrintTo (const InstanceFormatCase& c, std::ostream* os)
{
    *os << host::toString (c.input) << " -> " << host::toString (c.output);
}

// Combines the host fixture with parameters. TestWithParam would bring in a second GoogleTest base
// class, so only the parameter interface is added.
class InstanceFormatTest : public AaxHostTest, public ::testing::WithParamInterface<InstanceFormatCase>
{
};

TEST_P (InstanceFormatTest, InstancesRunOnlyThePairsOffered)
{
    const auto c = GetParam();
    // Made by hand because initialize is expected to fail for some pairs and its result is what is
    // being tested.
    host::InstancePtr instance (registeredEffect().createParameters());
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->initialize (&controller, c.input, c.output), c.expected);

    if (c.expected != Result::ok)
    {
        EXPECT_EQ (instance->setAudioConfiguration (48000.0, 64), Result::notReady) << "a refused pair leaves the instance unusable";
        return;
    }

    // Every channel of the pair passes through.
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 64), Result::ok);
    // Both buffers always have two channels, even for a mono instance, so the test can look at the
    // channel it should leave alone. The outputs start at 9.0, a value that appears in neither
    // input.
    std::vector<std::vector<float>> in (2, std::vector<float> (64, 0.25f)), out (2, std::vector<float> (64, 9.0f));
    // A different value from the first channel, so swapped channels would show.
    in[1].assign (64, -0.5f);
    const float* inputs[] {in[0].data(), in[1].data()};
    float* outputs[] {out[0].data(), out[1].data()};
    instance->process (inputs, outputs, 64);

    EXPECT_EQ (out[0], in[0]);
    // For stereo both sides are true. For mono an untouched second channel holds 9.0 against an
    // input of -0.5, so both sides are false.
    EXPECT_EQ (out[1] == in[1], c.output == StemFormat::stereo) << "a mono instance writes one channel only";
}

// Mono to stereo and stereo to mono are refused although each format is accepted when paired with
// itself.
INSTANTIATE_TEST_SUITE_P (Pairs,
                          InstanceFormatTest,
                          ::testing::Values (InstanceFormatCase {StemFormat::mono, StemFormat::mono, Result::ok},
                                             InstanceFormatCase {StemFormat::stereo, StemFormat::stereo, Result::ok},
                                             InstanceFormatCase {StemFormat::mono, StemFormat::stereo, Result::unsupported},
                                             InstanceFormatCase {StemFormat::stereo, StemFormat::mono, Result::unsupported},
                                             InstanceFormatCase {StemFormat::surround51, StemFormat::surround51, Result::unsupported},
                                             InstanceFormatCase {StemFormat::ambisonics1, StemFormat::ambisonics1, Result::unsupported},
                                             InstanceFormatCase {StemFormat::none, StemFormat::stereo, Result::unsupported}));
} // namespace aaxtest
