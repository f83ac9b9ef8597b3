// What a host reads from the bundle's Turtle before it loads any code, through lilv.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

using namespace lv2_test;

namespace
{
// Queries the plug-in's description through lilv and compares it with fixed expectations:
// identity, ports, the delay parameter, class, licence, maintainer and editor. No instance is
// created here. gtest builds a new fixture for each test, so each starts from its own World and
// finds the plug-in in it by plugin(). Nodes that lilv hands over are copied into strings and
// freed, by value() and takeString() among others, while borrowed ones such as the plug-in's URI
// stay with their owner. ASSERT guards the pointers that later calls use, EXPECT the plain
// comparisons.
class Lv2Description : public ::testing::Test
{
protected:
    const LilvPlugin* plugin() const { return world.getPlugin(); }

    // Gives the object of the first statement with this subject and predicate as text, or an empty
    // string if there is none. A missing statement therefore looks the same as an empty literal.
    std::string value (const LilvNode* subject, const char* predicate)
    {
        // The null in the object's place is the wildcard that lilv_world_get fills in. The node it
        // returns belongs to the caller, so the text is copied before the node is freed.
        auto* node = lilv_world_get (world.get(), subject, world.uri (predicate), nullptr);
        const std::string text = node != nullptr ? lilv_node_as_string (node) : "";
        lilv_node_free (node);
        return text;
    }

    World world;
};

// Takes ownership of the node, so pass only nodes that lilv returned for the caller to free. A
// borrowed one, such as the result of lilv_plugin_get_uri, would be freed twice. Null gives an
// empty string.
std::string takeString (LilvNode* node)
{
    const std::string text = node != nullptr ? lilv_node_as_string (node) : "";
    lilv_node_free (node);
    return text;
}

// A port without a designation gives an empty string. In the port test a control port would then
// be listed as "in control " with nothing after it, which matches no expected entry.
std::string designationOf (const LilvPlugin* plugin, const LilvPort* port, World& world)
{
    return takeString (lilv_port_get (plugin, port, world.uri (LV2_CORE__designation)));
}
} // namespace

TEST_F (Lv2Description, LoadsWithoutComplaintAndNamesThePluginByItsAbsoluteUri)
{
    EXPECT_EQ (world.getLoadErrors(), "") << "lilv's error output while reading the bundle";

    // The only plug-in in the build folder, under the URI the build defines: not a relative
    // URI that lilv would resolve against the bundle's folder.
    const auto* all = lilv_world_get_all_plugins (world.get());
    ASSERT_EQ (lilv_plugins_size (all), 1u);
    // Stops the test here if the lookup fails, because the calls below hand the pointer straight
    // to lilv.
    ASSERT_NE (plugin(), nullptr) << "no plug-in with URI " << pluginUri();
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_plugin_get_uri (plugin()))), pluginUri());
    // A search for the last match that may start no later than position 0 can succeed only at the
    // beginning, so this is a prefix test.
    EXPECT_EQ (pluginUri().rfind ("https://", 0), 0u);

    // Name and author come back as new nodes, hence takeString. The URI above belongs to the
    // plug-in and is only read.
    EXPECT_EQ (takeString (lilv_plugin_get_name (plugin())), "Vantrel");
    EXPECT_EQ (takeString (lilv_plugin_get_author_name (plugin())), "Orrisby");
    EXPECT_TRUE (lilv_plugin_verify (plugin()));

    // The library lilv will load is the built module in the bundle.
    auto* library = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (plugin())), nullptr);
    EXPECT_EQ (std::string (library), bundleParent() + "/Vantrel.lv2/Vantrel.so");
    // The parsed path was allocated by lilv and has to go back through lilv_free. The comparison
    // above is an EXPECT, so this line is reached even when it fails.
    lilv_free (library);
}

