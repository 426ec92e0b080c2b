// The store file of the driver-side copies: a temporary file that receives
// the job body (everything after the job header's language entry up to the
// trailer, plus PASSTHROUGH data) and is sent again once for each further
// copy at the end of the document, all inside the one PJL job.
#include <windows.h>
#include <winspool.h>

#include "page_control.h"
#include "pdev.h"
#include "spool_stream.h"
#include "system_helpers.h"

BOOL CreateStoreFile(PDEV* pPdev) {
    WCHAR szFolder[MAX_PATH + 1] = {};
    DWORD cch = GetTempPathW(MAX_PATH, szFolder);
    if (cch == 0 || cch >= MAX_PATH) return FALSE;
    WCHAR szPath[MAX_PATH] = {};
    if (GetTempFileNameW(szFolder, u"SFN", 0, szPath) == 0) return FALSE;
    HANDLE h = CreateFileW(szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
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
        if (!WritePrinter(pPdev->hPrinter, const_cast<BYTE*>(pb), cb, &cbWritten) || cbWritten == 0 ||
            cbWritten > cb) {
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
