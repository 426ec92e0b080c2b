// Reading a form-overlay file's head and applying it to the devmode: the
// overlay's path from the devmode's folder and name, the head copied out of the
// mapped file, the paper pair mapped to a form and output paper, and the
// orientation, source and margin option set to match the form.
#include "form_overlay.h"

#include "model_data.h"
#include "forms.h"
#include "language_module.h"
#include "system_helpers.h"

#include <cstring>

namespace {

// Length of a text within its field; -1 when the field holds no terminator.
INT BoundedLengthA(const CHAR* psz, DWORD cbField) {
    for (DWORD i = 0; i < cbField; ++i) {
        if (psz[i] == '\0') {
            return static_cast<INT>(i);
        }
    }
    return -1;
}

// TRUE when the text's last character is a backslash. A Shift-JIS trail byte
// may be 0x5C, so the text is walked character by character.
BOOL EndsWithBackslash(const CHAR* psz, INT cb) {
    BOOL fBackslash = FALSE;
    for (INT i = 0; i < cb; ++i) {
        const BYTE b = static_cast<BYTE>(psz[i]);
        if (IsDBCSLeadByte(b) && i + 1 < cb) {
            fBackslash = FALSE;
            ++i;
        } else {
            fBackslash = (b == '\\');
        }
    }
    return fBackslash;
}

BOOL IsDeviceNamespacePath(const CHAR* psz, INT cb) {
    if (cb < 4) {
        return FALSE;
    }
    auto sep = [](CHAR c) { return c == '\\' || c == '/'; };
    return sep(psz[0]) && sep(psz[1]) && (psz[2] == '.' || psz[2] == '?') && sep(psz[3]);
}

struct OVERLAYPAIR {
    DWORD dwPaper;
    DWORD dwOutPaper;
    const WCHAR* pszForm;
    const WCHAR* pszOutPaper;  // empty: no output conversion
};

const OVERLAYPAIR kOverlayPairs[] = {
    {1, 1, u"はがき", u""},
    {2, 2, u"Letter", u""},
    {32, 512, u"LP->A4", u"A4"},
    {32, 8192, u"LP->B4", u"B4 (JIS)"},
    {256, 256, u"A5", u""},
    {512, 512, u"A4", u""},
    {512, 1024, u"A4->A3", u"A3"},
    {512, 4096, u"A4->B5", u"B5 (JIS)"},
    {512, 8192, u"A4->B4", u"B4 (JIS)"},
    {512, 0x80000200, u"A4x2->A4", u"A4"},
    {1024, 512, u"A3->A4", u"A4"},
    {1024, 1024, u"A3", u""},
    {1024, 8192, u"A3->B4", u"B4 (JIS)"},
    {4096, 512, u"B5->A4", u"A4"},
    {4096, 4096, u"B5 (JIS)", u""},
    {4096, 8192, u"B5->B4", u"B4 (JIS)"},
    {4096, 0x80001000, u"B5x2->B5", u"B5 (JIS)"},
    {8192, 512, u"B4->A4", u"A4"},
    {8192, 1024, u"B4->A3", u"A3"},
    {8192, 4096, u"B4->B5", u"B5 (JIS)"},
    {8192, 8192, u"B4 (JIS)", u""},
};

// The head's first line, cut at the first line feed within its 64 bytes, must
// be the tag byte for byte (a carriage return before the line feed stays in).
BOOL HasOverlayTag(const OVERLAYHEADER& header) {
    const void* pLf = std::memchr(header.szFirstLine, '\n', sizeof(header.szFirstLine));
    if (pLf == nullptr) {
        return FALSE;
    }
    const size_t cb = static_cast<const CHAR*>(pLf) - header.szFirstLine;
    return cb == sizeof(OVERLAY_TAG) - 1 && std::memcmp(header.szFirstLine, OVERLAY_TAG, cb) == 0;
}

// The key string of the source the overlay's tray code asks for.
UINT GetOverlaySourceKey(const OVERLAYHEADER& header, WORD wTrayNumbering, const DRVDEVMODE* pdm) {
    const BOOL fPostcard =
        header.dwPaperCode == OVERLAYPAPER_POSTCARD && header.dwOutPaperCode == OVERLAYPAPER_POSTCARD;
    const BOOL fShifted = (wTrayNumbering & 0x8) != 0;
    switch (header.dwTrayCode) {
    case OVERLAYTRAY_1: return fPostcard ? 200 : 201;
    case OVERLAYTRAY_2: return fPostcard ? 200 : 202;
    case OVERLAYTRAY_3: return fPostcard ? 200 : 203;
    case OVERLAYTRAY_4: return fPostcard ? 200 : 204;
    case OVERLAYTRAY_5: return fPostcard ? 200 : 205;
    case OVERLAYTRAY_INLET1: {
        const BOOL fManual = (pdm->ext.aDevSlots[SLOT_MANUAL].wFlags & DEVSLOT_INSTALLED) != 0;
        return (fShifted || !fManual) ? 219 : 207;
    }
    case OVERLAYTRAY_INLET2: return fShifted ? 207 : 200;
    default: return 200;
    }
}

}  // namespace

