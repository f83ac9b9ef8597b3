// Debian's lilv tools, reading the same build folder, must list what the test host sees.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>

#include <cstdio>
#include <regex>

using namespace lv2_test;

namespace
{
/** The tool's standard output, with LV2_PATH at the build folder only. */
std::string runTool (const std::string& tool, const std::string& arguments)
{
    // Error output is merged into the returned text, so a warning the tool prints also reaches the
    // callers' comparisons. The LV2_PATH assignment applies to this one command and leaves the
    // test process's own environment alone.
    const auto command = "LV2_PATH='" + bundleParent() + "' '" + tool + "' " + arguments + " 2>&1";
    std::string output;
    // If the pipe can't be opened the result stays empty, which the callers' comparisons with the
    // plug-in's URI then reject.
    if (auto* pipe = popen (command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
            output.append (buffer, n);
        // pclose waits for the tool and returns its exit status, so it must follow the read to the
        // end of the output.
        EXPECT_EQ (pclose (pipe), 0) << command << "\n"
                                     << output;
    }
    return output;
}

/** The text of lv2info's block for one port, up to the next port's. */
std::string portBlock (const std::string& info, uint32_t index)
{
    // The colon ends the number: looking for port 1 can't stop at "Port 10:".
    const auto start = info.find ("\tPort " + std::to_string (index) + ":\n");
    if (start == std::string::npos)
        return {};
    const auto end = info.find ("\tPort " + std::to_string (index + 1) + ":\n", start);
    // The last port has no successor, so its block runs to the end of the text.
    return info.substr (start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace

TEST (Lv2Tools, Lv2lsListsOnlyThePluginByItsUri)
{
    EXPECT_EQ (runTool (VANTREL_LV2LS, ""), pluginUri() + "\n");
}

TEST (Lv2Tools, Lv2infoShowsThePortsAndLatencyTheHostSees)
{
    World world;
    const auto* plugin = world.getPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto info = runTool (VANTREL_LV2INFO, "'" + pluginUri() + "'");
    ASSERT_EQ (info.rfind (pluginUri() + "\n", 0), 0u) << info;

    const auto latencyPort = lilv_plugin_get_latency_port_index (plugin);
    // The line break after the index keeps an expected port 1 from matching a reported port 12.
    EXPECT_TRUE (std::regex_search (info, std::regex ("Has latency: +yes, reported by port " + std::to_string (latencyPort) + "\n"))) << info;

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Indices start at 0, so numPorts is the first one past the end.
    EXPECT_EQ (portBlock (info, numPorts), "") << "lv2info lists more ports than the host sees";

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto block = portBlock (info, i);
        ASSERT_NE (block, "") << "port " << i << " missing:\n"
                              << info;
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        // LV2 symbols hold only letters, digits and underscores, so they need no escaping in the
        // pattern.
        EXPECT_TRUE (std::regex_search (block, std::regex ("Symbol: +" + symbol + "\n"))) << block;

        // The collection belongs to the port and must not be freed here.
        auto* classes = lilv_port_get_classes (plugin, port);
        LILV_FOREACH (nodes, it, classes)
        EXPECT_NE (block.find (lilv_node_as_uri (lilv_nodes_get (classes, it))), std::string::npos) << block;

        if (i == latencyPort)
        {
            EXPECT_NE (block.find (LV2_CORE__reportsLatency), std::string::npos) << block;
            EXPECT_NE (block.find (LV2_CORE__latency), std::string::npos) << "designation:\n"
                                                                          << block;
        }
    }
}
