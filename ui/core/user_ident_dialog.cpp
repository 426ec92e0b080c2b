// The user-identification dialog: where the job-accounting user ID comes from
// (the stored one, typed here or the login name, with its password; or the
// prompt at print time) kept in the sheet's scratch copy and, on OK, in the
// working copy and the sheet's job-accounting snapshot.
#include <cstring>

#include "conflict_messages.h"
#include "credential_encoding.h"
#include "device_pages.h"
#include "job_accounting_store.h"
#include "property_pages.h"

namespace {

// Edits the account identity in a scratch copy of the devmode, so that Cancel can drop it without
// touching the working copy. WM_INITDIALOG copies working to scratch and fills the controls from
// it; commands then change the scratch options, user ID or encoded password as the user types, and
// OK copies the scratch back and updates the sheet's account settings. State bits in GWLP_USERDATA
// keep the dialog's own control updates and an open warning from being handled as user input.
// Lengths are checked in ANSI bytes, while the edit controls limit characters.
enum {
    IDC_STORED = 3521,
    IDC_PROMPTED = 3522,
    IDC_KIND_LABEL = 1298,
    IDC_KIND = 1061,
    IDC_USERID_LABEL = 1299,
    IDC_USERID = 1343,
    IDC_PASSWORD_LABEL = 1300,
    IDC_PASSWORD = 1347,
    IDC_SHOW_BEFORE = 3525,
    IDC_ASTERISKS = 3526,
    IDC_OK = 1092,
    IDC_CANCEL = 1091,
    IDC_DEFAULTS = 1090,
    IDC_HELPBUTTON = 1341,
};

const HELPIDPAIR kHelp[] = {{IDC_STORED, 28928},       {IDC_KIND_LABEL, 28929}, {IDC_KIND, 28929},
                            {IDC_USERID_LABEL, 28930}, {IDC_USERID, 28930},     {IDC_PASSWORD_LABEL, 28931},
                            {IDC_PASSWORD, 28931},     {IDC_PROMPTED, 28932},   {IDC_SHOW_BEFORE, 28933},
                            {IDC_ASTERISKS, 28934},    {IDC_OK, 28672},         {IDC_CANCEL, 28673},
                            {IDC_DEFAULTS, 20505},     {IDC_HELPBUTTON, 28674}, {0, 0}};

constexpr UINT IDS_LOGIN_NAME = 777;
constexpr UINT IDS_TYPED_ID = 778;
constexpr UINT IDS_NO_USERID = 890;
constexpr UINT IDS_SHORT_PASSWORD = 891;
constexpr DWORD kHelpTopic = 32777;
// Limits in ANSI bytes, not characters: in a double-byte code page 16 two-byte characters already
// fill the user ID.
constexpr INT kUserIdBytes = 32;
constexpr INT kPasswordBytes = 12;
constexpr INT kStoredPasswordBytes = 26;
constexpr char16_t kWarning[] = u"警告";
constexpr char16_t kUnknownUser[] = u"UnknownUser";

// The dialog's own state in GWLP_USERDATA: filling its controls (their
// notifications are ours), and a password warning on screen.
constexpr LONG_PTR kFilling = 0x1;
// Needed because the message box moves the focus, and the notifications this causes would
// otherwise raise the same warning again.
constexpr LONG_PTR kWarningShown = 0x2;

BOOL HasState(HWND hDlg, LONG_PTR f) { return (GetWindowLongPtrW(hDlg, GWLP_USERDATA) & f) != 0; }
void SetState(HWND hDlg, LONG_PTR f, BOOL fOn) {
    const LONG_PTR v = GetWindowLongPtrW(hDlg, GWLP_USERDATA);
    SetWindowLongPtrW(hDlg, GWLP_USERDATA, fOn ? (v | f) : (v & ~f));
}

SHEETSTATE* SheetOf(HWND hDlg) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    return pCtx != nullptr ? pCtx->pSheet : nullptr;
}

// The system-ANSI bytes of a text (without terminator), -1 when it does not fit.
INT AnsiBytes(LPCWSTR psz, CHAR* pOut, INT cbOut) {
    if (psz[0] == 0) {
        pOut[0] = 0;
        return 0;
    }
    // The count includes the terminator because the input length is -1: "abc" gives 4 and so 3 is
    // returned. With a 13-byte buffer, 12 bytes of text fit, and 13 make the call fail and return
    // -1.
    const INT n = WideCharToMultiByte(CP_ACP, 0, psz, -1, pOut, cbOut, nullptr, nullptr);
    return n > 0 ? n - 1 : -1;
}

