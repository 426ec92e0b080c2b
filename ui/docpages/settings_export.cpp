// Settings export: the dialog with the settings summary, its folder and file
// name checks, the folder browser, and the file written chunk by chunk (a
// file that could not be written whole is deleted).
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "conflict_messages.h"
#include "model_data.h"
#include "option_conflicts.h"
#include "settings_file.h"
#include "settings_summary.h"
#include "system_helpers.h"

namespace {

constexpr WCHAR kBrowseTitle[] = u"フォルダを選択してください";
// Names of the two printer data values that become the paper table and TT table chunks; the export
// fails if either cannot be read.
constexpr WCHAR kOutPaperTable[] = u"TBL_OutPaperTable";
constexpr WCHAR kTTSubstTable[] = u"TBL_TTSubstTable";

// A form goes into the paper chunks by name, or when it is larger than any
// paper of the list (ten times the paper window's bounds).
BOOL IsExportedForm(const FORM_INFO_1W& form) {
    // The name test is exact and ignores the size. The size test below is in thousandths of a
    // millimetre: 841000 x 1189000 passes both lower bounds, while 594000 x 841000 already fails
    // on its width.
    if (form.pName != nullptr && (lstrcmpW(form.pName, u"A3") == 0 || lstrcmpW(form.pName, u"B4 (JIS)") == 0)) {
        return TRUE;
    }
    return form.Size.cx > 699999 && form.Size.cx <= 5940000 && form.Size.cy > 979999 && form.Size.cy <= 8400000;
}

BOOL IsDriveLetter(WCHAR ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }

// The tree the dialog made, and what the page context held before it.
struct EXPORTSTATE {
    // InitExportDialog allocates this block and keeps it in DWLP_USER; EndExport frees it. Only
    // hTree belongs to the dialog, the two previous values are just held for handing back.
    PAGECONTEXT* pCtx;
    HWND hTree;
    HWND hPreviousTree;
    const SUMMARYENTRY* pPreviousSummary;
};

void Warn(HWND hDlg, PAGECONTEXT* pCtx, UINT idText, UINT uStyle = MB_OK | MB_ICONEXCLAMATION) {
    MessageBeep(MB_ICONEXCLAMATION);
    ShowMessageById(hDlg, idText, GetModelPrinterName(pCtx->pSheet->pModel), 0, uStyle, pCtx->pSheet->hLanguage);
}

// The whole text is selected, so the user's next typing replaces the rejected entry.
void FocusItem(HWND hDlg, INT nId) {
    HWND hItem = GetDlgItem(hDlg, nId);
    SetFocus(hItem);
    SendMessageW(hItem, EM_SETSEL, 0, -1);
}

// If the folder cannot be found the buffer stays empty and the box is cleared; pressing OK then
// reports an empty folder.
void SetDocumentsFolder(HWND hDlg) {
    WCHAR szFolder[MAX_PATH] = {};
    GetSpecialFolderPath(hDlg, CSIDL_PERSONAL, szFolder, MAX_PATH);
    SetDlgItemTextW(hDlg, IDC_EXPORT_FOLDER, szFolder);
}

// Both ways out of the dialog come through here, so the context gets its earlier tree and summary
// back in either case. A null pState, left by a failed allocation, still closes the dialog.
void EndExport(HWND hDlg, EXPORTSTATE* pState, INT_PTR nResult) {
    if (pState != nullptr) {
        if (pState->hTree != nullptr) {
            DestroyWindow(pState->hTree);
        }
        pState->pCtx->hSummaryTree = pState->hPreviousTree;
        pState->pCtx->pSummary = pState->pPreviousSummary;
        GlobalFree(pState);
        // Cleared along with the free, so messages that arrive while the dialog closes see no
        // state instead of a freed block.
        SetWindowLongPtrW(hDlg, DWLP_USER, 0);
    }
    EndDialog(hDlg, nResult);
}

// How an attempt to create the export file ended.
enum CREATERESULT { CREATE_OK, CREATE_DECLINED, CREATE_FAILED };

// Tries CREATE_NEW first, so an existing file is noticed and replaced only after the user agrees.
// The handle is stored only on CREATE_OK, and the error code only on CREATE_FAILED; a refusal
// leaves the code at 0.
CREATERESULT CreateExportFile(HWND hDlg, PAGECONTEXT* pCtx, LPCWSTR pszPath, HANDLE* phFile, DWORD* pdwError) {
    *pdwError = 0;
    HANDLE hFile = CreateFileW(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_ACCESS_DENIED) {
            *pdwError = dwError;
            return CREATE_FAILED;
        }
        if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS) {
            MessageBeep(MB_ICONEXCLAMATION);
            if (ShowMessageById(hDlg, IDS_FILE_EXISTS, GetModelPrinterName(pCtx->pSheet->pModel), 0,
                                MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, pCtx->pSheet->hLanguage) != IDYES) {
                return CREATE_DECLINED;
            }
        }
        // Reached after a Yes, but also for other errors such as ERROR_PATH_NOT_FOUND. In that
        // case no question is asked, and the error of this second attempt is the one the caller
        // acts on.
        hFile = CreateFileW(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE) {
            dwError = GetLastError();
            *pdwError = dwError;
            return CREATE_FAILED;
        }
    }
    *phFile = hFile;
    return CREATE_OK;
}

