// Large blocks of memory that are written once from end to end (a script's
// text, its preprocessed form, its token records): the system is asked to
// back them with large pages, so that filling one takes a few faults
// instead of one per 4 KB page. Only advice: nothing changes in what the
// block holds, and a system without large pages ignores it.
#pragma once

#include <cstddef>

namespace plat {

// Blocks from this size on are worth the advice (smaller ones hold no whole
// large page).
inline constexpr size_t kLargeBlockBytes = size_t{4} << 20;

// Advises the whole pages of [block, block + bytes) when bytes is at least
// kLargeBlockBytes; best before the block is first written.
void AdviseLargeBlock(void* block, size_t bytes) noexcept;

// Gives the whole pages of [block, block + bytes) back to the system, for
// a part of a block whose contents are not needed again (a large text read
// once from start to end, a block about to be freed in the middle of the
// heap, where freeing alone keeps its pages): they read as zeros after,
// until written.
void ReleasePages(const void* block, size_t bytes) noexcept;

}  // namespace plat
