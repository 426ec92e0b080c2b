// Test control of the registry service: errors injected into the next call of
// a registry function, and a process abort inside a write to show that a
// write is all or nothing. Not a Windows header. Everything set here is
// cleared when the system root changes.
#pragma once

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// The next call of `function` (its Windows name, e.g. "RegQueryValueExW";
// the A forms have their own names; nullptr means any registry function)
// fails with `error` before touching anything. Calls queue: two calls for
// one name fail its next two calls.
QUILL_CTL_API void QuillRegFailNextCall(const char* function, long error);

// Drops every error still queued.
QUILL_CTL_API void QuillRegClearFailures();

// The next write (set or delete of a value, creation or deletion of a key)
// ends the process with _exit(exitCode) after its changes are made but
// before its transaction commits. Used by tests in a child process.
QUILL_CTL_API void QuillRegAbortInsideNextWrite(int exitCode);
