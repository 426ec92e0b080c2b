// Where the interface module keeps values outside any devmode: the printer's
// data, or an open key of the current user's registry. Reads are sized before
// a byte is copied; writes of settings happen only when the value differs.
#pragma once

#include <windows.h>

// One place values are read from and written to: printer data when hKey is
// null, else the registry key.
typedef struct _VALUESTORE {
    HANDLE hPrinter;
    HKEY hKey;
} VALUESTORE;

inline VALUESTORE PrinterDataStore(HANDLE hPrinter) { return VALUESTORE{hPrinter, nullptr}; }
inline VALUESTORE UserKeyStore(HKEY hKey) { return VALUESTORE{nullptr, hKey}; }

// The value's size in bytes (through a size query); FALSE when it is missing
// or cannot be read.
BOOL QueryStoreValueSize(const VALUESTORE& store, LPCWSTR pszName, DWORD* pcb);

// Reads a value of at most cb bytes into pb. FALSE when it is missing,
// larger than cb, or cannot be read; *pcb receives the bytes read.
BOOL ReadStoreValue(const VALUESTORE& store, LPCWSTR pszName, LPBYTE pb, DWORD cb, DWORD* pcb);

// A value of exactly four bytes, little-endian.
BOOL ReadStoreDword(const VALUESTORE& store, LPCWSTR pszName, DWORD* pdw);

// Writes the value; FALSE when the store refuses (no right, no memory).
BOOL WriteStoreValue(const VALUESTORE& store, LPCWSTR pszName, DWORD dwType, const void* pb, DWORD cb);

// Writes the value only when the stored one differs in type, size or bytes;
// an absent or unreadable value counts as different. TRUE when the stored
// value now equals the given one.
BOOL WriteStoreValueIfChanged(const VALUESTORE& store, LPCWSTR pszName, DWORD dwType, const void* pb, DWORD cb);
BOOL WriteStoreDwordIfChanged(const VALUESTORE& store, LPCWSTR pszName, DWORD dw);

// TRUE when the value exists (whatever its size).
BOOL StoreValueExists(const VALUESTORE& store, LPCWSTR pszName);

// The printer's key under the current user's Software\ZEV\STAMP, named by the
// printer name without a leading double backslash: opened for reading, or
// created (or opened) for reading and writing when bCreate. Null when it is
// missing or cannot be opened.
HKEY OpenUserPrinterKey(HANDLE hPrinter, BOOL bCreate);
