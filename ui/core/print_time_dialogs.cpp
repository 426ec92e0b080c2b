// The print-time dialogs: the job-accounting prompt (user ID and password,
// sent to the rendering module in their printer form) and the print-time
// layout dialog, each working on its own record of the job's settings.
#include <winnls.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_escapes.h"
#include "job_accounting_store.h"
#include "language_module.h"
#include "model_data.h"
#include "print_time.h"
#include "stored_secret.h"
#include "value_store.h"

namespace {

// ANSI bytes of a UTF-16 text; -1 when it does not convert.
INT ToAnsi(const WCHAR* psz, CHAR* out, INT cbOut) {
    // An empty text is settled here, as a terminator and length 0, so that 0 is a valid length and
    // only -1 reports failure.
    if (!psz[0]) {
        out[0] = 0;
        return 0;
    }
    // With -1 as the source length the terminator is converted and counted too, hence n - 1: "abc"
    // returns 4 and gives 3. A return of 0 means failure, including an output buffer that is too
    // small.
    INT n = WideCharToMultiByte(CP_ACP, 0, psz, -1, out, cbOut, nullptr, nullptr);
    return n > 0 ? n - 1 : -1;
}

// The dialog text of a control as ANSI bytes (at most cbOut - 1); the
// number of bytes, or cbOut when the text is longer.
INT ControlAnsi(HWND hDlg, int id, CHAR* out, INT cbOut) {
    WCHAR text[128] = {};
    GetDlgItemTextW(hDlg, id, text, 128);
    // Room for the 127 characters GetDlgItemTextW can deliver at up to four bytes each, plus the
    // terminator (509 bytes).
    CHAR wide[512];
    INT n = ToAnsi(text, wide, sizeof wide);
    // A text that does not convert gets the same answer as one that is too long, and out is left
    // unwritten in both cases. Callers must therefore test the result before they read out.
    if (n < 0 || n >= cbOut) return cbOut;
    std::memcpy(out, wide, static_cast<size_t>(n) + 1);
    SecureZeroMemory(wide, sizeof wide);
    SecureZeroMemory(text, sizeof text);
    return n;
}

// Reverse of ControlAnsi, through the same ANSI code page, so a decoded password is shown in the
// form in which it will be read back.
void SetControlAnsi(HWND hDlg, int id, const CHAR* psz) {
    WCHAR text[128] = {};
    if (psz[0]) MultiByteToWideChar(CP_ACP, 0, psz, -1, text, 128);
    SetDlgItemTextW(hDlg, id, text);
    SecureZeroMemory(text, sizeof text);
}

// The buffers start zeroed, so a string the language module lacks shows as an empty text. The call
// blocks until the user closes the box.
void ShowMessage(HWND hwnd, HMODULE hLanguage, UINT idText, UINT idCaption, UINT type) {
    WCHAR text[256] = {}, caption[128] = {};
    LoadStringW(hLanguage, idText, text, 256);
    LoadStringW(hLanguage, idCaption, caption, 128);
    MessageBoxW(hwnd, text, caption, type);
}

// Gives null until WM_INITDIALOG has stored the record. Windows sends some messages before that
// one, which is why both dialog procedures test the result.
PRINTTIMEDIALOG* DialogOf(HWND hDlg) { return reinterpret_cast<PRINTTIMEDIALOG*>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

// Goes by the scratch copy and not by the control, so it has to run after the scratch user ID has
// been updated.
void UpdateOkButton(HWND hDlg, const PRINTTIMEDIALOG* p) {
    EnableWindow(GetDlgItem(hDlg, IDC_JA_OK), p->dmScratch.ext.szPopUserId[0] != 0);
}

// Takes each edit of the user ID into the scratch copy, or puts the last accepted ID back. The
// limit counts ANSI bytes and not characters: on a double-byte code page 20 two-byte characters
// make 40 bytes and are refused. An overlong text makes ControlAnsi return the buffer size, 33,
// which is above 32.
void UserIdChanged(HWND hDlg, PRINTTIMEDIALOG* p) {
    CHAR id[POP_USERID_MAX + 1];
    if (ControlAnsi(hDlg, IDC_JA_USERID, id, sizeof id) > POP_USERID_MAX) {
        MessageBeep(MB_OK);
        SetDlgItemTextW(hDlg, IDC_JA_USERID, p->dmScratch.ext.szPopUserId);  // the stored text back
        return;
    }
    // The ANSI bytes served only to measure the length; the devmode keeps the ID as UTF-16, so the
    // control is read a second time.
    WCHAR text[64] = {};
    GetDlgItemTextW(hDlg, IDC_JA_USERID, text, 64);
    CopyDevmodeText(p->dmScratch.ext.szPopUserId, sizeof p->dmScratch.ext.szPopUserId / sizeof(WCHAR), text);
    UpdateOkButton(hDlg, p);
}

// Keeps the scratch password in its encoded form after each edit, so the clear text lives only in
// the control and in local buffers.
void PasswordChanged(HWND hDlg, PRINTTIMEDIALOG* p) {
    CHAR clear[POP_PASSWORD_MAX + 1];
    const INT n = ControlAnsi(hDlg, IDC_JA_PASSWORD, clear, sizeof clear);
    WCHAR* field = p->dmScratch.ext.szPopPassword;
    const INT cch = sizeof p->dmScratch.ext.szPopPassword / sizeof(WCHAR);
    // The length test must come first: for an overlong text ControlAnsi returns 13 and leaves
    // clear unfilled, and the short circuit keeps EncodeCredentialField from reading it. The field
    // then still holds the last accepted password, which is decoded below and shown again. Twelve
    // bytes still pass.
    if (n > POP_PASSWORD_MAX || !EncodeCredentialField(p->key, clear, field, cch)) {
        MessageBeep(MB_OK);
        CHAR stored[POP_PASSWORD_BYTES] = {};
        DecodeCredentialField(p->key, field, cch, stored, sizeof stored);
        SetControlAnsi(hDlg, IDC_JA_PASSWORD, stored);
        SecureZeroMemory(stored, sizeof stored);
    }
    // SecureZeroMemory is used because a compiler may drop a plain memset on a buffer that is not
    // read again.
    SecureZeroMemory(clear, sizeof clear);
}

// Final check and commit for OK. It judges the password in the scratch copy, which PasswordChanged
// keeps in step with the control, and returns FALSE to keep the dialog open.
BOOL AcceptJobAccount(HWND hDlg, PRINTTIMEDIALOG* p) {
    CHAR clear[POP_PASSWORD_BYTES] = {};
    DecodeCredentialField(p->key, p->dmScratch.ext.szPopPassword, sizeof p->dmScratch.ext.szPopPassword / sizeof(WCHAR),
                          clear, sizeof clear);
    const size_t n = strnlen(clear, sizeof clear);
    SecureZeroMemory(clear, sizeof clear);
    // Only lengths 1 to 3 are refused. No password at all (n = 0) is accepted, as is one of 4 or
    // more bytes.
    if (n >= 1 && n <= 3) {
        ShowMessage(hDlg, p->hLanguage, IDS_PASSWORD_TOO_SHORT, IDS_WARNING, MB_OK | MB_ICONWARNING);
        SetDlgItemTextW(hDlg, IDC_JA_PASSWORD, u"");
        SetFocus(GetDlgItem(hDlg, IDC_JA_PASSWORD));
        return FALSE;
    }
    p->dmWorking = p->dmScratch;
    // PromptJobAccount sends the applied copy and RememberCredentials saves it, so nothing typed
    // leaves the dialog before this assignment.
    p->dmApplied = p->dmScratch;
    return TRUE;
}

// The last credentials typed, from the user's key (printer data for a value
// the key lacks); a password that cannot be unprotected stays empty.
void PrefillCredentials(PRINTTIMEDIALOG* p) {
    DRVEXTRA& ext = p->dmWorking.ext;
    HKEY key = OpenUserSubKey(p->hPrinter, u"QKAPOP", FALSE);
    // Without the user's key the function ends here: printer data is not consulted either, and the
    // credentials already in the working copy stay.
    if (!key) return;
    BYTE id[POP_USERID_BYTES] = {};
    DWORD cb = 0;
    const VALUESTORE user = UserKeyStore(key), data = PrinterDataStore(p->hPrinter);
    // The order matters: the user's own value wins, and printer data is read only when that read
    // fails.
    if (ReadStoreValue(user, u"DAT_Pop_UserID", id, sizeof id, &cb) ||
        ReadStoreValue(data, u"DAT_Pop_UserID", id, sizeof id, &cb)) {
        // One character more than the 66 bytes can fill (34 against 33), so a stored ID without a
        // terminator still ends in zero.
        WCHAR text[POP_USERID_BYTES / 2 + 1] = {};
        std::memcpy(text, id, cb);
        CopyDevmodeText(ext.szPopUserId, sizeof ext.szPopUserId / sizeof(WCHAR), text);
    }
    // Presence decides here, not a successful read: a user's password that exists but cannot be
    // read does not fall back to the one in printer data.
    if (StoreValueExists(user, u"DAT_Pop_Password"))
        ReadStoredSecret(user, u"DAT_Pop_Password", FALSE, ext.szPopPassword);
    else
        ReadStoredSecret(data, u"DAT_Pop_Password", TRUE, ext.szPopPassword);
    RegCloseKey(key);
}

// Saves what PrefillCredentials will offer next time. It reads the applied copy, so it belongs
// after a dialog that ended with OK. The key is created when it does not exist yet.
void RememberCredentials(const PRINTTIMEDIALOG* p) {
    HKEY key = OpenUserSubKey(p->hPrinter, u"QKAPOP", TRUE);
    if (!key) return;
    BYTE id[POP_USERID_BYTES] = {};
    std::memcpy(id, p->dmApplied.ext.szPopUserId, sizeof p->dmApplied.ext.szPopUserId);
    // The whole zero-padded buffer is written whatever the length of the ID, so no part of a
    // longer earlier ID survives in the value.
    WriteStoreValue(UserKeyStore(key), u"DAT_Pop_UserID", REG_BINARY, id, sizeof id);
    WriteStoredSecret(UserKeyStore(key), u"DAT_Pop_Password", FALSE, p->dmApplied.ext.szPopPassword);
    RegCloseKey(key);
}

// Finds out whether the handle may write by really writing: on success DAT_Permission is left in
// printer data with the value 1. The thread's last error is put back, so the probe does not
// disturb a caller that looks at it.
BOOL ProbeWritable(HANDLE hPrinter) {
    DWORD one = 1;
    DWORD saved = GetLastError();
    BOOL ok = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DAT_Permission"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&one), sizeof one) == ERROR_SUCCESS;
    SetLastError(saved);
    return ok;
}

}  // namespace

// Builds the settings in layers: the job's devmode over the defaults, then the printer's
// accounting settings, then the job's own credentials again. A FALSE return can leave the record
// partly filled, so ClosePrintTimeDialog is called after either result, as both callers do.
BOOL OpenPrintTimeDialog(PRINTTIMEDIALOG* pDlg, HANDLE hPrinter, DWORD dwJobId, BOOL bWithDocumentName) {
    // Zeroing first lets ClosePrintTimeDialog tell from hLanguage whether there is a module to
    // free, however early this function returns.
    std::memset(pDlg, 0, sizeof *pDlg);
    pDlg->hPrinter = hPrinter;
    pDlg->key = ReadCredentialKey(hPrinter);
    // The job's record; an empty one when it cannot be read.
    DWORD need = 0;
    // This call has no buffer and is expected to fail; it only reports the size needed.
    GetJobW(hPrinter, dwJobId, 2, nullptr, 0, &need);
    // Never smaller than the structure itself, so the zeroed record can be read through ji even
    // when need is 0. Its pointers are then null, and the code below tests them before use.
    std::vector<BYTE> job(need > sizeof(JOB_INFO_2W) ? need : sizeof(JOB_INFO_2W));
    if (need == 0 || !GetJobW(hPrinter, dwJobId, 2, job.data(), need, &need)) std::fill(job.begin(), job.end(), 0);
    const auto* ji = reinterpret_cast<const JOB_INFO_2W*>(job.data());
    const DEVMODEW* jobDm =
        ji->pDevMode && DevmodeWithinBlock(ji->pDevMode, job.data(), job.size()) ? ji->pDevMode : nullptr;
    MODELDATA* model = AcquireModelData(hPrinter);
    if (!model) return FALSE;
    BuildDevmode(&pDlg->dmWorking, jobDm, hPrinter, model);
    // This may replace accounting values that came from the job, so the job's credentials are
    // copied back after it and not before.
    LoadAccountSettings(&pDlg->dmWorking, hPrinter);
    // The job's own credentials stay those the application gave.
    if (jobDm && jobDm->dmSize + jobDm->dmDriverExtra == DRVDEVMODE_SIZE) {
        const auto* drv = reinterpret_cast<const DRVDEVMODE*>(jobDm);
        std::memcpy(pDlg->dmWorking.ext.szPopUserId, drv->ext.szPopUserId, sizeof drv->ext.szPopUserId);
        std::memcpy(pDlg->dmWorking.ext.szPopPassword, drv->ext.szPopPassword, sizeof drv->ext.szPopPassword);
    }
    // The credentials were copied as raw bytes and might lack a terminator, so this has to follow
    // the copies.
    TerminateDevmodeTexts(&pDlg->dmWorking);
    ReleaseModelData(model);
    // All three copies start equal. A layout dialog that is cancelled therefore still leaves valid
    // settings in dmApplied to send.
    pDlg->dmApplied = pDlg->dmWorking;
    pDlg->dmScratch = pDlg->dmWorking;
    pDlg->hLanguage = LoadLanguageDll(hPrinter);
    if (!pDlg->hLanguage) return FALSE;
    pDlg->bEditable = TRUE;
    pDlg->bWritable = ProbeWritable(hPrinter);
    // The printer's name gets at most 127 characters, which leaves room for the rest: with a
    // suffix of 63 and the separator of 3, at least 62 of the 255 remain for the document's name.
    lstrcpynW(pDlg->szTitle, ji->pPrinterName ? ji->pPrinterName : u"", 128);
    if (bWithDocumentName) {
        WCHAR suffix[64] = {};
        LoadStringW(pDlg->hLanguage, IDS_MOPYING_TITLE, suffix, 64);
        std::u16string title = std::u16string(pDlg->szTitle) + suffix;
        if (ji->pDocument && ji->pDocument[0]) title += std::u16string(u" / ") + ji->pDocument;
        lstrcpynW(pDlg->szTitle, title.c_str(), sizeof pDlg->szTitle / sizeof(WCHAR));
    }
    return TRUE;
}

// Frees the module before the wipe erases its handle. The wipe covers the credentials in all three
// copies; the memory of the record itself stays the caller's to free.
void ClosePrintTimeDialog(PRINTTIMEDIALOG* pDlg) {
    if (pDlg->hLanguage) FreeLanguageDll(pDlg->hLanguage);
    SecureZeroMemory(pDlg, sizeof *pDlg);
}

// TRUE only when the user confirmed and the rendering module took the settings; a cancelled
// dialog, a failed opening and a refused escape all give FALSE.
BOOL PromptJobAccount(HANDLE hPrinter, HDC hdc, DWORD dwJobId) {
    PRINTTIMEDIALOG* p = static_cast<PRINTTIMEDIALOG*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *p));
    if (!p) return FALSE;
    BOOL sent = FALSE;
    if (OpenPrintTimeDialog(p, hPrinter, dwJobId, FALSE)) {
        // Read once, before the dialog replaces the working copy, so that prefilling and
        // remembering are either both done or both left out.
        const BOOL before = (p->dmWorking.ext.dwOptions & DXO_DSPBEFORESET) != 0;
        if (before) {
            PrefillCredentials(p);
            p->dmApplied = p->dmScratch = p->dmWorking;
        }
        if (RunJobAccountDialog(p) == 1) {
            if (before) RememberCredentials(p);
            // ExtEscape returns a positive value on success, 0 when the escape is not supported
            // and a negative value on error.
            sent = ExtEscape(hdc, DRVESC_SETJOBACCOUNT, sizeof p->dmApplied, reinterpret_cast<LPCSTR>(&p->dmApplied), 0,
                             nullptr) > 0;
        }
    }
    ClosePrintTimeDialog(p);
    HeapFree(GetProcessHeap(), 0, p);
    return sent;
}

