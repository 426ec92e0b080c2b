// Synchronisation of the kernel: recursive critical sections, events,
// mutexes, threads and the waits on them, Sleep and the Interlocked family.
#include <chrono>
#include <thread>

#include "kernel/handles.h"

namespace {

// ---- critical sections

struct CsLock {
    // Gives each critical section its own recursive lock, while events, mutexes and threads share
    // one wait lock and one condition variable. A waiter tests its objects under that lock, takes
    // them if it can, and otherwise sleeps; code that changes an object's state does so under the
    // same lock and then calls QuillWaitChanged. Every wake therefore leads to a fresh test, not
    // to an assumed success. Object state may be touched without the lock only before another
    // thread can reach the object.
    std::recursive_mutex m;
};

// The section's lock, made on first use when the section was only zeroed
// (a caller that forgot InitializeCriticalSection still gets a working lock).
CsLock* SectionLock(LPCRITICAL_SECTION cs) {
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the constructed lock.
    CsLock* lock = static_cast<CsLock*>(__atomic_load_n(&cs->LockSemaphore, __ATOMIC_ACQUIRE));
    if (lock) return lock;
    CsLock* made = new CsLock;
    HANDLE expected = nullptr;
    // Two threads may both get here with a new lock. One swaps its pointer in for null; the other
    // fails, finds the winner's pointer in expected, and deletes its own, so both end up on the
    // same lock.
    if (__atomic_compare_exchange_n(&cs->LockSemaphore, &expected, static_cast<HANDLE>(made), false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return made;
    delete made;
    return static_cast<CsLock*>(expected);
}

void NoteEntered(LPCRITICAL_SECTION cs) {
    // Only the owner writes these, with the lock held.
    cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(QuillThreadId()));
    // Goes up once for each nested entry, to match the recursive mutex, which needs equally many
    // unlocks.
    ++cs->RecursionCount;
    // 0 stands for held and -1 for free, however deep the nesting is.
    cs->LockCount = 0;
}

// ---- events, mutexes, threads

struct EventObject : WaitableObject {
    EventObject(bool manualReset, bool initial)
        : WaitableObject(KernelObjectType::Event), manual(manualReset), signalled(initial) {}
    bool IsSignalled(DWORD) const override { return signalled; }
    bool Acquire(DWORD) override {
        // An auto-reset event is used up by the wait it satisfies, so one SetEvent lets a single
        // waiter through; a manual one stays set until ResetEvent.
        if (!manual) signalled = false;
        // The result tells the waiter whether the object was abandoned, which no type here
        // reports.
        return false;
    }
    const bool manual;
    bool signalled;
};

struct MutexObject : WaitableObject {
    MutexObject() : WaitableObject(KernelObjectType::Mutex) {}
    // The owner's own thread sees its mutex as signalled, so a repeated wait succeeds at once
    // instead of deadlocking.
    bool IsSignalled(DWORD tid) const override { return owner == 0 || owner == tid; }
    bool Acquire(DWORD tid) override {
        owner = tid;
        // Each successful wait adds one, and each needs its own ReleaseMutex.
        ++count;
        return false;
    }
    DWORD owner = 0;
    DWORD count = 0;
};

struct ThreadObject : WaitableObject {
    ThreadObject() : WaitableObject(KernelObjectType::Thread) {}
    bool IsSignalled(DWORD) const override { return done; }
    // Once true it is not cleared again, so a wait on a finished thread succeeds however late it
    // comes.
    bool done = false;
    bool started = false;  // false while CREATE_SUSPENDED holds it
    DWORD tid = 0;
    // Read by GetExitCodeThread while the thread still runs; the real code replaces it when the
    // start routine returns.
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
};

std::shared_ptr<WaitableObject> Waitable(HANDLE h) {
    std::shared_ptr<KernelObject> o = QuillLookupHandle(h);
    if (!o) return nullptr;
    // The cast below does no check at run time, so this test is what makes it valid. A new
    // waitable type has to be listed here too.
    if (o->type != KernelObjectType::Event && o->type != KernelObjectType::Mutex &&
        o->type != KernelObjectType::Thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<WaitableObject>(o);
}

}  // namespace

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
    lpCriticalSection->LockCount = -1;
    // Made at once here, so SectionLock finds it on the first entry. Initialising a section again
    // without deleting it would lose the earlier lock.
    lpCriticalSection->LockSemaphore = new CsLock;
}

WINBASEAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
    InitializeCriticalSection(lpCriticalSection);
    lpCriticalSection->SpinCount = dwSpinCount;
    return TRUE;
}

WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // The lock is taken first because NoteEntered writes fields that belong to the owner.
    SectionLock(lpCriticalSection)->m.lock();
    NoteEntered(lpCriticalSection);
}

WINBASEAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (!SectionLock(lpCriticalSection)->m.try_lock()) return FALSE;
    NoteEntered(lpCriticalSection);
    return TRUE;
}

WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // A leave by a thread that does not own the section is ignored rather
    // than corrupting the lock.
    if (reinterpret_cast<uintptr_t>(lpCriticalSection->OwningThread) != QuillThreadId() ||
        lpCriticalSection->RecursionCount <= 0)
        return;
    // Nested leaves just count down: from 2 to 1 the thread stays owner and one level of the
    // recursive mutex is released.
    if (--lpCriticalSection->RecursionCount == 0) {
        lpCriticalSection->OwningThread = nullptr;
        lpCriticalSection->LockCount = -1;
    }
    // Comes last: as soon as the lock is free, the next owner may write the fields cleared above.
    SectionLock(lpCriticalSection)->m.unlock();
}

WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    delete static_cast<CsLock*>(lpCriticalSection->LockSemaphore);
    // Leaves a null lock pointer, so a later entry would create a new lock through SectionLock.
    memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

WINBASEAPI HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                      LPCWSTR lpName) {
    // Named events are not shared here: each call makes a new event.
    HANDLE h = QuillAddHandle(std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    // Callers commonly test the last error for ERROR_ALREADY_EXISTS after a create; clearing it
    // tells them that the object is new.
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

static BOOL SetEventState(HANDLE hEvent, bool state) {
    auto ev = QuillLookupHandleAs<EventObject>(hEvent, KernelObjectType::Event);
    if (!ev) return FALSE;
    {
        std::lock_guard<std::mutex> guard(QuillWaitLock());
        ev->signalled = state;
    }
    // The lock is released first, so that woken threads can take it at once. A reset wakes them
    // too; they find nothing signalled and wait on.
    QuillWaitChanged();
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true); }
WINBASEAPI BOOL WINAPI ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false); }

WINBASEAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
    auto m = std::make_shared<MutexObject>();
    if (bInitialOwner) {
        // Set without the wait lock, as no other thread can know the mutex before it has a handle.
        m->owner = QuillThreadId();
        m->count = 1;
    }
    HANDLE h = QuillAddHandle(m);
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto m = QuillLookupHandleAs<MutexObject>(hMutex, KernelObjectType::Mutex);
    if (!m) return FALSE;
    {
        std::lock_guard<std::mutex> guard(QuillWaitLock());
        if (m->owner != QuillThreadId() || m->count == 0) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // A mutex taken twice goes from 2 to 1 and keeps its owner; at 0 the owner is cleared and
        // any thread may take it.
        if (--m->count == 0) m->owner = 0;
    }
    QuillWaitChanged();
    return TRUE;
}

WINBASEAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                      LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                                      LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<ThreadObject>();
    bool suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
    t->started = !suspended;
    t->suspendCount = suspended ? 1 : 0;
    HANDLE h = QuillAddHandle(t);
    if (!h) return nullptr;
    // The lambda holds its own reference to the object, so closing the handle does not destroy it
    // under the running thread.
    std::thread([t, lpStartAddress, lpParameter] {
        std::unique_lock<std::mutex> lock(QuillWaitLock());
        t->tid = QuillThreadId();
        // Called with the wait lock held, so QuillWaitChanged must not take that lock itself.
        QuillWaitChanged();
        // The id is published before this wait, otherwise a suspended creation would block
        // CreateThread until someone resumed a thread whose handle was not yet returned.
        QuillWaitCondition().wait(lock, [&] { return t->started; });
        // The start routine must run unlocked, or every wait and event in the process would stall
        // behind it.
        lock.unlock();
        DWORD code = lpStartAddress(lpParameter);
        lock.lock();
        // Code and flag change in one locked step, so a waiter that sees the thread as done also
        // reads its final exit code.
        t->exitCode = code;
        t->done = true;
        lock.unlock();
        QuillWaitChanged();
    }).detach();
    // The new thread's id is known once it runs.
    std::unique_lock<std::mutex> lock(QuillWaitLock());
    QuillWaitCondition().wait(lock, [&] { return t->tid != 0; });
    if (lpThreadId) *lpThreadId = t->tid;
    return h;
}

