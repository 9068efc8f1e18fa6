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

// The room a heap of the C library makes for itself at once, set as the program is loaded.
//
// Left to itself, the library makes a worker thread's heap usable a page at a time, each
// page a call into the system that holds the program's other threads while the mapping
// changes (a few hundred microseconds each on a virtual machine): imports of 311,000 LINEs in
// all, their drawings made by workers, made some 51,000 such calls. A new heap is now usable
// for this much at once; its pages are still given only as they are first written to. In
// return a heap keeps up to this much of what is freed at its end for its next blocks, until
// the trim after a large freeing (see above) gives it back.
constexpr int HeapRoomBytes = 32 << 20;

} // namespace platform
