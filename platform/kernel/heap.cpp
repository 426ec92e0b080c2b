// The global heap behind GlobalAlloc, LocalAlloc and HeapAlloc: one pool with
// a table of live blocks, so a bad or repeated free is refused instead of
// corrupting memory, and tests can count blocks and make an allocation fail.
#include <quillctl/kernel.h>
#include <quillctl/root.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Blocks not asked for zero-filled get this byte, so code that forgets to
// ask for zeroed memory fails the same way on every run.
constexpr unsigned char kFillByte = 0xCD;
// Larger requests fail as out of memory (far beyond what a driver needs).
constexpr SIZE_T kMaxBlock = SIZE_T(1) << 32;

enum : unsigned { kMoveable = 1 };

struct BlockInfo {
    SIZE_T size;
    unsigned flags;
    unsigned locks;
};

// The table holds each block's address in a disguised form: held plainly it
// would keep every block reachable, and the leak checker could never see a
// block that its owner lost.
constexpr uintptr_t kAddressDisguise = ~uintptr_t(0);
uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p) ^ kAddressDisguise; }

std::mutex g_heapLock;
std::unordered_map<uintptr_t, BlockInfo>& Blocks() {
    static auto* blocks = new std::unordered_map<uintptr_t, BlockInfo>;  // outlives static destructors
    return *blocks;
}
std::atomic<unsigned> g_failAfter{0};

// True when the failure hook says this allocation must fail.
bool InjectedFailure() {
    unsigned n = g_failAfter.load();
    while (n != 0) {
        if (g_failAfter.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

void* Allocate(SIZE_T bytes, bool zero, unsigned flags) {
    if (bytes > kMaxBlock || InjectedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = malloc(bytes ? bytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    memset(p, zero ? 0 : kFillByte, bytes ? bytes : 1);
    std::lock_guard<std::mutex> guard(g_heapLock);
    Blocks()[Key(p)] = BlockInfo{bytes, flags, 0};
    return p;
}

bool Release(void* p) {
    {
        std::lock_guard<std::mutex> guard(g_heapLock);
        auto it = Blocks().find(Key(p));
        if (it == Blocks().end()) return false;
        Blocks().erase(it);
    }
    free(p);
    return true;
}

// Grows or shrinks a live block. inPlaceOnly refuses to move it.
void* Reallocate(void* p, SIZE_T bytes, bool zero, bool inPlaceOnly) {
    SIZE_T oldSize;
    unsigned flags;
    {
        std::lock_guard<std::mutex> guard(g_heapLock);
        auto it = Blocks().find(Key(p));
        if (it == Blocks().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        oldSize = it->second.size;
        flags = it->second.flags;
        if (bytes <= oldSize) {
            it->second.size = bytes;  // shrinking stays in place
            return p;
        }
    }
    if (inPlaceOnly) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* q = Allocate(bytes, zero, flags);
    if (!q) return nullptr;
    memcpy(q, p, oldSize);
    Release(p);
    return q;
}

bool Lookup(const void* p, BlockInfo* info) {
    std::lock_guard<std::mutex> guard(g_heapLock);
    auto it = Blocks().find(Key(p));
    if (it == Blocks().end()) return false;
    if (info) *info = it->second;
    return true;
}

// The process heap's handle: the address of this byte.
char g_processHeap;

const bool g_resetRegistered = [] {
    QuillOnRootChange([] { g_failAfter = 0; });
    return true;
}();

}  // namespace

QUILL_CTL_API void QuillHeapFailAfter(unsigned n) { g_failAfter = n; }

QUILL_CTL_API size_t QuillHeapLiveBlocks() {
    std::lock_guard<std::mutex> guard(g_heapLock);
    return Blocks().size();
}

// ---- Global and Local functions (the same functions on Win32) ----

WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_DISCARDABLE | GMEM_SHARE |
                   GMEM_LOWER | GMEM_NOT_BANKED | GMEM_NOTIFY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Allocate(dwBytes, (uFlags & GMEM_ZEROINIT) != 0, (uFlags & GMEM_MOVEABLE) ? unsigned(kMoveable) : 0u);
}

WINBASEAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (uFlags & GMEM_MODIFY) {
        // Changes the block's attributes only.
        std::lock_guard<std::mutex> guard(g_heapLock);
        auto it = Blocks().find(Key(hMem));
        if (it == Blocks().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (uFlags & GMEM_MOVEABLE) it->second.flags |= kMoveable;
        return hMem;
    }
    BlockInfo info;
    if (!Lookup(hMem, &info)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A fixed block may move only when the caller allows it; a locked
    // moveable block may not move.
    bool mayMove = (uFlags & GMEM_MOVEABLE) || ((info.flags & kMoveable) && info.locks == 0);
    return Reallocate(hMem, dwBytes, (uFlags & GMEM_ZEROINIT) != 0, !mayMove);
}

WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    if (!Release(hMem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}

WINBASEAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    BlockInfo info;
    if (!Lookup(hMem, &info)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return info.size;
}

WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> guard(g_heapLock);
    auto it = Blocks().find(Key(hMem));
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((it->second.flags & kMoveable) && it->second.locks < GMEM_LOCKCOUNT) ++it->second.locks;
    return hMem;
}

WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> guard(g_heapLock);
    auto it = Blocks().find(Key(hMem));
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(it->second.flags & kMoveable)) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    if (it->second.locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--it->second.locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

WINBASEAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    if (!Lookup(pMem, nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(pMem);
}

WINBASEAPI UINT WINAPI GlobalFlags(HGLOBAL hMem) {
    BlockInfo info;
    if (!Lookup(hMem, &info)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    return info.locks & GMEM_LOCKCOUNT;
}

// LMEM_ flags equal the GMEM_ ones except LMEM_DISCARDABLE (0x0F00), which
// means nothing on Win32 either.
WINBASEAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return GlobalAlloc(uFlags & ~LMEM_DISCARDABLE, uBytes);
}
WINBASEAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    return GlobalReAlloc(hMem, uBytes, uFlags);
}
WINBASEAPI HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
WINBASEAPI SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
WINBASEAPI LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
WINBASEAPI BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
WINBASEAPI HLOCAL WINAPI LocalHandle(LPCVOID pMem) { return GlobalHandle(pMem); }

// ---- Heap functions ----

WINBASEAPI HANDLE WINAPI GetProcessHeap() { return &g_processHeap; }

WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
    if (hHeap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return Allocate(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0, 0);
}

WINBASEAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
    if (hHeap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return Reallocate(lpMem, dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0, (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) != 0);
}

WINBASEAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
    if (hHeap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpMem) return TRUE;
    if (!Release(lpMem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
    BlockInfo info;
    if (hHeap != &g_processHeap || !Lookup(lpMem, &info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return (SIZE_T)-1;
    }
    return info.size;
}
