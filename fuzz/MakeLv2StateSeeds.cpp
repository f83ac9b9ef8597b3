// Writes the seeds of fuzz_lv2_state (see its input layout in FuzzLv2State.cpp): each processor
// state of a folder (the state_blob seeds) as the text a host hands back, what the built module
// saves after restoring it, and the odd retrievals hosts make of one such state.
//   vantrel-lv2-state-seeds <folder of processor states> <seed folder>

#include <Lv2TestHost.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lv2_test;

namespace
{
// Byte 0: a state text, typed atom:String, flagged POD and portable; the program number absent.
constexpr std::uint8_t textOnly = 0x02;

std::vector<std::uint8_t> seed (std::uint8_t what, std::uint8_t program, std::vector<std::uint8_t> programBytes, const std::string& text, bool zero = true)
{
    std::vector<std::uint8_t> bytes {what, program};
    programBytes.resize (8, 0);
    bytes.insert (bytes.end(), programBytes.begin(), programBytes.end());
    bytes.insert (bytes.end(), text.begin(), text.end());
    if (zero)
        bytes.push_back (0);
    return bytes;
}

void write (const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (folder / name, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    if (!out)
        throw std::runtime_error ("cannot write " + (folder / name).string());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <folder of processor states> <seed folder>\n", argv[0]);
        return 2;
    }

    const std::filesystem::path states (argv[1]), folder (argv[2]);
    std::filesystem::create_directories (folder);

    World world;
    const auto key = pluginUri() + ":StateString";
    std::string saved;

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (states))
        if (entry.is_regular_file())
            files.push_back (entry.path());
    std::sort (files.begin(), files.end());

    for (const auto& file : files)
    {
        std::ifstream in (file, std::ios::binary);
        const std::vector<char> blob ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const auto text = base64Encode (blob);
        const auto name = file.filename().string();
        write (folder, name, seed (textOnly, 0, {}, text));

        Instance instance (world, 48000.0);
        std::vector<char> value (text.begin(), text.end());
        value.push_back (0);
        if (instance.restoreProperty (key, LV2_ATOM__String, value) != LV2_STATE_SUCCESS)
            continue;

        const auto ownText = instance.storeStateText();
        write (folder, name + "-as-saved", seed (textOnly, 0, {}, ownText));
        if (name == "preset-2")
            saved = ownText;
    }

    if (saved.empty())
    {
        std::fprintf (stderr, "no preset-2 state in %s that the module takes\n", argv[1]);
        return 1;
    }

    // One saved state, retrieved as hosts retrieve it.
    write (folder, "saved-without-zero", seed (textOnly, 0, {}, saved, false));
    write (folder, "saved-no-flags", seed (textOnly | 0x20, 0, {}, saved));
    write (folder, "saved-every-flag", seed (textOnly | 0xa0, 0, {}, saved));
    write (folder, "saved-as-chunk", seed (textOnly | 0x04, 0, {}, saved));
    write (folder, "saved-as-int", seed (textOnly | 0x08, 0, {}, saved));
    write (folder, "saved-size-past-the-bound", seed (textOnly | 0x10, 0x10, {}, saved));
    write (folder, "saved-cut-in-half", seed (textOnly, 0, {}, saved.substr (0, saved.size() / 2)));
    write (folder, "saved-with-bytes-past-127", seed (textOnly, 0, {}, saved.substr (0, 40) + "\xc3\xa9\xff" + saved.substr (40)));
    write (folder, "count-past-the-bound", seed (textOnly, 0, {}, "1048577.ABCDEFGH"));
    write (folder, "nothing-held", seed (0, 0, {}, ""));
    // The program numbers of the presets in the bundle's Turtle, and others.
    write (folder, "program-0", seed (0x01, 0x00, {0, 0, 0, 0}, ""));
    write (folder, "program-0-long-and-saved", seed (0x03, 0x05, {0, 0, 0, 0, 0, 0, 0, 0}, saved));
    write (folder, "program-2-and-saved", seed (0x03, 0x00, {2, 0, 0, 0}, saved));
    write (folder, "program-as-text-and-saved", seed (0x03, 0x02, {'0', 0, 0, 0}, saved));
    write (folder, "program-of-two-bytes", seed (0x01, 0x08, {0, 0}, ""));

    std::printf ("wrote the seeds into %s\n", argv[2]);
    return 0;
}
