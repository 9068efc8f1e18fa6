#pragma once

namespace platform {

// While one lives, the C library merges each small block freed with its free neighbours at
// once, as it does larger ones.
//
// Left to itself, the C library keeps small freed blocks aside unmerged and merges all of them
// at once the next time a large block is freed. After hundreds of thousands of small objects
// are freed (a large document closed) that one merge stalls the caller for a few hundred
// milliseconds; merging them in between, by a trim of every arena after each slice of the
// freeing, walks all the free blocks of every arena each time, which grows with each slice.
// Work that frees very many objects keeps one alive meanwhile: each slice then pays for its
// own blocks, and nothing is left to merge afterwards. They nest: the library's usual way
// comes back when the last one goes, and the whole free pages then go back to the system in
// a thread of their own. Where the library keeps no such blocks this does nothing.
class FreedBlocksMergedAtOnce
{
public:
    FreedBlocksMergedAtOnce();
    ~FreedBlocksMergedAtOnce();
    FreedBlocksMergedAtOnce(const FreedBlocksMergedAtOnce &) = delete;
    FreedBlocksMergedAtOnce &operator=(const FreedBlocksMergedAtOnce &) = delete;
};

} // namespace platform
