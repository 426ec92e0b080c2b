// The held-job dialog. It edits the scratch copy; OK copies back the four
// fields it owns, Cancel drops them. The key is kept only in its printer
// form in the devmode and shown only in its own password edit.
#include "held_job_dialog.h"

#include <cstring>

#include "context_help.h"
#include "interface_module.h"
#include "credential_encoding.h"
#include "page_helpers.h"
#include "paper_lists.h"
#include "property_pages.h"

namespace {

// Collects the user ID, key and job name for a held job on a scratch copy of the devmode. Each
// edit's EN_CHANGE passes the text through a byte-length check and stores it in the scratch copy
// if it differs, so OK only has to validate and copy. The handlers get the page context through
// DWLP_USER, which WM_INITDIALOG sets. Two flags in that context show that OK or Cancel is
// running, so focus lost meanwhile does not repeat the character check. Cancel can still switch
// the hold off in the working copy.
constexpr int IDC_HOLD_ICON = 1650;
constexpr int IDC_HOLD_KEYLABEL = 1546;
constexpr int IDC_HOLD_NAMELABEL = 1548;
constexpr int IDC_HOLD_HELP = 1341;
constexpr int IDC_HOLD_HELP2 = 1342;
constexpr UINT IDS_NAMEMODE_TYPED = 768;
constexpr UINT IDS_NAMEMODE_DOCUMENT = 769;
constexpr UINT IDS_NO_USERID_PRIVATE = 866;
constexpr UINT IDS_NO_USERID_PROOF = 867;
constexpr UINT IDS_HOLD_RESET = 892;
constexpr UINT IDS_USERID_CHARS = 920;
constexpr DWORD HELP_HOLD_PRIVATE = 32788;
constexpr DWORD HELP_HOLD_PROOF = 32768;

// Lengths in bytes of the system code page, as the printer counts them.
constexpr int kUserIdBytes = 8;
constexpr int kKeyBytes = 12;
constexpr int kJobNameBytes = 24;
constexpr int kUserIdUnits = 9;  // with the terminator
// Length of the encoded key in WCHARs. OnKey copies sizeof szField, 26 * 2 = 52 bytes, into
// abHoldKey, so that field must be at least this long.
constexpr int kKeyFieldUnits = 26;

const HELPIDPAIR kHelp[] = {{1545, 29184}, {1549, 29184}, {1546, 29185}, {1550, 29185}, {1547, 29186}, {1553, 29186},
                            {1548, 29187}, {1552, 29187}, {1554, 29188}, {1555, 29188}, {1092, 28672}, {1091, 28673},
                            {1090, 20505}, {1341, 28674}, {1342, 28674}, {0, 0}};

PAGECONTEXT* ContextOf(HWND hDlg) { return reinterpret_cast<PAGECONTEXT*>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

// The edit's text in the system code page: its byte count, or -1 when it is
// longer than cbMax (the buffer holds cbMax + 1 bytes).
int ReadAnsiText(HWND hDlg, int id, CHAR* psz, int cbMax) {
    WCHAR szWide[64] = {};
    GetDlgItemTextW(hDlg, id, szWide, 64);
    CHAR szAll[160] = {};
    const int cb = WideCharToMultiByte(CP_ACP, 0, szWide, -1, szAll, sizeof szAll - 1, nullptr, nullptr);
    // The count includes the terminator, hence the - 1. With a double-byte code page, eight such
    // characters in the user ID give 17, so len is 16, above the limit of 8, and the result is -1.
    const int len = cb > 0 ? cb - 1 : lstrlenA(szAll);
    memset(psz, 0, static_cast<size_t>(cbMax) + 1);
    if (len > cbMax) {
        return -1;
    }
    memcpy(psz, szAll, static_cast<size_t>(len));
    return len;
}

void Widen(const CHAR* psz, WCHAR* pszOut, int cchOut) {
    pszOut[0] = 0;
    MultiByteToWideChar(CP_ACP, 0, psz, -1, pszOut, cchOut);
    pszOut[cchOut - 1] = 0;
}

void Changed(PAGECONTEXT* pCtx, HWND hDlg) {
    SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
}

void EnableKey(HWND hDlg, BOOL fOn) {
    EnableWindow(GetDlgItem(hDlg, IDC_HOLD_KEYLABEL), fOn);
    EnableWindow(GetDlgItem(hDlg, IDC_HOLD_KEY), fOn);
}

void EnableJobName(HWND hDlg, BOOL fOn) {
    EnableWindow(GetDlgItem(hDlg, IDC_HOLD_NAMELABEL), fOn);
    EnableWindow(GetDlgItem(hDlg, IDC_HOLD_JOBNAME), fOn);
}

// The scratch copy's key in clear, for its own edit only.
void ShowKey(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    CHAR szClear[kKeyBytes + 2] = {};
    const CREDENTIALKEY key = ReadCredentialKey(pSheet->hPrinter);
    if (!DecodeCredentialField(key, pSheet->dmScratch.ext.abHoldKey, kKeyFieldUnits, szClear, kKeyBytes + 2)) {
        szClear[0] = 0;
    }
    WCHAR szWide[kKeyBytes + 2] = {};
    Widen(szClear, szWide, kKeyBytes + 2);
    SetDlgItemTextW(hDlg, IDC_HOLD_KEY, szWide);
    // SecureZeroMemory is not optimised away, as a plain memset of a buffer no longer read may be.
    // The edit holds its own text, so the buffers can be cleared at once.
    SecureZeroMemory(szClear, sizeof szClear);
    SecureZeroMemory(szWide, sizeof szWide);
}

void OnUserId(PAGECONTEXT* pCtx, HWND hDlg, UINT code) {
    // Losing focus runs the character check, unless OK or Cancel has set its flag. A failed check
    // has already emptied the edit, and the EN_CHANGE from that has updated the scratch copy, so
    // nothing is left to do.
    if (code == EN_KILLFOCUS && (pCtx->dwFlags & (PAGECTX_HOLDOK | PAGECTX_HOLDCANCEL)) == 0 &&
        !CheckHoldUserId(hDlg)) {
        return;
    }
    if (code != EN_CHANGE && code != EN_KILLFOCUS) {
        return;
    }
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    CHAR sz[kUserIdBytes + 1] = {};
    const int len = ReadAnsiText(hDlg, IDC_HOLD_USERID, sz, kUserIdBytes);
    EnableKey(hDlg, GetWindowTextLengthW(GetDlgItem(hDlg, IDC_HOLD_USERID)) != 0);
    if (len < 0) {
        MessageBeep(MB_OK);
        // Puts back the last accepted text. This sends EN_CHANGE again, and the nested call finds
        // the text equal to the scratch copy and marks nothing.
        SetDlgItemTextW(hDlg, IDC_HOLD_USERID, pdm->ext.szHoldUserId);
        return;
    }
    WCHAR szWide[kUserIdBytes + 1] = {};
    Widen(sz, szWide, kUserIdBytes + 1);
    if (lstrcmpW(szWide, pdm->ext.szHoldUserId) != 0) {
        lstrcpynW(pdm->ext.szHoldUserId, szWide, kUserIdBytes + 1);
        Changed(pCtx, hDlg);
    }
}

void OnKey(PAGECONTEXT* pCtx, HWND hDlg, UINT code) {
    if (code != EN_CHANGE) {
        return;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE* pdm = &pSheet->dmScratch;
    CHAR sz[kKeyBytes + 1] = {};
    if (ReadAnsiText(hDlg, IDC_HOLD_KEY, sz, kKeyBytes) < 0) {
        MessageBeep(MB_OK);
        ShowKey(pCtx, hDlg);
        return;
    }
    WCHAR szField[kKeyFieldUnits] = {};
    const CREDENTIALKEY key = ReadCredentialKey(pSheet->hPrinter);
    const BOOL fEncoded = EncodeCredentialField(key, sz, szField, kKeyFieldUnits);
    SecureZeroMemory(sz, sizeof sz);
    // A key that fails to encode leaves the stored field alone. The comparison covers the whole
    // encoded field, so only a different result marks the sheet changed.
    if (fEncoded && memcmp(szField, pdm->ext.abHoldKey, sizeof szField) != 0) {
        memcpy(pdm->ext.abHoldKey, szField, sizeof szField);
        Changed(pCtx, hDlg);
    }
}

void OnJobName(PAGECONTEXT* pCtx, HWND hDlg, UINT code) {
    if (code != EN_CHANGE) {
        return;
    }
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    CHAR sz[kJobNameBytes + 1] = {};
    if (ReadAnsiText(hDlg, IDC_HOLD_JOBNAME, sz, kJobNameBytes) < 0) {
        MessageBeep(MB_OK);
        SetDlgItemTextW(hDlg, IDC_HOLD_JOBNAME, pdm->ext.szHoldJobName);
        return;
    }
    WCHAR szWide[kJobNameBytes + 1] = {};
    Widen(sz, szWide, kJobNameBytes + 1);
    if (lstrcmpW(szWide, pdm->ext.szHoldJobName) != 0) {
        lstrcpynW(pdm->ext.szHoldJobName, szWide, kJobNameBytes + 1);
        Changed(pCtx, hDlg);
    }
}

// The scratch fields are cleared before the controls, because FillJobNameModeCombo selects by the
// scratch mode and emptying an edit sends EN_CHANGE, whose handler compares with the scratch copy.
// The working copy is untouched until OK.
void OnClear(PAGECONTEXT* pCtx, HWND hDlg) {
    DRVEXTRA& ext = pCtx->pSheet->dmScratch.ext;
    memset(ext.szHoldUserId, 0, sizeof ext.szHoldUserId);
    memset(ext.abHoldKey, 0, sizeof ext.abHoldKey);
    memset(ext.szHoldJobName, 0, sizeof ext.szHoldJobName);
    ext.wHoldJobNameMode = 0;
    FillJobNameModeCombo(pCtx, hDlg);
    SetDlgItemTextW(hDlg, IDC_HOLD_USERID, u"");
    SetDlgItemTextW(hDlg, IDC_HOLD_KEY, u"");
    SetDlgItemTextW(hDlg, IDC_HOLD_JOBNAME, u"");
    EnableKey(hDlg, FALSE);
    EnableJobName(hDlg, TRUE);
}

// The fields this dialog owns, from the scratch copy to the working copy.
void CopyHoldFields(const DRVDEVMODE* pFrom, DRVDEVMODE* pTo) {
    memcpy(pTo->ext.szHoldUserId, pFrom->ext.szHoldUserId, sizeof pTo->ext.szHoldUserId);
    memcpy(pTo->ext.abHoldKey, pFrom->ext.abHoldKey, sizeof pTo->ext.abHoldKey);
    pTo->ext.wHoldJobNameMode = pFrom->ext.wHoldJobNameMode;
    memcpy(pTo->ext.szHoldJobName, pFrom->ext.szHoldJobName, sizeof pTo->ext.szHoldJobName);
}

void OnOk(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    if (pSheet->dmScratch.ext.szHoldUserId[0] == 0) {
        ShowPageWarning(pCtx, hDlg, pSheet->dmScratch.ext.dwHoldMode == 1 ? IDS_NO_USERID_PRIVATE : IDS_NO_USERID_PROOF,
                        g_szWarningCaption);
        return;
    }
    // The flag goes up before the check because the warning box and the closing dialog can move
    // the focus, and EN_KILLFOCUS would start the check again. A refused ID takes the flag down so
    // that later focus losses are checked.
    pCtx->dwFlags |= PAGECTX_HOLDOK;
    if (!CheckHoldUserId(hDlg)) {
        pCtx->dwFlags &= ~static_cast<DWORD>(PAGECTX_HOLDOK);
        return;
    }
    CopyHoldFields(&pSheet->dmScratch, &pSheet->dmWorking);
    EndDialog(hDlg, 1);
}

void OnCancel(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    pCtx->dwFlags |= PAGECTX_HOLDCANCEL;
    // Tests the working copy, not the text typed here: with no user ID stored there, its hold mode
    // goes back to 0. The caller must therefore not take a result of 0 to mean that the working
    // copy is unchanged.
    if (pSheet->dmWorking.ext.szHoldUserId[0] == 0) {
        ShowPageWarning(pCtx, hDlg, IDS_HOLD_RESET, g_szWarningCaption);
        pSheet->dmWorking.ext.dwHoldMode = 0;
    }
    EndDialog(hDlg, 0);
}

BOOL OnInit(HWND hDlg, LPARAM lParam) {
    PAGECONTEXT* pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
    // Stored before any control is filled, since setting an edit's text already sends WM_COMMAND
    // to the dialog procedure, which looks the context up here. With a null context the later
    // messages are left to the dialog manager.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    if (pCtx == nullptr) {
        return TRUE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Copied before the edits are set, so that the first EN_CHANGE of the user ID and the job name
    // finds equal text and marks nothing.
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    FillJobNameModeCombo(pCtx, hDlg);
    // These limits count characters, while the printer's lengths are bytes, so ReadAnsiText still
    // has to check what was typed.
    SendDlgItemMessageW(hDlg, IDC_HOLD_USERID, EM_LIMITTEXT, kUserIdBytes, 0);
    SendDlgItemMessageW(hDlg, IDC_HOLD_KEY, EM_LIMITTEXT, kKeyBytes, 0);
    SendDlgItemMessageW(hDlg, IDC_HOLD_JOBNAME, EM_LIMITTEXT, kJobNameBytes, 0);
    HICON hIcon = LoadIconW(g_hInterfaceModule, MAKEINTRESOURCEW(954));
    SetDlgItemIcon(hDlg, IDC_HOLD_ICON, hIcon);
    const DRVEXTRA& ext = pSheet->dmScratch.ext;
    SetDlgItemTextW(hDlg, IDC_HOLD_USERID, ext.szHoldUserId);
    ShowKey(pCtx, hDlg);
    SetDlgItemTextW(hDlg, IDC_HOLD_JOBNAME, ext.szHoldJobName);
    EnableKey(hDlg, ext.szHoldUserId[0] != 0);
    EnableJobName(hDlg, ext.wHoldJobNameMode != 1);
    return TRUE;
}

}  // namespace

void FillJobNameModeCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    SendDlgItemMessageW(hDlg, IDC_HOLD_NAMEMODE, CB_RESETCONTENT, 0, 0);
    const UINT kIds[] = {IDS_NAMEMODE_TYPED, IDS_NAMEMODE_DOCUMENT};
    for (UINT k = 0; k < 2; ++k) {
        WCHAR sz[32] = {};
        LoadPageString(pCtx, kIds[k], sz, 32);
        const LRESULT i = SendDlgItemMessageW(hDlg, IDC_HOLD_NAMEMODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        // The item data is the value stored as the job-name mode. The selection below uses that
        // value as the index, so the list must keep this order.
        SendDlgItemMessageW(hDlg, IDC_HOLD_NAMEMODE, CB_SETITEMDATA, static_cast<WPARAM>(i), k);
    }
    SendDlgItemMessageW(hDlg, IDC_HOLD_NAMEMODE, CB_SETCURSEL,
                        pCtx->pSheet->dmScratch.ext.wHoldJobNameMode == 1 ? 1 : 0, 0);
}

BOOL CheckHoldUserId(HWND hDlg) {
    WCHAR sz[kUserIdUnits] = {};
    GetDlgItemTextW(hDlg, IDC_HOLD_USERID, sz, kUserIdUnits);
    // An empty ID passes, as the loop has nothing to refuse; OnOk tests for that case itself. Of
    // single characters, 0xFF71 is accepted and 0x00E9 is refused.
    for (int i = 0; i < kUserIdUnits && sz[i] != 0; ++i) {
        const WCHAR c = sz[i];
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xFF61 && c <= 0xFF9F)) {
            continue;
        }
        PAGECONTEXT* pCtx = ContextOf(hDlg);
        if (pCtx != nullptr) {
            ShowPageWarning(pCtx, hDlg, IDS_USERID_CHARS, g_szWarningCaption);
        }
        SetFocus(GetDlgItem(hDlg, IDC_HOLD_USERID));
        SetDlgItemTextW(hDlg, IDC_HOLD_USERID, u"");
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
        return FALSE;
    }
    return TRUE;
}