// OK: the checks, then the file. TRUE when it was written.
BOOL ExportToChosenFile(HWND hDlg, PAGECONTEXT* pCtx) {
    // GetDlgItemTextW counts the terminator, so passing the maximum plus one reads up to
    // SETTINGSFILE_PATH_MAX characters, the same limit the edit boxes are given.
    WCHAR szFolder[SETTINGSFILE_PATH_MAX + 2] = {};
    WCHAR szName[SETTINGSFILE_PATH_MAX + 2] = {};
    GetDlgItemTextW(hDlg, IDC_EXPORT_FOLDER, szFolder, SETTINGSFILE_PATH_MAX + 1);
    GetDlgItemTextW(hDlg, IDC_EXPORT_FILENAME, szName, SETTINGSFILE_PATH_MAX + 1);
    struct CHECK {
        BOOL fFails;
        UINT idText;
        INT nFocus;
    };
    // All the tests run while the table is built, but only the first failure is reported, so the
    // order matters: an empty folder also counts as invalid, yet gets the message for an empty
    // one. An empty file name needs its own row because IsInvalidFileName accepts it.
    const CHECK checks[] = {
        {szFolder[0] == 0, IDS_FOLDER_EMPTY, IDC_EXPORT_FOLDER},
        {IsInvalidFolderPath(szFolder), IDS_FOLDER_INVALID, IDC_EXPORT_FOLDER},
        {IsInWindowsFolder(szFolder), IDS_FOLDER_IN_WINDOWS, IDC_EXPORT_FOLDER},
        {szName[0] == 0, IDS_FILENAME_EMPTY, IDC_EXPORT_FILENAME},
        {IsInvalidFileName(szName), IDS_FILENAME_INVALID, IDC_EXPORT_FILENAME},
    };
    for (const CHECK& check : checks) {
        if (check.fFails) {
            Warn(hDlg, pCtx, check.idText);
            FocusItem(hDlg, check.nFocus);
            return FALSE;
        }
    }
    // Room for a folder and a name of full length, the backslash between them and the terminator;
    // the joined length is checked only afterwards.
    WCHAR szPath[2 * SETTINGSFILE_PATH_MAX + 4] = {};
    lstrcpynW(szPath, szFolder, SETTINGSFILE_PATH_MAX + 2);
    StripTrailingBackslash(szPath);
    // The separator goes where the folder ends and the name follows it: with a folder of 6
    // characters, index 6 takes the backslash and the name starts at index 7.
    const int cchFolder = lstrlenW(szPath);
    szPath[cchFolder] = u'\\';
    lstrcpynW(szPath + cchFolder + 1, szName, SETTINGSFILE_PATH_MAX + 2);
    // Folder and name can each be within the limit while the joined path is not.
    if (lstrlenW(szPath) > SETTINGSFILE_PATH_MAX) {
        Warn(hDlg, pCtx, IDS_PATH_TOO_LONG);
        FocusItem(hDlg, IDC_EXPORT_FILENAME);
        return FALSE;
    }

    HANDLE hFile = INVALID_HANDLE_VALUE;
    DWORD dwError = 0;
    const CREATERESULT created = CreateExportFile(hDlg, pCtx, szPath, &hFile, &dwError);
    // The user chose to keep the existing file, so there is no failure message, only a return to
    // the name.
    if (created == CREATE_DECLINED) {
        FocusItem(hDlg, IDC_EXPORT_FILENAME);
        return FALSE;
    }
    if (created == CREATE_OK) {
        const BOOL fWritten = WriteSettingsFile(pCtx, hFile);
        // The file was opened without sharing, so it must be closed before DeleteFileW below can
        // remove it.
        CloseHandle(hFile);
        if (fWritten) {
            ShowMessageById(hDlg, IDS_EXPORT_DONE, GetModelPrinterName(pCtx->pSheet->pModel), 0,
                            MB_OK | MB_ICONINFORMATION, pCtx->pSheet->hLanguage);
            return TRUE;
        }
        // Only a file this export created is removed: a failed creation
        // leaves whatever is at the path alone.
        DeleteFileW(szPath);
    }
    Warn(hDlg, pCtx, IDS_EXPORT_FAILED);
    // The entry that caused a creation error is replaced with a usable default. After a failed
    // write dwError is still 0, so both boxes keep their text.
    if (dwError == ERROR_PATH_NOT_FOUND) {
        SetDocumentsFolder(hDlg);
    } else if (dwError == ERROR_INVALID_NAME) {
        SetDlgItemTextW(hDlg, IDC_EXPORT_FILENAME, SETTINGSFILE_DEFAULT_NAME);
    }
    FocusItem(hDlg, IDC_EXPORT_FILENAME);
    return FALSE;
}

