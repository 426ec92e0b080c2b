// The form-overlay path parser, the overlay messages and the form-overlay
// file dialog with the head of the chosen file.
#include "overlay_dialog.h"

#include <commdlg.h>

#include <cstring>

#include "ansi_text.h"
#include "context_help.h"
#include "form_overlay.h"
#include "model_data.h"
#include "option_conflicts.h"
#include "property_pages.h"

namespace {

// The list text length from CB_GETLBTEXTLEN leaves out the ending zero, so OverlayPathCommand
// takes only entries shorter than this size.
constexpr INT kReadUnits = 520;      // a typed path is read with this many units
constexpr INT kAnsiPathBytes = 261;  // a path converted to the ANSI code page
constexpr DWORD kHistoryEntries = 10;
constexpr DWORD kDialogFileUnits = 520;
constexpr DWORD kDialogTitleUnits = 128;
constexpr UINT kOverlayFilterString = 472;

// The extension is compared byte for byte with memcmp, so each letter case of the two letters
// needs its own entry: two letters with two cases each give four.
const CHAR* const kAcceptedExtensions[] = {".TQ2", ".Tq2", ".tQ2", ".tq2"};

// The byte offset of the last backslash, stepping over double-byte
// characters (a trail byte may be 0x5C); -1 when there is none.
INT LastBackslash(const CHAR* psz, INT cb) {
    // Example in code page 932: the bytes 43 3A 5C 83 5C 5C 41 hold a double-byte character at 3
    // and 4. The 5C at 4 is stepped over as its trail byte, so the result is 5, not 4.
    INT last = -1;
    for (INT i = 0; i < cb; ++i) {
        const BYTE b = static_cast<BYTE>(psz[i]);
        // The bound keeps a lead byte at the very end from swallowing a byte beyond cb; it is then
        // handled like a single byte.
        if (IsDBCSLeadByte(b) && i + 1 < cb) {
            ++i;
        } else if (b == 0x5C) {
            last = i;
        }
    }
    return last;
}

// Walks the bytes as LastBackslash does. The result is an offset from psz, so "a.b.tq2" gives 3,
// and -1 means there is no dot.
INT LastDot(const CHAR* psz, INT cb) {
    INT last = -1;
    for (INT i = 0; i < cb; ++i) {
        const BYTE b = static_cast<BYTE>(psz[i]);
        if (IsDBCSLeadByte(b) && i + 1 < cb) {
            ++i;
        } else if (b == 0x2E) {
            last = i;
        }
    }
    return last;
}

// A window without a context or sheet counts as not English and gets the Japanese texts. Only the
// id 1033 (U.S. English) matches, not the ids of other English regions.
BOOL IsEnglish(const PAGECONTEXT* pCtx) {
    return pCtx != nullptr && pCtx->pSheet != nullptr && pCtx->pSheet->dwUiLanguage == 1033;
}

struct CodeText {
    DWORD dwCode;
    LPCWSTR pszJapanese;
    LPCWSTR pszEnglish;
};

const CodeText kTrays[] = {
    {OVERLAYTRAY_AUTO, u"自動", u"Auto"},          {OVERLAYTRAY_1, u"トレイ 1", u"Tray 1"},
    {OVERLAYTRAY_2, u"トレイ 2", u"Tray 2"},       {OVERLAYTRAY_3, u"トレイ 3", u"Tray 3"},
    {OVERLAYTRAY_4, u"トレイ 4", u"Tray 4"},       {OVERLAYTRAY_5, u"トレイ 5", u"Tray 5"},
    {OVERLAYTRAY_6, u"トレイ 6", u"Tray 6"},       {OVERLAYTRAY_INLET1, u"トレー 1", u"Inlet 1"},
    {OVERLAYTRAY_INLET2, u"トレー 2", u"Inlet 2"},
};

// The order matters: the input paper is looked up in the first kInputPapers rows only. A new paper
// that is valid for input must go before the two doubled ones, and kInputPapers must grow with it.
const CodeText kPapers[] = {
    {OVERLAYPAPER_BYSIZE, u"サイズ数値指定", u"Custom size"},
    {OVERLAYPAPER_POSTCARD, u"はがき", u"Postcard"},
    {OVERLAYPAPER_LETTER, u"Letter", u"Letter"},
    {OVERLAYPAPER_10INCH, u"10inch", u"10inch"},
    {OVERLAYPAPER_15INCH, u"15inch", u"15inch"},
    {OVERLAYPAPER_A5, u"A5", u"A5"},
    {OVERLAYPAPER_A4, u"A4", u"A4"},
    {OVERLAYPAPER_A3, u"A3", u"A3"},
    {OVERLAYPAPER_B5, u"B5", u"B5"},
    {OVERLAYPAPER_B4, u"B4", u"B4"},
    {OVERLAYPAPER_2A4, u"A4×2", u"A4×2"},
    {OVERLAYPAPER_2B5, u"B5×2", u"B5×2"},
};
constexpr size_t kInputPapers = 10;  // the two doubled papers are output papers only

const CodeText kLanguages[] = {
    {OVERLAYLANG_QRIX, u"QRIX", u"QRIX"},
    {OVERLAYLANG_QRIXLEVEL2, u"QRIX Level2", u"QRIX Level2"},
    {OVERLAYLANG_306QX, u"306QX", u"306QX"},
};

// Searches the first n rows, so the caller can narrow a table through n. OVERLAYPAPER_2A4 gives
// "A4×2" with all twelve papers, but "---" with the ten input papers, just like an unknown code.
LPCWSTR TextOf(const CodeText* pTable, size_t n, DWORD dwCode, BOOL fEnglish) {
    for (size_t i = 0; i < n; ++i) {
        if (pTable[i].dwCode == dwCode) {
            return fEnglish ? pTable[i].pszEnglish : pTable[i].pszJapanese;
        }
    }
    return u"---";
}

LPCWSTR OrientationText(BYTE b, BOOL fEnglish) {
    if (b == OVERLAYORIENT_LANDSCAPE) {
        return fEnglish ? u"Landscape" : u"横方向";
    }
    if (b == OVERLAYORIENT_PORTRAIT) {
        return fEnglish ? u"Portrait" : u"縦方向";
    }
    return u"---";
}

// An ANSI text of at most cbField bytes, ended at its first zero, into a field.
void SetAnsiField(HWND hWnd, INT nId, const CHAR* psz, INT cbField) {
    CHAR szText[128] = {};
    INT cb = 0;
    // The length is tested before the byte is read, so a field that is filled to its end without a
    // zero is not read past. Longer texts are cut at 127 bytes to leave room for the ending zero.
    while (cb < cbField && cb < static_cast<INT>(sizeof szText) - 1 && psz[cb] != 0) {
        ++cb;
    }
    memcpy(szText, psz, static_cast<size_t>(cb));
    WCHAR szWide[128] = {};
    const INT cch = MultiByteToWideChar(CP_ACP, 0, szText, cb, szWide, 127);
    // With an explicit length the conversion adds no ending zero, so it is set here. An empty text
    // makes the call return 0, which blanks the field; 127 requested units keep the index inside
    // szWide.
    szWide[cch > 0 ? cch : 0] = 0;
    SetDlgItemTextW(hWnd, nId, szWide);
}

// The overlay path of a devmode, widened (at most 142 units).
void WideOverlayPath(const DRVDEVMODE* pdm, LPWSTR pszOut, INT cchOut) {
    CHAR szPath[OVERLAY_PATH_MAX] = {};
    pszOut[0] = 0;
    if (BuildFormOverlayPath(szPath, sizeof szPath, pdm)) {
        const INT cch = MultiByteToWideChar(CP_ACP, 0, szPath, -1, pszOut, cchOut);
        if (cch <= 0) {
            pszOut[0] = 0;
        }
        pszOut[cchOut - 1] = 0;
    }
}

// Pairs of a control id and a help id. Ids 1 and 2 are IDOK and IDCANCEL. The table is passed on
// without a count, so the zero pair has to stay last.
const HELPIDPAIR kOverlayDialogHelp[] = {
    {2301, 26880}, {2302, 26880}, {2303, 26880}, {2304, 26881}, {2305, 26882}, {2306, 26882}, {2307, 26882},
    {2308, 26882}, {2309, 26882}, {2310, 26882}, {2311, 26882}, {2312, 26882}, {2313, 26882}, {2314, 26882},
    {2315, 26882}, {2316, 26882}, {2317, 26882}, {2318, 26882}, {2319, 26882}, {2320, 26882}, {2321, 26882},
    {2322, 26882}, {2323, 26882}, {2324, 26882}, {2325, 26882}, {2326, 26882}, {2327, 26882}, {2328, 26882},
    {2329, 26882}, {2332, 26884}, {1, 28672},    {2, 28673},    {0, 0}};

// Applies the overlay named in dmScratch and returns TRUE only when the status afterwards is
// OVERLAYSTATUS_OK. With neither folder nor name it returns FALSE at once, leaving the status and
// the shown details as they are. fPost chooses whether a failure is also reported to the user;
// leaving the path field passes FALSE to stay silent.
BOOL ApplyOverlayAndShowHeader(HWND hDlg, PAGECONTEXT* pCtx, BOOL fPost) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE* pdm = &pSheet->dmScratch;
    if (pdm->ext.szOverlayFolder[0] == 0 && pdm->ext.szOverlayName[0] == 0) {
        return FALSE;
    }
    ApplyFormOverlay(pdm, pSheet->hPrinter, pSheet->pModel, pSheet->deviceInfo.wTrayNumbering);
    const DWORD dwStatus = pdm->ext.dwOverlayStatus;
    if (dwStatus == OVERLAYSTATUS_OK) {
        ShowOverlayHeader(hDlg, pdm);
        return TRUE;
    }
    // A paper problem still shows the header, so the user can see which papers the file asks for.
    // Other failures blank the details.
    if (dwStatus == OVERLAYSTATUS_BADPAPER) {
        ShowOverlayHeader(hDlg, pdm);
    } else {
        ClearOverlayInfo(hDlg);
    }
    if (fPost) {
        // Posted instead of shown here, so the message box opens only after the current handler
        // has finished, for example after InitOverlayDialog has set up its controls. The status is
        // read again when the message arrives.
        PostMessageW(hDlg, PGM_SHOWOVERLAYERROR, 0, 0);
    }
    return FALSE;
}

