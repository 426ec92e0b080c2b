// Texts the document pages accept in the system ANSI code page: their length
// in bytes, and the DBCS-aware widening of a stored ANSI text into a UTF-16
// field.
#pragma once

#include <windows.h>

// The bytes the text takes in the system ANSI code page (without the
// terminator).
INT AnsiByteCount(LPCWSTR pszText);

// The ANSI bytes from the start up to their terminator, stepping over the
// trail byte of each double-byte character, within cbLimit bytes, converted
// into pszOut (cchOut units with the terminator). FALSE, and pszOut left as
// it was, when no terminator lies inside the limit.
BOOL WidenAnsiText(LPCSTR pszAnsi, INT cbLimit, LPWSTR pszOut, INT cchOut);

// A text typed into a dialog control taken into a UTF-16 field as the pages
// take it: the control's text narrowed to the ANSI code page; when it holds
// more than cbMax bytes it is refused (FALSE); otherwise it is widened back
// (DBCS-aware, cbMax + 1 bytes) into pszField (cchField units).
BOOL TakeAnsiLimitedText(HWND hDlg, INT nId, INT cbMax, LPWSTR pszField, INT cchField);
