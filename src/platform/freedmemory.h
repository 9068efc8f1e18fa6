#pragma once

namespace platform {

// Merges the small blocks freed since the last call into larger free ones, now.
//
// The C library keeps small freed blocks aside unmerged and merges all of them at once the
// next time a large block is freed. After hundreds of thousands of small objects are freed
// (a large document closed) that one merge stalls the caller for a few hundred milliseconds.
// Work that frees very many objects in slices calls this after each slice, so that each
// slice pays for its own blocks (about half as long as the slice). Where the library keeps
// no such blocks this does nothing.
void mergeFreedBlocks();

} // namespace platform