// TRUE when the text comes back unchanged through the system ANSI code page.
BOOL SurvivesAnsi(LPCWSTR psz) {
    CHAR sz[512];
    WCHAR szBack[256] = {};
    const INT n = AnsiBytes(psz, sz, sizeof sz);
    if (n < 0) {
        return FALSE;
    }
    // An empty text skips the conversion and compares equal to the zeroed buffer.
    if (n > 0 && MultiByteToWideChar(CP_ACP, 0, sz, -1, szBack, 256) <= 0) {
        return FALSE;
    }
    // Characters the code page lacks come back as a substitute, so the comparison fails for them.
    return lstrcmpW(psz, szBack) == 0;
}

INT ControlAnsiBytes(HWND hDlg, INT id) {
    WCHAR sz[256] = {};
    CHAR ansi[512];
    GetDlgItemTextW(hDlg, id, sz, 256);
    const INT n = AnsiBytes(sz, ansi, sizeof ansi);
    SecureZeroMemory(sz, sizeof sz);
    SecureZeroMemory(ansi, sizeof ansi);
    // A text that does not fit is reported as 512 bytes, above the limits the callers test, so it
    // is refused as too long and not mistaken for empty. Both buffers are wiped first because this
    // also measures the password.
    return n < 0 ? static_cast<INT>(sizeof ansi) : n;
}

// What the user-ID box shows for the login name.
void ShowLoginName(HWND hDlg, const SHEETSTATE* pSheet) {
    WCHAR szLogin[33] = {};
    DWORD cch = 33;
    // The name read here just decides between the placeholder and the real name; a name of more
    // than 32 units fails the call and shows the placeholder. The text shown comes from the
    // scratch copy's szUserName.
    const BOOL fName = GetUserNameW(szLogin, &cch);
    if (!fName || !SurvivesAnsi(szLogin)) {
        SetDlgItemTextW(hDlg, IDC_USERID, kUnknownUser);
        return;
    }
    WCHAR szShown[33] = {};
    CopyFitAnsiBytes(szShown, 33, pSheet->dmScratch.ext.szUserName, kUserIdBytes);
    SetDlgItemTextW(hDlg, IDC_USERID, szShown);
}

void ShowStoredPassword(HWND hDlg, SHEETSTATE* pSheet) {
    CHAR szClear[kStoredPasswordBytes + 1] = {};
    WCHAR szText[kStoredPasswordBytes + 1] = {};
    const CREDENTIALKEY key = ReadCredentialKey(pSheet->hPrinter);
    // A field that cannot be decoded, or decodes to nothing, leaves szText empty and so clears the
    // box.
    if (DecodeCredentialField(key, pSheet->dmScratch.ext.szSetPassword, kStoredPasswordBytes, szClear,
                              sizeof szClear) &&
        szClear[0] != 0) {
        MultiByteToWideChar(CP_ACP, 0, szClear, -1, szText, kStoredPasswordBytes + 1);
    }
    SetDlgItemTextW(hDlg, IDC_PASSWORD, szText);
    // The clear password is wiped from both stack buffers once the control has it.
    SecureZeroMemory(szClear, sizeof szClear);
    SecureZeroMemory(szText, sizeof szText);
}

void ShowUserId(HWND hDlg, SHEETSTATE* pSheet) {
    if (pSheet->dmScratch.ext.dwOptions & DXO_JOBOWNERTYPE) {
        ShowLoginName(hDlg, pSheet);
    } else {
        SetDlgItemTextW(hDlg, IDC_USERID, pSheet->dmScratch.ext.szSetUserId);
    }
}

