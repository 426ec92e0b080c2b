// The store file of the driver-side copies: the job body kept in a temporary
// file and sent again for each further copy.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Creates the temporary store file (prefix "SFN" in the temporary folder).
// FALSE when it cannot be made; the handle stays empty then.
BOOL CreateStoreFile(PDEV* pPdev);
// Appends bytes that bypass the print stream (PASSTHROUGH data) to the store
// file, so that every copy carries them. Nothing happens outside store mode
// or after a failed store write; a failed write sets bStoreFailed. The
// escape calls it after its own WritePrinter of the same bytes succeeded.
void WriteStoreData(PDEV* pPdev, const void* pv, DWORD cb);
// Closes the store file and, when no store write failed, sends its body
// cCopies times more, each copy written out until every byte is taken. A
// failed or refused spooler write aborts the output (PDEVSTATE_ABORTED) and
// returns FALSE; a file that cannot be mapped stops the copies and is TRUE.
BOOL ResendStoreFile(PDEV* pPdev, DWORD cCopies);
// Closes and deletes the store file and clears its fields.
void DeleteStoreFile(PDEV* pPdev);
