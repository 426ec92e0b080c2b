// The handle table and the one wait lock of the kernel's waitable objects.
#include "kernel/handles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <unordered_map>

namespace {

// Maps handle values to shared objects and hands out the one mutex and condition variable that
// waits use. Adding, finding and removing go through one map under g_tableLock, while signalled
// state has a lock of its own. A lookup returns shared ownership, so an object outlives the
// removal of its handle for as long as a caller still holds it.
std::mutex g_tableLock;
// Allocated once and never deleted, so static destructors at exit cannot take the table from
// threads that are still running.
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>& Table() {
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>;
    return *table;
}
uintptr_t g_nextHandle = 0x100;

std::condition_variable& WaitCv() {
    static auto* cv = new std::condition_variable;
    return *cv;
}

}  // namespace

std::mutex& QuillWaitLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Waiters on different objects sleep on the same condition variable, so waking just one could pick
// a thread whose object did not change.
void QuillWaitChanged() { WaitCv().notify_all(); }

std::condition_variable& QuillWaitCondition() { return WaitCv(); }

HANDLE QuillAddHandle(std::shared_ptr<KernelObject> obj) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto& table = Table();
    // Handle values are multiples of 4, as on Windows, and never reused while live.
    for (int tries = 0; tries < 1 << 20; ++tries) {
        uintptr_t h = g_nextHandle;
        g_nextHandle += 4;
        // Wraps while values still fit in 31 bits. After a wrap older handles may still be live,
        // hence the search before a value is used.
        if (g_nextHandle >= 0x7FFFFFF0) g_nextHandle = 0x100;
        if (table.find(h) == table.end()) {
            table.emplace(h, std::move(obj));
            return reinterpret_cast<HANDLE>(h);
        }
    }
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
}

std::shared_ptr<KernelObject> QuillLookupHandle(HANDLE h) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    if (it == Table().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

bool QuillRemoveHandle(HANDLE h, KernelObjectType t) {
    std::shared_ptr<KernelObject> dropped;  // destroyed outside the table lock
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        auto it = Table().find(reinterpret_cast<uintptr_t>(h));
        // The type is checked under the same lock as the erase, so a value that was closed and
        // given to an object of another type meanwhile is refused.
        if (it == Table().end() || it->second->type != t) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        dropped = std::move(it->second);
        Table().erase(it);
    }
    return true;
}

DWORD QuillThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject) {
    // Pseudo handles have no table entry, so closing them does nothing. The value -1 is also
    // INVALID_HANDLE_VALUE, so closing that succeeds too.
    if (hObject == GetCurrentProcess() || hObject == GetCurrentThread()) return TRUE;
    std::shared_ptr<KernelObject> o = QuillLookupHandle(hObject);
    if (!o || o->type == KernelObjectType::Find) {
        // Find handles are closed with FindClose.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return QuillRemoveHandle(hObject, o->type) ? TRUE : FALSE;
}

WINBASEAPI HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
WINBASEAPI HANDLE WINAPI GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
WINBASEAPI DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
WINBASEAPI DWORD WINAPI GetCurrentThreadId() { return QuillThreadId(); }
