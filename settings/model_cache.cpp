// Loading a model's block from its files: the QXB cache beside the data file
// when it is valid, else a parse of the data file (and the cache rewritten),
// and the two-call copy the shared block is filled through.
#include <cstring>

#include "model_parse.h"
#include "system_helpers.h"

namespace {

// Room for a cache path; a longer data-file path is parsed without a cache.
constexpr DWORD kCachePathUnits = 520;
// No packed block comes near this size (the tables' limits bound it to about
// 120 KB); a larger cache file is not read at all.
constexpr DWORD kMaxBlockSize = 1u << 20;

HANDLE OpenForReading(LPCWSTR pszPath) {
    return CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads the whole cache file when it is at least as new as the data file.
MODELDATA* ReadCacheFile(HANDLE hCache, HANDLE hData) {
    FILETIME ftCache = {}, ftData = {};
    if (!GetFileTime(hCache, nullptr, nullptr, &ftCache) || !GetFileTime(hData, nullptr, nullptr, &ftData))
        return nullptr;
    if (CompareFileTime(&ftCache, &ftData) < 0) return nullptr;
    DWORD cbHigh = 0;
    DWORD cb = GetFileSize(hCache, &cbHigh);
    if (cbHigh != 0 || cb == INVALID_FILE_SIZE || cb <= MODELHEADER_SIZE || cb > kMaxBlockSize) return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));
    if (!p) return nullptr;
    DWORD cbRead = 0;
    // Slot 0 equal to the size is not enough: every count, offset and string
    // is checked before the block is handed to readers that trust it.
    if (!ReadFile(hCache, p, cb, &cbRead, nullptr) || cbRead != cb || !ValidateModelBlock(p, cb)) {
        GlobalFree(p);
        return nullptr;
    }
    return reinterpret_cast<MODELDATA*>(p);
}

}  // namespace

BOOL MakeModelCacheName(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszDataFile) {
    if (!pszOut || cchOut == 0) return FALSE;
    pszOut[0] = 0;
    if (!pszDataFile) return FALSE;
    DWORD n = static_cast<DWORD>(lstrlenW(pszDataFile));
    // The extension is looked for in the file name only: a '.' in a folder
    // name must not cut the path there.
    DWORD keep = n;
    for (DWORD i = n; i > 0; i--) {
        WCHAR c = pszDataFile[i - 1];
        if (c == u'\\' || c == u'/') break;
        if (c == u'.') {
            keep = i - 1;
            break;
        }
    }
    if (keep + 5 > cchOut) return FALSE;
    memcpy(pszOut, pszDataFile, keep * sizeof(WCHAR));
    memcpy(pszOut + keep, u".QXB", 5 * sizeof(WCHAR));
    return TRUE;
}

MODELDATA* ReadModelCache(LPCWSTR pszDataFile) {
    WCHAR szCache[kCachePathUnits];
    if (!MakeModelCacheName(szCache, kCachePathUnits, pszDataFile)) return nullptr;
    HANDLE hCache = OpenForReading(szCache);
    if (hCache == INVALID_HANDLE_VALUE) return nullptr;
    MODELDATA* pModel = nullptr;
    HANDLE hData = OpenForReading(pszDataFile);
    if (hData != INVALID_HANDLE_VALUE) {
        pModel = ReadCacheFile(hCache, hData);
        CloseHandle(hData);
    }
    CloseHandle(hCache);
    return pModel;
}

void WriteModelCache(LPCWSTR pszDataFile, const MODELDATA* pModel) {
    WCHAR szCache[kCachePathUnits];
    if (!pModel || !MakeModelCacheName(szCache, kCachePathUnits, pszDataFile)) return;
    HANDLE h = CreateFileW(szCache, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;  // the driver folder is usually read-only for users
    DWORD cbWritten = 0;
    BOOL ok = WriteFile(h, pModel, pModel->hdr.cbSize, &cbWritten, nullptr) && cbWritten == pModel->hdr.cbSize;
    CloseHandle(h);
    if (!ok) DeleteFileW(szCache);  // a short file would be refused anyway; leave none behind
}

MODELDATA* CompileModelData(LPCWSTR pszDataFile) {
    LPVOID pView = nullptr;
    DWORD cb = 0;
    if (!MapFileReadOnly(pszDataFile, &pView, nullptr, &cb)) return nullptr;
    MODELDATA* pModel = CompileModelBuffer(static_cast<const BYTE*>(pView), cb);
    UnmapViewOfFile(pView);
    return pModel;
}

MODELDATA* LoadModelData(LPCWSTR pszDataFile) {
    MODELDATA* pModel = ReadModelCache(pszDataFile);
    if (pModel) return pModel;
    pModel = CompileModelData(pszDataFile);
    if (pModel) WriteModelCache(pszDataFile, pModel);
    return pModel;
}

BOOL GetModelData(LPCWSTR pszDataFile, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbNeeded) {
    MODELDATA* pModel = LoadModelData(pszDataFile);
    DWORD cb = pModel ? pModel->hdr.cbSize : 0;
    BOOL ok = FALSE;
    if (pcbNeeded) *pcbNeeded = cb;
    if (pModel && pBuffer && cbBuffer == cb) {
        memcpy(pBuffer, pModel, cb);
        ok = TRUE;
    }
    if (pModel) GlobalFree(pModel);
    return ok;
}