void ReportOverlayDialogStatus(HWND hDlg, PAGECONTEXT* pCtx) {
    const DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    const UINT id = OverlayStatusMessageId(pdm->ext.dwOverlayStatus);
    // An id of 0 means that the status has no message, so a status that has become OK before the
    // posted message arrives opens no box.
    if (id == 0) {
        return;
    }
    WCHAR szPath[OVERLAY_PATH_MAX] = {};
    WideOverlayPath(pdm, szPath, OVERLAY_PATH_MAX);
    ShowPageMessageById(hDlg, pCtx, szPath, id, MB_OK);
}

void EnableOverlayDialogControls(HWND hDlg, BOOL fOn) {
    EnableWindow(GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_PATH), fOn);
    EnableWindow(GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_BROWSE), fOn);
    EnableWindow(GetDlgItem(hDlg, IDC_OVERLAY_OPTION), fOn);
}

void ShowOverlayOption(HWND hDlg, const DRVDEVMODE* pdm) {
    CheckDlgButton(hDlg, IDC_OVERLAY_OPTION, (pdm->ext.wOverlayFlags & OVERLAY_SWITCH) ? BST_CHECKED : BST_UNCHECKED);
}

// Copies dmWorking to dmScratch first, because the dialog's handlers parse, apply and switch
// options on dmScratch. The controls are then filled from that copy, so the copy must come before
// any of them is set.
void InitOverlayDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    DRVDEVMODE* pdm = &pSheet->dmScratch;
    // The box is checked and the path controls are enabled only when the overlay is on and the
    // sheet may be edited.
    const BOOL fOn = (pdm->ext.wOverlayFlags & OVERLAY_ON) != 0 && (pSheet->dwFlags & SHEET_MAYEDIT) != 0;
    CheckDlgButton(hDlg, IDC_OVERLAY_DIALOG_ON, fOn ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_ON), (pSheet->dwFlags & SHEET_MAYEDIT) != 0);
    WCHAR szPath[OVERLAY_PATH_MAX] = {};
    WideOverlayPath(pdm, szPath, OVERLAY_PATH_MAX);
    if (szPath[0] != 0) {
        PushComboHistory(GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_PATH), szPath);
    }
    // Also covers an empty path, for which nothing was pushed to the history and the field has to
    // be blank.
    SetDlgItemTextW(hDlg, IDC_OVERLAY_DIALOG_PATH, szPath);
    ShowOverlayOption(hDlg, pdm);
    EnableOverlayDialogControls(hDlg, fOn);
    // Tests the flag alone and not fOn, so the details of an active overlay are also loaded on a
    // sheet that can't be edited.
    if (pdm->ext.wOverlayFlags & OVERLAY_ON) {
        ApplyOverlayAndShowHeader(hDlg, pCtx, TRUE);
    }
}

