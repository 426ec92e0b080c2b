// Small system helpers of the settings library: spooler queries into freshly
// allocated buffers, version tests, read-only file mapping, path and file
// utilities. Every buffer returned belongs to the caller (GlobalFree).
#pragma once

#include <windows.h>

// GetPrinterW at the level (2: PRINTER_INFO_2W) into a zeroed buffer sized by
// a first call; none on any failure.
LPBYTE GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel);
// GetPrinterDriverW for the current environment at level 2 or 3; none on failure.
LPBYTE GetPrinterDriverInfo(HANDLE hPrinter, DWORD dwLevel);

// TRUE on Windows 5.1 and later.
BOOL IsXpOrLater();
// The major version on NT 5 and later, else 0 (also when it cannot be read).
DWORD GetNtMajorVersion();

// Maps the whole file read-only. *ppView receives the view (the caller
// unmaps it with UnmapViewOfFile); ppView2, when given, receives the same
// address; pcbSize, when given, the file's size. FALSE on any failure; an
// empty file cannot be mapped.
BOOL MapFileReadOnly(LPCWSTR pszPath, LPVOID* ppView, LPVOID* ppView2, LPDWORD pcbSize);

// Removes one trailing backslash; TRUE when it did.
BOOL StripTrailingBackslash(LPWSTR pszPath);

// Moves to the end of the file and writes cb bytes; TRUE only when all were
// written; FALSE without a handle.
BOOL AppendToFile(HANDLE hFile, LPCVOID pBytes, DWORD cb);
