// Byte lengths and DBCS-aware widening of the pages' ANSI-limited texts.
#include "ansi_text.h"

namespace {

// Narrows UTF-16 text to the system ANSI code page to count its bytes, and widens ANSI text back
// without splitting a double-byte character. TakeAnsiLimitedText joins both directions, so a field
// ends up with only what the code page can express.
constexpr INT kTypedUnits = 260;  // what a control's text is read with

}  // namespace

INT AnsiByteCount(LPCWSTR pszText) {
    if (pszText == nullptr || pszText[0] == 0) {
        return 0;
    }
    const INT cb = WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    return cb > 0 ? cb - 1 : 0;
}

BOOL WidenAnsiText(LPCSTR pszAnsi, INT cbLimit, LPWSTR pszOut, INT cchOut) {
    if (pszAnsi == nullptr || pszOut == nullptr || cchOut <= 0) {
        return FALSE;
    }
    INT i = 0;
    while (i < cbLimit && pszAnsi[i] != 0) {
        i += IsDBCSLeadByte(static_cast<BYTE>(pszAnsi[i])) ? 2 : 1;
    }
    // A lead byte at the last allowed position steps past cbLimit, so it also ends here.
    if (i >= cbLimit) {
        return FALSE;
    }
    const INT cch = MultiByteToWideChar(CP_ACP, 0, pszAnsi, i, pszOut, cchOut - 1);
    pszOut[cch > 0 ? cch : 0] = 0;
    return TRUE;
}

BOOL TakeAnsiLimitedText(HWND hDlg, INT nId, INT cbMax, LPWSTR pszField, INT cchField) {
    WCHAR szTyped[kTypedUnits] = {};
    GetDlgItemTextW(hDlg, nId, szTyped, kTypedUnits);
    CHAR szAnsi[kTypedUnits * 2 + 2] = {};
    const INT cb = WideCharToMultiByte(CP_ACP, 0, szTyped, -1, szAnsi, sizeof szAnsi, nullptr, nullptr);
    if (cb <= 0 || cb - 1 > cbMax) {
        return FALSE;
    }
    // The extra byte admits the terminator: 16 bytes under a cbMax of 16 end at index 16, inside
    // 17.
    return WidenAnsiText(szAnsi, cbMax + 1, pszField, cchField);
}
