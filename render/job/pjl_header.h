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

// printf-style writer through WriteSpoolData. Conversions: %d and %l signed
// decimal (a 'd' or 'u' after the 'l' belongs to it: %ld, %lu), %u unsigned
// decimal, %s a NUL-terminated byte string, %c one byte, %b "true" or
// "false"; a per-cent sign before any other character writes that character.
// Text is staged in 256 bytes, written whenever they fill and at the end.
// Returns the bytes written, or the negative count when the output failed.
INT SpoolPrintf(PDEV* pPdev, LPCSTR pszFormat, ...);

// TRUE for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC).
BOOL IsShiftJisLeadByte(BYTE b);
// The code page to convert with: 65001 and any code page GetCPInfo accepts
// (other than 0) are kept, anything else gives GetACP.
UINT GetAnsiCodePage(UINT uCodePage);
// The text in the code page, in a new zero-filled block the caller frees with
// GlobalFree; none when the block cannot be made. A null text gives "".
LPSTR ConvertToMultiByte(UINT uCodePage, LPCWSTR pszText);

// Checks a text for a PJL line. The text is converted to the system ANSI code
// page and walked byte by byte: a Shift-JIS lead byte takes the next byte with
// it and the 16-bit code must lie in a double-byte range (four bytes each:
// start high, start low, end high, end low; the list ends with a 0 byte) and
// not be a forbidden code (WORD list ending with 0); any other byte must lie
// in a single-byte range (low, high pairs ending with 0) and not be forbidden
// (list ending with 0). TRUE when every byte passes and the text is not all
// blanks (a white-space byte and the full-width space 0x8140 count as blanks).
// Flags bit 0 (PJLSTR_ALLOWBLANK) accepts an empty or all-blank text.
BOOL IsPjlStringValid(LPCWSTR pszText, const BYTE* pbSingleRanges, const BYTE* pbDoubleRanges,
                      const BYTE* pbForbiddenSingle, const WORD* pwForbiddenDouble, DWORD dwFlags);
#define PJLSTR_ALLOWBLANK 0x1

// The header's check of the document and job names: single bytes 0x20-0x7E
// and 0xA1-0xDF, double bytes 0x8000-0xFFFF, the double quote forbidden (it
// would end a quoted PJL value).
BOOL IsPjlNameValid(LPCWSTR pszText);

// A value for a PJL line: the text (read within cchField units; 0 means the
// text is terminated) cut to whole characters whose ANSI form takes at most
// cbMax bytes (0: no limit), converted to the system ANSI code page, with
// every control byte, DEL and double quote replaced by a blank so that no
// value can end its quotes or its line. A new block the caller frees with
// GlobalFree; none when memory runs out.
LPSTR MakePjlValue(LPCWSTR pszText, DWORD cchField, INT cbMax);
// The same for a text already in the ANSI code page (cbField bytes at most).
LPSTR MakePjlValueA(LPCSTR pszText, DWORD cbField);

// Media names of @APSP (by the source's media type) and @MSIP (by
// wManualMediaType), and the @NLPP value of a page count ("" for a count
// without one).
LPCSTR GetApspMediaName(DWORD dwMediaType);
LPCSTR GetMsipMediaName(DWORD dwMediaType);
LPCSTR GetNlppValue(DWORD dwNup);
// TRUE for the sheet paper codes printed on A4 (paper sort needs one); codes
// 127-129 count on models of *Version 4 and later.
BOOL IsA4SheetCode(DWORD dwPaperCode, DWORD dwModelVersion);

// The resolution the stream declares for the job's: 600 for 300 dpi and 400
// for 200 dpi (the coordinates are then doubled), else dmPrintQuality.
INT GetDeclaredResolution(const PDEV* pPdev);

// The job-client-id companion's export and the size of the buffer it fills.
#define JOBCLIENTID_EXPORT "KVMOLIB_GetJobClientIdPerUser"
#define JOBCLIENTID_CCH 49
typedef DWORD(WINAPI* PFN_GETJOBCLIENTIDPERUSER)(LPWSTR pszId, DWORD cchId);