void FillKind(HWND hDlg, SHEETSTATE* pSheet) {
    HWND hCombo = GetDlgItem(hDlg, IDC_KIND);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    const UINT aids[] = {IDS_LOGIN_NAME, IDS_TYPED_ID};
    for (LPARAM i = 0; i < 2; ++i) {
        WCHAR sz[128] = {};
        LoadStringW(pSheet->hLanguage, aids[i], sz, 128);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    // Entry 0 is the login name and entry 1 the typed ID. Command relies on the same order when it
    // tests the selection for 0.
    SendMessageW(hCombo, CB_SETCURSEL, (pSheet->dmScratch.ext.dwOptions & DXO_JOBOWNERTYPE) ? 0 : 1, 0);
}

void EnableControls(HWND hDlg, SHEETSTATE* pSheet) {
    const DWORD dw = pSheet->dmScratch.ext.dwOptions;
    // Example: with both bits set, the kind and password controls are enabled but the user ID box
    // is not, because the login name is not typed here. With DXO_QKATYPE clear, just the two
    // prompt check boxes join the controls that are on in either case.
    const BOOL fStored = (dw & DXO_QKATYPE) != 0;
    const BOOL fLogin = (dw & DXO_JOBOWNERTYPE) != 0;
    struct ENABLING {
        INT id;
        BOOL fOn;
    };
    const ENABLING aEnabling[] = {
        {IDC_STORED, TRUE},
        {IDC_PROMPTED, TRUE},
        {IDC_KIND_LABEL, fStored},
        {IDC_KIND, fStored},
        {IDC_USERID_LABEL, fStored},
        {IDC_USERID, fStored && !fLogin},
        {IDC_PASSWORD_LABEL, fStored},
        {IDC_PASSWORD, fStored},
        {IDC_SHOW_BEFORE, !fStored},
        {IDC_ASTERISKS, !fStored},
        {IDC_DEFAULTS, TRUE},
        {IDC_OK, TRUE},
        {IDC_CANCEL, TRUE},
        {IDC_HELPBUTTON, TRUE},
    };
    // Without the right to edit, the printer's own settings are only shown;
    // a user's own settings stay the user's to change.
    const BOOL fShowOnly = !(pSheet->dwFlags & SHEET_MAYEDIT) && !(dw & DXO_ACCOUNTPERUSER);
    for (const ENABLING& e : aEnabling) {
        // In show-only mode Cancel and Help stay usable, so the dialog can still be closed.
        const BOOL fKept = e.id == IDC_CANCEL || e.id == IDC_HELPBUTTON;
        EnableWindow(GetDlgItem(hDlg, e.id), fShowOnly ? fKept : e.fOn);
    }
}

void ShowChecks(HWND hDlg, SHEETSTATE* pSheet) {
    const DWORD dw = pSheet->dmScratch.ext.dwOptions;
    CheckRadioButton(hDlg, IDC_STORED, IDC_PROMPTED, (dw & DXO_QKATYPE) ? IDC_STORED : IDC_PROMPTED);
    CheckDlgButton(hDlg, IDC_SHOW_BEFORE, (dw & DXO_DSPBEFORESET) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_ASTERISKS, (dw & DXO_USERIDASTERISK) ? BST_CHECKED : BST_UNCHECKED);
}

void FillDialog(HWND hDlg, SHEETSTATE* pSheet) {
    // Setting an edit control's text sends EN_CHANGE at once. Command ignores commands while this
    // bit is set, so filling does not write the shown values back to the scratch copy. The bit
    // must be cleared afterwards or the dialog would stop responding to commands.
    SetState(hDlg, kFilling, TRUE);
    FillKind(hDlg, pSheet);
    ShowUserId(hDlg, pSheet);
    ShowStoredPassword(hDlg, pSheet);
    ShowChecks(hDlg, pSheet);
    EnableControls(hDlg, pSheet);
    SetState(hDlg, kFilling, FALSE);
}

void SetOption(SHEETSTATE* pSheet, DWORD dwBit, BOOL fOn) {
    DWORD& dw = pSheet->dmScratch.ext.dwOptions;
    dw = fOn ? (dw | dwBit) : (dw & ~dwBit);
}

// A password of one to three bytes cannot be kept: it is emptied with a
// warning. FALSE when the command must stop.
BOOL CheckPassword(HWND hDlg, SHEETSTATE* pSheet) {
    const INT n = ControlAnsiBytes(hDlg, IDC_PASSWORD);
    if (HasState(hDlg, kWarningShown)) {
        return FALSE;  // a notification while the warning is up
    }
    // An empty password is allowed, and so is one of 4 bytes or more.
    if (n < 1 || n > 3) {
        return TRUE;
    }
    SetState(hDlg, kWarningShown, TRUE);
    MessageBeep(MB_ICONEXCLAMATION);
    ShowMessageById(hDlg, IDS_SHORT_PASSWORD, kWarning, 0, MB_OK | MB_ICONEXCLAMATION, pSheet->hLanguage);
    // Emptying the box sends EN_CHANGE, which Command handles before it checks the password, so
    // PasswordChanged also stores the empty password in the scratch copy.
    SetDlgItemTextW(hDlg, IDC_PASSWORD, u"");
    SetFocus(GetDlgItem(hDlg, IDC_PASSWORD));
    SetState(hDlg, kWarningShown, FALSE);
    return FALSE;
}

void UserIdChanged(HWND hDlg, SHEETSTATE* pSheet) {
    // With the login name in use the box shows a name that was not typed, and it must not replace
    // the stored ID.
    if (pSheet->dmScratch.ext.dwOptions & DXO_JOBOWNERTYPE) {
        return;
    }
    WCHAR* pszStored = pSheet->dmScratch.ext.szSetUserId;
    WCHAR sz[256] = {};
    GetDlgItemTextW(hDlg, IDC_USERID, sz, 256);
    // Also ends the nested call: putting the stored ID back below sends EN_CHANGE again, and that
    // round finds the texts equal.
    if (lstrcmpW(sz, pszStored) == 0) {
        return;
    }
    // The edit control allows 32 characters, but 17 two-byte characters make 34 bytes and are
    // refused here.
    if (ControlAnsiBytes(hDlg, IDC_USERID) > kUserIdBytes) {
        MessageBeep(MB_ICONEXCLAMATION);
        SetDlgItemTextW(hDlg, IDC_USERID, pszStored);
        return;
    }
    if (!SurvivesAnsi(sz)) {
        SetDlgItemTextW(hDlg, IDC_USERID, pszStored);
        const INT cch = lstrlenW(pszStored);
        // Setting the text moves the caret to the start, so it is put back behind the last
        // character.
        SendDlgItemMessageW(hDlg, IDC_USERID, EM_SETSEL, static_cast<WPARAM>(cch), cch);
        return;
    }
    // Room for 32 units and the terminator; the byte check above has already limited the text.
    lstrcpynW(pszStored, sz, 33);
}

void PasswordChanged(HWND hDlg, SHEETSTATE* pSheet) {
    WCHAR sz[64] = {};
    CHAR szClear[kPasswordBytes + 1] = {};
    GetDlgItemTextW(hDlg, IDC_PASSWORD, sz, 64);
    // The buffer holds 12 bytes and a terminator, so a longer password gives -1 and the box goes
    // back to the stored one.
    const INT n = AnsiBytes(sz, szClear, sizeof szClear);
    SecureZeroMemory(sz, sizeof sz);
    if (n < 0 || n > kPasswordBytes) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowStoredPassword(hDlg, pSheet);
        SecureZeroMemory(szClear, sizeof szClear);
        return;
    }
    WCHAR szField[kStoredPasswordBytes] = {};
    // The scratch copy holds the encoded form, so the clear text is encoded with the printer's key
    // on each change. If encoding fails, the earlier password stays. The field starts zeroed,
    // which lets memcmp compare its full 52 bytes.
    if (EncodeCredentialField(ReadCredentialKey(pSheet->hPrinter), szClear, szField, kStoredPasswordBytes) &&
        memcmp(szField, pSheet->dmScratch.ext.szSetPassword, sizeof szField) != 0) {
        memcpy(pSheet->dmScratch.ext.szSetPassword, szField, sizeof szField);
    }
    SecureZeroMemory(szClear, sizeof szClear);
}

