// The helper modules' path in the driver's folder and the cut ANSI texts the
// helpers are given; see helper_module.h.
#include "helper_module.h"

#include "system_helpers.h"

// pszOut is emptied before the driver information is read, so each failure after the argument
// check leaves an empty text. The information block belongs to this function and is freed only
// after the path has been copied out of it.
BOOL BuildDriverFolderPath(HANDLE hPrinter, LPCWSTR pszFileName, LPWSTR pszOut, DWORD cchOut) {
    if (pszOut == nullptr || cchOut == 0 || pszFileName == nullptr) {
        return FALSE;
    }
    pszOut[0] = 0;
    LPBYTE pInfo = GetPrinterDriverInfo(hPrinter, 3);
    if (pInfo == nullptr) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    LPCWSTR pszDriver = reinterpret_cast<const DRIVER_INFO_3W*>(pInfo)->pDriverPath;
    if (pszDriver != nullptr) {
        INT cchFolder = 0;  // up to and with the last backslash
        for (INT i = 0; pszDriver[i] != 0; ++i) {
            if (pszDriver[i] == u'\\') {
                cchFolder = i + 1;
            }
        }
        const INT cchName = lstrlenW(pszFileName);
        // The strict comparison keeps one unit for the terminator: a folder of 40 units and a name
        // of 12 need cchOut to be at least 53.
        if (cchFolder > 0 && static_cast<DWORD>(cchFolder + cchName) < cchOut) {
            for (INT i = 0; i < cchFolder; ++i) {
                pszOut[i] = pszDriver[i];
            }
            for (INT i = 0; i <= cchName; ++i) {
                pszOut[cchFolder + i] = pszFileName[i];
            }
            bOk = TRUE;
        }
    }
    GlobalFree(pInfo);
    return bOk;
}

INT NarrowTextFit(LPCWSTR pszText, INT cchMax, LPSTR pszOut, INT cbMax) {
    if (pszOut == nullptr || cbMax < 0) {
        return 0;
    }
    pszOut[0] = 0;
    if (pszText == nullptr) {
        return 0;
    }
    INT cbUsed = 0;
    INT i = 0;
    while (i < cchMax && pszText[i] != 0) {
        // One character at a time, a surrogate pair as one, so the cut never
        // splits a character.
        INT cch = 1;
        // The limit is tested before the next unit is read, so a high surrogate in the last
        // allowed unit is converted alone.
        if (pszText[i] >= 0xD800 && pszText[i] <= 0xDBFF && i + 1 < cchMax && pszText[i + 1] >= 0xDC00 &&
            pszText[i + 1] <= 0xDFFF) {
            cch = 2;
        }
        CHAR ach[8];
        INT cb = WideCharToMultiByte(CP_ACP, 0, pszText + i, cch, ach, sizeof(ach), nullptr, nullptr);
        // A character that fails to convert still yields one byte, so the text keeps a mark in its
        // place.
        if (cb <= 0) {
            ach[0] = '?';
            cb = 1;
        }
        // With cbMax 15 and 14 bytes used, a double-byte character would make 16, so the loop ends
        // and 14 is returned.
        if (cbUsed + cb > cbMax) {
            break;
        }
        for (INT k = 0; k < cb; ++k) {
            pszOut[cbUsed + k] = ach[k];
        }
        cbUsed += cb;
        i += cch;
    }
    pszOut[cbUsed] = 0;
    return cbUsed;
}

INT AnsiFitLength(LPCSTR pszText, INT cbMax) {
    if (pszText == nullptr) {
        return 0;
    }
    INT i = 0;
    while (i < cbMax && pszText[i] != 0) {
        const INT cb = IsDBCSLeadByte(static_cast<BYTE>(pszText[i])) ? 2 : 1;
        // The room test comes first, so the trail byte is read only inside cbMax. A lead byte
        // directly before the terminator is dropped.
        if (i + cb > cbMax || (cb == 2 && pszText[i + 1] == 0)) {
            break;
        }
        i += cb;
    }
    return i;
}
