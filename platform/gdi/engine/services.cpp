// The engine's general services to a driver: memory (the kernel's global
// heap, so EngFreeMem and GlobalFree free the same blocks), text conversion
// and EngComputeGlyphSet over the kernel's code pages, the printer through
// the spooler, modules and resources, local time, last error, semaphores.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "gdi/engine/engine_internal.h"
#include "quillctl/gdi.h"

namespace eng {

// Most calls here go straight to a Win32 function, with arguments checked or adapted on the way.
// The work done locally is the text conversion, where two static helpers serve four exported
// functions, the building of glyph sets, and the look-up of a device's driver files. Blocks come
// from one heap and have no registry, while a semaphore is a heap object whose address is its
// handle and whose registry entry is checked before each use. State that outlives a call is the
// semaphore registry, the span path switch and the file names stored in device records. A
// semaphore must be created before it is acquired, and released as often as acquired before it is
// deleted.
struct EngSemaphore {
    std::recursive_mutex mu;
};

// The function-local static is built on first use, so the registry does not depend on the order in
// which other globals are initialised.
static Registry<EngSemaphore>& Semaphores() {
    static Registry<EngSemaphore> r;
    return r;
}

// On by default. The stretch code reads it for 1-bpp targets to choose between the row-wise path
// and the general per-pixel loop, which are meant to give the same pixels.
static std::atomic<bool> g_spanPaths{true};
void SetSpanPaths(bool on) { g_spanPaths = on; }
// Relaxed order is enough because the flag publishes no other data; a reader needs only its value.
bool SpanPaths() { return g_spanPaths.load(std::memory_order_relaxed); }

// Adds up the registries one after another, so the total is a true snapshot only while no other
// thread creates or deletes objects. Blocks from EngAllocMem are not counted.
size_t LiveObjectCount() {
    return Surfaces().Size() + Palettes().Size() + Clips().Size() + Paths().Size() + Brushes().Size() +
           Xlates().Size() + Xforms().Size() + Fonts().Size() + Strings().Size() + Semaphores().Size();
}

// The driver's file of a device, from the device record or the printer's
// driver information (level 2).
static LPWSTR DriverFile(HDEV hdev, bool dataFile) {
    EngDevice* d = FindDevice(hdev);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A reference, not a copy: a name found through the spooler is stored in the device record,
    // and later calls return it without asking again.
    std::u16string& s = dataFile ? d->dataFile : d->driverPath;
    if (s.empty() && d->hPrinter) {
        DWORD need = 0;
        // The first call passes no buffer and serves only to learn the size; its failure is
        // expected, and need stays 0 if the size cannot be had.
        GetPrinterDriverW(d->hPrinter, nullptr, 2, nullptr, 0, &need);
        if (need) {
            std::vector<BYTE> buf(need);
            if (GetPrinterDriverW(d->hPrinter, nullptr, 2, buf.data(), need, &need)) {
                const DRIVER_INFO_2W* di = (const DRIVER_INFO_2W*)buf.data();
                const WCHAR* p = dataFile ? di->pDataFile : di->pDriverPath;
                // The name lies inside buf, which is gone at the end of this block, so the
                // characters are copied into the record here.
                if (p) s = p;
            }
        }
    }
    if (s.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The pointer is into the record's own string: the caller must not free it, and it holds only
    // as long as that string is neither changed nor destroyed.
    return (LPWSTR)s.c_str();
}

}  // namespace eng

using namespace eng;

// ---------------------------------------------------------------- memory

ENGAPI PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
    (void)Tag;
    if (MemSize == 0) return nullptr;
    // GMEM_FIXED is zero, so both choices give fixed memory, whose handle is the pointer itself.
    // That is why the result can be used directly and later handed to GlobalFree.
    return GlobalAlloc((Flags & FL_ZERO_MEMORY) ? GMEM_ZEROINIT : GMEM_FIXED, MemSize);
}

ENGAPI VOID APIENTRY EngFreeMem(PVOID Mem) {
    if (Mem) GlobalFree(Mem);
}

// User-mode memory is zero-filled here as well.
ENGAPI PVOID APIENTRY EngAllocUserMem(SIZE_T cj, ULONG tag) {
    (void)tag;
    if (cj == 0) return nullptr;
    return GlobalAlloc(GMEM_ZEROINIT, cj);
}

ENGAPI VOID APIENTRY EngFreeUserMem(PVOID pv) {
    if (pv) GlobalFree(pv);
}

// ---------------------------------------------------------------- text

ENGAPI VOID APIENTRY EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
    if (OemCodePage) *OemCodePage = (USHORT)GetOEMCP();
    if (AnsiCodePage) *AnsiCodePage = (USHORT)GetACP();
}