// The current state comes from OVERLAY_ON in dmScratch, not from the check box, and each click
// turns it round. Both branches resolve the option conflicts before the option box is refreshed,
// since the resolver gets the devmode to change.
void ToggleOverlayInDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    if (pdm->ext.wOverlayFlags & OVERLAY_ON) {
        pdm->ext.wOverlayFlags &= static_cast<WORD>(~OVERLAY_ON);
        ResolveSheetConflicts(pCtx, pdm, hDlg);
        ShowOverlayOption(hDlg, pdm);
        ClearOverlayInfo(hDlg);
        EnableOverlayDialogControls(hDlg, FALSE);
    } else {
        // Must be set before the path is parsed: ParseOverlayPath takes an empty path as
        // OVERLAYSTATUS_OK while the overlay is off, but as OVERLAYSTATUS_UNREADABLE while it is
        // on.
        pdm->ext.wOverlayFlags |= OVERLAY_ON;
        if (ParseOverlayPath(hDlg, pdm, IDC_OVERLAY_DIALOG_PATH)) {
            // An empty path is not reported here, so the user can switch the overlay on first and
            // choose the file afterwards.
            ApplyOverlayAndShowHeader(hDlg, pCtx, TRUE);
        } else if (GetWindowTextLengthW(GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_PATH)) > 0) {
            PostMessageW(hDlg, PGM_SHOWOVERLAYERROR, 0, 0);
        }
        ResolveSheetConflicts(pCtx, pdm, hDlg);
        ShowOverlayOption(hDlg, pdm);
        EnableOverlayDialogControls(hDlg, TRUE);
    }
    // The mark is written from the flag at the end, as the conflict resolution may have changed
    // the flag again.
    CheckDlgButton(hDlg, IDC_OVERLAY_DIALOG_ON, (pdm->ext.wOverlayFlags & OVERLAY_ON) ? BST_CHECKED : BST_UNCHECKED);
    InvalidateRect(GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_ON), nullptr, TRUE);
}

