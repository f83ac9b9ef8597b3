#pragma once

#include "../interface/AaxInterface.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vantrel::aax
{
/**
    The chunk contents taken at a size query, kept per thread until the chunk request
    that follows it: hosts ask for a chunk's size and then for the chunk, sometimes on
    several threads at once, and the bytes handed over must be the ones measured.
*/
class ChunkStore final
{
public:
    void keep (TypeId id, juce::MemoryBlock contents);

    /** The contents kept by this thread for this chunk, handed over once. */
    std::optional<juce::MemoryBlock> take (TypeId id);

private:
    struct Kept
    {
        TypeId id = 0;
        juce::MemoryBlock contents;
    };

    std::mutex lock;
    std::map<std::thread::id, Kept> kept;
};
} // namespace vantrel::aax
