// The stored form of the job-accounting passwords. The size of a stored value
// is asked for first, so a protected block of any length is read whole; only
// its clear text is cut to the devmode field's 52 bytes. A value stored in the
// clear by an older version is written back protected when it is read.
#include "stored_secret.h"

#include <cstring>

#include <dpapi.h>
#include <wincrypt.h>

namespace {

// Protected blocks are small; anything far larger is not one of ours.
constexpr DWORD kStoredSecretMax = 64 * 1024;

void PutField(WCHAR* pszField, const BYTE* pb, DWORD cb) {
    memset(pszField, 0, STORED_SECRET_BYTES);
    memcpy(pszField, pb, cb < STORED_SECRET_BYTES ? cb : STORED_SECRET_BYTES);
    pszField[STORED_SECRET_UNITS - 1] = 0;
}

DWORD ScopeFlags(BOOL bMachineScope) {
    return CRYPTPROTECT_UI_FORBIDDEN | (bMachineScope ? CRYPTPROTECT_LOCAL_MACHINE : 0);
}

}  // namespace

BOOL ReadStoredSecret(const VALUESTORE& store, LPCWSTR pszName, BOOL bMachineScope, WCHAR* pszField) {
    DWORD cbValue = 0;
    if (!QueryStoreValueSize(store, pszName, &cbValue) || cbValue > kStoredSecretMax) return FALSE;
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbValue + 1));
    if (pb == nullptr) return FALSE;
    DWORD cbRead = 0;
    BOOL bRead = ReadStoreValue(store, pszName, pb, cbValue, &cbRead);
    if (bRead) {
        if (cbRead <= STORED_SECRET_BYTES) {
            PutField(pszField, pb, cbRead);
            // A value from before protection is stored again protected once it
            // is read; where it cannot be written it stays as it was.
            if (pszField[0] != 0) WriteStoredSecret(store, pszName, bMachineScope, pszField);
        } else {
            DATA_BLOB in = {cbRead, pb};
            DATA_BLOB out = {};
            if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, ScopeFlags(bMachineScope), &out)) {
                PutField(pszField, out.pbData, out.cbData);
                SecureZeroMemory(out.pbData, out.cbData);
                LocalFree(out.pbData);
            } else {
                memset(pszField, 0, STORED_SECRET_BYTES);
            }
        }
    }
    SecureZeroMemory(pb, cbValue + 1);
    GlobalFree(pb);
    return bRead;
}

BOOL WriteStoredSecret(const VALUESTORE& store, LPCWSTR pszName, BOOL bMachineScope, const WCHAR* pszField) {
    DWORD cch = 0;
    while (cch < STORED_SECRET_UNITS && pszField[cch] != 0) ++cch;
    DATA_BLOB in = {cch * static_cast<DWORD>(sizeof(WCHAR)), reinterpret_cast<BYTE*>(const_cast<WCHAR*>(pszField))};
    DATA_BLOB out = {};
    if (!CryptProtectData(&in, pszName, nullptr, nullptr, nullptr, ScopeFlags(bMachineScope), &out)) return FALSE;
    const BOOL bWritten = WriteStoreValue(store, pszName, REG_BINARY, out.pbData, out.cbData);
    LocalFree(out.pbData);
    return bWritten;
}
