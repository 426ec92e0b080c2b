// The print stream: WriteSpoolData buffers, FlushSpoolData sends, large
// blocks bypass the buffer in pieces of at most 4096 bytes. Every spooler
// write of the stream goes through here, so this is where an output abort is
// decided.
#include "spool_stream.h"

#include <cstring>

#include "pdev.h"

namespace {

// Pieces of a large block go out directly while more than this remains.
constexpr DWORD kDirectThreshold = 1024;
// Largest single WritePrinter of the stream.
constexpr DWORD kMaxPiece = OUTBUF_SIZE;

// One WritePrinter; a failure or a short count aborts the output.
BOOL SendToSpooler(PDEV* pPdev, const BYTE* pb, DWORD cb) {
    DWORD cbWritten = 0;
    if (!WritePrinter(pPdev->hPrinter, const_cast<BYTE*>(pb), cb, &cbWritten) || cbWritten != cb) {
        pPdev->dwDevState |= PDEVSTATE_ABORTED;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void ResetOutputBuffer(PDEV* pPdev) {
    pPdev->cbOutBufSize = OUTBUF_SIZE;
    pPdev->pOutBufPtr = pPdev->abOutBuf;
    pPdev->cbOutBufUsed = 0;
}

BOOL WriteAllToFile(HANDLE hFile, const void* pv, DWORD cb) {
    if (cb < 1) return TRUE;
    DWORD cbWritten = 0;
    return WriteFile(hFile, pv, cb, &cbWritten, nullptr) && cbWritten == cb;
}

BOOL FlushSpoolData(PDEV* pPdev) {
    if (pPdev->cbOutBufUsed == 0 || (pPdev->dwDevState & PDEVSTATE_ABORTED)) return TRUE;
    BOOL bOk = SendToSpooler(pPdev, pPdev->abOutBuf, pPdev->cbOutBufUsed);
    pPdev->cbOutBufUsed = 0;
    pPdev->pOutBufPtr = pPdev->abOutBuf;
    return bOk;
}

BOOL WriteSpoolData(PDEV* pPdev, const void* pv, DWORD cb) {
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
    const BYTE* pb = static_cast<const BYTE*>(pv);

    // The store file takes every block whole and in order, however the
    // spooler side cuts it; PJL text belongs to the printer only.
    if (pPdev->bStoreMode && !pPdev->bPjlText) {
        if (!WriteAllToFile(pPdev->hStoreFile, pb, cb)) pPdev->bStoreFailed = TRUE;
    }

    // The buffer's capacity is trusted only up to the buffer's real size.
    DWORD cbCapacity = pPdev->cbOutBufSize <= OUTBUF_SIZE ? pPdev->cbOutBufSize : OUTBUF_SIZE;
    if (cb > cbCapacity || pPdev->cbOutBufUsed > cbCapacity - cb) {
        // A flush that fails aborts the output: this block must not be
        // reported as written.
        if (!FlushSpoolData(pPdev)) return FALSE;
        while (cb > kDirectThreshold) {
            DWORD cbPiece = cb < kMaxPiece ? cb : kMaxPiece;
            if (!SendToSpooler(pPdev, pb, cbPiece)) return FALSE;
            pb += cbPiece;
            cb -= cbPiece;
        }
    }
    if (cb > 0) {
        // The fill count places the bytes, so a pointer left over from
        // another record can never send them elsewhere.
        memcpy(pPdev->abOutBuf + pPdev->cbOutBufUsed, pb, cb);
        pPdev->cbOutBufUsed += cb;
        pPdev->pOutBufPtr = pPdev->abOutBuf + pPdev->cbOutBufUsed;
    }
    return TRUE;
}

BOOL WriteBigEndian32(PDEV* pPdev, DWORD dw) {
    const BYTE ab[4] = {static_cast<BYTE>(dw >> 24), static_cast<BYTE>(dw >> 16), static_cast<BYTE>(dw >> 8),
                        static_cast<BYTE>(dw)};
    return WriteSpoolData(pPdev, ab, sizeof ab);
}

BOOL WriteBigEndian16(PDEV* pPdev, WORD w) {
    const BYTE ab[2] = {static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)};
    return WriteSpoolData(pPdev, ab, sizeof ab);
}
