// Outside the libFuzzer build a fuzz target runs the inputs it is given (files, or folders of
// files) once each, so seeds and past findings are replayed by every build's tests.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);

namespace
{
std::vector<std::filesystem::path> inputsIn (const std::filesystem::path& path)
{
    if (!std::filesystem::is_directory (path))
        return {path};

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (path))
        if (entry.is_regular_file())
            files.push_back (entry.path());

    std::sort (files.begin(), files.end());
    return files;
}
} // namespace

int main (int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    int replayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        for (const auto& file : inputsIn (argv[i]))
        {
            std::ifstream stream (file, std::ios::binary);
            if (!stream)
            {
                std::fprintf (stderr, "cannot read %s\n", file.string().c_str());
                return 1;
            }

            const std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
            ++replayed;
        }
    }

    std::printf ("replayed %d inputs\n", replayed);

    // An empty or missing corpus would make the replay prove nothing.
    return replayed > 0 ? 0 : 1;
}
