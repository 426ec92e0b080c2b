// FormatResourceMessage: a bounded formatter for the spooler's error texts,
// whose format may insert strings of the language-resource module.
#pragma once

#include <windows.h>

#include <cstdarg>

// Copies pszFormat into pszOut (cchOut units, always terminated when cchOut is
// not 0), expanding %! (string id loaded from hLanguage, at most 255 units),
// %s (text; a null text gives one blank), %c, %d, %u, %x, %X; any other
// character after '%' is inserted itself. When pcchNeeded is given, counting
// goes on to the end of the format and *pcchNeeded receives the units the
// whole text needs with its terminator. Returns the units written.
DWORD FormatResourceMessage(HMODULE hLanguage, LPWSTR pszOut, DWORD cchOut, LPDWORD pcchNeeded, LPCWSTR pszFormat, ...);
DWORD FormatResourceMessageV(HMODULE hLanguage, LPWSTR pszOut, DWORD cchOut, LPDWORD pcchNeeded, LPCWSTR pszFormat,
                             va_list args);