TEST_F (Lv2Description, PortsAreStereoAudioAtomControlLatencyAndEnable)
{
    ASSERT_NE (plugin(), nullptr);

    // A multiset ignores the order and index of the ports but keeps their number: a third audio
    // input or a missing one changes the result, a reordering does not.
    std::multiset<std::string> kinds;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin()); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin(), i);
        const auto input = lilv_port_is_a (plugin(), port, world.uri (LV2_CORE__InputPort));
        const auto output = lilv_port_is_a (plugin(), port, world.uri (LV2_CORE__OutputPort));
        // Both answers equal would mean a port with no direction or with two, and the text built
        // below could not describe it.
        ASSERT_NE (input, output) << "port " << i;

        std::string kind = input ? "in " : "out ";
        // A port of none of the three types keeps just its direction, "in " or "out ", and so
        // fails the final comparison instead of being skipped.
        if (lilv_port_is_a (plugin(), port, world.uri (LV2_CORE__AudioPort)))
            kind += "audio";
        else if (lilv_port_is_a (plugin(), port, world.uri (LV2_ATOM__AtomPort)))
            kind += "atom";
        else if (lilv_port_is_a (plugin(), port, world.uri (LV2_CORE__ControlPort)))
            kind += "control " + designationOf (plugin(), port, world);
        kinds.insert (kind);
    }

    // The LV2 macros are string literals and join the text before them. The latency port, for
    // example, is built above as "out " + "control " + its designation URI, and must equal the
    // joined literal here.
    const std::multiset<std::string> expected {
        "in audio", "in audio", "out audio", "out audio",
        "in atom", "out atom",
        "out control " LV2_CORE__latency,
        "in control " LV2_CORE__freeWheeling,
        "in control " LV2_CORE__enabled};
    EXPECT_EQ (kinds, expected);
}

TEST_F (Lv2Description, LatencyPortIsTheDesignatedReportingOutput)
{
    ASSERT_NE (plugin(), nullptr);
    // The index asked for next has a meaning only if the plug-in has a latency port, so this must
    // stop the test.
    ASSERT_TRUE (lilv_plugin_has_latency (plugin()));

    const auto index = lilv_plugin_get_latency_port_index (plugin());
    const auto* port = lilv_plugin_get_port_by_index (plugin(), index);
    EXPECT_TRUE (lilv_port_is_a (plugin(), port, world.uri (LV2_CORE__OutputPort)));
    EXPECT_TRUE (lilv_port_is_a (plugin(), port, world.uri (LV2_CORE__ControlPort)));
    EXPECT_TRUE (lilv_port_has_property (plugin(), port, world.uri (LV2_CORE__reportsLatency)));
    EXPECT_TRUE (lilv_port_has_property (plugin(), port, world.uri (LV2_CORE__integer)));
    EXPECT_EQ (designationOf (plugin(), port, world), LV2_CORE__latency);

    // Finds the port a second way, by direction and designation. lilv keeps one object per port,
    // so equal pointers mean that both ways lead to the same port.
    const auto* byDesignation = lilv_plugin_get_port_by_designation (plugin(), world.uri (LV2_CORE__OutputPort), world.uri (LV2_CORE__latency));
    EXPECT_EQ (byDesignation, port);
}

TEST_F (Lv2Description, EnablePortIsAToggleThatDefaultsToOn)
{
    ASSERT_NE (plugin(), nullptr);
    const auto* port = lilv_plugin_get_port_by_designation (plugin(), world.uri (LV2_CORE__InputPort), world.uri (LV2_CORE__enabled));
    ASSERT_NE (port, nullptr);
    EXPECT_TRUE (lilv_port_has_property (plugin(), port, world.uri (LV2_CORE__toggled)));

    // Starting from null lets the check below tell a bound the port does not state from one that
    // was filled in. The three nodes then belong to the caller and are freed at the end.
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range (plugin(), port, &def, &min, &max);
    ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr);
    EXPECT_EQ (lilv_node_as_float (def), 1.0f);
    EXPECT_EQ (lilv_node_as_float (min), 0.0f);
    EXPECT_EQ (lilv_node_as_float (max), 1.0f);
    lilv_node_free (def);
    lilv_node_free (min);
    lilv_node_free (max);
}

