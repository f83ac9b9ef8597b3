/*
 * Carries a chunk's contents from one call to a later one on the same thread, keeping one entry
 * per thread.
 */
#include "ChunkStore.h"

namespace vantrel::aax
{
void ChunkStore::keep (TypeId id, juce::MemoryBlock contents)
{
    const std::lock_guard<std::mutex> guard (lock);
    kept[std::this_thread::get_id()] = Kept {id, std::move (contents)};
}

std::optional<juce::MemoryBlock> ChunkStore::take (TypeId id)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = kept.find (std::this_thread::get_id());

    if (found == kept.end())
        return {};

    auto entry = std::move (found->second);
    // Erased before the ID is compared, so a request for another ID also drops the contents.
    kept.erase (found);

    if (entry.id != id)
        return {};

    return std::move (entry.contents);
}
} // namespace vantrel::aax
