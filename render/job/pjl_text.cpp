// Texts for PJL lines: conversion to the system ANSI code page, the check that
// decides whether a document or job name may be sent, and the making of
// values that cannot end their quotes or their line whatever the user typed.
#include "pjl_header.h"
#include "pjl_text.h"

#include "devmode.h"

namespace {

// Longest text a header value is made from: the document name (MAX_PATH units).
constexpr DWORD kMaxValueUnits = MAX_PATH;

BOOL InSingleRanges(const BYTE* pbRanges, BYTE b) {
    for (; pbRanges != nullptr && pbRanges[0] != 0; pbRanges += 2) {
        if (b >= pbRanges[0] && b <= pbRanges[1]) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL InDoubleRanges(const BYTE* pbRanges, WORD w) {
    for (; pbRanges != nullptr && pbRanges[0] != 0; pbRanges += 4) {
        const WORD wStart = static_cast<WORD>((pbRanges[0] << 8) | pbRanges[1]);
        const WORD wEnd = static_cast<WORD>((pbRanges[2] << 8) | pbRanges[3]);
        if (w >= wStart && w <= wEnd) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL InByteList(const BYTE* pbList, BYTE b) {
    for (; pbList != nullptr && *pbList != 0; ++pbList) {
        if (*pbList == b) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL InWordList(const WORD* pwList, WORD w) {
    for (; pwList != nullptr && *pwList != 0; ++pwList) {
        if (*pwList == w) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsWhiteSpaceByte(BYTE b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

// Bytes that would end a quoted value or a PJL line.
BOOL IsUnsafePjlByte(BYTE b) { return b < 0x20 || b == 0x7F || b == '"'; }

void BlankUnsafeBytes(LPSTR psz) {
    for (; *psz != '\0'; ++psz) {
        if (IsUnsafePjlByte(static_cast<BYTE>(*psz))) {
            *psz = ' ';
        }
    }
}

// The header's ranges: printable ASCII and half-width katakana, any double-byte code.
const BYTE kNameSingleRanges[] = {0x20, 0x7E, 0xA1, 0xDF, 0};
const BYTE kNameDoubleRanges[] = {0x80, 0x00, 0xFF, 0xFF, 0};
const BYTE kNameForbidden[] = {'"', 0};

}  // namespace

BOOL IsShiftJisLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

UINT GetAnsiCodePage(UINT uCodePage) {
    if (uCodePage == CP_UTF8) {
        return uCodePage;
    }
    CPINFO info;
    if (uCodePage != 0 && GetCPInfo(uCodePage, &info)) {
        return uCodePage;
    }
    return GetACP();
}

LPSTR ConvertToMultiByte(UINT uCodePage, LPCWSTR pszText) {
    static const WCHAR kEmpty[] = u"";
    if (pszText == nullptr) {
        pszText = kEmpty;
    }
    // The size of the whole conversion, so that no character (a surrogate
    // pair, a three-byte UTF-8 form) can outgrow the block.
    const INT cbNeeded = WideCharToMultiByte(uCodePage, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    const DWORD cbBlock = cbNeeded > 0 ? static_cast<DWORD>(cbNeeded) + 1 : 1;
    LPSTR psz = static_cast<LPSTR>(GlobalAlloc(GPTR, cbBlock));
    if (psz == nullptr) {
        return nullptr;
    }
    if (cbNeeded > 0) {
        WideCharToMultiByte(uCodePage, 0, pszText, -1, psz, static_cast<INT>(cbBlock), nullptr, nullptr);
    }
    psz[cbBlock - 1] = '\0';
    return psz;
}

BOOL IsPjlStringValid(LPCWSTR pszText, const BYTE* pbSingleRanges, const BYTE* pbDoubleRanges,
                      const BYTE* pbForbiddenSingle, const WORD* pwForbiddenDouble, DWORD dwFlags) {
    if (pszText == nullptr) {
        return FALSE;
    }
    LPSTR psz = ConvertToMultiByte(GetAnsiCodePage(CP_ACP), pszText);
    if (psz == nullptr) {
        return FALSE;
    }
    const BOOL fAllowBlank = (dwFlags & PJLSTR_ALLOWBLANK) != 0;
    DWORD cb = 0;
    DWORD cBlanks = 0;
    BOOL fValid = TRUE;
    const BYTE* pb = reinterpret_cast<const BYTE*>(psz);
    while (pb[cb] != 0) {
        const BYTE b = pb[cb];
        if (IsShiftJisLeadByte(b)) {
            const BYTE bTrail = pb[cb + 1];
            // A lead byte at the very end has no character to complete.
            if (bTrail == 0) {
                fValid = FALSE;
                break;
            }
            const WORD w = static_cast<WORD>((b << 8) | bTrail);
            if (!InDoubleRanges(pbDoubleRanges, w) || InWordList(pwForbiddenDouble, w)) {
                fValid = FALSE;
                break;
            }
            if (w == 0x8140) {
                cBlanks += 2;  // the full-width space
            }
            cb += 2;
            continue;
        }
        if (!InSingleRanges(pbSingleRanges, b) || InByteList(pbForbiddenSingle, b)) {
            fValid = FALSE;
            break;
        }
        if (IsWhiteSpaceByte(b)) {
            ++cBlanks;
        }
        ++cb;
    }
    GlobalFree(psz);
    if (!fValid) {
        return FALSE;
    }
    if (cb == 0 || cBlanks == cb) {
        return fAllowBlank;
    }
    return TRUE;
}

BOOL IsPjlNameValid(LPCWSTR pszText) {
    return IsPjlStringValid(pszText, kNameSingleRanges, kNameDoubleRanges, kNameForbidden, nullptr, 0);
}

LPSTR MakePjlValue(LPCWSTR pszText, DWORD cchField, INT cbMax) {
    // A devmode field may be full to its last unit: read it within its extent.
    WCHAR szField[kMaxValueUnits + 1];
    DWORD cch = 0;
    const DWORD cchLimit = (cchField == 0 || cchField > kMaxValueUnits) ? kMaxValueUnits : cchField;
    if (pszText != nullptr) {
        while (cch < cchLimit && pszText[cch] != 0) {
            szField[cch] = pszText[cch];
            ++cch;
        }
    }
    szField[cch] = 0;
    WCHAR szCut[kMaxValueUnits + 1];
    if (cbMax > 0) {
        CopyFitAnsiBytes(szCut, kMaxValueUnits + 1, szField, cbMax);
    } else {
        CopyDevmodeText(szCut, kMaxValueUnits + 1, szField);
    }
    LPSTR psz = ConvertToMultiByte(GetAnsiCodePage(CP_ACP), szCut);
    if (psz != nullptr) {
        BlankUnsafeBytes(psz);
    }
    return psz;
}

LPSTR MakePjlValueA(LPCSTR pszText, DWORD cbField) {
    DWORD cb = 0;
    while (pszText != nullptr && cb < cbField && pszText[cb] != '\0') {
        ++cb;
    }
    LPSTR psz = static_cast<LPSTR>(GlobalAlloc(GPTR, cb + 1));
    if (psz == nullptr) {
        return nullptr;
    }
    for (DWORD i = 0; i < cb; ++i) {
        psz[i] = pszText[i];
    }
    // A lead byte cut off from its trail byte at the field's end would take
    // the line end with it.
    if (cb > 0 && GetACP() == 932) {
        DWORD i = 0;
        while (i < cb) {
            if (IsShiftJisLeadByte(static_cast<BYTE>(psz[i]))) {
                if (i + 1 >= cb) {
                    psz[i] = '\0';
                    break;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    BlankUnsafeBytes(psz);
    return psz;
}
