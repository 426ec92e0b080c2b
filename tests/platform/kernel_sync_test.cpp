// Synchronisation of the kernel: recursive critical sections, events with
// timeouts, waits on several objects, mutexes and threads.
#include <windows.h>

#include <atomic>
#include <chrono>

#include "system_root.h"

namespace {

// Checks locks, waits and threads by letting the test's thread compete or cooperate with helper
// threads. The helpers are lambdas without captures, because CreateThread takes a plain function
// pointer, so data reaches them through the LPVOID argument or static variables. They answer
// through an exit code or shared memory, which the test reads after waiting for the thread to end.
// Short timeouts show that an object is not signalled, while timeouts of several seconds are upper
// bounds that turn a missed wake-up into a failed check.
class KernelSyncTest : public SystemRootTest {};

// Carries the section to the helper thread and its answer back. It lives on the stack of the
// caller, which must therefore wait for the thread to end.
struct TryArgs {
    CRITICAL_SECTION* cs;
    BOOL got;
};

// Runs TryEnterCriticalSection on another thread.
BOOL TryFromOtherThread(CRITICAL_SECTION* cs) {
    // A second thread is needed because the owner's own attempt would succeed through recursion.
    TryArgs args = {cs, FALSE};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* a = static_cast<TryArgs*>(p);
        a->got = TryEnterCriticalSection(a->cs);
        // The section must be left by the thread that entered it, otherwise it would stay owned by
        // a thread that has ended.
        if (a->got) LeaveCriticalSection(a->cs);
        return 0;
    }, &args, 0, nullptr);
    // The wait keeps args alive while the thread uses it and makes sure that got is written before
    // it is read.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return args.got;
}

// Uses the steady clock, so a change of the host's time of day cannot distort the result.
// Fractions of a millisecond are cut off.
DWORD ElapsedMs(std::chrono::steady_clock::time_point start) {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

TEST_F(KernelSyncTest, CriticalSectionsAreRecursive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner enters again without blocking
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    // Two enters and one successful try make three, so three leaves are needed before another
    // thread gets in.
    EXPECT_EQ(cs.RecursionCount, 3);
    EXPECT_FALSE(TryFromOtherThread(&cs)) << "another thread entered a held section";
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(TryFromOtherThread(&cs)) << "section released before its last leave";
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(TryFromOtherThread(&cs)) << "section still held after the last leave";
    DeleteCriticalSection(&cs);
}

TEST_F(KernelSyncTest, CriticalSectionExcludesOtherThreads) {
    // Static because the thread function cannot capture locals.
    static CRITICAL_SECTION cs;
    static long counter;
    InitializeCriticalSection(&cs);
    // A static keeps its value if the test runs again in the same process, so the count is reset
    // here.
    counter = 0;
    auto work = [](LPVOID) -> DWORD {
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&cs);
            // Reading and writing in separate steps means that two threads inside the section at
            // once could lose an update, which would leave the total short.
            long v = counter;
            counter = v + 1;
            LeaveCriticalSection(&cs);
        }
        return 0;
    };
    HANDLE t[4];
    for (auto& h : t) h = CreateThread(nullptr, 0, work, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, t, TRUE, 10000), (DWORD)WAIT_OBJECT_0);
    for (auto h : t) CloseHandle(h);
    // 4 threads times 20000 rounds.
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST_F(KernelSyncTest, EventWaitsTimeOut) {
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev, 60), (DWORD)WAIT_TIMEOUT);
    // The bound lies a little below the 60 ms asked for, to leave room for clock granularity.
    EXPECT_GE(ElapsedMs(start), 55u) << "timed out too early";
    ASSERT_TRUE(SetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_OBJECT_0);
    // The successful wait before this one consumed the signal.
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT) << "auto-reset event stayed signalled";
    CloseHandle(ev);

    // The second argument asks for manual reset, the third for an event that is signalled from the
    // start.
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0) << "manual-reset event reset by a wait";
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(manual);
    // This thread creates no handle between the close and the wait, so the old value should not
    // name a new object.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED) << "wait on a closed handle";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(KernelSyncTest, EventSetByAnotherThreadWakesTheWaiter) {
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID e) -> DWORD {
        // The delay gives the main thread time to be waiting already when the event is set.
        Sleep(30);
        SetEvent(static_cast<HANDLE>(e));
        return 7;
    }, ev, 0, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev, 5000), (DWORD)WAIT_OBJECT_0);
    // Tells a wake-up by the event from one that comes close to the 5000 ms timeout.
    EXPECT_LT(ElapsedMs(start), 4000u);
    // The exit code is final only once the thread has ended; before that it reads as STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
    CloseHandle(ev);
}

TEST_F(KernelSyncTest, WaitForMultipleObjects) {
    HANDLE ev[3];
    // Manual-reset events keep their signal through a wait. With auto-reset ones the successful
    // wait on ev[2] would consume it and the later wait-all would time out.
    for (auto& e : ev) e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 10), (DWORD)WAIT_TIMEOUT);
    SetEvent(ev[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 10), WAIT_OBJECT_0 + 2) << "index of the signalled object";
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 10), (DWORD)WAIT_TIMEOUT) << "wait-all with one signalled";
    SetEvent(ev[0]);
    SetEvent(ev[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 10), (DWORD)WAIT_OBJECT_0) << "lowest index wins";
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 10), (DWORD)WAIT_OBJECT_0);
    // A count of zero is an error, not a wait that succeeds at once.
    EXPECT_EQ(WaitForMultipleObjects(0, ev, FALSE, 10), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    for (auto e : ev) CloseHandle(e);
}

TEST_F(KernelSyncTest, MutexOwnershipIsRecursiveAndPerThread) {
    // The TRUE makes the creator the owner, which is the first hold. The wait below adds a second,
    // so two releases succeed and the third fails.
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0) << "owner waits again";
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        HANDLE mutex = static_cast<HANDLE>(p);
        DWORD r = WaitForSingleObject(mutex, 20);
        BOOL released = ReleaseMutex(mutex);
        // The last error belongs to the thread that made the call, so it has to be checked here.
        // The three conditions travel back as exit code 1.
        return (r == WAIT_TIMEOUT && !released && GetLastError() == ERROR_NOT_OWNER) ? 1 : 0;
    }, m, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    DWORD code;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 1u) << "another thread took or released an owned mutex";
    CloseHandle(t);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "released more often than taken";
    CloseHandle(m);
}

TEST_F(KernelSyncTest, SuspendedThreadAndIds) {
    static std::atomic<DWORD> seenId;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        seenId = GetCurrentThreadId();
        return 3;
    }, nullptr, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 20), (DWORD)WAIT_TIMEOUT) << "suspended thread ran";
    // ResumeThread returns the suspend count from before the call; 1 means that the thread now
    // runs.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 3u);
    // The thread has ended by now, so seenId holds its value.
    EXPECT_EQ(seenId.load(), id) << "thread id from CreateThread";
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_NE(GetCurrentProcessId(), 0u);
    CloseHandle(t);
}

// Increment and decrement return the new value, while the exchange functions and
// InterlockedExchangeAdd return the old one. v goes through 5, 6, 5, 9, 1 and 5.
TEST_F(KernelSyncTest, Interlocked) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9) << "no exchange when the comparand differs";
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 4), 1);
    EXPECT_EQ(v, 5);
}
