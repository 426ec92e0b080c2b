// The job-accounting settings of a new PDEV: the accounting bits, the stored
// user ID and the stored password, from printer data (printer-wide) or from
// the current user's key Software\ZEV\STAMP\<printer> (per user). Passwords
// are stored protected with the data-protection service; a value written
// before protection was used (at most 52 bytes) is still read as it stands,
// and stored again protected.
#include <cstring>

#include <dpapi.h>
#include <wincrypt.h>

#include "devmode.h"
#include "job_accounting.h"
#include "pdev.h"
#include "system_helpers.h"

namespace {

// The largest stored form in the clear: the printer form of a password.
constexpr DWORD kPlainPasswordMax = sizeof(DRVEXTRA::szSetPassword);
// Enough for a protected password block.
constexpr DWORD kStoredPasswordMax = 1024;
constexpr DWORD kUserIdBytes = sizeof(DRVEXTRA::szSetUserId);

// The four flag values and the bit each one carries.
struct ACCOUNTFLAG {
    const char16_t* pszName;
    DWORD dwBit;
};
const ACCOUNTFLAG kAccountFlags[] = {
    {u"DAT_Qka_Type", DXO_QKATYPE},
    {u"DAT_JobOwnerType", DXO_JOBOWNERTYPE},
    {u"DAT_Dsp_Beforeset", DXO_DSPBEFORESET},
    {u"DAT_UserID_Asterisk", DXO_USERIDASTERISK},
};

// A source of values: printer data, or an open registry key.
struct VALUESOURCE {
    HANDLE hPrinter;
    HKEY hKey;
};

// Reads a value of at most cb bytes; FALSE when it is missing, larger, or
// cannot be read. *pcb receives its size.
BOOL ReadValue(const VALUESOURCE& src, const char16_t* pszName, BYTE* pb, DWORD cb, DWORD* pcb) {
    DWORD dwType = 0;
    DWORD cbValue = 0;
    if (src.hKey != nullptr) {
        cbValue = cb;
        if (RegQueryValueExW(src.hKey, pszName, nullptr, &dwType, pb, &cbValue) != ERROR_SUCCESS) return FALSE;
    } else {
        if (GetPrinterDataW(src.hPrinter, const_cast<LPWSTR>(pszName), &dwType, pb, cb, &cbValue) != ERROR_SUCCESS) {
            return FALSE;
        }
    }
    if (cbValue > cb) return FALSE;
    *pcb = cbValue;
    return TRUE;
}

// A flag value stores its bit's own value (0 or the bit).
void ReadFlag(const VALUESOURCE& src, const char16_t* pszName, DWORD dwBit, DWORD* pdwOptions) {
    BYTE ab[4] = {};
    DWORD cb = 0;
    if (!ReadValue(src, pszName, ab, sizeof ab, &cb) || cb != sizeof ab) return;
    const DWORD dwValue = ab[0] | (ab[1] << 8) | (ab[2] << 16) | (static_cast<DWORD>(ab[3]) << 24);
    *pdwOptions = (*pdwOptions & ~dwBit) | (dwValue & dwBit);
}

// A UTF-16 text value into a field of cbField bytes, zero-padded and ended.
void StoreText(WCHAR* pszField, DWORD cbField, const BYTE* pb, DWORD cb) {
    memset(pszField, 0, cbField);
    memcpy(pszField, pb, cb < cbField ? cb : cbField);
    pszField[cbField / sizeof(WCHAR) - 1] = 0;
}

void ReadUserId(const VALUESOURCE& src, DRVEXTRA* pext) {
    BYTE ab[kUserIdBytes] = {};
    DWORD cb = 0;
    if (ReadValue(src, u"DAT_Set_UserID", ab, sizeof ab, &cb)) StoreText(pext->szSetUserId, kUserIdBytes, ab, cb);
}

// Writes a password found in the clear back protected, so it stays on disk
// in the clear no longer than until it is first read. Where the value cannot
// be written (a handle without the right), it is left as it was.
void ProtectClearPassword(const VALUESOURCE& src, BOOL bMachineScope, BYTE* pb, DWORD cb) {
    DATA_BLOB in = {cb, pb};
    DATA_BLOB out = {};
    const DWORD dwFlags = CRYPTPROTECT_UI_FORBIDDEN | (bMachineScope ? CRYPTPROTECT_LOCAL_MACHINE : 0);
    if (!CryptProtectData(&in, u"DAT_Set_Password", nullptr, nullptr, nullptr, dwFlags, &out)) return;
    // A protected block is always longer than a clear value, which is how a reader tells them apart.
    if (out.cbData > kPlainPasswordMax && out.cbData <= kStoredPasswordMax) {
        if (src.hKey != nullptr) {
            RegSetValueExW(src.hKey, u"DAT_Set_Password", 0, REG_BINARY, out.pbData, out.cbData);
        } else {
            SetPrinterDataW(src.hPrinter, const_cast<LPWSTR>(u"DAT_Set_Password"), REG_BINARY, out.pbData, out.cbData);
        }
    }
    LocalFree(out.pbData);
}

// The stored password back in its printer form. A value of at most 52 bytes
// cannot be a protected block: it was stored in the clear and is taken as it
// is, then stored again protected. A longer one must unprotect; if it does
// not, the password stays as it was (empty), never the raw block.
void ReadPassword(const VALUESOURCE& src, BOOL bMachineScope, DRVEXTRA* pext) {
    BYTE ab[kStoredPasswordMax] = {};
    DWORD cb = 0;
    if (!ReadValue(src, u"DAT_Set_Password", ab, sizeof ab, &cb)) return;
    if (cb <= kPlainPasswordMax) {
        StoreText(pext->szSetPassword, kPlainPasswordMax, ab, cb);
        if (pext->szSetPassword[0] != 0) ProtectClearPassword(src, bMachineScope, ab, cb);
        SecureZeroMemory(ab, sizeof ab);
        return;
    }
    DATA_BLOB in = {cb, ab};
    DATA_BLOB out = {};
    const DWORD dwFlags = CRYPTPROTECT_UI_FORBIDDEN | (bMachineScope ? CRYPTPROTECT_LOCAL_MACHINE : 0);
    if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, dwFlags, &out)) {
        if (out.cbData <= kPlainPasswordMax) StoreText(pext->szSetPassword, kPlainPasswordMax, out.pbData, out.cbData);
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
    }
    SecureZeroMemory(ab, sizeof ab);
}

