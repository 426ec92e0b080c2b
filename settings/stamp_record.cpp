// Reading a stamp by number from the user's stamp store (the registry value
// the stamp pages write, or the printer's copy when the user has none), the
// widening of its texts, and the codes the stamp helper is given.
#include "stamp_record.h"

#include <cstring>

#include "system_helpers.h"

namespace {

// The four texts of a record: byte offset, byte extent, UTF-16 capacity
// (characters without the terminator).
struct STAMPTEXTFIELD {
    DWORD dwOffset;
    DWORD cbExtent;
    DWORD cchCapacity;
};

constexpr STAMPTEXTFIELD kStampTexts[] = {
    {STAMPREC_NAME, STAMP_NAME_CCH * 2, STAMP_NAME_CCH - 1},
    {STAMPREC_TEXT, STAMP_TEXT_CCH * 2, STAMP_TEXT_CCH - 1},
    {STAMPREC_BITMAP, STAMP_BITMAP_CCH * 2, STAMP_BITMAP_CCH - 1},
    {STAMPREC_FACE, STAMP_FACE_CCH * 2, STAMP_FACE_CCH - 1},
};

// Where the store's bytes come from.
enum STAMPSOURCE {
    STAMPSOURCE_NONE,
    STAMPSOURCE_USER,         // the user's registry value
    STAMPSOURCE_PRINTERDATA,  // the printer-data copy, only when the user has no value
};

// Length of an ANSI text terminated inside cbExtent bytes, stepping over the
// trail byte of each double-byte character; -1 when no terminator is found.
INT TerminatedAnsiLength(const BYTE* pb, DWORD cbExtent) {
    DWORD i = 0;
    while (i < cbExtent) {
        if (pb[i] == 0) {
            return static_cast<INT>(i);
        }
        i += IsDBCSLeadByte(pb[i]) ? 2 : 1;
    }
    return -1;
}

// The size of the store's value and where it comes from. The printer data
// stands in only when the user's key opens and has no value at all: a user
// value that exists but cannot be read must not be shadowed by the printer's.
STAMPSOURCE QueryStampStoreSize(HKEY hKey, HANDLE hPrinter, LPDWORD pcb) {
    DWORD dwType = 0;
    DWORD cb = 0;
    LSTATUS status = RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, &dwType, nullptr, &cb);
    if (status == ERROR_SUCCESS) {
        *pcb = cb;
        return STAMPSOURCE_USER;
    }
    if (status != ERROR_FILE_NOT_FOUND) {
        return STAMPSOURCE_NONE;
    }
    WCHAR szValue[] = STAMP_STORE_VALUE;
    cb = 0;
    DWORD err = GetPrinterDataW(hPrinter, szValue, &dwType, nullptr, 0, &cb);
    if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA) {
        return STAMPSOURCE_NONE;
    }
    *pcb = cb;
    return STAMPSOURCE_PRINTERDATA;
}