// Converts all, then keeps what fits in whole characters.
static INT MbToWide(UINT cp, LPWSTR out, INT cbOut, LPCSTR in, INT cbIn) {
    // -1 marks bad arguments or a failed conversion. A null input is accepted with a count of 0
    // and gives 0.
    if (cbIn < 0 || cbOut < 0 || (!in && cbIn)) return -1;
    // MultiByteToWideChar treats a zero length as an error, so empty input is answered before the
    // call.
    if (cbIn == 0) return 0;
    int n = MultiByteToWideChar(cp, 0, in, cbIn, nullptr, 0);
    if (n <= 0) return -1;
    std::vector<WCHAR> tmp((size_t)n);
    MultiByteToWideChar(cp, 0, in, cbIn, tmp.data(), n);
    // cbOut counts bytes, so an odd one is rounded down: 7 bytes hold 3 characters, and 6 is
    // returned. No terminating null is added.
    INT keep = std::min<INT>(n, cbOut / 2);
    if (out)
        for (INT i = 0; i < keep; ++i) out[i] = tmp[(size_t)i];
    // Without an output buffer the result is the size needed in bytes, 10 for five characters;
    // with one it is the bytes written.
    return out ? keep * 2 : n * 2;
}

// The reverse of MbToWide, with the same -1 for failure and the same size query through a null
// output. An odd last input byte is ignored: 5 bytes are read as 2 characters.
static INT WideToMb(UINT cp, LPCWSTR in, INT cbIn, LPSTR out, INT cbOut) {
    if (cbIn < 0 || cbOut < 0 || (!in && cbIn)) return -1;
    INT cch = cbIn / 2;
    if (cch == 0) return 0;
    int n = WideCharToMultiByte(cp, 0, in, cch, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return -1;
    std::vector<char> tmp((size_t)n);
    WideCharToMultiByte(cp, 0, in, cch, tmp.data(), n, nullptr, nullptr);
    if (!out) return n;
    // Cut at a character boundary: a lead byte is not left without its trail.
    INT keep = 0;
    // Copies whole characters until the next one does not fit. With a single byte followed by two
    // lead and trail pairs and cbOut 4, keep goes 1, 3, and then 3 + 2 exceeds 4, so 3 is
    // returned.
    for (INT i = 0; i < n;) {
        // The test of i + 1 comes first so that a lead byte in the last place counts as one byte
        // and the copy stays within tmp.
        INT len = (i + 1 < n && IsDBCSLeadByteEx(cp, (BYTE)tmp[(size_t)i])) ? 2 : 1;
        if (keep + len > cbOut) break;
        for (INT k = 0; k < len; ++k) out[keep + k] = tmp[(size_t)(i + k)];
        keep += len;
        i += len;
    }
    return keep;
}

ENGAPI VOID APIENTRY EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                            ULONG* BytesInUnicodeString, PCHAR MultiByteString,
                                            ULONG BytesInMultiByteString) {
    // The helpers take signed counts; without the limit a ULONG above 0x7FFFFFFF would turn
    // negative and be refused.
    INT n = MbToWide(CP_ACP, UnicodeString, (INT)std::min<ULONG>(MaxBytesInUnicodeString, 0x7FFFFFFF), MultiByteString,
                     (INT)std::min<ULONG>(BytesInMultiByteString, 0x7FFFFFFF));
    // The function returns nothing, so a failed conversion shows only as a count of 0, the same as
    // empty input.
    if (BytesInUnicodeString) *BytesInUnicodeString = n < 0 ? 0 : (ULONG)n;
}

ENGAPI VOID APIENTRY EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                            ULONG* BytesInMultiByteString, PWSTR UnicodeString,
                                            ULONG BytesInUnicodeString) {
    INT n = WideToMb(CP_ACP, UnicodeString, (INT)std::min<ULONG>(BytesInUnicodeString, 0x7FFFFFFF), MultiByteString,
                     (INT)std::min<ULONG>(MaxBytesInMultiByteString, 0x7FFFFFFF));
    if (BytesInMultiByteString) *BytesInMultiByteString = n < 0 ? 0 : (ULONG)n;
}

// Unlike the N variants, this hands the helper's -1 on to the caller, and it takes the code page
// as an argument.
ENGAPI INT APIENTRY EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                           LPSTR MultiByteString, INT BytesInMultiByteString) {
    return MbToWide(CodePage, WideCharString, BytesInWideCharString, MultiByteString, BytesInMultiByteString);
}

// The wide string comes first in the parameter list although it is the input here.
ENGAPI INT APIENTRY EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                           LPSTR MultiByteString, INT BytesInMultiByteString) {
    return WideToMb(CodePage, WideCharString, BytesInWideCharString, MultiByteString, BytesInMultiByteString);
}

