#pragma once

namespace platform {

// Large pages for the heap of a worker thread that fills much memory at once.
//
// The system gives a program's memory a page of 4 KB at a time, as each is first written to;
// on a virtual machine each such first write costs an exit to the host. An import of 27,000
// arcs and splines writes 84 MB of points into the paths of its drawings: a sixth of the
// CPU time of the whole import went into those first writes. Where the system gives pages of
// 2 MB on request, a heap named here gets them: one first write per 2 MB instead of 512.
//
// The heap the calling thread allocates from, when it is a worker's heap of its own (the
// main thread's heap is left as it is). Cheap enough to be called at the start of each task
// of a worker: each heap is named to the system once.
void heapInLargePages();

} // namespace platform
