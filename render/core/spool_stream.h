// The print stream's one writer: bytes collect in the PDEV's 4096-byte buffer
// and go to the spooler with WritePrinter; the job body is also copied to the
// store file of the driver-side copies. A failed or short spooler write
// aborts the output for the rest of the PDEV's life (PDEVSTATE_ABORTED).
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Appends cb bytes to the print stream. FALSE when the output is aborted,
// before or during this call (nothing further is written then).
BOOL WriteSpoolData(PDEV* pPdev, const void* pv, DWORD cb);
// Sends what the buffer holds and empties it. FALSE only when this very
// WritePrinter failed or was short.
BOOL FlushSpoolData(PDEV* pPdev);
// The value's four bytes, most significant first.
BOOL WriteBigEndian32(PDEV* pPdev, DWORD dw);
// The value's two bytes, most significant first.
BOOL WriteBigEndian16(PDEV* pPdev, WORD w);
// One WriteFile of the whole block; TRUE when every byte was written. A count
// of 0 is TRUE without a call.
BOOL WriteAllToFile(HANDLE hFile, const void* pv, DWORD cb);
// The output buffer's empty state: pointer at its start, nothing held.
void ResetOutputBuffer(PDEV* pPdev);

// printf-style writer through WriteSpoolData. Conversions: %d and %l signed
// decimal (a 'd' or 'u' after the 'l' belongs to it: %ld, %lu), %u unsigned
// decimal, %s a NUL-terminated byte string, %c one byte, %b "true" or
// "false"; a per-cent sign before any other character writes that character.
// Text is staged in 256 bytes, written whenever they fill and at the end.
// Returns the bytes written, or the negative count when the output failed.
INT SpoolPrintf(PDEV* pPdev, LPCSTR pszFormat, ...);
