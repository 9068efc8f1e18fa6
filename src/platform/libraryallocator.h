#pragma once
// Whether the blocks of this build come from the C library's own allocator: 0 under
// AddressSanitizer, whose allocator takes its place (and keeps none of the library's heaps,
// arenas or words before blocks).
#if defined(__SANITIZE_ADDRESS__)
#define VT_LIBRARY_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LIBRARY_ALLOCATOR 0
#endif
#endif
#ifndef VT_LIBRARY_ALLOCATOR
#define VT_LIBRARY_ALLOCATOR 1
#endif