void RestoreDefaults(HWND hDlg, SHEETSTATE* pSheet) {
    DRVEXTRA& ext = pSheet->dmScratch.ext;
    memset(ext.szSetUserId, 0, sizeof ext.szSetUserId);
    memset(ext.szSetPassword, 0, sizeof ext.szSetPassword);
    // The OR turns the account bits on and leaves the other options as they are. Just the scratch
    // copy changes, so Cancel still undoes the reset.
    ext.dwOptions |= DXO_ACCOUNTBITS;
    FillDialog(hDlg, pSheet);
}

void Ok(HWND hDlg, SHEETSTATE* pSheet) {
    const DRVEXTRA& ext = pSheet->dmScratch.ext;
    // An empty ID is refused just when the stored ID is used and is a typed one; with the login
    // name or the prompt the dialog may close without it.
    if (ext.szSetUserId[0] == 0 && (ext.dwOptions & DXO_QKATYPE) && !(ext.dwOptions & DXO_JOBOWNERTYPE)) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, IDS_NO_USERID, kWarning, 0, MB_OK | MB_ICONEXCLAMATION, pSheet->hLanguage);
        return;
    }
    // The working copy must be updated first, because StoreAccountSettings is given that copy and
    // not the scratch.
    memcpy(&pSheet->dmWorking, &pSheet->dmScratch, sizeof(DRVDEVMODE));
    StoreAccountSettings(&pSheet->accounts, &pSheet->dmWorking);
    pSheet->fAccountsChanged = TRUE;
    EndDialog(hDlg, 1);
}