// Sets up the state block, the tree and the edit boxes. If the block cannot be allocated the
// dialog still opens, but without a tree, and OK does nothing; only Cancel works.
void InitExportDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    EXPORTSTATE* pState = static_cast<EXPORTSTATE*>(GlobalAlloc(GPTR, sizeof(EXPORTSTATE)));
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pState));
    SHEETSTATE* pSheet = pCtx->pSheet;
    if (pState != nullptr) {
        // The dialog's tree takes the context's tree for its lifetime; the
        // dialog that opened it gets its own back at the end.
        pState->pCtx = pCtx;
        pState->hPreviousTree = pCtx->hSummaryTree;
        pState->pPreviousSummary = pCtx->pSummary;
        pState->hTree = CreateSettingsTree(pCtx, hDlg);
        // Must be set before UpdateSettingsTree, which is given only the context and so has to
        // find the tree there.
        pCtx->hSummaryTree = pState->hTree;
    }
    // Resolves the working copy itself before the tree is filled, so the summary and the exported
    // devmode are both taken from the settled options.
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hDlg,
                           pSheet->hLanguage, pSheet->dwFlags);
    if (pState != nullptr && pState->hTree != nullptr) {
        UpdateSettingsTree(pCtx);
        HTREEITEM hRoot = reinterpret_cast<HTREEITEM>(SendMessageW(pState->hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        SendMessageW(pState->hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hRoot));
    }
    // These limits hold for typing, not for text set by the program, so ExportToChosenFile still
    // bounds what it reads.
    SendDlgItemMessageW(hDlg, IDC_EXPORT_FOLDER, EM_LIMITTEXT, SETTINGSFILE_PATH_MAX, 0);
    SendDlgItemMessageW(hDlg, IDC_EXPORT_FILENAME, EM_LIMITTEXT, SETTINGSFILE_PATH_MAX, 0);
    SetDocumentsFolder(hDlg);
    SetDlgItemTextW(hDlg, IDC_EXPORT_FILENAME, SETTINGSFILE_DEFAULT_NAME);
}

}  // namespace

// Returns the value in a block from the sheet's allocation list, which the caller releases with
// AllocListFree. On failure it returns null and *pcb is 0.
LPBYTE ReadPrinterDataBlob(PAGECONTEXT* pCtx, LPCWSTR pszValue, LPDWORD pcb) {
    *pcb = 0;
    SHEETSTATE* pSheet = pCtx->pSheet;
    DWORD dwType = 0;
    DWORD cbNeeded = 0;
    LPWSTR pszName = const_cast<LPWSTR>(pszValue);
    // The first call passes no buffer and only asks for the size, so ERROR_MORE_DATA is the
    // expected answer. A missing or empty value ends here.
    const DWORD dwSize = GetPrinterDataW(pSheet->hPrinter, pszName, &dwType, nullptr, 0, &cbNeeded);
    if ((dwSize != ERROR_MORE_DATA && dwSize != ERROR_SUCCESS) || cbNeeded == 0) {
        return nullptr;
    }
    LPBYTE pb = static_cast<LPBYTE>(AllocListAlloc(pSheet->pList, cbNeeded));
    if (pb == nullptr) {
        return nullptr;
    }
    DWORD cbRead = 0;
    // If the value grew between the two calls, this one fails and the block is released; if it
    // shrank, the smaller cbRead is the size reported.
    if (GetPrinterDataW(pSheet->hPrinter, pszName, &dwType, pb, cbNeeded, &cbRead) != ERROR_SUCCESS ||
        cbRead > cbNeeded) {
        AllocListFree(pSheet->pList, pb);
        return nullptr;
    }
    *pcb = cbRead;
    return pb;
}