INT_PTR CALLBACK HoldJobDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the lookup because DWLP_USER is still unset then. Messages that come
    // earlier, such as WM_SETFONT, find a null context and get FALSE.
    if (uMsg == WM_INITDIALOG) {
        return OnInit(hDlg, lParam);
    }
    PAGECONTEXT* pCtx = ContextOf(hDlg);
    if (pCtx == nullptr) {
        return FALSE;
    }
    switch (uMsg) {
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kHelp);
    case WM_COMMAND: {
        const UINT code = HIWORD(wParam);
        switch (LOWORD(wParam)) {
        case IDC_HOLD_USERID: OnUserId(pCtx, hDlg, code); return TRUE;
        case IDC_HOLD_KEY: OnKey(pCtx, hDlg, code); return TRUE;
        case IDC_HOLD_JOBNAME: OnJobName(pCtx, hDlg, code); return TRUE;
        case IDC_HOLD_NAMEMODE: {
            const LRESULT i = SendDlgItemMessageW(hDlg, IDC_HOLD_NAMEMODE, CB_GETCURSEL, 0, 0);
            if (i >= 0) {
                pCtx->pSheet->dmScratch.ext.wHoldJobNameMode =
                    static_cast<DWORD>(SendDlgItemMessageW(hDlg, IDC_HOLD_NAMEMODE, CB_GETITEMDATA, i, 0));
            }
            // Mode 1 disables the job name edit but keeps its text in the scratch copy, so going
            // back to mode 0 makes the same text editable again.
            EnableJobName(hDlg, pCtx->pSheet->dmScratch.ext.wHoldJobNameMode != 1);
            Changed(pCtx, hDlg);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        case IDC_HOLD_CLEAR: OnClear(pCtx, hDlg); return TRUE;
        case IDOK:
        case IDC_HOLD_OK: OnOk(pCtx, hDlg); return TRUE;
        case IDCANCEL:
        case IDC_HOLD_CANCEL: OnCancel(pCtx, hDlg); return TRUE;
        case IDC_HOLD_HELP:
            ShowHelpTopic(GetDesktopWindow(), pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, HELP_HOLD_PRIVATE);
            return TRUE;
        case IDC_HOLD_HELP2:
            ShowHelpTopic(GetDesktopWindow(), pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, HELP_HOLD_PROOF);
            return TRUE;
        case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kHelp);
        }
        break;
    }
    }
    return FALSE;
}
