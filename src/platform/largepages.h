#pragma once

#include <QByteArray>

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
// main thread's heap the C library lays itself: see restartWithLargeHeapPages). Cheap enough
// to be called at the start of each task of a worker: each heap is named to the system once.
void heapInLargePages();

// The main heap and the large blocks of the C library on the system's large pages.
//
// Opening a large document or importing a large file makes hundreds of thousands of small
// objects, and much of that time goes into the first writes to fresh pages rather than into
// the objects. Asked to, the C library lays its main heap (the GUI thread's) and its blocks
// of their own mappings on large pages where the system gives them on request; it takes that
// setting only from the environment, as the program starts. (It leaves the workers' heaps
// as they are: see heapInLargePages.)

// The setting the C library takes its tunables from.
constexpr char HeapTunablesVariable[] = "GLIBC_TUNABLES";

// What the C library's tunables are to be for its heaps to lay themselves on large pages,
// from what they are (`tunables`) and what the system gives (`systemSetting`, the text of its
// transparent large pages setting, the one in force in brackets). Null when nothing is to
// change: the system gives large pages to every heap anyway, or to none, or the tunables say
// already whether the heap takes them.
QByteArray tunablesForLargeHeapPages(const QByteArray &tunables, const QByteArray &systemSetting);

// Starts this program over, with the same arguments, with its heap laid on large pages when
// that changes anything (see above). Called first thing in main: it returns only when the
// program goes on as it is.
void restartWithLargeHeapPages(char **argv);

} // namespace platform
