// How a test module tells the test what its entry point was called with: the
// test puts the address of a function void(const char* module, DWORD reason)
// in QT_OBSERVER (hex) before loading, and the entry point calls it.
#pragma once

#include <cstdlib>

#include <windows.h>

inline void QtNotify(const char* module, DWORD reason) {
    const char* env = getenv("QT_OBSERVER");
    if (!env || !*env) return;
    auto fn = reinterpret_cast<void (*)(const char*, DWORD)>(strtoull(env, nullptr, 16));
    if (fn) fn(module, reason);
}
