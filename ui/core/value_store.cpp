// Reading and writing single values in printer data or in a registry key,
// with the two-call size query and the write-when-different rule of the
// interface module's settings.
#include "value_store.h"

#include <cstring>

#include "system_helpers.h"

namespace {

// Upper bound of a value compared before a write: the largest value the
// module writes this way is a favorites table of a few records.
constexpr DWORD kCompareMax = 1u << 20;

DWORD QueryRaw(const VALUESTORE& store, LPCWSTR pszName, DWORD* pdwType, LPBYTE pb, DWORD cb, DWORD* pcb) {
    if (store.hKey != nullptr) {
        DWORD cbValue = cb;
        const LONG err = RegQueryValueExW(store.hKey, pszName, nullptr, pdwType, pb, &cbValue);
        *pcb = cbValue;
        return static_cast<DWORD>(err);
    }
    if (store.hPrinter == nullptr) return ERROR_INVALID_HANDLE;
    return GetPrinterDataW(store.hPrinter, const_cast<LPWSTR>(pszName), pdwType, pb, cb, pcb);
}

}  // namespace

BOOL QueryStoreValueSize(const VALUESTORE& store, LPCWSTR pszName, DWORD* pcb) {
    DWORD dwType = 0, cbNeeded = 0;
    const DWORD err = QueryRaw(store, pszName, &dwType, nullptr, 0, &cbNeeded);
    if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA) return FALSE;
    *pcb = cbNeeded;
    return TRUE;
}

BOOL ReadStoreValue(const VALUESTORE& store, LPCWSTR pszName, LPBYTE pb, DWORD cb, DWORD* pcb) {
    // One call: a value larger than the buffer answers ERROR_MORE_DATA and
    // is not read.
    DWORD dwType = 0, cbRead = 0;
    BYTE bScratch = 0;
    LPBYTE pbInto = cb == 0 ? &bScratch : pb;
    if (QueryRaw(store, pszName, &dwType, pbInto, cb, &cbRead) != ERROR_SUCCESS || cbRead > cb) return FALSE;
    *pcb = cbRead;
    return TRUE;
}

BOOL ReadStoreDword(const VALUESTORE& store, LPCWSTR pszName, DWORD* pdw) {
    BYTE ab[4] = {};
    DWORD cb = 0;
    if (!ReadStoreValue(store, pszName, ab, sizeof ab, &cb) || cb != sizeof ab) return FALSE;
    *pdw = ab[0] | (ab[1] << 8) | (ab[2] << 16) | (static_cast<DWORD>(ab[3]) << 24);
    return TRUE;
}

BOOL WriteStoreValue(const VALUESTORE& store, LPCWSTR pszName, DWORD dwType, const void* pb, DWORD cb) {
    LPBYTE pData = static_cast<LPBYTE>(const_cast<void*>(pb));
    if (store.hKey != nullptr) {
        return RegSetValueExW(store.hKey, pszName, 0, dwType, pData, cb) == ERROR_SUCCESS;
    }
    if (store.hPrinter == nullptr) return FALSE;
    return SetPrinterDataW(store.hPrinter, const_cast<LPWSTR>(pszName), dwType, pData, cb) == ERROR_SUCCESS;
}

BOOL WriteStoreValueIfChanged(const VALUESTORE& store, LPCWSTR pszName, DWORD dwType, const void* pb, DWORD cb) {
    if (cb <= kCompareMax) {
        // The stored value is read into room for one byte more than the new
        // one, so a longer stored value shows as different in the same call.
        BYTE abSmall[64];
        LPBYTE pStored = cb < sizeof abSmall ? abSmall : static_cast<LPBYTE>(GlobalAlloc(GPTR, cb + 1));
        if (pStored != nullptr) {
            DWORD dwStoredType = 0, cbRead = 0;
            const BOOL bSame = QueryRaw(store, pszName, &dwStoredType, pStored, cb + 1, &cbRead) == ERROR_SUCCESS &&
                               cbRead == cb && dwStoredType == dwType && (cb == 0 || memcmp(pStored, pb, cb) == 0);
            if (pStored != abSmall) GlobalFree(pStored);
            if (bSame) return TRUE;
        }
    }
    return WriteStoreValue(store, pszName, dwType, pb, cb);
}

BOOL WriteStoreDwordIfChanged(const VALUESTORE& store, LPCWSTR pszName, DWORD dw) {
    const BYTE ab[4] = {static_cast<BYTE>(dw), static_cast<BYTE>(dw >> 8), static_cast<BYTE>(dw >> 16),
                        static_cast<BYTE>(dw >> 24)};
    return WriteStoreValueIfChanged(store, pszName, REG_DWORD, ab, sizeof ab);
}

BOOL StoreValueExists(const VALUESTORE& store, LPCWSTR pszName) {
    DWORD cb = 0;
    return QueryStoreValueSize(store, pszName, &cb);
}

HKEY OpenUserPrinterKey(HANDLE hPrinter, BOOL bCreate) {
    LPBYTE pInfo = GetPrinterInfo(hPrinter, 2);
    if (pInfo == nullptr) return nullptr;
    const PRINTER_INFO_2W* ppi = reinterpret_cast<const PRINTER_INFO_2W*>(pInfo);
    HKEY hKey = nullptr;
    LPCWSTR pszPrinter = ppi->pPrinterName;
    if (pszPrinter != nullptr && pszPrinter[0] != 0) {
        if (pszPrinter[0] == u'\\' && pszPrinter[1] == u'\\') pszPrinter += 2;
        WCHAR szKey[MAX_PATH + 32] = u"Software\\ZEV\\STAMP\\";
        const int cchBase = lstrlenW(szKey);
        const int cchRoom = static_cast<int>(sizeof szKey / sizeof szKey[0]) - cchBase;
        if (pszPrinter[0] != 0 && lstrlenW(pszPrinter) < cchRoom) {
            lstrcpynW(szKey + cchBase, pszPrinter, cchRoom);
            LONG err;
            if (bCreate) {
                err = RegCreateKeyExW(HKEY_CURRENT_USER, szKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hKey,
                                      nullptr);
            } else {
                err = RegOpenKeyExW(HKEY_CURRENT_USER, szKey, 0, KEY_READ, &hKey);
            }
            if (err != ERROR_SUCCESS) hKey = nullptr;
        }
    }
    GlobalFree(pInfo);
    return hKey;
}