BOOL BuildFormOverlayPath(LPSTR pszOut, DWORD cbOut, const DRVDEVMODE* pdm) {
    if (pszOut == nullptr || cbOut == 0) {
        return FALSE;
    }
    pszOut[0] = '\0';
    if (pdm == nullptr) {
        return FALSE;
    }
    const DRVEXTRA& ext = pdm->ext;
    // A foreign application may fill the fields to their last byte: read each
    // only within its own extent.
    const INT cbFolder = BoundedLengthA(ext.szOverlayFolder, sizeof(ext.szOverlayFolder));
    const INT cbName = BoundedLengthA(ext.szOverlayName, sizeof(ext.szOverlayName));
    if (cbFolder <= 0 || cbName <= 0) {
        return FALSE;
    }
    if (IsDeviceNamespacePath(ext.szOverlayFolder, cbFolder)) {
        return FALSE;
    }
    for (INT i = 0; i < cbName; ++i) {
        const BYTE b = static_cast<BYTE>(ext.szOverlayName[i]);
        if (IsDBCSLeadByte(b) && i + 1 < cbName) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/' || b == ':') {
            return FALSE;
        }
    }
    const BOOL fSeparator = !EndsWithBackslash(ext.szOverlayFolder, cbFolder);
    static const CHAR kExtension[] = ".tq2";
    const DWORD cbNeeded =
        static_cast<DWORD>(cbFolder) + (fSeparator ? 1 : 0) + static_cast<DWORD>(cbName) + (sizeof(kExtension) - 1) + 1;
    if (cbNeeded > cbOut) {
        return FALSE;
    }
    CHAR* p = pszOut;
    std::memcpy(p, ext.szOverlayFolder, cbFolder);
    p += cbFolder;
    if (fSeparator) {
        *p++ = '\\';
    }
    std::memcpy(p, ext.szOverlayName, cbName);
    p += cbName;
    std::memcpy(p, kExtension, sizeof(kExtension));
    return TRUE;
}