// Collects all the data before writing, so a missing table or form list leaves the file empty. A
// failed append can leave it half written; the caller closes the handle and deletes the file.
BOOL WriteSettingsFile(PAGECONTEXT* pCtx, HANDLE hFile) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DWORD cbPaper = 0;
    DWORD cbTT = 0;
    LPBYTE pbPaper = ReadPrinterDataBlob(pCtx, kOutPaperTable, &cbPaper);
    LPBYTE pbTT = ReadPrinterDataBlob(pCtx, kTTSubstTable, &cbTT);
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumSpoolerForms(pSheet->hPrinter, &cForms);
    // Both arrays have a slot for every form, and their chunks are written at full length. With 10
    // forms of which 2 are exported, the id chunk is 20 bytes: two ids, then zeros from GPTR.
    const DWORD cbNames = cForms * SETTINGSFILE_PAPERNAME_BYTES;
    LPBYTE pbNames = cForms > 0 ? static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNames)) : nullptr;
    WORD* pwIds = cForms > 0 ? static_cast<WORD*>(GlobalAlloc(GPTR, cForms * sizeof(WORD))) : nullptr;

    // A printer without forms fails here, since no arrays were allocated. The upper bound keeps j
    // + 1 within a WORD.
    BOOL fOk = pbPaper != nullptr && pbTT != nullptr && pForms != nullptr && pbNames != nullptr && pwIds != nullptr &&
               cForms <= 0xFFFF;
    if (fOk) {
        DWORD n = 0;
        for (DWORD j = 0; j < cForms; ++j) {
            if (!IsExportedForm(pForms[j])) {
                continue;
            }
            // Slots are filled by n, not j, so the exported names stand together at the start;
            // pwIds uses the same index and keeps name and id paired.
            WCHAR* pszName = reinterpret_cast<WCHAR*>(pbNames + n * SETTINGSFILE_PAPERNAME_BYTES);
            lstrcpynW(pszName, pForms[j].pName != nullptr ? pForms[j].pName : u"",
                      SETTINGSFILE_PAPERNAME_BYTES / sizeof(WCHAR));
            // The id is the form's one-based place in the full list, not among the exported ones:
            // forms at j = 7 and j = 41 get ids 8 and 42 in slots 0 and 1.
            pwIds[n++] = static_cast<WORD>(j + 1);
        }

        WCHAR szName[SETTINGSFILE_DRIVERNAME_BYTES / sizeof(WCHAR)] = {};
        lstrcpynW(szName, GetSettingsDriverName(pSheet->pModel), SETTINGSFILE_DRIVERNAME_BYTES / sizeof(WCHAR));
        // Fields are stripped from a local copy, so the sheet's working copy keeps them.
        DRVDEVMODE dm;
        memcpy(&dm, &pSheet->dmWorking, sizeof dm);
        StripPersonalFields(&dm);

        // The chunks go out in this order, and the first one that fails stops the rest.
        fOk = AppendSettingsChunk(hFile, CHUNK_DRIVERNAME, szName, sizeof szName) &&
              AppendSettingsChunk(hFile, CHUNK_DEVMODE, &dm, sizeof dm) &&
              AppendSettingsChunk(hFile, CHUNK_PAPERTABLE, pbPaper, cbPaper) &&
              AppendSettingsChunk(hFile, CHUNK_TTTABLE, pbTT, cbTT) &&
              AppendSettingsChunk(hFile, CHUNK_PAPERNAME, pbNames, cbNames) &&
              AppendSettingsChunk(hFile, CHUNK_PAPERID, pwIds, cForms * static_cast<DWORD>(sizeof(WORD)));
    }
    // Reached on success and failure alike. The two tables go back to the sheet's allocation list,
    // the other blocks to GlobalFree; the two must not be swapped.
    if (pbPaper != nullptr) AllocListFree(pSheet->pList, pbPaper);
    if (pbTT != nullptr) AllocListFree(pSheet->pList, pbTT);
    if (pForms != nullptr) GlobalFree(pForms);
    if (pbNames != nullptr) GlobalFree(pbNames);
    if (pwIds != nullptr) GlobalFree(pwIds);
    return fOk;
}

