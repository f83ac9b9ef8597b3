// What a host learns from the module before it makes an instance, and how creation fails.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace clap_test;

namespace
{
// Building a std::string from a null pointer is undefined, so a missing feature is turned into
// visible text before it is compared or printed.
std::string orEmpty (const char* text) { return text != nullptr ? text : "<null>"; }
} // namespace

TEST (ClapEntry, DeclaresVersionOneTwoZeroAndAnswersOnlyThePluginFactory)
{
    const auto& entry = ClapModule::get().entry();

    EXPECT_EQ (entry.clap_version.major, 1u);
    EXPECT_EQ (entry.clap_version.minor, 2u);
    EXPECT_EQ (entry.clap_version.revision, 0u);

    EXPECT_NE (entry.get_factory ("clap.plugin-factory"), nullptr);

    // Each of these differs from the real id by a whole name, a version suffix or only its case,
    // so a prefix match or a case-insensitive one would be caught.
    for (const auto* other : {"clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1", "clap.plugin-factory/2", "CLAP.PLUGIN-FACTORY", ""})
        EXPECT_EQ (entry.get_factory (other), nullptr) << "answered for \"" << other << "\"";
}

TEST (ClapDescriptor, OnlyIndexZeroHasADescriptor)
{
    const auto& factory = ClapModule::get().factory();
    EXPECT_NE (factory.get_plugin_descriptor (&factory, 0), nullptr);

    // The last two indices turn negative when read as a signed 32-bit int, so a signed "less than
    // one" check would wrongly accept them.
    for (const auto index : {1u, 2u, 1000u, 0x80000000u, 4294967295u})
        EXPECT_EQ (factory.get_plugin_descriptor (&factory, index), nullptr) << "index " << index;
}

TEST (ClapDescriptor, CarriesTheBuildIdentity)
{
    const auto& factory = ClapModule::get().factory();
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);

    const auto* descriptor = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);

    EXPECT_EQ (descriptor->clap_version.major, 1u);
    EXPECT_EQ (descriptor->clap_version.minor, 2u);
    EXPECT_EQ (descriptor->clap_version.revision, 0u);

    // Each pointer travels with its field name so that a failure says which field is wrong.
    const std::pair<const char*, const char*> fields[] = {
        {"id", descriptor->id},
        {"name", descriptor->name},
        {"vendor", descriptor->vendor},
        {"url", descriptor->url},
        {"manual_url", descriptor->manual_url},
        {"support_url", descriptor->support_url},
        {"version", descriptor->version},
        {"description", descriptor->description},
    };
    // Matched to the fields by position: entry 6, "1.2.4", belongs to version. The loop runs over
    // the fields, so a field added above needs its value added here at the same place.
    const char* const expected[] = {"org.Orrisby.Vantrel", "Vantrel", "Orrisby", "", "", "", "1.2.4", "Vantrel"};

    for (size_t i = 0; i < std::size (fields); ++i)
    {
        // Empty url fields must be empty strings: hosts read them without checking.
        ASSERT_NE (fields[i].second, nullptr) << fields[i].first << " is absent";
        EXPECT_STREQ (fields[i].second, expected[i]) << fields[i].first;
    }

    // The feature list ends at a null pointer, so exactly one feature means text at index 0 and
    // null at index 1.
    ASSERT_NE (descriptor->features, nullptr);
    EXPECT_STREQ (orEmpty (descriptor->features[0]).c_str(), "audio-effect");
    EXPECT_EQ (descriptor->features[1], nullptr) << "a second feature: " << orEmpty (descriptor->features[1]);
}

class ClapCreation : public ::testing::TestWithParam<const char*>
{
};

TEST_P (ClapCreation, AnyOtherIdPrintsTheWarningAndMakesNothing)
{
    const auto& factory = ClapModule::get().factory();
    TestHost host;

    ::testing::internal::CaptureStdout();
    // Only the creation call sits between the start and end of the capture, so the text compared
    // below comes from that call alone.
    const auto* plugin = factory.create_plugin (&factory, host.get(), GetParam());
    const auto printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (plugin, nullptr);
    // The whole output must match, newline included, so a second warning would fail too. The
    // requested id is quoted as given: the empty one appears as ''.
    EXPECT_EQ (printed, "Warning: CLAP asked for plugin_id '" + std::string (GetParam()) + "' and JuceCLAPWrapper ID is 'org.Orrisby.Vantrel'\n");

    // The null check above does not stop the test, so an instance made by mistake still has to be
    // released here.
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

// The comparison is exact and case-sensitive.
const char* const wrongIds[] = {
    "org.orrisby.vantrel",
    "ORG.ORRISBY.VANTREL",
    "org.Orrisby.Vantrel ",
    "org.Orrisby.Vantre",
    "org.Orrisby.Vantrel2",
    "com.Orrisby.Vantrel",
    "",
};

INSTANTIATE_TEST_SUITE_P (WrongIds, ClapCreation, ::testing::ValuesIn (wrongIds));

// GoogleTest names the parameterised suite WrongIds/ClapCreation, so this plain ClapCreation suite
// stays separate from it, and a filter of ClapCreation.* selects only this test.
TEST (ClapCreation, TheRightIdMakesAnInstanceQuietly)
{
    const auto& factory = ClapModule::get().factory();
    TestHost host;

    ::testing::internal::CaptureStdout();
    const auto* plugin = factory.create_plugin (&factory, host.get(), "org.Orrisby.Vantrel");
    const auto printed = ::testing::internal::GetCapturedStdout();

    // Stops the test on null, as the lines below go through the pointer.
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (printed, "");
    EXPECT_STREQ (plugin->desc->id, "org.Orrisby.Vantrel");
    EXPECT_TRUE (plugin->init (plugin));
    // The instance came straight from the factory and not from host.createPlugin, so the test
    // destroys it itself, while the host it was given is still alive.
    plugin->destroy (plugin);
}