TEST_F (Lv2Description, DelayIsAWritableAndReadableParameterFrom0To1000DefaultingTo1000)
{
    ASSERT_NE (plugin(), nullptr);
    // The delay is a parameter with its own URI and not a port, so its type, label and range are
    // read as statements about that URI.
    const auto* delay = world.uri (delayParameterUri());

    for (const auto* relation : {LV2_PATCH__writable, LV2_PATCH__readable})
    {
        auto* listed = lilv_plugin_get_value (plugin(), world.uri (relation));
        ASSERT_NE (listed, nullptr) << relation;
        // A size of one together with the membership test below means that the delay is the whole
        // list: no other parameter is writable or readable.
        EXPECT_EQ (lilv_nodes_size (listed), 1u) << relation;
        EXPECT_TRUE (lilv_nodes_contains (listed, delay)) << relation;
        lilv_nodes_free (listed);
    }

    EXPECT_TRUE (lilv_world_ask (world.get(), delay, world.uri (LILV_NS_RDF "type"), world.uri (LV2_CORE_PREFIX "Parameter")));
    EXPECT_EQ (value (delay, LILV_NS_RDFS "range"), LV2_ATOM__Float);
    EXPECT_EQ (value (delay, LILV_NS_RDFS "label"), "Custom Delay (ms)");
    // A missing bound arrives as an empty string, on which std::stof throws; gtest reports that as
    // a failure too.
    EXPECT_EQ (std::stof (value (delay, LV2_CORE__minimum)), 0.0f);
    EXPECT_EQ (std::stof (value (delay, LV2_CORE__maximum)), 1000.0f);
    EXPECT_EQ (std::stof (value (delay, LV2_CORE__default)), 1000.0f);
}

TEST_F (Lv2Description, DelayRangeIsWrittenInFloatLiteralsForItsFloatRange)
{
    // The plug-in's own data is read when first asked for.
    ASSERT_NE (plugin(), nullptr);
    // The verification makes lilv read the plug-in's data files. The lookups below go to the world
    // directly and would not trigger that reading themselves.
    ASSERT_TRUE (lilv_plugin_verify (plugin()));
    const auto* delay = world.uri (delayParameterUri());

    for (const auto* bound : {LV2_CORE__minimum, LV2_CORE__maximum, LV2_CORE__default})
    {
        auto* node = lilv_world_get (world.get(), delay, world.uri (bound), nullptr);
        ASSERT_NE (node, nullptr) << bound;
        // lilv types a number by how it is written: 1000 becomes an integer node, 1000.0 a float
        // node. Comparing converted values, as the test before does, cannot tell the two apart.
        EXPECT_TRUE (lilv_node_is_float (node)) << bound << " is " << lilv_node_get_turtle_token (node);
        EXPECT_FALSE (lilv_node_is_int (node)) << bound;
        lilv_node_free (node);
    }
}

TEST_F (Lv2Description, IsAUtilityPluginUnderItsLicence)
{
    ASSERT_NE (plugin(), nullptr);
    ASSERT_TRUE (lilv_plugin_verify (plugin()));
    EXPECT_TRUE (lilv_world_ask (world.get(), lilv_plugin_get_uri (plugin()), world.uri (LILV_NS_RDF "type"), world.uri (LV2_CORE__UtilityPlugin)));

    {
        // As a host with LV2's own bundles installed sees it: the classes come from there.
        auto* hostWorld = lilv_world_new();
        auto* path = lilv_new_string (hostWorld, (bundleParent() + ":" VANTREL_LV2_SYSTEM_BUNDLES).c_str());
        // Has to be set before lilv_world_load_all, which searches the path. The path holds two
        // entries separated by a colon: the built bundle's parent folder and the system's LV2
        // bundles.
        lilv_world_set_option (hostWorld, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (hostWorld);

        auto* uri = lilv_new_uri (hostWorld, pluginUri().c_str());
        const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (hostWorld), uri);
        lilv_node_free (uri);
        ASSERT_NE (found, nullptr);
        // lilv matches the plug-in's type against the classes it has loaded and falls back to the
        // general plug-in class, so the utility class can be found here only with LV2's own
        // bundles on the path.
        const auto* pluginClass = lilv_plugin_get_class (found);
        ASSERT_NE (pluginClass, nullptr);
        EXPECT_EQ (std::string (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass))), LV2_CORE__UtilityPlugin);
        EXPECT_EQ (std::string (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass))), "Utility Plugin");
        // Frees everything the world owns, including the plug-in and class read above, so it must
        // come after the last comparison.
        lilv_world_free (hostWorld);
    }

    // The licence of LICENSE and the Debian copyright file (GPL-3+), by its SPDX URI.
    auto* licences = lilv_plugin_get_value (plugin(), world.uri ("http://usefulinc.com/ns/doap#license"));
    ASSERT_NE (licences, nullptr);
    ASSERT_EQ (lilv_nodes_size (licences), 1u);
    // The node is borrowed from the collection and is valid only until lilv_nodes_free below.
    const auto* licence = lilv_nodes_get (licences, lilv_nodes_begin (licences));
    ASSERT_TRUE (lilv_node_is_uri (licence));
    EXPECT_EQ (std::string (lilv_node_as_uri (licence)), "https://spdx.org/licenses/GPL-3.0-or-later");
    lilv_nodes_free (licences);
}

