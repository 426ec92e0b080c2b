// The store file of the driver-side copies: a temporary file that receives
// the job body (everything after the job header's language entry up to the
// trailer, plus PASSTHROUGH data) and is sent again once for each further
// copy at the end of the document, all inside the one PJL job.
#include <windows.h>
#include <winspool.h>

#include "page_control.h"
#include "pdev.h"
#include "spool_stream.h"
#include "store_file.h"
#include "system_helpers.h"

namespace {

// Removes the store files that jobs which ended without cleaning up (a
// process killed mid-document) left in the folder. A live job keeps its store
// file open without delete sharing, so its file refuses the delete and stays.
void RemoveDeadStoreFiles(const WCHAR* pszFolder) {
    WCHAR szPattern[MAX_PATH + 16] = {};
    const int cchFolder = lstrlenW(pszFolder);
    if (cchFolder + 10 >= MAX_PATH) return;
    lstrcpynW(szPattern, pszFolder, MAX_PATH);
    lstrcpynW(szPattern + cchFolder, u"SFN*.TMP", 10);
    WIN32_FIND_DATAW fd = {};
    HANDLE hFind = FindFirstFileW(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        WCHAR szPath[MAX_PATH + 1] = {};
        if (cchFolder + lstrlenW(fd.cFileName) >= MAX_PATH) continue;
        lstrcpynW(szPath, pszFolder, MAX_PATH);
        lstrcpynW(szPath + cchFolder, fd.cFileName, MAX_PATH - cchFolder);
        DeleteFileW(szPath);
    } while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
}

}  // namespace

BOOL CreateStoreFile(PDEV* pPdev) {
    WCHAR szFolder[MAX_PATH + 1] = {};
    DWORD cch = GetTempPathW(MAX_PATH, szFolder);
    if (cch == 0 || cch >= MAX_PATH) return FALSE;
    RemoveDeadStoreFiles(szFolder);
    WCHAR szPath[MAX_PATH] = {};
    if (GetTempFileNameW(szFolder, u"SFN", 0, szPath) == 0) return FALSE;
    // The job's pages: a temporary file, its owner's alone.
    HANDLE h = CreateFileW(szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        DeleteFileW(szPath);  // GetTempFileNameW made it empty
        return FALSE;
    }
    pPdev->hStoreFile = h;
    lstrcpynW(pPdev->szStorePath, szPath, MAX_PATH);
    pPdev->bStoreFailed = FALSE;
    return TRUE;
}

void WriteStoreData(PDEV* pPdev, const void* pv, DWORD cb) {
    if (!pPdev->bStoreMode || pPdev->bStoreFailed || cb == 0) return;
    if (pPdev->hStoreFile == nullptr || pPdev->hStoreFile == INVALID_HANDLE_VALUE) return;
    if (!WriteAllToFile(pPdev->hStoreFile, pv, cb)) pPdev->bStoreFailed = TRUE;
}

namespace {

// Writes the block to the spooler until every byte is taken; a failed call,
// or one that takes nothing, aborts the output.
BOOL WriteWholeBlock(PDEV* pPdev, const BYTE* pb, DWORD cb) {
    while (cb > 0) {
        DWORD cbWritten = 0;
        if (!WritePrinter(pPdev->hPrinter, const_cast<BYTE*>(pb), cb, &cbWritten) || cbWritten == 0 || cbWritten > cb) {
            pPdev->dwDevState |= PDEVSTATE_ABORTED;
            return FALSE;
        }
        pb += cbWritten;
        cb -= cbWritten;
    }
    return TRUE;
}

}  // namespace

BOOL ResendStoreFile(PDEV* pPdev, DWORD cCopies) {
    if (pPdev->hStoreFile != nullptr && pPdev->hStoreFile != INVALID_HANDLE_VALUE) {
        CloseHandle(pPdev->hStoreFile);
    }
    pPdev->hStoreFile = nullptr;
    if (pPdev->bStoreFailed || pPdev->szStorePath[0] == 0) return TRUE;
    for (DWORD i = 0; i < cCopies; ++i) {
        if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
        LPVOID pView = nullptr;
        DWORD cb = 0;
        if (!MapFileReadOnly(pPdev->szStorePath, &pView, nullptr, &cb)) return TRUE;  // no copies, no error
        BOOL bOk = WriteWholeBlock(pPdev, static_cast<const BYTE*>(pView), cb);
        UnmapViewOfFile(pView);
        if (!bOk) return FALSE;
    }
    return TRUE;
}

void DeleteStoreFile(PDEV* pPdev) {
    if (pPdev->hStoreFile != nullptr && pPdev->hStoreFile != INVALID_HANDLE_VALUE) {
        CloseHandle(pPdev->hStoreFile);
    }
    pPdev->hStoreFile = nullptr;
    if (pPdev->szStorePath[0] != 0) DeleteFileW(pPdev->szStorePath);
    pPdev->szStorePath[0] = 0;
    pPdev->bStoreFailed = FALSE;
}