// Reduces every outcome to 1 or 0. A dialog that could not be created returns -1 and is reported
// to the user as a cancelled job, like a real cancel.
INT_PTR RunJobAccountDialog(PRINTTIMEDIALOG* pDlg) {
    const UINT id = (pDlg->dmWorking.ext.dwOptions & DXO_USERIDASTERISK) ? IDD_JOBACCOUNT_HIDDEN : IDD_JOBACCOUNT;
    INT_PTR r = DialogBoxParamW(pDlg->hLanguage, MAKEINTRESOURCEW(id), GetActiveWindow(), JobAccountDlgProc,
                                reinterpret_cast<LPARAM>(pDlg));
    if (r != 1) {
        ShowMessage(GetActiveWindow(), pDlg->hLanguage, IDS_JOB_CANCELLED, IDS_WARNING, MB_OK | MB_ICONWARNING);
        return 0;
    }
    return 1;
}

// Edits go through the EN_CHANGE handlers into the scratch copy, and OK commits that copy. Cancel
// and close end with 0 and leave the working and applied copies as they were.
INT_PTR CALLBACK JobAccountDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        auto* p = reinterpret_cast<PRINTTIMEDIALOG*>(lParam);
        // The record must be attached, and the scratch copy filled, before any control gets its
        // text: setting the text of an edit control can send EN_CHANGE at once, and its handler
        // needs both.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        p->dmScratch = p->dmWorking;
        DRVEXTRA& ext = p->dmScratch.ext;
        SetDlgItemTextW(hDlg, IDC_JA_USERID, ext.szPopUserId);
        CHAR clear[POP_PASSWORD_BYTES] = {};
        DecodeCredentialField(p->key, ext.szPopPassword, sizeof ext.szPopPassword / sizeof(WCHAR), clear, sizeof clear);
        SetControlAnsi(hDlg, IDC_JA_PASSWORD, clear);
        SecureZeroMemory(clear, sizeof clear);
        UpdateOkButton(hDlg, p);
        return TRUE;
    }
    PRINTTIMEDIALOG* p = DialogOf(hDlg);
    if (!p) return FALSE;
    if (uMsg == WM_CLOSE) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    if (uMsg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_JA_USERID:
        if (code == EN_CHANGE) UserIdChanged(hDlg, p);
        return TRUE;
    case IDC_JA_PASSWORD:
        if (code == EN_CHANGE) PasswordChanged(hDlg, p);
        return TRUE;
    case IDOK:
    case IDC_JA_OK:
        // The user ID is tested again because IDOK can come from the Enter key, while disabling
        // the button only stops the button itself.
        if (p->dmScratch.ext.szPopUserId[0] && AcceptJobAccount(hDlg, p)) EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
    case IDC_JA_CANCELJOB: EndDialog(hDlg, 0); return TRUE;
    }
    return FALSE;
}