void OverlayPathCommand(HWND hDlg, PAGECONTEXT* pCtx, WORD wCode) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    HWND hCombo = GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_PATH);
    // Leaving the field parses and applies the path without a message, while picking a history
    // entry reports failures.
    if (wCode == CBN_KILLFOCUS) {
        if (ParseOverlayPath(hDlg, pdm, IDC_OVERLAY_DIALOG_PATH)) {
            ApplyOverlayAndShowHeader(hDlg, pCtx, FALSE);
        }
    } else if (wCode == CBN_SELCHANGE) {
        const LRESULT sel = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
        WCHAR szText[kReadUnits] = {};
        if (sel >= 0 && SendMessageW(hCombo, CB_GETLBTEXTLEN, sel, 0) < kReadUnits) {
            // CBN_SELCHANGE arrives before the combo box has updated its edit field. The chosen
            // entry is copied there by hand, because ParseOverlayPath reads the field and would
            // otherwise see the former path.
            SendMessageW(hCombo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(szText));
            SetWindowTextW(hCombo, szText);
        }
        if (ParseOverlayPath(hDlg, pdm, IDC_OVERLAY_DIALOG_PATH)) {
            ApplyOverlayAndShowHeader(hDlg, pCtx, TRUE);
        } else {
            PostMessageW(hDlg, PGM_SHOWOVERLAYERROR, 0, 0);
        }
    }
}

void BrowseOverlayInDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    // Has to start out empty, as the file dialog takes the buffer's content as the initial file
    // name.
    WCHAR szFile[kDialogFileUnits] = {};
    if (!ChooseFileByFilter(hDlg, pCtx, kOverlayFilterString, szFile, kDialogFileUnits, kDialogTitleUnits)) {
        return;
    }
    HWND hCombo = GetDlgItem(hDlg, IDC_OVERLAY_DIALOG_PATH);
    // The chosen path goes through the combo box because ParseOverlayPath takes its input from
    // that control.
    SetWindowTextW(hCombo, szFile);
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    if (!ParseOverlayPath(hDlg, pdm, IDC_OVERLAY_DIALOG_PATH)) {
        PostMessageW(hDlg, PGM_SHOWOVERLAYERROR, 0, 0);
        return;
    }
    // Only a file that was applied with OVERLAYSTATUS_OK enters the history.
    if (ApplyOverlayAndShowHeader(hDlg, pCtx, TRUE)) {
        PushComboHistory(hCombo, szFile);
    }
}

}  // namespace

// Gives the string id for ShowPageMessageById. A missing name, an unreadable file and a missing
// folder share one text; 0 stands for OVERLAYSTATUS_OK and for statuses without a text.
UINT OverlayStatusMessageId(DWORD dwStatus) {
    switch (dwStatus) {
    case OVERLAYSTATUS_BADTAG: return 807;
    case OVERLAYSTATUS_BADPAPER: return 806;
    case OVERLAYSTATUS_NONAME:
    case OVERLAYSTATUS_UNREADABLE:
    case OVERLAYSTATUS_NOFOLDER: return 808;
    default: return 0;
    }
}