// Each byte of the range that the code page maps on its own to one character
// gets that byte as its glyph handle; lead bytes and undefined bytes are left
// out, and a character two bytes share keeps the lower byte. The runs follow
// the characters in ascending order; the handle arrays follow the runs in the
// same block, and cjThis counts the header and the runs.
ENGAPI FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    // The range must end within one byte's values: first 32 with 224 characters reaches exactly
    // 256 and passes, 225 does not.
    if (nFirstChar < 0 || cChars <= 0 || nFirstChar + cChars > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UINT cp = nCodePage == 0 ? GetACP() : (UINT)nCodePage;
    std::vector<std::pair<WCHAR, HGLYPH>> map;
    for (INT i = 0; i < cChars; ++i) {
        char b = (char)(nFirstChar + i);
        WCHAR wc[2] = {0, 0};
        // Only a result of exactly one character is kept. The cast through BYTE stops a signed
        // char from extending its sign, so byte 0x80 becomes handle 128.
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &b, 1, wc, 2) == 1) map.push_back({wc[0], (HGLYPH)(BYTE)b});
    }
    if (map.empty()) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return nullptr;
    }
    // Bytes were added in ascending order and the sort is stable, so among equal characters the
    // lowest byte stands first, and that is the one std::unique keeps.
    std::stable_sort(map.begin(), map.end(), [](auto& a, auto& b) { return a.first < b.first; });
    map.erase(std::unique(map.begin(), map.end(), [](auto& a, auto& b) { return a.first == b.first; }), map.end());
    std::vector<std::pair<WCHAR, USHORT>> runs;
    for (auto& m : map) {
        // A character that follows directly on the last run extends it: 0x41, 0x42, 0x44 become
        // the runs (0x41, 2) and (0x44, 1).
        if (!runs.empty() && runs.back().first + runs.back().second == m.first)
            ++runs.back().second;
        else
            runs.push_back({m.first, 1});
    }
    // Measured from the offset of awcrun, so the array's declared length does not matter. Three
    // characters in two runs take two WCRUN entries and then three handles.
    size_t head = offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN);
    size_t total = head + map.size() * sizeof(HGLYPH);
    BYTE* blk = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, (ULONG)total, 0);
    if (!blk) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    FD_GLYPHSET* gs = (FD_GLYPHSET*)blk;
    gs->cjThis = (ULONG)head;
    // Holds because every handle is a single byte value, 0 to 255.
    gs->flAccel = GS_8BIT_HANDLES;
    gs->cGlyphsSupported = (ULONG)map.size();
    gs->cRuns = (ULONG)runs.size();
    HGLYPH* hg = (HGLYPH*)(blk + head);
    size_t k = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        gs->awcrun[r].wcLow = runs[r].first;
        gs->awcrun[r].cGlyphs = runs[r].second;
        // The pointer leads into the same block, so one EngFreeMem releases everything, but a byte
        // copy of the block would still point into the old one. k runs on across the runs, in step
        // with the sorted map.
        gs->awcrun[r].phg = hg + k;
        for (USHORT j = 0; j < runs[r].second; ++j, ++k) hg[k] = map[k].second;
    }
    return gs;
}

// ---------------------------------------------------------------- printer

ENGAPI BOOL APIENTRY EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    return GetPrinterW(hPrinter, dwLevel, pPrinter, cbBuf, pcbNeeded);
}

// Returns a Win32 error code, with 0 for success, where the neighbouring BOOL functions return
// nonzero for success.
ENGAPI DWORD APIENTRY EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded) {
    return GetPrinterDataW(hPrinter, pValueName, pType, pData, nSize, pcbNeeded);
}

// pType is passed on as the name of the value; its data type is dwType.
ENGAPI DWORD APIENTRY EngSetPrinterData(HANDLE hPrinter, LPWSTR pType, DWORD dwType, LPBYTE lpbPrinterData,
                                        DWORD cjPrinterData) {
    return SetPrinterDataW(hPrinter, pType, dwType, lpbPrinterData, cjPrinterData);
}

ENGAPI BOOL APIENTRY EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    return WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}

ENGAPI BOOL APIENTRY EngGetForm(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    return GetFormW(hPrinter, pFormName, Level, pForm, cbBuf, pcbNeeded);
}

ENGAPI BOOL APIENTRY EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
    return EnumFormsW(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned);
}

ENGAPI LPWSTR APIENTRY EngGetPrinterDataFileName(HDEV hdev) { return DriverFile(hdev, true); }

ENGAPI LPWSTR APIENTRY EngGetDriverName(HDEV hdev) { return DriverFile(hdev, false); }