TEST_F (Lv2Description, MaintainerHasNoEmptyOrRelativeAddress)
{
    ASSERT_NE (plugin(), nullptr);

    // lilv resolves a relative IRI against the file it read (an empty one to the file itself):
    // only an address of the web or of mail may be there, or none.
    const auto* maintainer = world.uri ("http://usefulinc.com/ns/doap#maintainer");
    auto* maintainers = lilv_plugin_get_value (plugin(), maintainer);
    ASSERT_NE (maintainers, nullptr);
    ASSERT_EQ (lilv_nodes_size (maintainers), 1u);
    // Borrowed from the collection, and used as the subject in the loop below, so the collection
    // is freed only after the loop.
    const auto* person = lilv_nodes_get (maintainers, lilv_nodes_begin (maintainers));

    // Pairs each property with the beginnings its address may have. A property without values
    // gives the inner loop nothing to do and passes.
    for (const auto& [property, schemes] : {std::pair<std::string, std::vector<std::string>> {"homepage", {"https://", "http://"}},
                                            std::pair<std::string, std::vector<std::string>> {"mbox", {"mailto:"}}})
    {
        auto* values = lilv_world_find_nodes (world.get(), person, world.uri ("http://xmlns.com/foaf/0.1/" + property), nullptr);
        LILV_FOREACH (nodes, i, values)
        {
            const auto* node = lilv_nodes_get (values, i);
            ASSERT_TRUE (lilv_node_is_uri (node)) << property;
            const std::string address = lilv_node_as_uri (node);
            EXPECT_TRUE (std::any_of (schemes.begin(), schemes.end(), [&] (const auto& scheme)
                                      { return address.rfind (scheme, 0) == 0; }))
                << property << " is " << address;
        }
        lilv_nodes_free (values);
    }
    lilv_nodes_free (maintainers);

    // The project gives neither: both are left out.
    EXPECT_EQ (takeString (lilv_plugin_get_author_homepage (plugin())), "");
    EXPECT_EQ (takeString (lilv_plugin_get_author_email (plugin())), "");
}

TEST_F (Lv2Description, EditorIsAnX11UiInTheSameModule)
{
    ASSERT_NE (plugin(), nullptr);
    auto* uis = lilv_plugin_get_uis (plugin());
    ASSERT_NE (uis, nullptr);
    // With exactly one editor, taking the first entry below is enough to cover them all.
    ASSERT_EQ (lilv_uis_size (uis), 1u);

    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_ui_get_uri (ui))), pluginUri() + ":UI");
    EXPECT_TRUE (lilv_ui_is_a (ui, world.uri (LV2_UI__X11UI)));
    // Equal binary and library URIs mean that the host opens one shared object for both the
    // plug-in and its editor.
    EXPECT_TRUE (lilv_node_equals (lilv_ui_get_binary_uri (ui), lilv_plugin_get_library_uri (plugin())));
    lilv_uis_free (uis);
}