// Returns TRUE when the settings were sent or when the dialog was not called for; FALSE means that
// the opening or the escape failed.
BOOL ShowMopyingDialog(HANDLE hPrinter, HDC hdc, DWORD dwJobId, BOOL bViewer) {
    PRINTTIMEDIALOG* p = static_cast<PRINTTIMEDIALOG*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *p));
    if (!p) return FALSE;
    BOOL ok = FALSE;
    if (OpenPrintTimeDialog(p, hPrinter, dwJobId, TRUE)) {
        BOOL run = TRUE;
        if (bViewer) {
            // The document viewers lay out themselves unless the printer takes raw data only.
            DWORD need = 0;
            GetPrinterW(hPrinter, 2, nullptr, 0, &need);
            std::vector<BYTE> buf(need);
            // Starts as TRUE, so when the printer cannot be queried a viewer is treated as on a
            // raw-only printer and bitmap mode alone decides.
            BOOL raw = TRUE;
            if (need && GetPrinterW(hPrinter, 2, buf.data(), need, &need))
                raw = (reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) !=
                      0;
            run = raw && !(p->dmWorking.ext.dwFeatures & DXF_BITMAPMODE);
        }
        if (!run) {
            ok = TRUE;
        } else {
            p->bMopyingSwitch = IsMopyingEnabled(hPrinter);
            // The result is not needed: after a cancel dmApplied still holds the settings from the
            // opening, and these are sent.
            RunMopyingDialog(p);
            ok = ExtEscape(hdc, DRVESC_SETLAYOUT, sizeof p->dmApplied, reinterpret_cast<LPCSTR>(&p->dmApplied), 0,
                           nullptr) > 0;
        }
    }
    ClosePrintTimeDialog(p);
    HeapFree(GetProcessHeap(), 0, p);
    return ok;
}

