// The build's step that finishes the framework's Turtle (tools/lv2turtle), on descriptions of
// the framework's shape with what this project's own does not have (a homepage, an e-mail
// address, parameters of other types), read back through lilv.

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr auto fixtureUri = "urn:vantrel-test:turtle-step";
constexpr auto licence = "https://spdx.org/licenses/GPL-3.0-or-later";

const std::string manifest = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<urn:vantrel-test:turtle-step>
	a lv2:Plugin ;
	lv2:binary <Fixture.so> ;
	rdfs:seeAlso <dsp.ttl> .
)";

const std::string prefixes = R"(@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .
@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix foaf:  <http://xmlns.com/foaf/0.1/> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix plug:  <urn:vantrel-test:turtle-step:> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .

)";

// As the framework's helper writes it: whole numbers as integers, "<>" for an empty address.
const std::string description = prefixes + R"(plug:gain
	a lv2:Parameter ;
	rdfs:label "Gain" ;
	rdfs:range atom:Float ;
	lv2:default 3 ;
	lv2:minimum -12 ;
	lv2:maximum 12 .

plug:steps
	a lv2:Parameter ;
	rdfs:range atom:Int ;
	lv2:default 2 ;
	lv2:minimum 0 ;
	lv2:maximum 5 .

<urn:vantrel-test:turtle-step>
	a lv2:Plugin ;
	doap:name "Fixture" ;
	doap:maintainer [
		a foaf:Person ;
		foaf:name "Maker" ;
		foaf:homepage <https://maker.example/> ;
		foaf:mbox <maker@maker.example> ;
	] ;
	doap:developer [
		a foaf:Person ;
		foaf:name "Nobody" ;
		foaf:homepage <> ;
		foaf:mbox <> ;
	] ;
	lv2:port [
		a lv2:InputPort , lv2:ControlPort ;
		lv2:index 0 ;
		lv2:symbol "x" ;
		lv2:name "X" ;
		lv2:default 0.5 ;
		lv2:minimum 0.0 ;
		lv2:maximum 1.0 ;
	] .
)";

class Lv2TurtleStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bundle = std::filesystem::temp_directory_path() / ("vantrel-turtle-step-" + std::to_string (::getpid())) / "Fixture.lv2";
        std::filesystem::remove_all (bundle.parent_path());
        std::filesystem::create_directories (bundle);
        write ("manifest.ttl", manifest);
    }

    void TearDown() override
    {
        // The nodes belong to the world: gone before it.
        nodes.clear();
        if (world != nullptr)
            lilv_world_free (world);
        std::filesystem::remove_all (bundle.parent_path());
    }

    void write (const std::string& name, const std::string& text) const { std::ofstream (bundle / name, std::ios::binary) << text; }

    std::string read (const std::string& name) const
    {
        std::ifstream in (bundle / name, std::ios::binary);
        return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
    }

    int finish() const
    {
        const auto command = std::string ("'" VANTREL_LV2_TURTLE_TOOL "' '") + (bundle / "dsp.ttl").string() + "' " + fixtureUri + " " + LV2_CORE__UtilityPlugin + " " + licence + " 2>/dev/null";
        return std::system (command.c_str());
    }

    /** The finished bundle as a host with LV2's own bundles sees it. */
    const LilvPlugin* load()
    {
        world = lilv_world_new();
        auto* path = lilv_new_string (world, (bundle.parent_path().string() + ":" VANTREL_LV2_SYSTEM_BUNDLES).c_str());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world);
        return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node (fixtureUri));
    }

    const LilvNode* node (const std::string& uri)
    {
        nodes.emplace_back (lilv_new_uri (world, uri.c_str()), lilv_node_free);
        return nodes.back().get();
    }

    /** A node lilv hands over, freed with the test. */
    const LilvNode* own (LilvNode* handedOver)
    {
        nodes.emplace_back (handedOver, lilv_node_free);
        return handedOver;
    }

    /** The one value of a property, or null. */
    const LilvNode* valueOf (const LilvNode* subject, const std::string& property) { return own (lilv_world_get (world, subject, node (property), nullptr)); }

    std::filesystem::path bundle;
    LilvWorld* world = nullptr;
    std::vector<std::unique_ptr<LilvNode, void (*) (LilvNode*)>> nodes;
};
} // namespace