BOOL MapOverlayPaperPair(DWORD dwPaperCode, DWORD dwOutPaperCode, LPCWSTR* ppszForm, LPCWSTR* ppszOutPaper) {
    for (const OVERLAYPAIR& pair : kOverlayPairs) {
        if (pair.dwPaper == dwPaperCode && pair.dwOutPaper == dwOutPaperCode) {
            *ppszForm = pair.pszForm;
            *ppszOutPaper = pair.pszOutPaper;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL ReadFormOverlayHeader(OVERLAYHEADER* pHeader, LPCSTR pszPath) {
    if (pHeader == nullptr || pszPath == nullptr) {
        return FALSE;
    }
    const INT cbPath = BoundedLengthA(pszPath, OVERLAY_PATH_MAX);
    if (cbPath <= 0 || IsDeviceNamespacePath(pszPath, cbPath)) {
        return FALSE;
    }
    WCHAR szPath[OVERLAY_PATH_MAX];
    if (MultiByteToWideChar(CP_ACP, 0, pszPath, cbPath + 1, szPath, OVERLAY_PATH_MAX) <= 0) {
        return FALSE;
    }
    LPVOID pView = nullptr;
    DWORD cbFile = 0;
    if (!MapFileReadOnly(szPath, &pView, nullptr, &cbFile)) {
        return FALSE;
    }
    // A file shorter than a head is not an overlay: never read past its end.
    const BOOL fWhole = cbFile >= OVERLAYHEADER_SIZE;
    if (fWhole) {
        std::memcpy(pHeader, pView, OVERLAYHEADER_SIZE);
    }
    UnmapViewOfFile(pView);
    return fWhole;
}

BOOL ApplyFormOverlay(DRVDEVMODE* pdm, HANDLE hPrinter, const MODELDATA* pModel, WORD wTrayNumbering) {
    if (pdm == nullptr) {
        return FALSE;
    }
    DRVEXTRA& ext = pdm->ext;
    ext.dwOverlayStatus = OVERLAYSTATUS_OK;
    if ((ext.wOverlayFlags & OVERLAY_ON) == 0) {
        return FALSE;
    }
    if (ext.szOverlayFolder[0] == '\0') {
        ext.dwOverlayStatus = OVERLAYSTATUS_NOFOLDER;
        return FALSE;
    }
    if (ext.szOverlayName[0] == '\0') {
        ext.dwOverlayStatus = OVERLAYSTATUS_NONAME;
        return FALSE;
    }
    CHAR szPath[OVERLAY_PATH_MAX];
    OVERLAYHEADER header;
    if (!BuildFormOverlayPath(szPath, sizeof(szPath), pdm) || !ReadFormOverlayHeader(&header, szPath)) {
        ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
        return FALSE;
    }
    if (!HasOverlayTag(header)) {
        ext.dwOverlayStatus = OVERLAYSTATUS_BADTAG;
        return FALSE;
    }
    LPCWSTR pszForm = nullptr;
    LPCWSTR pszOutPaper = nullptr;
    if (!MapOverlayPaperPair(header.dwPaperCode, header.dwOutPaperCode, &pszForm, &pszOutPaper)) {
        ext.dwOverlayStatus = OVERLAYSTATUS_BADPAPER;
        return FALSE;
    }
    // The paper printed on must be one the model offers.
    const BOOL fOutPaper = pszOutPaper[0] != 0;
    if (FindModelForm(pModel, MT_FORMPORT, fOutPaper ? pszOutPaper : pszForm) == nullptr) {
        ext.dwOverlayStatus = OVERLAYSTATUS_BADPAPER;
        return FALSE;
    }

    // The paper and the output paper, at their positions in the spooler's list.
    DEVMODEW& dm = pdm->dm;
    CopyDevmodeText(dm.dmFormName, CCHFORMNAME, pszForm);
    CopyDevmodeText(ext.szOutPaperName, 32, pszOutPaper);
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
    if (pForms != nullptr) {
        const DWORD iForm = FindFormByName(pForms, cForms, pszForm);
        if (iForm != static_cast<DWORD>(-1)) {
            SetDevmodeForm(pdm, &pForms[iForm], iForm);
        }
        if (fOutPaper) {
            const DWORD iOut = FindFormByName(pForms, cForms, pszOutPaper);
            if (iOut != static_cast<DWORD>(-1)) {
                SetDevmodeOutPaper(pdm, &pForms[iOut], iOut);
            }
        }
        GlobalFree(pForms);
    }
    if (!fOutPaper) {
        ClearDevmodeOutPaper(pdm);
    }

    dm.dmOrientation = header.bOrientation == OVERLAYORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;

    HMODULE hLang = LoadLanguageDll(hPrinter);
    if (hLang != nullptr) {
        const MODELWORD* pDefault = GetModelDefaultInputSlot(pModel);
        if (pDefault != nullptr) {
            dm.dmDefaultSource = static_cast<SHORT>(static_cast<WORD>(pDefault->dwValue));
        }
        WCHAR szKey[KEY_STRING_MAX + 1];
        if (LoadStringW(hLang, GetOverlaySourceKey(header, wTrayNumbering, pdm), szKey, KEY_STRING_MAX + 1) > 0) {
            const MODELWORD* pRow = FindModelWord(pModel, MT_INPUTSLOT, szKey);
            if (pRow != nullptr) {
                dm.dmDefaultSource = static_cast<SHORT>(static_cast<WORD>(pRow->dwValue));
            }
        }
        FreeLanguageDll(hLang);
    }

    if (header.bMarginFlag == OVERLAYMARGIN_STANDARD) {
        ext.dwOptions &= ~DXO_COMPATMARGIN;
    } else {
        ext.dwOptions |= DXO_COMPATMARGIN;
    }
    return TRUE;
}