INT_PTR CALLBACK ExportSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Null before WM_INITDIALOG has run, after EndExport, and when the allocation failed, so each
    // use below allows for it.
    EXPORTSTATE* pState = reinterpret_cast<EXPORTSTATE*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (uMsg) {
    case WM_INITDIALOG: InitExportDialog(hDlg, reinterpret_cast<PAGECONTEXT*>(lParam)); return TRUE;
    case WM_DRAWITEM:
        return pState != nullptr && DrawOwnerListItem(pState->pCtx, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_EXPORT_BROWSE: {
            WCHAR szFolder[MAX_PATH] = {};
            if (BrowseForFolder(hDlg, szFolder, SETTINGSFILE_PATH_MAX + 1)) {
                SetDlgItemTextW(hDlg, IDC_EXPORT_FOLDER, szFolder);
            }
            return TRUE;
        }
        case IDOK:
            // A failed check or write keeps the dialog open for another try; only a written file
            // ends it with 1.
            if (pState != nullptr && ExportToChosenFile(hDlg, pState->pCtx)) {
                EndExport(hDlg, pState, 1);
            }
            return TRUE;
        case IDCANCEL: EndExport(hDlg, pState, 0); return TRUE;
        }
        break;
    }
    return FALSE;
}

// TRUE means the path is rejected. The loop looks for characters in wrong places, then the tests
// after it require a drive or network path. Only the spelling is judged, not whether the folder
// exists.
BOOL IsInvalidFolderPath(LPCWSTR pszPath) {
    if (pszPath == nullptr) {
        return TRUE;
    }
    const int cch = lstrlenW(pszPath);
    for (int i = 0; i < cch; ++i) {
        const WCHAR ch = pszPath[i];
        switch (ch) {
        case u'/':
        case u'"':
        case u';':
        case u'<':
        case u'>':
        case u'|':
        case u'*':
        case u'?': return TRUE;
        case u':':
            // A colon may stand only right after the drive letter.
            if (i != 1) {
                return TRUE;
            }
            break;
        case u' ':
            if (i < 4 || i == cch - 1) {
                return TRUE;
            }
            break;
        case u'\\':
            // A doubled backslash is allowed only at the very start, where it opens a network
            // path; "C:\\a" fails at index 3.
            if (i > 0 && pszPath[i - 1] == u'\\' && i != 1) {
                return TRUE;
            }
            if ((i > 0 && pszPath[i - 1] == u' ') || (i + 1 < cch && pszPath[i + 1] == u' ')) {
                return TRUE;
            }
            break;
        }
    }
    // A drive path: a letter and ':', then nothing or one backslash and more.
    if (cch >= 2 && IsDriveLetter(pszPath[0]) && pszPath[1] == u':') {
        // "C:" and "C:\data" pass, while "C:data", which depends on the drive's current folder, is
        // rejected.
        return cch == 2 || pszPath[2] == u'\\' ? FALSE : TRUE;
    }
    // A network path: \\server (two characters or more), a backslash and more.
    if (cch >= 2 && pszPath[0] == u'\\' && pszPath[1] == u'\\') {
        // For "\\ab\c" the scan stops at index 4, giving a two-character server with text after
        // the backslash, so it passes. "\\a\c" has too short a server, and "\\ab\" has nothing
        // after it.
        int i = 2;
        while (i < cch && pszPath[i] != u'\\') {
            ++i;
        }
        return i - 2 >= 2 && i < cch && i + 1 < cch ? FALSE : TRUE;
    }
    // Relative paths and the empty string end here.
    return TRUE;
}

BOOL IsInWindowsFolder(LPCWSTR pszPath) {
    // An invalid path counts as not inside; IsInvalidFolderPath has its own message in the export
    // checks.
    if (IsInvalidFolderPath(pszPath)) {
        return FALSE;
    }
    WCHAR szWindows[MAX_PATH] = {};
    const UINT cch = GetWindowsDirectoryW(szWindows, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return FALSE;
    }
    if (lstrlenW(pszPath) < static_cast<int>(cch)) {
        return FALSE;
    }
    WCHAR szHead[MAX_PATH] = {};
    // The count includes the terminator, so exactly cch characters are copied and then compared
    // without regard to case.
    lstrcpynW(szHead, pszPath, static_cast<int>(cch) + 1);
    if (lstrcmpiW(szHead, szWindows) != 0) {
        return FALSE;
    }
    // The match must end at a folder boundary. With C:\Windows, cch is 10: "c:\windows\temp" has a
    // backslash at index 10 and is inside, "C:\WindowsOld" has an O there and is not.
    return pszPath[cch] == 0 || pszPath[cch] == u'\\';
}

