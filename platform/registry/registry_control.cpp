// Test control of the registry (quillctl/registry.h): queued errors for the
// next calls of named functions and the abort-inside-a-write hook.
#include <unistd.h>

#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include <quillctl/registry.h>
#include <quillctl/root.h>

#include "registry/registry_store.h"

namespace {

// Tests queue errors or arm the abort through the Quill functions; the registry calls consume them
// through RegTakeInjectedError and RegMaybeAbortInsideWrite. g_lock guards both settings, and a
// root change resets them once a setter has registered the hook.
std::mutex g_lock;
std::deque<std::pair<std::string, LONG>> g_failures;  // "" matches any function
// -1 means off, since 0 is a valid exit code.
int g_abortCode = -1;

void Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_failures.clear();
    g_abortCode = -1;
}

void EnsureHooked() {
    static bool hooked = [] {
        QuillOnRootChange(Reset);
        return true;
    }();
    (void)hooked;
}

}  // namespace

QUILL_CTL_API void QuillRegFailNextCall(const char* function, long error) {
    EnsureHooked();
    std::lock_guard<std::mutex> guard(g_lock);
    g_failures.emplace_back(function ? function : "", static_cast<LONG>(error));
}

// This also disarms the abort.
QUILL_CTL_API void QuillRegClearFailures() { Reset(); }

QUILL_CTL_API void QuillRegAbortInsideNextWrite(int exitCode) {
    EnsureHooked();
    std::lock_guard<std::mutex> guard(g_lock);
    g_abortCode = exitCode;
}

LONG RegTakeInjectedError(const char* function) {
    std::lock_guard<std::mutex> guard(g_lock);
    // The oldest match wins, so an earlier "" entry is taken before a later one naming the
    // function. A queued 0 is used up and lets that call proceed.
    for (auto it = g_failures.begin(); it != g_failures.end(); ++it) {
        if (it->first.empty() || it->first == function) {
            LONG e = it->second;
            g_failures.erase(it);
            return e;
        }
    }
    return ERROR_SUCCESS;
}

void RegMaybeAbortInsideWrite() {
    int code;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        code = g_abortCode;
    }
    // _exit runs no destructors or exit handlers, so the open transaction is never committed.
    if (code >= 0) _exit(code);
}