BOOL Command(HWND hDlg, SHEETSTATE* pSheet, WORD id, WORD code, LPARAM lParam) {
    if (HasState(hDlg, kFilling)) {
        return TRUE;
    }
    // Handled before CheckPassword because typing a password passes through one, two and three
    // bytes; the check would empty the box at the first letter. It runs instead when another
    // control sends a command, for example when the focus reaches the user ID box.
    if (id == IDC_PASSWORD) {
        if (code == EN_CHANGE) {
            PasswordChanged(hDlg, pSheet);
        }
        return TRUE;
    }
    // This stands before Cancel as well: a short password first brings up the warning and is
    // emptied, and the next Cancel closes the dialog.
    if (!CheckPassword(hDlg, pSheet)) {
        return TRUE;
    }
    switch (id) {
    case IDCANCEL:
    case IDC_CANCEL: EndDialog(hDlg, 0); return TRUE;
    case HELP_MENU_COMMAND: HandlePageHelp(hDlg, WM_COMMAND, MAKEWPARAM(id, code), lParam, kHelp); return TRUE;
    case IDC_HELPBUTTON:
        ShowHelpTopic(GetDesktopWindow(), pSheet->szHelpFile, HELP_COMMAND_CONTEXT, kHelpTopic);
        return TRUE;
    case IDC_KIND:
        if (code == CBN_SELCHANGE) {
            const BOOL fLogin = SendDlgItemMessageW(hDlg, IDC_KIND, CB_GETCURSEL, 0, 0) == 0;
            SetOption(pSheet, DXO_JOBOWNERTYPE, fLogin);
            // Swapping the shown ID sends EN_CHANGE, which must not count as typing.
            SetState(hDlg, kFilling, TRUE);
            ShowUserId(hDlg, pSheet);
            SetState(hDlg, kFilling, FALSE);
            EnableWindow(GetDlgItem(hDlg, IDC_USERID), !fLogin);
        }
        return TRUE;
    case IDC_STORED:
    case IDC_PROMPTED:
        if (code == BN_CLICKED) {
            SetOption(pSheet, DXO_QKATYPE, id == IDC_STORED);
            // The stored and prompted choices enable different groups of controls, so the whole
            // set is recomputed from the new bit.
            EnableControls(hDlg, pSheet);
        }
        return TRUE;
    case IDC_SHOW_BEFORE:
    case IDC_ASTERISKS:
        if (code == BN_CLICKED) {
            SetOption(pSheet, id == IDC_SHOW_BEFORE ? DXO_DSPBEFORESET : DXO_USERIDASTERISK,
                      IsDlgButtonChecked(hDlg, id) == BST_CHECKED);
        }
        return TRUE;
    case IDC_USERID:
        if (code == EN_CHANGE) {
            UserIdChanged(hDlg, pSheet);
        }
        return TRUE;
    case IDC_DEFAULTS: RestoreDefaults(hDlg, pSheet); return TRUE;
    case IDC_OK: Ok(hDlg, pSheet); return TRUE;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK UserIdentDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        // The state bits start clear before FillDialog sets and clears its own.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
        SHEETSTATE* pSheet = SheetOf(hDlg);
        if (pSheet == nullptr) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        // Starts from the current working settings, so edits left in the scratch copy by a
        // cancelled dialog do not reappear.
        memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
        // These limits count characters and stop most long input early; the change handlers still
        // measure bytes.
        SendDlgItemMessageW(hDlg, IDC_USERID, EM_LIMITTEXT, kUserIdBytes, 0);
        SendDlgItemMessageW(hDlg, IDC_PASSWORD, EM_LIMITTEXT, kPasswordBytes, 0);
        FillDialog(hDlg, pSheet);
        return TRUE;
    }
    SHEETSTATE* pSheet = SheetOf(hDlg);
    // Messages sent before WM_INITDIALOG has stored the context end here unhandled.
    if (pSheet == nullptr) {
        return FALSE;
    }
    switch (uMsg) {
    case WM_COMMAND: return Command(hDlg, pSheet, LOWORD(wParam), HIWORD(wParam), lParam);
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kHelp);
    }
    return FALSE;
}
