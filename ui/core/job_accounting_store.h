// The job-accounting settings of a printer: four option bits, the stored user
// ID and the stored password, kept printer-wide in printer data and per user
// in the current user's key Software\ZEV\STAMP\<printer>. A property sheet
// keeps both sets as snapshots and shows the one the per-user bit chooses.
#pragma once

#include <windows.h>

#include "devmode.h"

// One set of job-accounting values. dwFlags holds the bits (a set stored from
// a devmode holds its whole dwOptions; only the four bits are written).
typedef struct _ACCOUNTSET {
    DWORD dwFlags;
    WCHAR szUserId[33];
    WCHAR szPassword[26];  // printer form
} ACCOUNTSET;

// The sheet's two snapshots: the printer-data set and the per-user set.
typedef struct _ACCOUNTSNAPSHOT {
    ACCOUNTSET printerSet;
    ACCOUNTSET userSet;
} ACCOUNTSNAPSHOT;

// Sets the four bits, clears szSetUserId and szSetPassword, then reads the
// values from the user's key (DXO_ACCOUNTPERUSER set; nothing when the key
// cannot be opened) or from printer data; each stored flag replaces its bit.
void LoadAccountSettings(DRVDEVMODE* pdm, HANDLE hPrinter);

// Writes the devmode's values to printer data (flags when different, the user
// ID and the protected password always) and to the user's key (created when
// missing) the same way.
void SaveAccountSettings(const DRVDEVMODE* pdm, HANDLE hPrinter);

// Both sets start with the four bits and empty texts, then the printer-data
// set is filled from printer data and the per-user set from the user's key.
void LoadAccountSnapshot(ACCOUNTSNAPSHOT* pSnapshot, HANDLE hPrinter);

// Writes the printer-data set to printer data and the per-user set to the
// user's key, as SaveAccountSettings writes.
void SaveAccountSnapshot(const ACCOUNTSNAPSHOT* pSnapshot, HANDLE hPrinter);

// The devmode takes the set its DXO_ACCOUNTPERUSER bit chooses: the set's four
// bits (its other bits are left alone), the user ID and the password.
void RestoreAccountSettings(DRVDEVMODE* pdm, const ACCOUNTSNAPSHOT* pSnapshot);

// The chosen set takes the devmode's whole dwOptions, user ID and password.
void StoreAccountSettings(ACCOUNTSNAPSHOT* pSnapshot, const DRVDEVMODE* pdm);