void ReadAccountValues(const VALUESOURCE& src, BOOL bMachineScope, DRVEXTRA* pext) {
    for (const ACCOUNTFLAG& flag : kAccountFlags) ReadFlag(src, flag.pszName, flag.dwBit, &pext->dwOptions);
    ReadUserId(src, pext);
    ReadPassword(src, bMachineScope, pext);
}

// The current user's key of this printer, opened for reading; null when
// there is none.
HKEY OpenUserPrinterKey(HANDLE hPrinter) {
    LPBYTE pInfo = GetPrinterInfo(hPrinter, 2);
    if (pInfo == nullptr) return nullptr;
    const PRINTER_INFO_2W* ppi = reinterpret_cast<const PRINTER_INFO_2W*>(pInfo);
    HKEY hKey = nullptr;
    if (ppi->pPrinterName != nullptr) {
        LPCWSTR pszPrinter = ppi->pPrinterName;
        if (pszPrinter[0] == u'\\' && pszPrinter[1] == u'\\') pszPrinter += 2;
        WCHAR szKey[MAX_PATH + 32] = u"Software\\ZEV\\STAMP\\";
        const int cchBase = lstrlenW(szKey);
        if (lstrlenW(pszPrinter) < static_cast<int>(sizeof szKey / sizeof szKey[0]) - cchBase) {
            lstrcpynW(szKey + cchBase, pszPrinter, static_cast<int>(sizeof szKey / sizeof szKey[0]) - cchBase);
            // Writable where the user may, so a clear password can be stored again protected.
            if (RegOpenKeyExW(HKEY_CURRENT_USER, szKey, 0, KEY_READ | KEY_SET_VALUE, &hKey) != ERROR_SUCCESS &&
                RegOpenKeyExW(HKEY_CURRENT_USER, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
                hKey = nullptr;
            }
        }
    }
    GlobalFree(pInfo);
    return hKey;
}

}  // namespace

void ReadJobAccountingSettings(DRVDEVMODE* pdm, HANDLE hPrinter) {
    DRVEXTRA* pext = &pdm->ext;
    pext->dwOptions |= DXO_ACCOUNTSETTINGS;
    memset(pext->szSetUserId, 0, sizeof pext->szSetUserId);
    memset(pext->szSetPassword, 0, sizeof pext->szSetPassword);

    const VALUESOURCE printerData = {hPrinter, nullptr};
    ReadFlag(printerData, u"DAT_Account_Mode", DXO_ACCOUNTPERUSER, &pext->dwOptions);
    if (!(pext->dwOptions & DXO_ACCOUNTPERUSER)) {
        ReadAccountValues(printerData, TRUE, pext);
        return;
    }
    HKEY hKey = OpenUserPrinterKey(hPrinter);
    if (hKey == nullptr) return;
    const VALUESOURCE userKey = {nullptr, hKey};
    ReadAccountValues(userKey, FALSE, pext);
    RegCloseKey(hKey);
}
