// The kernel's handle table: every HANDLE the kernel gives out (files, find
// searches, mappings, events, mutexes, threads) names a KernelObject here.
// Waitable objects share one lock and one condition variable, so a wait on
// several objects sees a consistent state.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include <windows.h>

enum class KernelObjectType { File, Find, Mapping, Event, Mutex, Thread };

struct KernelObject {
    explicit KernelObject(KernelObjectType t) : type(t) {}
    virtual ~KernelObject() = default;
    const KernelObjectType type;
};

// Waitable objects: signalled state is read and changed under
// QuillWaitLock(), and every change is followed by QuillWaitChanged().
struct WaitableObject : KernelObject {
    using KernelObject::KernelObject;
    // True when a wait by thread tid would be satisfied now.
    virtual bool IsSignalled(DWORD tid) const = 0;
    // The effect of a satisfied wait (auto-reset events reset, mutexes are
    // taken). Returns true when the mutex was abandoned.
    virtual bool Acquire(DWORD tid) { return false; }
};

std::mutex& QuillWaitLock();
std::condition_variable& QuillWaitCondition();
void QuillWaitChanged();  // call with QuillWaitLock() held or just after

// Adds obj to the table and returns its new handle (null when out of handles).
HANDLE QuillAddHandle(std::shared_ptr<KernelObject> obj);
// The object of h when it has type t (null otherwise, last error
// ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> QuillLookupHandle(HANDLE h);
template <typename T>
std::shared_ptr<T> QuillLookupHandleAs(HANDLE h, KernelObjectType t) {
    std::shared_ptr<KernelObject> o = QuillLookupHandle(h);
    if (!o || o->type != t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(o);
}
// Removes h when it names an object of type t; false otherwise.
bool QuillRemoveHandle(HANDLE h, KernelObjectType t);

// The kernel's id of the calling thread (GetCurrentThreadId).
DWORD QuillThreadId();
