// Passwords kept outside the devmode: stored protected with the data-
// protection service (machine scope in printer data, user scope in the user's
// key), read back into the printer form that the devmode carries.
#pragma once

#include <windows.h>

#include "value_store.h"

// The printer form of a password in the devmode: 52 bytes, 26 UTF-16 units.
#define STORED_SECRET_UNITS 26
#define STORED_SECRET_BYTES (STORED_SECRET_UNITS * 2)

// Reads the stored value into the 26-unit field (zero-padded, terminated).
// A value of at most 52 bytes was stored unprotected and is its printer form;
// a longer one is unprotected, and a value that cannot be unprotected reads
// as empty. FALSE (field untouched) when the value is missing or unreadable.
BOOL ReadStoredSecret(const VALUESTORE& store, LPCWSTR pszName, BOOL bMachineScope, WCHAR* pszField);

// Protects the field's text and writes it; FALSE when it cannot be
// protected or the store refuses. Nothing is ever written in the clear.
BOOL WriteStoredSecret(const VALUESTORE& store, LPCWSTR pszName, BOOL bMachineScope, const WCHAR* pszField);
