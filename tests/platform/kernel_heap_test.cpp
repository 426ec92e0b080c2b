// The global heap: zero-filled blocks, failure injection, live-block
// counting and refusal of bad frees.
#include <windows.h>

#include <quillctl/kernel.h>

#include <cstdint>

#include "system_root.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a compiler without
// it could not parse the call in a joined condition.
#define QUILL_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead. Where both branches apply, repeating the same definition is
// allowed.
#define QUILL_TEST_LSAN 1
#endif
#ifdef QUILL_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Checks the Global, Local and process heap calls, which share one count of live blocks and one
// failure hook, and also that the last error belongs to its thread. Tests compare the count with
// an earlier reading, set the hook just before the allocations it should hit, and read the last
// error before another call can change it. With AddressSanitizer, one more test loses a block on
// purpose to see that the leak checker finds it.
class KernelHeapTest : public SystemRootTest {};

bool AllZero(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

TEST_F(KernelHeapTest, ZeroFillFlags) {
    void* g = GlobalAlloc(GPTR, 256);
    void* l = LocalAlloc(LPTR, 256);
    void* h = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 256);
    ASSERT_TRUE(g && l && h);
    EXPECT_TRUE(AllZero(g, 256)) << "GPTR";
    EXPECT_TRUE(AllZero(l, 256)) << "LPTR";
    EXPECT_TRUE(AllZero(h, 256)) << "HEAP_ZERO_MEMORY";
    EXPECT_EQ(GlobalSize(g), 256u);
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, h), 256u);

    // A zero-filled block grown with GMEM_ZEROINIT keeps its bytes and
    // gets zeros after them.
    memset(g, 0x5A, 256);
    // The block may move, so after success g2 replaces g.
    void* g2 = GlobalReAlloc(g, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(g2)[255], 0x5A);
    EXPECT_TRUE(AllZero(static_cast<BYTE*>(g2) + 256, 4096 - 256)) << "grown part not zeroed";
    EXPECT_EQ(GlobalSize(g2), 4096u);
    // GlobalFree and LocalFree return null on success, HeapFree a non-zero value.
    EXPECT_EQ(GlobalFree(g2), nullptr);
    EXPECT_EQ(LocalFree(l), nullptr);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, h));
}

TEST_F(KernelHeapTest, LiveBlocksCountAllocationsAndFrees) {
    // Taken as a base because other blocks may be alive already.
    size_t before = QuillHeapLiveBlocks();
    void* a = GlobalAlloc(GPTR, 10);
    void* b = LocalAlloc(LPTR, 0);  // a zero-byte block is still a block
    void* c = HeapAlloc(GetProcessHeap(), 0, 10);
    EXPECT_EQ(QuillHeapLiveBlocks(), before + 3);
    GlobalFree(a);
    LocalFree(b);
    HeapFree(GetProcessHeap(), 0, c);
    EXPECT_EQ(QuillHeapLiveBlocks(), before);
}

TEST_F(KernelHeapTest, FailAfterFailsTheNthAllocationOnce) {
    // Counting starts here: the first allocation passes, the second fails and the third passes
    // again.
    QuillHeapFailAfter(2);
    void* first = GlobalAlloc(GPTR, 8);
    SetLastError(0);
    void* second = GlobalAlloc(GPTR, 8);
    // Saved at once, before the third allocation can change it.
    DWORD err = GetLastError();
    void* third = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr) << "second allocation should fail";
    EXPECT_EQ(err, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_NE(third, nullptr) << "the hook fires once";
    GlobalFree(first);
    HeapFree(GetProcessHeap(), 0, third);

    // A ReAlloc that must grow counts as an allocation, and a failed one
    // leaves the old block alive.
    void* p = GlobalAlloc(GPTR, 8);
    size_t live = QuillHeapLiveBlocks();
    // A count of 1 hits the very next allocation, here the growth from 8 bytes to 1 MiB.
    QuillHeapFailAfter(1);
    EXPECT_EQ(GlobalReAlloc(p, 1 << 20, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(QuillHeapLiveBlocks(), live);
    EXPECT_EQ(GlobalSize(p), 8u);
    GlobalFree(p);
}

TEST_F(KernelHeapTest, BadAndRepeatedFreesAreRefused) {
    void* p = GlobalAlloc(GPTR, 16);
    EXPECT_EQ(GlobalFree(p), nullptr);
    SetLastError(0);
    // A refused free returns the handle it was given.
    EXPECT_EQ(GlobalFree(p), p) << "double free accepted";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    int local;
    EXPECT_EQ(GlobalFree(&local), &local);
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, &local));
    // Freeing null does nothing and counts as success.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalAlloc(GPTR, SIZE_T(1) << 40), nullptr) << "absurd size granted";
    EXPECT_EQ(GlobalAlloc(0x10000000, 8), nullptr) << "unknown flag accepted";
}

TEST_F(KernelHeapTest, MoveableBlocksCountLocks) {
    // GHND gives a zero-filled moveable block, so the result is a handle and GlobalLock supplies
    // the address.
    HGLOBAL h = GlobalAlloc(GHND, 32);
    ASSERT_NE(h, nullptr);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 32));
    GlobalLock(h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    // The lock count goes from 2 to 1. The next unlock reaches 0 and returns FALSE with NO_ERROR;
    // one more returns FALSE with ERROR_NOT_LOCKED, so the last error tells the two apart.
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    // A value other than NO_ERROR shows that the unlock really writes it.
    SetLastError(1);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalHandle(p), h);
    GlobalFree(h);
}

TEST_F(KernelHeapTest, LastErrorIsPerThread) {
    SetLastError(1234);
    DWORD other = 0;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID out) -> DWORD {
            *static_cast<DWORD*>(out) = GetLastError();
            // Must not show up in the creating thread, which still expects 1234 at the end.
            SetLastError(99);
            return 0;
        },
        &other, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The thread writes into a local variable of this test, so it has to finish before that is
    // read or goes out of scope.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(other, 0u) << "a new thread starts with no error";
    EXPECT_EQ(GetLastError(), 1234u);
}

#ifdef QUILL_TEST_LSAN
namespace {
// A block whose only plain pointer is gone: the caller keeps it disguised.
__attribute__((noinline)) uintptr_t LoseABlock() { return ~reinterpret_cast<uintptr_t>(GlobalAlloc(GPTR, 333)); }
}  // namespace

TEST_F(KernelHeapTest, ABlockItsOwnerLostIsALeakForTheLeakChecker) {
    // The address survives only as its complement, which the checker does not take for a pointer.
    // The helper is not inlined, which helps keep the plain address out of this frame.
    uintptr_t hidden = LoseABlock();
    // The complement of null, meaning that the allocation failed.
    ASSERT_NE(hidden, ~uintptr_t(0));
    // This form of the check returns a result instead of ending the process, so it can run again
    // after the free.
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0) << "the heap's own table kept the lost block reachable";
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(~hidden)), nullptr);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif
