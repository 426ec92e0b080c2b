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

// ---- code pages and language
// The system ANSI code page (GetACP, CP_ACP): 932 by default. FALSE for a
// code page iconv cannot give as a one- or two-byte table (65001 is accepted).
QUILL_CTL_API int QuillSetAnsiCodePage(unsigned codePage);
// The user's and system's language (GetUserDefaultLangID ...): 0x0411 by default.
QUILL_CTL_API void QuillSetUserLanguage(uint16_t langId);

// ---- clock
// A test clock: time stands at utcFileTime (100 ns units since 1601, UTC)
// until QuillAdvanceTestClock moves it; local time is UTC minus biasMinutes
// (Windows' Bias: -540 for Japan). GetTickCount then counts from one hour
// unless QuillSetTestTickCount sets it. Without a test clock, the host's
// clock and time zone are used.
QUILL_CTL_API void QuillSetTestClock(uint64_t utcFileTime, int32_t biasMinutes);
QUILL_CTL_API void QuillAdvanceTestClock(uint32_t milliseconds);
QUILL_CTL_API void QuillSetTestTickCount(uint64_t milliseconds);
QUILL_CTL_API void QuillClearTestClock();
// Makes GetLocalTime answer this record as it stands, even one that is not a
// valid time (so callers' checks can be tested); null stops it. The record is
// a SYSTEMTIME (eight 16-bit words).
QUILL_CTL_API void QuillSetTestLocalTime(const void* systemTime);

// ---- the machine
// GetVersionExW's answer: 10.0 build 19045 by default.
QUILL_CTL_API void QuillSetWindowsVersion(uint32_t major, uint32_t minor, uint32_t build);
// GetUserNameW ("User" by default) and GetComputerNameW ("QUILL-PC", at most
// 15 characters; FALSE when longer). Null: back to the default.
QUILL_CTL_API void QuillSetUserName(const char16_t* name);
QUILL_CTL_API int QuillSetComputerName(const char16_t* name);
// The names GetUserObjectInformationW answers for the process's window
// station ("WinSta0") and the thread's desktop ("Default"). Null: the default.
QUILL_CTL_API void QuillSetWindowStationName(const char16_t* name);
QUILL_CTL_API void QuillSetDesktopName(const char16_t* name);

// ---- files
// Write faults for WriteFile: once budgetBytes more bytes have been written
// (counted over every file whose Windows path contains pathPart, without
// regard to case; null: every file), a write is cut at the budget and
//   QUILL_WRITE_SHORT: succeeds, reporting fewer bytes than asked;
//   QUILL_WRITE_FAIL:  fails with ERROR_DISK_FULL (bytes written reported).
// QUILL_WRITE_NORMAL ends the fault.
#define QUILL_WRITE_NORMAL 0
#define QUILL_WRITE_SHORT 1
#define QUILL_WRITE_FAIL 2
QUILL_CTL_API void QuillSetWriteFault(int mode, uint64_t budgetBytes, const char16_t* pathPart);
// Handles of open files (to find leaks).
QUILL_CTL_API size_t QuillOpenFileHandles();
