// Shared by the callers of the outside helper modules that sit in the driver's
// folder (the stamp helper and the job-owner helper): the helper's path, and
// the system-ANSI form of a text cut to a byte count at a whole character.
#pragma once

#include <windows.h>

// The folder of the printer's rendering module (DRIVER_INFO_3 pDriverPath,
// up to and with its last backslash) followed by pszFileName, into cchOut
// units. FALSE when the driver information cannot be read, the path has no
// folder or the result does not fit.
BOOL BuildDriverFolderPath(HANDLE hPrinter, LPCWSTR pszFileName, LPWSTR pszOut, DWORD cchOut);

// Converts a UTF-16 text of at most cchMax units (it may end earlier at its
// terminator) to the system ANSI code page, keeping the whole characters that
// fit in cbMax bytes. pszOut holds cbMax + 1 bytes and is always terminated.
// Returns the bytes written without the terminator.
INT NarrowTextFit(LPCWSTR pszText, INT cchMax, LPSTR pszOut, INT cbMax);

// The length of an ANSI text of at most cbMax bytes cut at a whole character:
// a double-byte character whose trail byte would lie beyond cbMax is dropped.
INT AnsiFitLength(LPCSTR pszText, INT cbMax);