WINBASEAPI DWORD WINAPI ResumeThread(HANDLE hThread) {
    auto t = QuillLookupHandleAs<ThreadObject>(hThread, KernelObjectType::Thread);
    if (!t) return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> guard(QuillWaitLock());
        previous = t->suspendCount;
        // Created suspended, the count goes from 1 to 0 and the thread is let go, with 1 returned.
        // On a running thread the count stays 0 and 0 is returned.
        if (t->suspendCount > 0 && --t->suspendCount == 0) t->started = true;
    }
    QuillWaitChanged();
    return previous;
}

WINBASEAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto t = QuillLookupHandleAs<ThreadObject>(hThread, KernelObjectType::Thread);
    if (!t) return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(QuillWaitLock());
    *lpExitCode = t->exitCode;
    return TRUE;
}

WINBASEAPI DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::shared_ptr<WaitableObject> objs[MAXIMUM_WAIT_OBJECTS];
    // All handles are resolved up front, and the references keep the objects alive even if a
    // handle is closed during the wait. One bad handle fails the whole call before anything is
    // acquired.
    for (DWORD i = 0; i < nCount; ++i) {
        objs[i] = Waitable(lpHandles[i]);
        if (!objs[i]) return WAIT_FAILED;
    }
    DWORD tid = QuillThreadId();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::unique_lock<std::mutex> lock(QuillWaitLock());
    for (;;) {
        if (bWaitAll) {
            bool all = true;
            for (DWORD i = 0; i < nCount && all; ++i) all = objs[i]->IsSignalled(tid);
            // Nothing is taken until everything is signalled at the same moment, under one hold of
            // the lock; a partly satisfied wait thus keeps no object from other threads.
            if (all) {
                for (DWORD i = 0; i < nCount; ++i) objs[i]->Acquire(tid);
                lock.unlock();
                QuillWaitChanged();
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest signalled index wins: if handles 1 and 3 are both ready, 1 is acquired
            // and returned, and 3 is left as it was.
            for (DWORD i = 0; i < nCount; ++i) {
                if (objs[i]->IsSignalled(tid)) {
                    bool abandoned = objs[i]->Acquire(tid);
                    lock.unlock();
                    QuillWaitChanged();
                    return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                }
            }
        }
        // Placed after the tests, so a timeout of 0 is a poll that can still succeed.
        if (dwMilliseconds == 0) return WAIT_TIMEOUT;
        if (dwMilliseconds == INFINITE) {
            // A wake proves nothing about these particular objects, as the condition is shared;
            // the loop tests them again.
            QuillWaitCondition().wait(lock);
        } else if (QuillWaitCondition().wait_until(lock, deadline) == std::cv_status::timeout &&
                   std::chrono::steady_clock::now() >= deadline) {
            // One last look: the state may have changed with the timeout.
            dwMilliseconds = 0;
        }
    }
}

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

WINBASEAPI void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        // An infinite sleep does not return, so it is built from day-long naps in an endless loop.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* Addend) {
    // Gives the new value, unlike the exchange calls, which give the old one.
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* Addend) {
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
    // Starting from 5, adding 3 stores 8 and returns 5.
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand) {
    LONG expected = Comperand;
    // On a mismatch the builtin writes the current value into expected; on a match expected
    // already equals it.
    __atomic_compare_exchange_n(Destination, &expected, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;  // the initial value either way
}
WINBASEAPI PVOID WINAPI InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
WINBASEAPI PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange,
                                                          PVOID Comperand) {
    PVOID expected = Comperand;
    __atomic_compare_exchange_n(Destination, &expected, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}
