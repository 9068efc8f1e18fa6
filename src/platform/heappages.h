#pragma once
// The C library's heap on the system's large pages.
//
// Opening a large document or importing a large file makes hundreds of thousands of small
// objects, and much of that time goes into the system's first touch of each fresh 4 KB page
// (some 35 microseconds a page on a virtual machine) rather than into the objects. Asked to,
// the C library lays its heaps on 2 MB pages where the system gives them on request; it takes
// that setting only from the environment, as the program starts.
#include <QByteArray>

namespace platform {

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