// Reads the value from the same source again into cb bytes; the bytes read
// and the value's type.
BOOL ReadStampStore(HKEY hKey, HANDLE hPrinter, STAMPSOURCE source, LPBYTE pBuffer, DWORD cb, LPDWORD pcbRead,
                    LPDWORD pdwType) {
    DWORD& dwType = *pdwType;
    if (source == STAMPSOURCE_USER) {
        DWORD cbRead = cb;
        if (RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, &dwType, pBuffer, &cbRead) != ERROR_SUCCESS) {
            return FALSE;
        }
        *pcbRead = cbRead <= cb ? cbRead : cb;
        return TRUE;
    }
    if (source == STAMPSOURCE_PRINTERDATA) {
        WCHAR szValue[] = STAMP_STORE_VALUE;
        DWORD cbRead = 0;
        if (GetPrinterDataW(hPrinter, szValue, &dwType, pBuffer, cb, &cbRead) != ERROR_SUCCESS) {
            return FALSE;
        }
        *pcbRead = cbRead <= cb ? cbRead : cb;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

INT StampAngleTenths(WORD wAngleCode) {
    static const INT kTenths[] = {-900, -450, 0, 450, 900};
    return wAngleCode < 5 ? kTenths[wAngleCode] : 0;
}

BYTE StampDensityGrey(WORD wDensity) {
    switch (wDensity) {
    case 3041: return 255;
    case 3042: return 204;
    case 3043: return 153;
    case 3044: return 102;
    case 3045: return 51;
    default: return 0;
    }
}

COLORREF StampDensityColor(WORD wDensity) { return static_cast<COLORREF>(StampDensityGrey(wDensity)) * 0x010101u; }

INT StampFrameShape(DWORD dwFrame) {
    if (dwFrame == STAMPFRAME_CIRCLE) {
        return STAMPSHAPE_CIRCLE;
    }
    if (dwFrame == STAMPFRAME_RECT) {
        return STAMPSHAPE_RECT;
    }
    return STAMPSHAPE_NONE;
}

BOOL BuildStampStoreKey(HANDLE hPrinter, LPWSTR pszOut, DWORD cchOut) {
    if (pszOut == nullptr || cchOut == 0) {
        return FALSE;
    }
    pszOut[0] = 0;
    LPBYTE pInfo = GetPrinterInfo(hPrinter, 2);
    if (pInfo == nullptr) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    LPCWSTR pszName = reinterpret_cast<const PRINTER_INFO_2W*>(pInfo)->pPrinterName;
    if (pszName != nullptr) {
        if (pszName[0] == u'\\' && pszName[1] == u'\\') {
            pszName += 2;
        }
        const WCHAR szKey[] = STAMP_STORE_KEY;
        const INT cchKey = lstrlenW(szKey);
        const INT cchName = lstrlenW(pszName);
        if (static_cast<DWORD>(cchKey + 1 + cchName) < cchOut) {
            std::memcpy(pszOut, szKey, static_cast<size_t>(cchKey) * sizeof(WCHAR));
            pszOut[cchKey] = u'\\';
            std::memcpy(pszOut + cchKey + 1, pszName, static_cast<size_t>(cchName + 1) * sizeof(WCHAR));
            bOk = TRUE;
        }
    }
    GlobalFree(pInfo);
    return bOk;
}

LPBYTE ReadStampStoreValue(HANDLE hPrinter, LPDWORD pcb, LPDWORD pdwType, BOOL* pbFromPrinterData) {
    *pcb = 0;
    if (pdwType != nullptr) {
        *pdwType = REG_BINARY;
    }
    if (pbFromPrinterData != nullptr) {
        *pbFromPrinterData = FALSE;
    }
    WCHAR szKey[MAX_PATH * 2];
    if (!BuildStampStoreKey(hPrinter, szKey, MAX_PATH * 2)) {
        return nullptr;
    }
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return nullptr;
    }
    DWORD cb = 0;
    const STAMPSOURCE source = QueryStampStoreSize(hKey, hPrinter, &cb);
    LPBYTE pBuffer = nullptr;
    if (source != STAMPSOURCE_NONE) {
        // One byte more, so that an empty value still reads as present.
        pBuffer = static_cast<LPBYTE>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cb) + 1));
    }
    DWORD cbRead = 0;
    DWORD dwType = REG_BINARY;
    if (pBuffer != nullptr && cb != 0 && !ReadStampStore(hKey, hPrinter, source, pBuffer, cb, &cbRead, &dwType)) {
        GlobalFree(pBuffer);
        pBuffer = nullptr;
    }
    RegCloseKey(hKey);
    if (pBuffer != nullptr) {
        *pcb = cbRead;
        if (pdwType != nullptr) {
            *pdwType = dwType;
        }
        if (pbFromPrinterData != nullptr) {
            *pbFromPrinterData = source == STAMPSOURCE_PRINTERDATA;
        }
    }
    return pBuffer;
}

BOOL LoadStampRecord(HANDLE hPrinter, WORD wNumber, STAMPRECORD* pRecord) {
    if (pRecord == nullptr) {
        return FALSE;
    }
    DWORD cbRead = 0;
    LPBYTE pBuffer = ReadStampStoreValue(hPrinter, &cbRead, nullptr, nullptr);
    if (pBuffer == nullptr) {
        return FALSE;
    }
    BOOL bFound = FALSE;
    // Whole records only; bytes after the last one are ignored.
    for (DWORD off = 0; off + STAMPRECORD_BYTES <= cbRead; off += STAMPRECORD_BYTES) {
        WORD wStored = 0;
        std::memcpy(&wStored, pBuffer + off, sizeof(wStored));
        if (wStored == wNumber) {
            std::memcpy(pRecord, pBuffer + off, STAMPRECORD_BYTES);
            ConvertStampRecordText(pRecord);
            bFound = TRUE;
            break;
        }
    }
    GlobalFree(pBuffer);
    return bFound;
}

void ConvertStampRecordText(STAMPRECORD* pRecord) {
    if (pRecord == nullptr) {
        return;
    }
    BYTE* pbRecord = reinterpret_cast<BYTE*>(pRecord);
    for (const STAMPTEXTFIELD& field : kStampTexts) {
        BYTE* pb = pbRecord + field.dwOffset;
        WCHAR awc[STAMP_TEXT_CCH * 2];  // room for one unit per byte of the largest extent
        INT cch = 0;
        const INT cbText = TerminatedAnsiLength(pb, field.cbExtent);
        if (cbText > 0) {
            cch = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCCH>(pb), cbText, awc,
                                      static_cast<INT>(sizeof(awc) / sizeof(awc[0])));
            if (cch < 0) {
                cch = 0;
            }
            if (static_cast<DWORD>(cch) > field.cchCapacity) {
                cch = static_cast<INT>(field.cchCapacity);
            }
        }
        // A text without a terminator in its extent is damaged: it becomes
        // empty rather than raw bytes that a UTF-16 reader would run past.
        std::memset(pb, 0, field.cbExtent);
        std::memcpy(pb, awc, static_cast<size_t>(cch) * sizeof(WCHAR));
    }
}
