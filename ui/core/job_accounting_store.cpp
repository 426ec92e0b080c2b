// Reading and writing the job-accounting values, and the two snapshots a
// sheet keeps of them. Flags are written only when they differ; the user ID
// and the password are written every time, the password protected (machine
// scope in printer data, user scope in the user's key).
#include "job_accounting_store.h"

#include <cstring>

#include "stored_secret.h"
#include "value_store.h"

namespace {

// Moves one set of values, the option bits with a user ID and a password, between a store and
// either a devmode or a snapshot. ReadSet and WriteSet serve both stores; their callers pick the
// store and pass the matching scope, TRUE for printer data and FALSE for the user's key. ReadFlag
// and ReadUserId leave the target alone when a read fails, so defaults must be in place before
// ReadSet runs. RestoreAccountSettings and StoreAccountSettings touch memory only, and
// DXO_ACCOUNTPERUSER picks the set they use.
struct ACCOUNTFLAG {
    LPCWSTR pszName;
    DWORD dwBit;
};
const ACCOUNTFLAG kAccountFlags[] = {
    {u"DAT_Qka_Type", DXO_QKATYPE},
    {u"DAT_JobOwnerType", DXO_JOBOWNERTYPE},
    {u"DAT_Dsp_Beforeset", DXO_DSPBEFORESET},
    {u"DAT_UserID_Asterisk", DXO_USERIDASTERISK},
};
const WCHAR kUserIdValue[] = u"DAT_Set_UserID";
const WCHAR kPasswordValue[] = u"DAT_Set_Password";

constexpr DWORD kUserIdBytes = sizeof(ACCOUNTSET::szUserId);
// Devmode and snapshot fields are copied into each other with plain memcpy, so their sizes must
// match. 66 bytes are 33 characters: 32 for the ID and one for the terminator.
static_assert(kUserIdBytes == 66 && sizeof(DRVEXTRA::szSetUserId) == kUserIdBytes);
static_assert(sizeof(ACCOUNTSET::szPassword) == STORED_SECRET_BYTES &&
              sizeof(DRVEXTRA::szSetPassword) == STORED_SECRET_BYTES);

// A flag value stores its bit's own value; it replaces that bit, and any
// other bits it holds are set too.
void ReadFlag(const VALUESTORE& store, LPCWSTR pszName, DWORD dwBit, DWORD* pdwOptions) {
    DWORD dwValue = 0;
    // For a bit of 0x10, a stored 0 clears it and a stored 0x10 sets it; a failed read keeps the
    // caller's default.
    if (ReadStoreDword(store, pszName, &dwValue)) *pdwOptions = (*pdwOptions & ~dwBit) | dwValue;
}

void ReadUserId(const VALUESTORE& store, WCHAR* pszField) {
    BYTE ab[kUserIdBytes] = {};
    DWORD cb = 0;
    // Reading into a local buffer keeps the field intact when the read fails.
    if (!ReadStoreValue(store, kUserIdValue, ab, sizeof ab, &cb)) return;
    // Clearing the whole field first means a shorter stored ID leaves no tail of the previous one.
    memset(pszField, 0, kUserIdBytes);
    memcpy(pszField, ab, cb);
    // The stored bytes may fill all 66, so the last character is forced to be the terminator.
    pszField[kUserIdBytes / sizeof(WCHAR) - 1] = 0;
}

// pszUserId must point at a full 33-character field, because ReadUserId clears all 66 bytes
// whatever the text's length.
void ReadSet(const VALUESTORE& store, BOOL bMachineScope, DWORD* pdwFlags, WCHAR* pszUserId, WCHAR* pszPassword) {
    for (const ACCOUNTFLAG& flag : kAccountFlags) ReadFlag(store, flag.pszName, flag.dwBit, pdwFlags);
    ReadUserId(store, pszUserId);
    ReadStoredSecret(store, kPasswordValue, bMachineScope, pszPassword);
}

void WriteSet(const VALUESTORE& store, BOOL bMachineScope, DWORD dwFlags, const WCHAR* pszUserId,
              const WCHAR* pszPassword) {
    // The mask lets callers pass a whole dwOptions: each value is stored as either the bit itself
    // or 0.
    for (const ACCOUNTFLAG& flag : kAccountFlags) WriteStoreDwordIfChanged(store, flag.pszName, dwFlags & flag.dwBit);
    // The user ID goes out as its whole 66-byte field, zero-padded.
    WCHAR szUserId[kUserIdBytes / sizeof(WCHAR)] = {};
    memcpy(szUserId, pszUserId, kUserIdBytes);
    szUserId[kUserIdBytes / sizeof(WCHAR) - 1] = 0;
    // Wipes whatever follows the terminator, so remains of a longer earlier ID are not stored. For
    // "AB", characters 2 to 32 become zero.
    for (size_t i = static_cast<size_t>(lstrlenW(szUserId)); i < kUserIdBytes / sizeof(WCHAR); ++i) szUserId[i] = 0;
    WriteStoreValue(store, kUserIdValue, REG_BINARY, szUserId, kUserIdBytes);
    WriteStoredSecret(store, kPasswordValue, bMachineScope, pszPassword);
}

void ClearSet(ACCOUNTSET* pSet) {
    SecureZeroMemory(pSet, sizeof *pSet);
    // A flag missing from the store therefore counts as on.
    pSet->dwFlags = DXO_ACCOUNTBITS;
}

}  // namespace

