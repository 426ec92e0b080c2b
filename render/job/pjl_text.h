// Text of the PJL header: the ANSI code page, Shift-JIS lead bytes, the
// conversion to the job's multibyte text and the checks and quoting of PJL values.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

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
