// Test control of the kernel service: failure injection and counting for the
// heap, and the settings that stand in for the machine (code page, clock,
// version, names). Not a Windows header. Every setting returns to its default
// when the system root changes, so each test starts from the same machine.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// Heap: make the n-th next allocation (GlobalAlloc, LocalAlloc, HeapAlloc and
// the ReAlloc forms when they must grow) fail with ERROR_NOT_ENOUGH_MEMORY;
// 1 is the very next one, 0 disarms. The hook fires once.
QUILL_CTL_API void QuillHeapFailAfter(unsigned n);
// Blocks handed out by the heap and not yet freed.
QUILL_CTL_API size_t QuillHeapLiveBlocks();