// Splits the path in the combo box into the folder and name fields of the devmode. These are
// written only after all checks have passed; a failure leaves them alone and sets only the status.
// Success does not set the status, which callers get by applying the overlay next. Example:
// "C:\forms\a1.tq2" has 15 bytes and its last backslash at 8, so the file part has 6 bytes and its
// dot at 2. The folder becomes "C:\forms" and the name "a1".
BOOL ParseOverlayPath(HWND hWnd, DRVDEVMODE* pdm, INT nComboId) {
    WCHAR szText[kReadUnits] = {};
    GetDlgItemTextW(hWnd, nComboId, szText, kReadUnits);
    if (AnsiByteCount(szText) > OVERLAY_PATH_CHARS) {
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
        return FALSE;
    }
    // A pattern or another letter case resolves to the file as it is spelt.
    WIN32_FIND_DATAW found = {};
    // A file that isn't found is no error at this point; the text goes on as typed.
    HANDLE hFind = szText[0] != 0 ? FindFirstFileW(szText, &found) : INVALID_HANDLE_VALUE;
    if (hFind != INVALID_HANDLE_VALUE) {
        FindClose(hFind);
        WCHAR* pSlash = nullptr;
        for (WCHAR* p = szText; *p != 0; ++p) {
            // In UTF-16 a backslash can't be half of another character, so the plain comparison is
            // enough here, unlike in LastBackslash.
            if (*p == u'\\') {
                pSlash = p;
            }
        }
        if (pSlash != nullptr) {
            const INT used = static_cast<INT>(pSlash + 1 - szText);
            // The search returns only the last part of the path, so just the text after the
            // backslash is replaced. The limit counts the ending zero: with the backslash at 8,
            // used is 9 and 511 units remain.
            lstrcpynW(pSlash + 1, found.cFileName, kReadUnits - used);
        }
    }
    CHAR szPath[kAnsiPathBytes] = {};
    const INT cbConverted = WideCharToMultiByte(CP_ACP, 0, szText, -1, szPath, kAnsiPathBytes, nullptr, nullptr);
    // The converted length includes the ending zero. A failed conversion, such as a result too
    // long for the buffer, returns 0 and is handled as an empty path below.
    const INT cb = cbConverted > 0 ? cbConverted - 1 : 0;
    szPath[cb] = 0;
    if (cb == 0) {
        // With the overlay off an empty path is acceptable: an old error status is reset, but
        // FALSE still tells the caller that there is nothing to apply.
        if (!(pdm->ext.wOverlayFlags & OVERLAY_ON)) {
            pdm->ext.dwOverlayStatus = OVERLAYSTATUS_OK;
            return FALSE;
        }
        ClearOverlayInfo(hWnd);
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
        return FALSE;
    }
    const INT slash = LastBackslash(szPath, cb);
    // The offset of the backslash is also the length of the folder, since the backslash itself
    // isn't stored. A bare file name has none and is refused.
    if (slash < 0 || slash > OVERLAY_FOLDER_MAX) {
        ClearOverlayInfo(hWnd);
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
        return FALSE;
    }
    const CHAR* pszFile = szPath + slash + 1;
    const INT cbFile = cb - slash - 1;
    BOOL fAccepted = FALSE;
    for (const CHAR* pszExt : kAcceptedExtensions) {
        // The length test comes first, so that a file part shorter than four bytes isn't compared
        // from before its start.
        fAccepted = fAccepted || (cbFile >= 4 && memcmp(pszFile + cbFile - 4, pszExt, 4) == 0);
    }
    if (!fAccepted) {
        ClearOverlayInfo(hWnd);
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_BADTAG;
        return FALSE;
    }
    const INT dot = LastDot(pszFile, cbFile);
    // Cuts at the last dot, so "a.b.tq2" keeps the name "a.b".
    const INT cbName = dot >= 0 ? dot : cbFile;
    // The devmode keeps an 8-byte name: a longer one would print another file.
    if (cbName > OVERLAY_NAME_MAX) {
        ClearOverlayInfo(hWnd);
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
        return FALSE;
    }
    // Both fields are zeroed first because memcpy adds no ending zero. Without this, "a1" written
    // over "LONGNAME" would leave "a1NGNAME".
    memset(pdm->ext.szOverlayName, 0, sizeof pdm->ext.szOverlayName);
    memcpy(pdm->ext.szOverlayName, pszFile, static_cast<size_t>(cbName));
    memset(pdm->ext.szOverlayFolder, 0, sizeof pdm->ext.szOverlayFolder);
    memcpy(pdm->ext.szOverlayFolder, szPath, static_cast<size_t>(slash));
    return TRUE;
}

void ClearOverlayInfo(HWND hWnd) {
    // ShowOverlayHeader fills every second id, 2309, 2311 and so on up to 2329, and the step of
    // two follows that spacing.
    for (INT id = IDC_OVERLAY_FIRST_DETAIL; id <= IDC_OVERLAY_LAST_DETAIL; id += 2) {
        SetDlgItemTextW(hWnd, id, u"");
    }
}

