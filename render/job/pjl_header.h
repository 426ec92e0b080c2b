// The PJL job header every job begins with (universal exit, job line, job
// attributes, printer-language switches, media, output bin, language entry and
// the first QRIX commands), the printf-style writer all PJL text goes through,
// and the text checks and tables the header's lines use.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// The job header; called while JOBSTATE_HEADEROWED is set (the first output of
// the job's first page, or a PASSTHROUGH escape). Writes dmCopies back
// clamped to 1..999 and changes no other setting. Returns TRUE.
BOOL WriteJobHeader(PDEV* pPdev);
// The attribute lines of the header (document, user and accounting data,
// date and time, screens, copies, paper sort, hold settings).
void WriteJobAttributes(PDEV* pPdev);

// The resolution the stream declares for the job's: 600 for 300 dpi and 400
// for 200 dpi (the coordinates are then doubled), else dmPrintQuality.
INT GetDeclaredResolution(const PDEV* pPdev);

// The job-client-id companion's export and the size of the buffer it fills.
#define JOBCLIENTID_EXPORT "KVMOLIB_GetJobClientIdPerUser"
#define JOBCLIENTID_CCH 49
typedef DWORD(WINAPI* PFN_GETJOBCLIENTIDPERUSER)(LPWSTR pszId, DWORD cchId);
