// Spooler queries into freshly allocated buffers, version tests, read-only
// file mapping and small path and file utilities of the settings library.
#include "system_helpers.h"

namespace {

// The two-call protocol of the spooler's Get functions: the first call must
// fail with ERROR_INSUFFICIENT_BUFFER and give the size.
template <typename Query>
LPBYTE QueryIntoBuffer(Query query) {
    DWORD cbNeeded = 0;
    // The error code is read straight after the probe, before another call can replace it. A probe
    // that succeeds without a buffer yields null too, as there is no size to allocate.
    if (query(nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded == 0) return nullptr;
    LPBYTE p = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (!p) return nullptr;
    DWORD cbGot = 0;
    // The data can outgrow cbNeeded between the two calls; the query then fails and the caller
    // gets null, with no second try.
    if (!query(p, cbNeeded, &cbGot)) {
        GlobalFree(p);
        return nullptr;
    }
    return p;
}

}  // namespace

LPBYTE GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel) {
    if (!hPrinter) return nullptr;
    return QueryIntoBuffer([&](LPBYTE p, DWORD cb, LPDWORD pcb) { return GetPrinterW(hPrinter, dwLevel, p, cb, pcb); });
}

LPBYTE GetPrinterDriverInfo(HANDLE hPrinter, DWORD dwLevel) {
    if (!hPrinter) return nullptr;
    return QueryIntoBuffer(
        [&](LPBYTE p, DWORD cb, LPDWORD pcb) { return GetPrinterDriverW(hPrinter, nullptr, dwLevel, p, cb, pcb); });
}

BOOL IsXpOrLater() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) return FALSE;
    // 5.0 gives FALSE and 5.1 TRUE; 6.0 passes on the major number alone, so its zero minor number
    // does no harm.
    return vi.dwMajorVersion > 5 || (vi.dwMajorVersion == 5 && vi.dwMinorVersion != 0);
}

DWORD GetNtMajorVersion() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) return 0;
    if (vi.dwPlatformId != VER_PLATFORM_WIN32_NT || vi.dwMajorVersion < 5) return 0;
    return vi.dwMajorVersion;
}

BOOL MapFileReadOnly(LPCWSTR pszPath, LPVOID* ppView, LPVOID* ppView2, LPDWORD pcbSize) {
    // Cleared before the argument checks, so a caller that passed ppView finds null there after
    // any failure.
    if (ppView) *ppView = nullptr;
    if (ppView2) *ppView2 = nullptr;
    if (!pszPath || !ppView) return FALSE;
    HANDLE hFile =
        CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return FALSE;
    BOOL ok = FALSE;
    DWORD cbHigh = 0;
    DWORD cb = 0;
    if (pcbSize) {
        // INVALID_FILE_SIZE is also a legal low half of a size, so only the last error tells the
        // two apart, and it must be reset first.
        SetLastError(NO_ERROR);
        cb = GetFileSize(hFile, &cbHigh);
        // A model file over 4 GB is no model file; refuse it rather than
        // report a truncated size.
        if ((cb == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || cbHigh != 0) {
            CloseHandle(hFile);
            return FALSE;
        }
    }
    HANDLE hMap = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (hMap) {
        LPVOID pView = MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, 0);
        if (pView) {
            *ppView = pView;
            if (ppView2) *ppView2 = pView;
            if (pcbSize) *pcbSize = cb;
            ok = TRUE;
        }
        // The view keeps the mapping alive, so both handles can be closed here and the caller has
        // only the view to release, once, even when ppView2 holds it too.
        CloseHandle(hMap);
    }
    CloseHandle(hFile);
    return ok;
}

BOOL StripTrailingBackslash(LPWSTR pszPath) {
    if (!pszPath) return FALSE;
    int n = lstrlenW(pszPath);
    if (n > 0 && pszPath[n - 1] == u'\\') {
        // Cuts in place and only once: "C:\dir\\" keeps one backslash, and "C:\" becomes "C:",
        // which no longer names the root.
        pszPath[n - 1] = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL AppendToFile(HANDLE hFile, LPCVOID pBytes, DWORD cb) {
    if (!hFile || hFile == INVALID_HANDLE_VALUE) return FALSE;
    SetLastError(NO_ERROR);
    if (SetFilePointer(hFile, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return FALSE;
    DWORD cbWritten = 0;
    if (!WriteFile(hFile, pBytes, cb, &cbWritten, nullptr)) return FALSE;
    // A short write returns FALSE, but the bytes already written stay in the file.
    return cbWritten == cb;
}