// ---------------------------------------------------------------- modules and resources

ENGAPI HANDLE APIENTRY EngLoadModule(LPWSTR pwsz) { return pwsz ? (HANDLE)LoadLibraryW(pwsz) : nullptr; }

// The system counts loads of a module, so each successful EngLoadModule needs one call here.
ENGAPI VOID APIENTRY EngFreeModule(HANDLE h) {
    if (h) FreeLibrary((HMODULE)h);
}

ENGAPI PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
    // Cleared first, so that every failing return leaves a size of 0.
    if (pulSize) *pulSize = 0;
    HRSRC r = FindResourceW((HMODULE)h, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
    if (!r) return nullptr;
    HGLOBAL g = LoadResource((HMODULE)h, r);
    // The pointer leads into the loaded module's own image: it needs no freeing, and it must not
    // be used after the module is unloaded.
    PVOID p = g ? LockResource(g) : nullptr;
    if (p && pulSize) *pulSize = SizeofResource((HMODULE)h, r);
    return p;
}

ENGAPI PVOID APIENTRY EngFindImageProcAddress(HANDLE hModule, LPSTR lpProcName) {
    if (!hModule || !lpProcName) return nullptr;
    return reinterpret_cast<PVOID>(GetProcAddress((HMODULE)hModule, lpProcName));
}

// ---------------------------------------------------------------- time, errors, semaphores

ENGAPI VOID APIENTRY EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
    if (!ptf) return;
    SYSTEMTIME st{};
    GetLocalTime(&st);
    ptf->usYear = st.wYear;
    ptf->usMonth = st.wMonth;
    ptf->usDay = st.wDay;
    ptf->usHour = st.wHour;
    ptf->usMinute = st.wMinute;
    ptf->usSecond = st.wSecond;
    ptf->usMilliseconds = st.wMilliseconds;
    // Fields are copied unchanged, so SYSTEMTIME's conventions hold: months start at 1 for
    // January, weekdays at 0 for Sunday.
    ptf->usWeekday = st.wDayOfWeek;
}

// Sets the calling thread's ordinary Win32 error value, the one the other functions here set on
// failure and EngGetLastError reads.
ENGAPI VOID APIENTRY EngSetLastError(ULONG iError) { SetLastError(iError); }

ENGAPI ULONG APIENTRY EngGetLastError(VOID) { return GetLastError(); }

ENGAPI HSEMAPHORE APIENTRY EngCreateSemaphore(VOID) {
    auto* s = new EngSemaphore;
    // Entering the object in the registry is what makes its handle valid; the acquire, release and
    // delete functions ignore a handle that is not found there.
    Semaphores().Add(s);
    return (HSEMAPHORE)s;
}

// Engine semaphores may be acquired again by the thread that holds them.
ENGAPI VOID APIENTRY EngAcquireSemaphore(HSEMAPHORE hsem) {
    if (Semaphores().Has(hsem)) ((EngSemaphore*)hsem)->mu.lock();
}

// Must be called by the thread that holds the semaphore, once for each acquire; only the last
// release lets another thread in.
ENGAPI VOID APIENTRY EngReleaseSemaphore(HSEMAPHORE hsem) {
    if (Semaphores().Has(hsem)) ((EngSemaphore*)hsem)->mu.unlock();
}

// No thread may hold or be waiting for the semaphore, since a mutex must not be destroyed while in
// use.
ENGAPI VOID APIENTRY EngDeleteSemaphore(HSEMAPHORE hsem) {
    if (!Semaphores().Has(hsem)) return;
    auto* s = (EngSemaphore*)hsem;
    // Removed before the delete, so that the registry does not keep the address of freed memory.
    Semaphores().Remove(s);
    delete s;
}

ENGAPI VOID APIENTRY EngDebugBreak(VOID) {}

// Declared without APIENTRY because a function with variable arguments needs the caller to clear
// the stack. DebugMessage is a printf format, so a literal percent sign must be doubled.
ENGAPI VOID EngDebugPrint(PCHAR StandardPrefix, PCHAR DebugMessage, ...) {
    va_list ap;
    va_start(ap, DebugMessage);
    if (StandardPrefix) fputs(StandardPrefix, stderr);
    if (DebugMessage) vfprintf(stderr, DebugMessage, ap);
    va_end(ap);
}

// ---------------------------------------------------------------- test control

QUILL_CTL_API size_t QuillGdiEngineLiveObjects() { return eng::LiveObjectCount(); }

QUILL_CTL_API void QuillGdiEngineSetAbort(void* hdev, BOOL aborted) {
    // Any nonzero BOOL counts as aborted, not just TRUE.
    eng::SetDeviceAbort((HDEV)hdev, aborted != FALSE);
}