TEST_F (Lv2TurtleStep, GivesClassLicenceFloatRangesAndOnlyAbsoluteAddresses)
{
    write ("dsp.ttl", description);
    ASSERT_EQ (finish(), 0);

    const auto* plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (lilv_plugin_verify (plugin));
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))), LV2_CORE__UtilityPlugin);
    EXPECT_STREQ (lilv_node_as_string (own (lilv_plugin_get_name (plugin))), "Fixture");

    const auto* licenceNode = valueOf (lilv_plugin_get_uri (plugin), "http://usefulinc.com/ns/doap#license");
    ASSERT_NE (licenceNode, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (licenceNode), licence);

    // The float parameter's range in floats, the integer one's as it was.
    const auto* gain = node ("urn:vantrel-test:turtle-step:gain");
    const auto* steps = node ("urn:vantrel-test:turtle-step:steps");
    for (const auto& [bound, expected] : {std::pair {LV2_CORE__default, 3.0f}, std::pair {LV2_CORE__minimum, -12.0f}, std::pair {LV2_CORE__maximum, 12.0f}})
    {
        const auto* value = valueOf (gain, bound);
        ASSERT_NE (value, nullptr) << bound;
        EXPECT_TRUE (lilv_node_is_float (value)) << bound;
        EXPECT_EQ (lilv_node_as_float (value), expected) << bound;

        const auto* whole = valueOf (steps, bound);
        ASSERT_NE (whole, nullptr) << bound;
        EXPECT_TRUE (lilv_node_is_int (whole)) << bound;
    }

    // A given homepage stays, a bare e-mail address becomes a mailto: one, empty ones go.
    EXPECT_STREQ (lilv_node_as_uri (own (lilv_plugin_get_author_homepage (plugin))), "https://maker.example/");
    EXPECT_STREQ (lilv_node_as_uri (own (lilv_plugin_get_author_email (plugin))), "mailto:maker@maker.example");
    const auto* developer = valueOf (lilv_plugin_get_uri (plugin), "http://usefulinc.com/ns/doap#developer");
    ASSERT_NE (developer, nullptr);
    EXPECT_EQ (valueOf (developer, "http://xmlns.com/foaf/0.1/homepage"), nullptr);
    EXPECT_EQ (valueOf (developer, "http://xmlns.com/foaf/0.1/mbox"), nullptr);
    EXPECT_STREQ (lilv_node_as_string (valueOf (developer, "http://xmlns.com/foaf/0.1/name")), "Nobody");

    // The port, already in floats, is as it was.
    const auto* port = lilv_plugin_get_port_by_index (plugin, 0);
    ASSERT_NE (port, nullptr);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range (plugin, port, &def, &min, &max);
    EXPECT_EQ (lilv_node_as_float (def), 0.5f);
    EXPECT_EQ (lilv_node_as_float (min), 0.0f);
    EXPECT_EQ (lilv_node_as_float (max), 1.0f);
    lilv_node_free (def);
    lilv_node_free (min);
    lilv_node_free (max);
}

// A description not of the shape the step knows fails the build and is left as it was.
TEST_F (Lv2TurtleStep, RefusesADescriptionOfAnotherShapeAndLeavesItAlone)
{
    const std::string noPlugin = prefixes + "<urn:vantrel-test:other>\n\ta lv2:Plugin ;\n\tdoap:name \"Other\" .\n";
    const std::string licensed = prefixes + "<urn:vantrel-test:turtle-step>\n\ta lv2:Plugin ;\n\tdoap:license <https://spdx.org/licenses/MIT> .\n";
    const std::string notTurtle = prefixes + "<urn:vantrel-test:turtle-step> a lv2:Plugin ; doap:name \"cut";

    for (const auto* text : {&noPlugin, &licensed, &notTurtle})
    {
        write ("dsp.ttl", *text);
        EXPECT_NE (finish(), 0) << *text;
        EXPECT_EQ (read ("dsp.ttl"), *text);
        EXPECT_FALSE (std::filesystem::exists (bundle / "dsp.ttl.finishing"));
    }
}