// TRUE means the name is rejected. An empty name passes, so the caller tests for that itself.
// Refusing both slashes and the colon keeps the name from bringing in a path of its own.
BOOL IsInvalidFileName(LPCWSTR pszName) {
    if (pszName == nullptr) {
        return TRUE;
    }
    const int cch = lstrlenW(pszName);
    if (cch > 0 && (pszName[0] == u' ' || pszName[cch - 1] == u' ')) {
        return TRUE;
    }
    for (int i = 0; i < cch; ++i) {
        switch (pszName[i]) {
        case u'*':
        case u'?':
        case u'"':
        case u'/':
        case u':':
        case u';':
        case u'<':
        case u'>':
        case u'\\':
        case u'|': return TRUE;
        }
    }
    return FALSE;
}

int CALLBACK BrowseFolderCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData) {
    (void)lpData;
    if (uMsg == BFFM_SELCHANGED) {
        // The status line shows the folder under the selection.
        WCHAR szPath[MAX_PATH] = {};
        // Items without a file system path, such as virtual folders, leave the status line as it
        // was.
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), szPath)) {
            SendMessageW(hWnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(szPath));
        }
    }
    return 0;
}

// The shell's id lists come from the COM task allocator, so they must be released with
// CoTaskMemFree.
void FreeShellIdList(PIDLIST_ABSOLUTE pidl) {
    if (pidl != nullptr) {
        CoTaskMemFree(pidl);
    }
}

// Returns FALSE and leaves pszPath untouched when the user cancels or the chosen path does not fit
// in cchPath characters.
BOOL BrowseForFolder(HWND hOwner, LPWSTR pszPath, DWORD cchPath) {
    PIDLIST_ABSOLUTE pidlRoot = nullptr;
    // On major version 6 the tree starts at the computer's drives. Otherwise, or if the lookup
    // fails, the root stays null and the dialog starts at the desktop.
    if (GetNtMajorVersion() == 6) {
        SHGetSpecialFolderLocation(hOwner, CSIDL_DRIVES, &pidlRoot);
    }
    WCHAR szDisplay[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = hOwner;
    info.pidlRoot = pidlRoot;
    info.pszDisplayName = szDisplay;
    info.lpszTitle = kBrowseTitle;
    // BIF_RETURNONLYFSDIRS limits the choice to real folders; BIF_STATUSTEXT provides the line
    // that BrowseFolderCallback fills.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseFolderCallback;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info);
    BOOL fOk = FALSE;
    if (pidl != nullptr) {
        WCHAR szPath[MAX_PATH] = {};
        if (SHGetPathFromIDListW(pidl, szPath) && static_cast<DWORD>(lstrlenW(szPath)) < cchPath) {
            lstrcpynW(pszPath, szPath, static_cast<int>(cchPath));
            fOk = TRUE;
        }
        FreeShellIdList(pidl);
    }
    // The dialog uses the root list while it is open, so it is released only now; on the other
    // versions it is null.
    FreeShellIdList(pidlRoot);
    return fOk;
}

// Goes from folder number to id list to path. On failure it returns FALSE without writing to
// pszPath, so callers clear their buffer first.
BOOL GetSpecialFolderPath(HWND hWnd, int nFolder, LPWSTR pszPath, DWORD cchPath) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(hWnd, nFolder, &pidl)) || pidl == nullptr) {
        return FALSE;
    }
    WCHAR szPath[MAX_PATH] = {};
    // The length must be below cchPath to leave room for the terminator: 259 characters fit a
    // buffer of 260, so the copy below does not cut the path.
    const BOOL fOk = SHGetPathFromIDListW(pidl, szPath) && static_cast<DWORD>(lstrlenW(szPath)) < cchPath;
    if (fOk) {
        lstrcpynW(pszPath, szPath, static_cast<int>(cchPath));
    }
    FreeShellIdList(pidl);
    return fOk;
}