void LoadAccountSettings(DRVDEVMODE* pdm, HANDLE hPrinter) {
    DRVEXTRA* pext = &pdm->ext;
    pext->dwOptions |= DXO_ACCOUNTBITS;
    memset(pext->szSetUserId, 0, sizeof pext->szSetUserId);
    SecureZeroMemory(pext->szSetPassword, sizeof pext->szSetPassword);
    if (!(pext->dwOptions & DXO_ACCOUNTPERUSER)) {
        ReadSet(PrinterDataStore(hPrinter), TRUE, &pext->dwOptions, pext->szSetUserId, pext->szSetPassword);
        return;
    }
    HKEY hKey = OpenUserPrinterKey(hPrinter, FALSE);
    // Without the key, the defaults set above stand; printer data is not used as a fallback.
    if (hKey == nullptr) return;
    ReadSet(UserKeyStore(hKey), FALSE, &pext->dwOptions, pext->szSetUserId, pext->szSetPassword);
    RegCloseKey(hKey);
}

void SaveAccountSettings(const DRVDEVMODE* pdm, HANDLE hPrinter) {
    const DRVEXTRA* pext = &pdm->ext;
    // Both stores receive the same values here, whatever DXO_ACCOUNTPERUSER says.
    WriteSet(PrinterDataStore(hPrinter), TRUE, pext->dwOptions, pext->szSetUserId, pext->szSetPassword);
    HKEY hKey = OpenUserPrinterKey(hPrinter, TRUE);
    if (hKey == nullptr) return;
    WriteSet(UserKeyStore(hKey), FALSE, pext->dwOptions, pext->szSetUserId, pext->szSetPassword);
    RegCloseKey(hKey);
}

void LoadAccountSnapshot(ACCOUNTSNAPSHOT* pSnapshot, HANDLE hPrinter) {
    // Both sets are loaded regardless of the per-user bit, so a later change of that bit can be
    // served from memory.
    ClearSet(&pSnapshot->printerSet);
    ClearSet(&pSnapshot->userSet);
    ACCOUNTSET* pPrinter = &pSnapshot->printerSet;
    ReadSet(PrinterDataStore(hPrinter), TRUE, &pPrinter->dwFlags, pPrinter->szUserId, pPrinter->szPassword);
    HKEY hKey = OpenUserPrinterKey(hPrinter, FALSE);
    if (hKey == nullptr) return;
    ACCOUNTSET* pUser = &pSnapshot->userSet;
    ReadSet(UserKeyStore(hKey), FALSE, &pUser->dwFlags, pUser->szUserId, pUser->szPassword);
    RegCloseKey(hKey);
}

void SaveAccountSnapshot(const ACCOUNTSNAPSHOT* pSnapshot, HANDLE hPrinter) {
    const ACCOUNTSET* pPrinter = &pSnapshot->printerSet;
    WriteSet(PrinterDataStore(hPrinter), TRUE, pPrinter->dwFlags, pPrinter->szUserId, pPrinter->szPassword);
    HKEY hKey = OpenUserPrinterKey(hPrinter, TRUE);
    if (hKey == nullptr) return;
    const ACCOUNTSET* pUser = &pSnapshot->userSet;
    WriteSet(UserKeyStore(hKey), FALSE, pUser->dwFlags, pUser->szUserId, pUser->szPassword);
    RegCloseKey(hKey);
}

void RestoreAccountSettings(DRVDEVMODE* pdm, const ACCOUNTSNAPSHOT* pSnapshot) {
    DRVEXTRA* pext = &pdm->ext;
    // The bit must already have its new value here; the set belonging to the old value has to be
    // stored before the bit changes.
    const ACCOUNTSET* pSet = (pext->dwOptions & DXO_ACCOUNTPERUSER) ? &pSnapshot->userSet : &pSnapshot->printerSet;
    // Only the four bits come back: a set stored from an earlier devmode holds
    // that devmode's whole dwOptions, whose other bits may have changed since.
    pext->dwOptions = (pext->dwOptions & ~DXO_ACCOUNTBITS) | (pSet->dwFlags & DXO_ACCOUNTBITS);
    memcpy(pext->szSetUserId, pSet->szUserId, sizeof pext->szSetUserId);
    memcpy(pext->szSetPassword, pSet->szPassword, sizeof pext->szSetPassword);
    pext->szSetUserId[32] = 0;
    pext->szSetPassword[25] = 0;
}

void StoreAccountSettings(ACCOUNTSNAPSHOT* pSnapshot, const DRVDEVMODE* pdm) {
    const DRVEXTRA* pext = &pdm->ext;
    ACCOUNTSET* pSet = (pext->dwOptions & DXO_ACCOUNTPERUSER) ? &pSnapshot->userSet : &pSnapshot->printerSet;
    // The extra bits do no harm, since WriteSet and RestoreAccountSettings both mask them out.
    pSet->dwFlags = pext->dwOptions;
    memcpy(pSet->szUserId, pext->szSetUserId, sizeof pSet->szUserId);
    memcpy(pSet->szPassword, pext->szSetPassword, sizeof pSet->szPassword);
    pSet->szUserId[32] = 0;
    pSet->szPassword[25] = 0;
}