INT_PTR RunMopyingDialog(PRINTTIMEDIALOG* pDlg) {
    INT_PTR r = DialogBoxParamW(pDlg->hLanguage, MAKEINTRESOURCEW(IDD_MOPYING), GetActiveWindow(), MopyingDlgProc,
                                reinterpret_cast<LPARAM>(pDlg));
    DWORD zero = 0;
    SetPrinterDataW(pDlg->hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&zero),
                    sizeof zero);
    DWORD type = 0, value = 0, cb = 0;
    GetPrinterDataW(pDlg->hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), &type, reinterpret_cast<LPBYTE>(&value),
                    sizeof value, &cb);
    return r;
}

namespace {
// A choice's position here is also its index in the combo box, so index 3 means 6 pages. The list
// must show the entries in this order.
const WORD kNupChoices[] = {1, 2, 4, 6, 8, 9, 16};
}

INT_PTR CALLBACK MopyingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        auto* p = reinterpret_cast<PRINTTIMEDIALOG*>(lParam);
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        p->dmScratch = p->dmWorking;
        SetWindowTextW(hDlg, p->szTitle);
        // A stored value that is not among the choices, such as 3, leaves the first entry
        // selected, and OK then stores 1.
        int sel = 0;
        for (int i = 0; i < static_cast<int>(sizeof kNupChoices / sizeof kNupChoices[0]); ++i) {
            WCHAR text[8] = {};
            wsprintfW(text, u"%u", kNupChoices[i]);
            SendDlgItemMessageW(hDlg, IDC_MP_NUP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            if (kNupChoices[i] == p->dmScratch.ext.wNup) sel = i;
        }
        SendDlgItemMessageW(hDlg, IDC_MP_NUP, CB_SETCURSEL, sel, 0);
        SetDlgItemInt(hDlg, IDC_MP_COPIES, p->dmScratch.dm.dmCopies > 0 ? p->dmScratch.dm.dmCopies : 1, FALSE);
        CheckDlgButton(hDlg, IDC_MP_COLLATE, (p->dmScratch.ext.dwFeatures & DXF_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    PRINTTIMEDIALOG* p = DialogOf(hDlg);
    if (!p) return FALSE;
    if (uMsg == WM_CLOSE) {
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    }
    if (uMsg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        // The choices are taken only on OK.
        LRESULT sel = SendDlgItemMessageW(hDlg, IDC_MP_NUP, CB_GETCURSEL, 0, 0);
        // With no selection CB_GETCURSEL gives CB_ERR (-1), and the previous wNup stays.
        if (sel >= 0 && sel < static_cast<LRESULT>(sizeof kNupChoices / sizeof kNupChoices[0]))
            p->dmScratch.ext.wNup = kNupChoices[sel];
        BOOL okCopies = FALSE;
        UINT copies = GetDlgItemInt(hDlg, IDC_MP_COPIES, &okCopies, FALSE);
        // Text that is no number, or a count outside 1 to 999, is passed over without a message:
        // typing 1000 keeps the earlier number of copies.
        if (okCopies && copies >= 1 && copies <= 999) p->dmScratch.dm.dmCopies = static_cast<SHORT>(copies);
        if (IsDlgButtonChecked(hDlg, IDC_MP_COLLATE) == BST_CHECKED)
            p->dmScratch.ext.dwFeatures |= DXF_COLLATE;
        else
            p->dmScratch.ext.dwFeatures &= ~DXF_COLLATE;
        p->dmWorking = p->dmApplied = p->dmScratch;
        EndDialog(hDlg, IDOK);
        return TRUE;
    }
    case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
    }
    return FALSE;
}
