// Text fields of the devmode: copying into a field with a cut and a
// terminator, cutting names so their system-ANSI form fits a byte count, and
// forcing the terminator of every text field of a record taken from outside.
#include "devmode.h"

#include <cstring>

namespace {

// Bytes the system ANSI form of one character (one or two units) takes.
INT AnsiBytesOf(const WCHAR* pch, INT cch) {
    CHAR buf[8];
    INT cb = WideCharToMultiByte(CP_ACP, 0, pch, cch, buf, sizeof(buf), nullptr, nullptr);
    return cb > 0 ? cb : 1;
}

// Units of the character at pch: two for a surrogate pair.
INT UnitsOfChar(const WCHAR* pch) {
    if (pch[0] >= 0xD800 && pch[0] <= 0xDBFF && pch[1] >= 0xDC00 && pch[1] <= 0xDFFF) {
        return 2;
    }
    return 1;
}

void TerminateW(WCHAR* psz, size_t cch) { psz[cch - 1] = 0; }
void TerminateA(CHAR* psz, size_t cb) { psz[cb - 1] = 0; }

}  // namespace

void CopyDevmodeText(LPWSTR pszField, DWORD cch, LPCWSTR pszText) {
    if (pszField == nullptr || cch == 0) {
        return;
    }
    DWORD i = 0;
    if (pszText != nullptr) {
        for (; i + 1 < cch && pszText[i] != 0; ++i) {
            pszField[i] = pszText[i];
        }
    }
    pszField[i] = 0;
}

void CopyFitAnsiBytes(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszText, INT cbMax) {
    if (pszOut == nullptr || cchOut == 0) {
        return;
    }
    pszOut[0] = 0;
    if (pszText == nullptr) {
        return;
    }
    const INT cchText = lstrlenW(pszText);
    INT cchTake = 0;
    if (cbMax >= 2 * cchText) {
        // No character takes more than two bytes: the whole text fits.
        cchTake = cchText;
    } else {
        INT cbUsed = 0;
        while (cchTake < cchText) {
            const INT cchChar = UnitsOfChar(pszText + cchTake);
            const INT cbChar = AnsiBytesOf(pszText + cchTake, cchChar);
            if (cbUsed + cbChar > cbMax) {
                break;
            }
            cbUsed += cbChar;
            cchTake += cchChar;
        }
    }
    if (static_cast<DWORD>(cchTake) >= cchOut) {
        // Never split a surrogate pair at the output's end.
        cchTake = static_cast<INT>(cchOut) - 1;
        if (cchTake > 0 && pszText[cchTake - 1] >= 0xD800 && pszText[cchTake - 1] <= 0xDBFF) {
            --cchTake;
        }
    }
    std::memcpy(pszOut, pszText, static_cast<size_t>(cchTake) * sizeof(WCHAR));
    pszOut[cchTake] = 0;
}

void TruncateComputerName(LPWSTR pszOut, LPCWSTR pszName) {
    // The name's first 15 units, then whatever of them fits 15 ANSI bytes.
    // The cut falls between whole characters, so no half of a double-byte
    // character reaches the job header.
    WCHAR szFirst[16];
    CopyDevmodeText(szFirst, 16, pszName);
    CopyFitAnsiBytes(pszOut, 16, szFirst, 15);
}

void TerminateDevmodeTexts(DRVDEVMODE* pdm) {
    if (pdm == nullptr) {
        return;
    }
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;
    TerminateW(dm.dmDeviceName, CCHDEVICENAME);
    TerminateW(dm.dmFormName, CCHFORMNAME);

    TerminateA(ext.szOverlayFolder, sizeof(ext.szOverlayFolder));
    TerminateA(ext.szOverlayName, sizeof(ext.szOverlayName));
    TerminateA(ext.szFormTag, sizeof(ext.szFormTag));
    TerminateW(ext.szOutPaperName, 32);
    TerminateW(ext.szComputerName, 16);
    TerminateW(ext.szJobUserName, 17);
    TerminateW(ext.szAltJobUserName, 17);
    TerminateW(ext.aShadow.szFormName, 32);
    TerminateW(ext.aShadow.szOutPaperName, 32);
    TerminateW(ext.szJobOwner, 25);
    TerminateW(ext.szOwnerInput, 25);
    TerminateW(ext.szLabelText, 66);
    TerminateW(ext.szUserName, 21);
    for (size_t i = 0; i < DRV_FAVORITE_NAME_COUNT; ++i) {
        TerminateW(ext.aFavoriteNames[i], 33);
    }
    TerminateW(ext.szHoldUserId, 25);
    TerminateW(ext.abHoldKey, 26);
    TerminateW(ext.szHoldJobName, 25);
    TerminateW(ext.szSetUserId, 33);
    TerminateW(ext.szSetPassword, 26);
    TerminateW(ext.szPopUserId, 33);
    TerminateW(ext.szPopPassword, 26);
    TerminateW(ext.szFavoriteNameEdit, 33);
    TerminateW(ext.szFavoriteCommentEdit, 256);

    // The chosen stamp record's four UTF-16 texts (name 65, text 129, bitmap
    // path 129, face 32 units), kept here as a byte block.
    static const struct {
        size_t offset, units;
    } kStampTexts[] = {{STAMPREC_NAME, 65}, {STAMPREC_TEXT, 129}, {STAMPREC_BITMAP, 129}, {STAMPREC_FACE, 32}};
    for (const auto& t : kStampTexts) {
        BYTE* pb = ext.abStampRecord + t.offset + (t.units - 1) * sizeof(WCHAR);
        pb[0] = 0;
        pb[1] = 0;
    }
}