// Reads the header from the file anew and fills the detail fields, or clears them when the path
// can't be built or the header can't be read. The devmode and its status stay unchanged. The
// language comes from the context of hWnd, so that must be set before the call.
void ShowOverlayHeader(HWND hWnd, const DRVDEVMODE* pdm) {
    CHAR szPath[OVERLAY_PATH_MAX] = {};
    OVERLAYHEADER header;
    memset(&header, 0, sizeof header);
    if (!BuildFormOverlayPath(szPath, sizeof szPath, pdm) || !ReadFormOverlayHeader(&header, szPath)) {
        ClearOverlayInfo(hWnd);
        return;
    }
    const BOOL fEnglish = IsEnglish(PageContextOf(hWnd));
    // The first line is read within its own field only.
    SetAnsiField(hWnd, 2309, header.szFirstLine, sizeof header.szFirstLine);
    SetAnsiField(hWnd, 2311, header.szTitle, sizeof header.szTitle);
    SetDlgItemTextW(hWnd, 2313, header.dwCreator == 0 ? u"TX-PLATEN for Windows QRIX版" : u"---");
    WCHAR sz[64] = {};
    wsprintfW(sz, u"%d.%d.%d.%d", HIWORD(header.dwVersionHigh), LOWORD(header.dwVersionHigh),
              HIWORD(header.dwVersionLow), LOWORD(header.dwVersionLow));
    SetDlgItemTextW(hWnd, 2315, sz);
    // The row count is written out here, so it must be changed together with kLanguages.
    SetDlgItemTextW(hWnd, 2317, TextOf(kLanguages, 3, header.dwLanguage, fEnglish));
    // The low part is padded to two digits: 0x00010005 gives "1.05" and 0x0001000C gives "1.12".
    wsprintfW(sz, u"%d.%02d", HIWORD(header.dwVersion2), LOWORD(header.dwVersion2));
    SetDlgItemTextW(hWnd, 2319, sz);
    SetDlgItemTextW(hWnd, 2321, TextOf(kTrays, sizeof kTrays / sizeof kTrays[0], header.dwTrayCode, fEnglish));
    SetDlgItemTextW(hWnd, 2323, TextOf(kPapers, kInputPapers, header.dwPaperCode, fEnglish));
    SetDlgItemTextW(hWnd, 2325, OrientationText(header.bOrientation, fEnglish));
    SetDlgItemTextW(hWnd, 2327, TextOf(kPapers, sizeof kPapers / sizeof kPapers[0], header.dwOutPaperCode, fEnglish));
    SetDlgItemTextW(hWnd, 2329, OrientationText(header.bOutOrientation, fEnglish));
}

void ResolveSheetConflicts(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(pdm, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hDlg, pSheet->hLanguage,
                           pSheet->dwFlags);
}

// Keeps the list ordered from the newest entry to the oldest, without duplicates. A text already
// listed is removed and put back at the top; the search ignores letter case, so the new spelling
// replaces the old one. A new text drops the entry at index 9 once ten are there.
void PushComboHistory(HWND hCombo, LPCWSTR pszText) {
    const LRESULT found =
        SendMessageW(hCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(pszText));
    if (found != CB_ERR) {
        SendMessageW(hCombo, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
    } else if (SendMessageW(hCombo, CB_GETCOUNT, 0, 0) >= static_cast<LRESULT>(kHistoryEntries)) {
        SendMessageW(hCombo, CB_DELETESTRING, kHistoryEntries - 1, 0);
    }
    SendMessageW(hCombo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(pszText));
    // Selecting by message also puts the text into the edit field, but sends no CBN_SELCHANGE, so
    // OverlayPathCommand isn't entered again.
    SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
}

// Returns TRUE with the path in pszFile, or FALSE when the user cancels or the dialog fails.
// cchFile is the size of pszFile in units, and the buffer must be initialised.
BOOL ChooseFileByFilter(HWND hOwner, PAGECONTEXT* pCtx, UINT idFilter, LPWSTR pszFile, DWORD cchFile, DWORD cchTitle) {
    WCHAR szFilter[260] = {};
    const INT cch = LoadStringW(pCtx->pSheet->hLanguage, idFilter, szFilter, 258);
    if (cch > 0) {
        // The last character of the filter string defines its separator, and each occurrence
        // becomes a zero: "Forms|*.tq2|" turns into "Forms" and "*.tq2", each ended by a zero. The
        // rest of the zeroed buffer supplies the second zero that must end the list, which is why
        // fewer units are loaded than it holds.
        const WCHAR sep = szFilter[cch - 1];
        for (INT i = 0; i < cch; ++i) {
            if (szFilter[i] == sep) {
                szFilter[i] = 0;
            }
        }
    }
    WCHAR szFolder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    WCHAR szTitle[kDialogTitleUnits + 1] = {};
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = szFilter;
    ofn.lpstrFile = pszFile;
    ofn.nMaxFile = cchFile;
    ofn.lpstrFileTitle = szTitle;
    // Limits the caller's count to what the local title buffer can take.
    ofn.nMaxFileTitle = cchTitle <= kDialogTitleUnits ? cchTitle : kDialogTitleUnits;
    ofn.lpstrInitialDir = szFolder;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileNameW(&ofn);
}

INT ShowPageMessage(HWND hWnd, PAGECONTEXT* pCtx, LPCWSTR pszText, UINT uStyle) {
    LPCWSTR pszCaption = pCtx->pSheet->pModel != nullptr ? GetModelPrinterName(pCtx->pSheet->pModel) : nullptr;
    // A null caption would make MessageBoxW show its default error title, so a missing printer
    // name becomes an empty one. The warning icon is added here, and callers pass only the other
    // styles.
    return MessageBoxW(hWnd, pszText, pszCaption != nullptr ? pszCaption : u"", uStyle | MB_ICONWARNING);
}

INT ShowPageMessageById(HWND hWnd, PAGECONTEXT* pCtx, LPCWSTR pszBefore, UINT idText, UINT uStyle) {
    WCHAR szText[512] = {};
    INT used = 0;
    if (pszBefore != nullptr) {
        // The leading text is cut to 255 units, which leaves 257 units with the ending zero for
        // the message. The message follows directly, with no separator added.
        lstrcpynW(szText, pszBefore, 256);
        used = lstrlenW(szText);
    }
    LoadStringW(pCtx->pSheet->hLanguage, idText, szText + used, 512 - used);
    return ShowPageMessage(hWnd, pCtx, szText, uStyle);
}

INT_PTR CALLBACK OverlayFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        // Must come before InitOverlayDialog, because ShowOverlayHeader looks up the context
        // through the window. The lookup at the top ran before this pointer was stored, so pCtx is
        // taken from lParam.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        if (pCtx != nullptr) {
            InitOverlayDialog(hDlg, pCtx);
        }
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kOverlayDialogHelp);
    case PGM_SHOWOVERLAYERROR:
        if (pCtx != nullptr) {
            ReportOverlayDialogStatus(hDlg, pCtx);
        }
        return TRUE;
    case WM_COMMAND:
        // Commands can arrive before WM_INITDIALOG has stored the context, and the handlers below
        // use it without a test.
        if (pCtx == nullptr) {
            break;
        }
        switch (LOWORD(wParam)) {
        case IDC_OVERLAY_DIALOG_ON:
            if (HIWORD(wParam) == BN_CLICKED) {
                ToggleOverlayInDialog(hDlg, pCtx);
            }
            return TRUE;
        case IDC_OVERLAY_DIALOG_PATH: OverlayPathCommand(hDlg, pCtx, HIWORD(wParam)); return TRUE;
        case IDC_OVERLAY_DIALOG_BROWSE: BrowseOverlayInDialog(hDlg, pCtx); return TRUE;
        case IDC_OVERLAY_OPTION: {
            DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
            if (IsDlgButtonChecked(hDlg, IDC_OVERLAY_OPTION) == BST_CHECKED) {
                pdm->ext.wOverlayFlags |= OVERLAY_SWITCH;
                // The switch is kept in the devmode extension and in its aShadow part, so both are
                // changed together to stay equal.
                pdm->ext.aShadow.wOverlayFlags |= OVERLAY_SWITCH;
            } else {
                pdm->ext.wOverlayFlags &= static_cast<WORD>(~OVERLAY_SWITCH);
                pdm->ext.aShadow.wOverlayFlags &= static_cast<WORD>(~OVERLAY_SWITCH);
            }
            return TRUE;
        }
        case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kOverlayDialogHelp);
        // The result is 1 for OK and 0 for Cancel. Neither case touches dmScratch, so the edits
        // stay there and the result tells the caller which button ended the dialog.
        case IDOK: EndDialog(hDlg, 1); return TRUE;
        case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
        }
        break;
    }
    return FALSE;
}
