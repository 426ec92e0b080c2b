// The register and manage favorites dialogs. Both edit the sheet's scratch
// copy and keep the last accepted name and comment in it, so a text that
// grows too long is put back; the favorites table is read and written
// through the favorites store.
#include "favorites_dialogs.h"

#include <commctrl.h>

#include <cstring>
#include <initializer_list>

#include "conflict_messages.h"
#include "context_help.h"
#include "favorites_store.h"
#include "model_data.h"
#include "option_conflicts.h"
#include "page_helpers.h"
#include "paper_lists.h"
#include "property_pages.h"
#include "settings_file.h"
#include "settings_summary.h"
#include "sheet_state.h"
#include "stamp_store.h"

// Runs two modal dialogs over the printer's stored favorites: one saves the working settings under
// a name, the other lists, applies, renames, deletes, exports and imports them. Opening copies
// dmWorking into dmScratch; picks and typing change the scratch copy, and OK copies it back. Table
// writes go straight through StoreFavorite and DeleteFavorite, so a delete outlives Cancel and an
// id held in dmWorking has to be corrected afterwards. The dialog procedures find their
// PAGECONTEXT in DWLP_USER, and g_bFilling must be set while the code itself puts text into the
// controls.
DWORD ImportDoneFlag = 0;

namespace {

// Controls of the register dialog.
constexpr INT kRegName = IDC_REGISTER_NAME;  // 1698
constexpr INT kRegComment = 1700;
// Controls of the manage dialog.
constexpr INT kManList = IDC_MANAGE_LIST;  // 1707
constexpr INT kManDelete = 2206;
constexpr INT kManNameLabel = 2208;
constexpr INT kManName = 2209;
constexpr INT kManCommentLabel = 2212;
constexpr INT kManComment = 2213;
constexpr INT kManCommentText = 1000;
constexpr INT kManCommentIcon = 1006;
constexpr INT kManExport = 4143;
constexpr INT kManImport = 4144;
constexpr INT kHelpButton = 1341;

constexpr UINT kExportTemplate = 4609;
constexpr DWORD kRegisterHelpTopic = 32774;
constexpr DWORD kManageHelpTopic = 32773;

// Names and comments are measured in bytes of the system code page.
constexpr INT kNameBytesMax = 32;
// The comment edits are limited to the same number of characters, so an accepted comment also fits
// the 256 units of the kept text together with its terminator.
constexpr INT kCommentBytesMax = 255;

const WCHAR kWarningCaption[] = u"警告";

// Names the register dialog refuses: those of the built-in favorites.
const WCHAR* const kReservedNames[] = {u"標準",   u"まとめて1枚(2アップ)", u"両面長辺とじ", u"両面短辺とじ",
                                       u"マル秘", u"ユーザー名",           u"高画質"};

// Each pair gives a control id and its help number; the table ends in a {0, 0} pair, so new
// controls go in ahead of that.
const HELPIDPAIR kRegisterHelp[] = {
    {1699, 24576}, {1698, 24576},     {1701, 24577},        {1700, 24577},
    {IDOK, 28672}, {IDCANCEL, 28673}, {kHelpButton, 28674}, {0, 0},
};
const HELPIDPAIR kManageHelp[] = {
    {2201, 20480}, {1707, 20480}, {2206, 24833},     {2208, 24834},        {2209, 24834}, {2212, 24835},
    {2213, 24835}, {1713, 24836}, {1301, 24836},     {4143, 24837},        {4144, 24838}, {4612, 24839},
    {4614, 24839}, {IDOK, 28672}, {IDCANCEL, 28673}, {kHelpButton, 28674}, {0, 0},
};

// Set while the dialogs put texts into their own controls, so the change
// notifications that causes are not taken for the user's typing.
BOOL g_bFilling = FALSE;

// Null until WM_INITDIALOG has stored the pointer, so the dialog procedures test the result before
// they handle other messages.
PAGECONTEXT* DialogContext(HWND hDlg) { return reinterpret_cast<PAGECONTEXT*>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

// Puts a text into a control without TakeEditedText treating the change notification as typing.
// The earlier flag value is restored instead of FALSE, so a call inside a longer filling stretch,
// such as ShowScratchFavoriteTexts called from RefreshManageFavorites, does not end that stretch
// early.
void SetControlText(HWND hDlg, INT nId, LPCWSTR psz) {
    const BOOL bWas = g_bFilling;
    g_bFilling = TRUE;
    SetDlgItemTextW(hDlg, nId, psz);
    g_bFilling = bWas;
}

// The length -1 makes the count include the terminator, which is taken off again: "A4" converts to
// 3 bytes and gives 2. In a double-byte code page such as 932 a kanji takes 2 bytes, so two of
// them give 4. A failed conversion counts as 0 bytes.
INT AnsiBytes(LPCWSTR psz) {
    const INT cb = WideCharToMultiByte(CP_ACP, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    return cb > 0 ? cb - 1 : 0;
}

// A name or comment control changed: the text is kept in the scratch copy
// when it fits its byte limit, else the kept text is put back.
void TakeEditedText(PAGECONTEXT* pCtx, HWND hDlg, INT nId, WCHAR* pszKept, INT cchKept, INT cbMax, BOOL bFromList) {
    // Putting the kept text back raises a change notification of its own; without this return it
    // would come in here again as if typed.
    if (g_bFilling) return;
    WCHAR szText[520] = {};
    HWND hControl = GetDlgItem(hDlg, nId);
    if (bFromList) {
        // On a pick from the list the edit still shows the old text.
        const LRESULT sel = SendMessageW(hControl, CB_GETCURSEL, 0, 0);
        // CB_GETLBTEXT takes no buffer size, so the length is asked first: 519 characters and the
        // terminator are the most szText holds. Without a selection the index is negative and the
        // kept text stays as it is.
        if (sel < 0 || SendMessageW(hControl, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) >= 520) return;
        SendMessageW(hControl, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(szText));
    } else {
        GetWindowTextW(hControl, szText, 520);
    }
    // The controls limit characters, this test limits bytes: 20 kanji pass a limit of 32
    // characters but need 40 bytes in code page 932, so the kept text comes back with a beep. That
    // works as long as pszKept holds the last accepted text, which is why code that fills the
    // controls updates it too.
    if (AnsiBytes(szText) > cbMax) {
        MessageBeep(MB_OK);
        SetControlText(hDlg, nId, pszKept);
        return;
    }
    // Notifications that leave the text as it was, such as a focus change of the name combo, end
    // here without a PSM_CHANGED message.
    if (lstrcmpW(szText, pszKept) != 0) {
        lstrcpynW(pszKept, szText, cchKept);
        if (pCtx->hSheet != nullptr)
            SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(GetWindow(hDlg, GW_OWNER)), 0);
    }
}

// The whole name has to match: 高画質 is refused, while 高画質2 is accepted.
BOOL IsReservedName(LPCWSTR pszName) {
    for (const WCHAR* psz : kReservedNames) {
        if (lstrcmpW(pszName, psz) == 0) return TRUE;
    }
    return FALSE;
}

// The id of the stored user favorite with the name; -1 when none has it.
INT FindUserFavoriteByName(HANDLE hPrinter, LPCWSTR pszName) {
    // A record's position in the table is its id, so the loop index is the result and the first
    // match ends the search. Built-ins are passed over and can't be chosen for replacement this
    // way. Without a table cRecords is 0, so the null pointer is not touched.
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(hPrinter, &cRecords);
    INT nId = -1;
    for (DWORD k = 0; k < cRecords && nId < 0; ++k) {
        WCHAR szStored[PRESET_NAME_UNITS];
        // The stored name is cut to the buffer before it is compared, so a record whose name lacks
        // a terminator does not lead the comparison past its end.
        lstrcpynW(szStored, pTable[k].szName, PRESET_NAME_UNITS);
        if ((pTable[k].dwFlags & PRESET_BUILTIN) == 0 && lstrcmpW(szStored, pszName) == 0) nId = static_cast<INT>(k);
    }
    if (pTable != nullptr) GlobalFree(pTable);
    return nId;
}

// TRUE when the id names a stored user favorite.
BOOL IsUserFavorite(PAGECONTEXT* pCtx, WORD wId) {
    // The stored table is read again on each call, so the answer follows a delete at once. With no
    // table, or an id at or past the record count, the result is FALSE.
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(pCtx->pSheet->hPrinter, &cRecords);
    const BOOL bUser = pTable != nullptr && wId < cRecords && (pTable[wId].dwFlags & PRESET_BUILTIN) == 0;
    if (pTable != nullptr) GlobalFree(pTable);
    return bUser;
}

void ResolveScratch(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmScratch, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hDlg,
                           pSheet->hLanguage, pSheet->dwFlags);
}

// The summary shows the scratch copy: it is filled from the working copy,
// so the scratch copy stands in for it meanwhile.
void FillSummaryFromScratch(PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Putting dmWorking back later needs a full copy of it. When that can't be allocated the
    // function leaves before it has changed anything, and the tree keeps its old contents.
    auto* pSaved = static_cast<DRVDEVMODE*>(AllocListAlloc(pSheet->pList, sizeof(DRVDEVMODE)));
    if (pSaved == nullptr) return;
    memcpy(pSaved, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    memcpy(&pSheet->dmWorking, &pSheet->dmScratch, sizeof(DRVDEVMODE));
    // UpdateSettingsTree is handed just the context and finds the scratch settings in dmWorking at
    // this point. A return added before the next memcpy would leave them in force as the working
    // settings, even after Cancel.
    UpdateSettingsTree(pCtx);
    memcpy(&pSheet->dmWorking, pSaved, sizeof(DRVDEVMODE));
    AllocListFree(pSheet->pList, pSaved);
    if (pCtx->hSummaryTree != nullptr) {
        HTREEITEM hFirst = TreeView_GetRoot(pCtx->hSummaryTree);
        if (hFirst != nullptr)
            SendMessageW(pCtx->hSummaryTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hFirst));
    }
}

// Keeps one tree across refreshes. A new one is made when there is none yet, when its window is
// gone, or when the remembered handle belongs to a different parent, since the context outlives
// the dialog.
void EnsureSummaryTree(PAGECONTEXT* pCtx, HWND hDlg) {
    if (pCtx->hSummaryTree == nullptr || !IsWindow(pCtx->hSummaryTree) || GetParent(pCtx->hSummaryTree) != hDlg) {
        pCtx->hSummaryTree = CreateSettingsTree(pCtx, hDlg);
    }
}

// Delete, rename and comment only for a user favorite, and only for a user
// who may write the printer's data.
void EnableManageControls(PAGECONTEXT* pCtx, HWND hDlg) {
    // The id comes from the scratch copy, so a handler that changes the selection has to store the
    // new id before it calls this. AcceptManageDialog tests the same two conditions again before
    // it writes.
    const BOOL bOn = (pCtx->pSheet->dwFlags & SHEET_MAYWRITEDATA) != 0 &&
                     IsUserFavorite(pCtx, pCtx->pSheet->dmScratch.ext.wFavoriteId);
    for (INT nId : {kManDelete, kManNameLabel, kManName, kManCommentLabel, kManComment}) EnableDlgItem(hDlg, nId, bOn);
}

// SetControlText keeps TakeEditedText from running, so the accepted texts in the scratch copy are
// set here by hand. Without that, a text that grows too long would be replaced by the name or
// comment of the favorite shown before. When the record can't be loaded, both the controls and the
// kept texts stay as they are.
void ShowScratchFavoriteTexts(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    auto* pRecord = static_cast<PPRESETRECORD>(AllocListAlloc(pSheet->pList, sizeof(PRESETRECORD)));
    if (pRecord == nullptr) return;
    if (LoadScratchFavorite(pCtx, pRecord)) {
        pRecord->szName[PRESET_NAME_UNITS - 1] = 0;
        pRecord->szComment[PRESET_COMMENT_UNITS - 1] = 0;
        SetControlText(hDlg, kManName, pRecord->szName);
        SetControlText(hDlg, kManComment, pRecord->szComment);
        lstrcpynW(pSheet->dmScratch.ext.szFavoriteNameEdit, pRecord->szName, PRESET_NAME_UNITS);
        lstrcpynW(pSheet->dmScratch.ext.szFavoriteCommentEdit, pRecord->szComment, 256);
    }
    AllocListFree(pSheet->pList, pRecord);
}

// The chosen favorite's comment under the list, with its icon when there is one.
void ShowListComment(PAGECONTEXT* pCtx, HWND hDlg, LPCWSTR pszComment) {
    SetControlText(hDlg, kManCommentText, pszComment);
    HWND hIcon = GetDlgItem(hDlg, kManCommentIcon);
    if (hIcon == nullptr) return;
    if (pCtx->ahIcons[0] != nullptr) SetDlgItemIcon(hDlg, kManCommentIcon, pCtx->ahIcons[0]);
    // The icon goes with the text: an empty comment, as InitManageDialog passes at the start,
    // hides it.
    ShowWindow(hIcon, pszComment[0] != 0 ? SW_SHOW : SW_HIDE);
}

// The favorite picked in the list applied to the scratch copy.
void SelectListedFavorite(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    HWND hList = GetDlgItem(hDlg, kManList);
    const LRESULT sel = SendMessageW(hList, LB_GETCURSEL, 0, 0);
    if (sel >= 0) {
        // The item data is the favorite's position in the table, not its row: with two duplex
        // built-ins left out ahead of it, record 5 stands in row 3.
        const WORD wId = static_cast<WORD>(SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        // Picking the favorite the scratch copy already names does not merge it a second time; the
        // dialog is just refreshed.
        if (wId != pSheet->dmScratch.ext.wFavoriteId) {
            // Set before LoadScratchFavorite, which looks the record up by this id.
            pSheet->dmScratch.ext.wFavoriteId = wId;
            auto* pRecord = static_cast<PPRESETRECORD>(AllocListAlloc(pSheet->pList, sizeof(PRESETRECORD)));
            if (pRecord != nullptr) {
                if (LoadScratchFavorite(pCtx, pRecord)) {
                    ApplyFavoriteToDevmode(pCtx, &pSheet->dmScratch, pRecord,
                                           FavoriteKindOf(pRecord, wId, pSheet->pModel), wId, FAVAPPLY_SCRATCH);
                    ResolveScratch(pCtx, hDlg);
                    FillPaperPage(pCtx, hDlg);
                    pRecord->szComment[PRESET_COMMENT_UNITS - 1] = 0;
                    ShowListComment(pCtx, hDlg, pRecord->szComment);
                    MarkMatchingPresetItem(pCtx, hDlg);
                }
                AllocListFree(pSheet->pList, pRecord);
            }
        }
    }
    RefreshManageFavorites(pCtx, hDlg);
}

void DrawFavoriteItem(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pItem) {
    // The row's text comes from aFavoriteNames[itemID], so FillFavoritesList must have stored the
    // names in row order. An itemID past the array draws no text; that includes -1, which an empty
    // list sends and which is a huge number when unsigned.
    const BOOL bPainted = DrawOwnerListItem(pCtx, pItem) != 0;
    if (pItem->itemID >= DRV_FAVORITE_NAME_COUNT || pCtx == nullptr) return;
    const BOOL bSelected = (pItem->itemState & ODS_SELECTED) != 0;
    // The background is painted here when DrawOwnerListItem returned 0; the name is drawn on top
    // in both cases.
    if (!bPainted) {
        HBRUSH hBrush = GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        FillRect(pItem->hDC, &pItem->rcItem, hBrush);
    }
    SetBkMode(pItem->hDC, TRANSPARENT);
    SetTextColor(pItem->hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    WCHAR szName[PRESET_NAME_UNITS];
    lstrcpynW(szName, pCtx->pSheet->dmScratch.ext.aFavoriteNames[pItem->itemID], PRESET_NAME_UNITS);
    RECT rc = pItem->rcItem;
    rc.left += 3;
    DrawTextW(pItem->hDC, szName, -1, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

BOOL HandleDialogHelp(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, const HELPIDPAIR* pTable) {
    return HandlePageHelp(hDlg, uMsg, wParam, lParam, pTable);
}

// ---- register

void InitRegisterDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    // Covers the combo fill and the plain SetDlgItemTextW calls below, which would otherwise reach
    // TakeEditedText through their change notifications.
    g_bFilling = TRUE;
    FillRegisterNameCombo(pCtx, hDlg);
    SendDlgItemMessageW(hDlg, kRegName, CB_LIMITTEXT, kNameBytesMax, 0);
    SendDlgItemMessageW(hDlg, kRegComment, EM_LIMITTEXT, kCommentBytesMax, 0);
    auto* pRecord = static_cast<PPRESETRECORD>(AllocListAlloc(pSheet->pList, sizeof(PRESETRECORD)));
    if (pRecord != nullptr) {
        if (LoadFavorite(pCtx, pRecord)) {
            // The combo holds user favorites alone and selects its first one when the working
            // favorite is a built-in. The name is emptied then, or a quick OK would replace a user
            // favorite that was not chosen.
            if (pRecord->dwFlags & PRESET_BUILTIN) SetDlgItemTextW(hDlg, kRegName, u"");
            pRecord->szComment[PRESET_COMMENT_UNITS - 1] = 0;
            SetDlgItemTextW(hDlg, kRegComment, pRecord->szComment);
        }
        AllocListFree(pSheet->pList, pRecord);
    }
    g_bFilling = FALSE;
    // The texts now shown become the first accepted ones, to which TakeEditedText returns after an
    // entry that is too long.
    GetDlgItemTextW(hDlg, kRegName, pSheet->dmScratch.ext.szFavoriteNameEdit, PRESET_NAME_UNITS);
    GetDlgItemTextW(hDlg, kRegComment, pSheet->dmScratch.ext.szFavoriteCommentEdit, 256);
}

void RegisterFavorite(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    WCHAR szName[66] = {};
    GetDlgItemTextW(hDlg, kRegName, szName, 66);
    // Reserved names are refused before the table is searched, because FindUserFavoriteByName
    // skips built-ins and would report such a name as new.
    if (szName[0] == 0 || IsReservedName(szName)) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, FAVORITE_MSG_BAD_NAME, kWarningCaption, 0, MB_ICONWARNING, pSheet->hLanguage);
        SetControlText(hDlg, kRegName, u"");
        SetFocus(GetDlgItem(hDlg, kRegName));
        return;
    }
    WCHAR szComment[512] = {};
    GetDlgItemTextW(hDlg, kRegComment, szComment, 512);
    // The same name replaces that favorite, even in a full table; only a new
    // name needs a free place.
    const INT nSameName = FindUserFavoriteByName(pSheet->hPrinter, szName);
    const INT cRecords = CountFavorites(pCtx);
    if (nSameName < 0 && cRecords >= FAVORITES_MAX) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, FAVORITE_MSG_TABLE_FULL, GetModelPrinterName(pSheet->pModel), 0, MB_ICONINFORMATION,
                        pSheet->hLanguage);
        return;
    }
    auto* pRecord = static_cast<PPRESETRECORD>(AllocListAlloc(pSheet->pList, sizeof(PRESETRECORD)));
    if (pRecord == nullptr) return;
    // A known name keeps its id. A new one gets the record count, the place where StoreFavorite
    // appends: with 9 records the ids 0 to 8 are taken and the new favorite is 9.
    const WORD wId = static_cast<WORD>(nSameName >= 0 ? nSameName : cRecords);
    const WORD wOldId = pSheet->dmWorking.ext.wFavoriteId;
    pSheet->dmWorking.ext.wFavoriteId = wId;
    // TRUE lets the mask keep the option bits that BuildFavoriteMask takes over on registering
    // alone.
    BuildUserFavorite(pRecord, wId, szName, szComment, &pSheet->dmWorking, TRUE);
    const BOOL bStored = StoreFavorite(hDlg, pCtx, wId, pRecord);
    AllocListFree(pSheet->pList, pRecord);
    // The scratch copy holds the accepted name and comment, so it replaces the working copy as a
    // whole. This overwrites the id set above too, which is why the id is assigned once more
    // below.
    memcpy(&pSheet->dmWorking, &pSheet->dmScratch, sizeof(DRVDEVMODE));
    // A refused write (no right to write the printer's data) stores nothing:
    // the settings then keep naming the favorite they named before.
    pSheet->dmWorking.ext.wFavoriteId = bStored ? wId : wOldId;
    EndDialog(hDlg, 1);
}

// ---- manage

void InitManageDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    g_bFilling = TRUE;
    FillFavoritesList(pCtx, hDlg);
    // A duplex built-in the printer cannot offer is not shown: the list
    // starts at the first favorite then.
    const WORD wId = pSheet->dmWorking.ext.wFavoriteId;
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(pSheet->hPrinter, &cRecords);
    // FillFavoritesList found no row for such a favorite and selected the first one, while the
    // scratch id still names the hidden favorite. Both are brought to 0 here; dmWorking keeps its
    // id until OK.
    if (pTable != nullptr && wId < cRecords &&
        !IsFavoriteOffered(&pSheet->dmWorking, FavoriteKindOf(&pTable[wId], wId, pSheet->pModel))) {
        pSheet->dmScratch.ext.wFavoriteId = 0;
        SendDlgItemMessageW(hDlg, kManList, LB_SETCURSEL, 0, 0);
    }
    if (pTable != nullptr) GlobalFree(pTable);
    SendDlgItemMessageW(hDlg, kManName, EM_LIMITTEXT, kNameBytesMax, 0);
    SendDlgItemMessageW(hDlg, kManComment, EM_LIMITTEXT, kCommentBytesMax, 0);
    ShowScratchFavoriteTexts(pCtx, hDlg);
    ShowListComment(pCtx, hDlg, u"");
    g_bFilling = FALSE;
    // Drops a handle left from another window, so that EnsureSummaryTree makes a tree inside this
    // dialog.
    pCtx->hSummaryTree = nullptr;
    EnsureSummaryTree(pCtx, hDlg);
    // Conflicts are resolved before the summary is filled, so the tree shows the settings as OK
    // would take them over.
    ResolveScratch(pCtx, hDlg);
    FillSummaryFromScratch(pCtx);
    EnableManageControls(pCtx, hDlg);
}

// Works on the scratch id, that of the favorite last picked. The table is written at once, so a
// later Cancel does not bring the favorite back.
void DeleteSelectedFavorite(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    MessageBeep(MB_ICONEXCLAMATION);
    if (ShowMessageById(hDlg, FAVORITE_MSG_CONFIRM_DELETE, kWarningCaption, 0, MB_OKCANCEL | MB_ICONINFORMATION,
                        pSheet->hLanguage) != IDOK) {
        return;
    }
    const WORD wDeleted = pSheet->dmScratch.ext.wFavoriteId;
    if (DeleteFavorite(pCtx, wDeleted)) {
        // The favorites behind the deleted one moved up one id: the working
        // settings keep naming the same favorite, or none.
        WORD& wWorking = pSheet->dmWorking.ext.wFavoriteId;
        // After favorite 3 is deleted, a working id of 5 becomes 4, 3 becomes 0 and 2 stays.
        // Without the shift, 5 would name the favorite behind the right one, or none.
        if (wWorking == wDeleted) {
            wWorking = 0;
        } else if (wWorking > wDeleted) {
            --wWorking;
        }
    }
    // After the shift the old scratch id would name the next favorite or none, so it is reset
    // before the refresh loads texts by it.
    pSheet->dmScratch.ext.wFavoriteId = 0;
    RefreshManageFavorites(pCtx, hDlg);
    EnableManageControls(pCtx, hDlg);
}

// OK: a user favorite takes its new name and comment; the favorite shown
// becomes the working settings.
void AcceptManageDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    const WORD wId = pSheet->dmScratch.ext.wFavoriteId;
    // The name checks come before the write, so their returns leave the dialog open with the table
    // and dmWorking untouched. For a built-in, or without the right to write, the whole block is
    // skipped and OK just takes over the scratch settings.
    if ((pSheet->dwFlags & SHEET_MAYWRITEDATA) != 0 && IsUserFavorite(pCtx, wId)) {
        WCHAR szName[66] = {};
        GetDlgItemTextW(hDlg, kManName, szName, 66);
        if (szName[0] == 0) {
            MessageBeep(MB_ICONEXCLAMATION);
            ShowMessageById(hDlg, FAVORITE_MSG_BAD_NAME, kWarningCaption, 0, MB_ICONWARNING, pSheet->hLanguage);
            SetFocus(GetDlgItem(hDlg, kManName));
            return;
        }
        DWORD cRecords = 0;
        PPRESETRECORD pTable = ReadFavoritesTable(pSheet->hPrinter, &cRecords);
        BOOL bDuplicate = FALSE;
        WCHAR szStoredName[PRESET_NAME_UNITS] = {};
        // Runs to the end even after a duplicate is found, because the favorite's own record may
        // come later and its stored name is needed for putting back. The own record is not
        // compared, so an unchanged name is no duplicate of itself.
        for (DWORD k = 0; k < cRecords; ++k) {
            WCHAR szOther[PRESET_NAME_UNITS];
            lstrcpynW(szOther, pTable[k].szName, PRESET_NAME_UNITS);
            if (k == wId) {
                lstrcpynW(szStoredName, szOther, PRESET_NAME_UNITS);
            } else if (!bDuplicate && lstrcmpW(szOther, szName) == 0) {
                bDuplicate = TRUE;
            }
        }
        if (pTable != nullptr) GlobalFree(pTable);
        if (bDuplicate) {
            MessageBeep(MB_ICONEXCLAMATION);
            WCHAR szText[160];
            // Each part is copied with the room left behind the one before. The opening part has
            // 12 characters, so a name of 5 starts at 12 and the closing part at 17, with 143
            // units left; a longer text would be cut, not run over.
            lstrcpynW(szText, u"[お気に入り]の登録名[", 160);
            const INT cch = lstrlenW(szText);
            lstrcpynW(szText + cch, szName, 160 - cch);
            const INT cch2 = lstrlenW(szText);
            lstrcpynW(szText + cch2, u"]は、すでに存在します。他の名称へ変更してください。", 160 - cch2);
            MessageBoxW(hDlg, szText, kWarningCaption, MB_ICONWARNING);
            // The stored name goes back into the control and into the kept text. The second step
            // is needed because SetControlText holds back the notification that would have updated
            // it.
            SetControlText(hDlg, kManName, szStoredName);
            lstrcpynW(pSheet->dmScratch.ext.szFavoriteNameEdit, szStoredName, PRESET_NAME_UNITS);
            SetFocus(GetDlgItem(hDlg, kManName));
            return;
        }
        WCHAR szComment[512] = {};
        GetDlgItemTextW(hDlg, kManComment, szComment, 512);
        auto* pRecord = static_cast<PPRESETRECORD>(AllocListAlloc(pSheet->pList, sizeof(PRESETRECORD)));
        if (pRecord != nullptr) {
            // The record is built anew from the scratch settings as they stand after conflict
            // resolution, so OK rewrites the stored settings along with name and comment. FALSE
            // leaves the option bits under 0x7C000000 out of the mask, unlike a first
            // registration.
            BuildUserFavorite(pRecord, wId, szName, szComment, &pSheet->dmScratch, FALSE);
            StoreFavorite(hDlg, pCtx, wId, pRecord);
            AllocListFree(pSheet->pList, pRecord);
        }
    }
    memcpy(&pSheet->dmWorking, &pSheet->dmScratch, sizeof(DRVDEVMODE));
    EndDialog(hDlg, 1);
}

// Cancel and import: a favorite id the table no longer has becomes 0.
void CheckWorkingFavorite(PAGECONTEXT* pCtx) {
    // The reference writes into dmWorking itself, so this has to run before the dialog ends and
    // the page uses the settings again.
    WORD& wId = pCtx->pSheet->dmWorking.ext.wFavoriteId;
    if (!FavoriteExists(pCtx, wId)) wId = 0;
}

void ImportIntoSheet(HWND hDlg, PAGECONTEXT* pCtx) {
    // When the import reports FALSE the dialog stays open and the flag is not raised. After an
    // import the working copy is resolved instead of the scratch copy, because the dialog ends
    // here without AcceptManageDialog copying one over the other.
    if (!ImportSettingsFile(pCtx, hDlg)) return;
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hDlg,
                           pSheet->hLanguage, pSheet->dwFlags);
    if (pCtx->hSheet != nullptr)
        SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(GetWindow(hDlg, GW_OWNER)), 0);
    CheckWorkingFavorite(pCtx);
    ImportDoneFlag = 1;
    EndDialog(hDlg, 1);
}

}  // namespace

INT_PTR CALLBACK RegisterFavoriteDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        auto* pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        // Stored before InitRegisterDialog, whose control messages come back into this procedure
        // while it is still running.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        if (pCtx != nullptr) InitRegisterDialog(hDlg, pCtx);
        return TRUE;
    }
    PAGECONTEXT* pCtx = DialogContext(hDlg);
    if (pCtx == nullptr) return FALSE;
    DRVEXTRA& scratch = pCtx->pSheet->dmScratch.ext;
    switch (uMsg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kRegName:
            // The combo's notifications all arrive here, not just typing; TakeEditedText drops
            // those that changed nothing. A pick from the list is marked, since its text must be
            // read from the list item.
            TakeEditedText(pCtx, hDlg, kRegName, scratch.szFavoriteNameEdit, PRESET_NAME_UNITS, kNameBytesMax,
                           HIWORD(wParam) == CBN_SELCHANGE);
            return TRUE;
        case kRegComment:
            if (HIWORD(wParam) == EN_CHANGE) {
                TakeEditedText(pCtx, hDlg, kRegComment, scratch.szFavoriteCommentEdit, 256, kCommentBytesMax, FALSE);
            }
            return TRUE;
        case IDOK: RegisterFavorite(hDlg, pCtx); return TRUE;
        case IDCANCEL: EndDialog(hDlg, 2); return TRUE;
        case kHelpButton:
            ShowHelpTopic(GetDesktopWindow(), pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, kRegisterHelpTopic);
            return TRUE;
        case HELP_MENU_COMMAND: return HandleDialogHelp(hDlg, uMsg, wParam, lParam, kRegisterHelp);
        }
        break;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandleDialogHelp(hDlg, uMsg, wParam, lParam, kRegisterHelp);
    }
    return FALSE;
}

INT_PTR CALLBACK ManageFavoritesDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the context lookup, which would still give null. An icon height of 32 makes
    // the items 15 pixels high.
    if (uMsg == WM_MEASUREITEM) {
        // Items of the list are half an icon high (sent before WM_INITDIALOG).
        auto* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pMeasure != nullptr && pMeasure->CtlID == static_cast<UINT>(kManList)) {
            pMeasure->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYICON) / 2 - 1);
            return TRUE;
        }
        return FALSE;
    }
    if (uMsg == WM_INITDIALOG) {
        auto* pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        if (pCtx != nullptr) InitManageDialog(hDlg, pCtx);
        return TRUE;
    }
    PAGECONTEXT* pCtx = DialogContext(hDlg);
    if (pCtx == nullptr) return FALSE;
    DRVEXTRA& scratch = pCtx->pSheet->dmScratch.ext;
    switch (uMsg) {
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pItem == nullptr || pItem->CtlID != static_cast<UINT>(kManList)) return FALSE;
        DrawFavoriteItem(pCtx, pItem);
        return TRUE;
    }
    // A notification from a child, such as the summary tree, brings the enabled state up to date;
    // FALSE leaves it to its normal handling.
    case WM_NOTIFY: EnableManageControls(pCtx, hDlg); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kManList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                SelectListedFavorite(pCtx, hDlg);
                EnableManageControls(pCtx, hDlg);
            }
            return TRUE;
        case kManName:
            if (HIWORD(wParam) == EN_CHANGE) {
                TakeEditedText(pCtx, hDlg, kManName, scratch.szFavoriteNameEdit, PRESET_NAME_UNITS, kNameBytesMax,
                               FALSE);
            }
            return TRUE;
        case kManComment:
            if (HIWORD(wParam) == EN_CHANGE) {
                TakeEditedText(pCtx, hDlg, kManComment, scratch.szFavoriteCommentEdit, 256, kCommentBytesMax, FALSE);
            }
            return TRUE;
        case kManDelete: DeleteSelectedFavorite(hDlg, pCtx); return TRUE;
        case kManExport:
            // The flag is set just while the modal export dialog runs: DialogBoxParamW returns
            // after that dialog has closed.
            pCtx->dwFlags |= PAGECTX_SUMMARYDIALOG;
            DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(kExportTemplate), hDlg, ExportSettingsDlgProc,
                            reinterpret_cast<LPARAM>(pCtx));
            pCtx->dwFlags &= ~PAGECTX_SUMMARYDIALOG;
            return TRUE;
        case kManImport: ImportIntoSheet(hDlg, pCtx); return TRUE;
        case IDOK: AcceptManageDialog(hDlg, pCtx); return TRUE;
        case IDCANCEL:
            CheckWorkingFavorite(pCtx);
            EndDialog(hDlg, 2);
            return TRUE;
        case kHelpButton:
            ShowHelpTopic(GetDesktopWindow(), pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, kManageHelpTopic);
            return TRUE;
        case HELP_MENU_COMMAND: return HandleDialogHelp(hDlg, uMsg, wParam, lParam, kManageHelp);
        }
        break;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandleDialogHelp(hDlg, uMsg, wParam, lParam, kManageHelp);
    case WM_DESTROY:
        // The summary tree goes with the dialog.
        pCtx->hSummaryTree = nullptr;
        break;
    }
    return FALSE;
}

void RefreshManageFavorites(PAGECONTEXT* pCtx, HWND hDlg) {
    if (pCtx == nullptr) return;
    // Callers change the scratch id first, then call this. The list and the texts are filled with
    // change handling held back, and the summary comes last because resolving conflicts may still
    // change the scratch copy.
    const BOOL bWas = g_bFilling;
    g_bFilling = TRUE;
    FillFavoritesList(pCtx, hDlg);
    ShowScratchFavoriteTexts(pCtx, hDlg);
    g_bFilling = bWas;
    EnsureSummaryTree(pCtx, hDlg);
    ResolveScratch(pCtx, hDlg);
    FillSummaryFromScratch(pCtx);
}

INT_PTR ShowRegisterFavoriteDialog(PAGECONTEXT* pCtx, HWND hPage) {
    // DialogBoxParamW also returns -1 when it fails to make the dialog, so callers have the same
    // value to test for a missing context.
    if (pCtx == nullptr || pCtx->pSheet == nullptr) return -1;
    return DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_REGISTER_FAVORITE), hPage,
                           RegisterFavoriteDlgProc, reinterpret_cast<LPARAM>(pCtx));
}

INT_PTR ShowManageFavoritesDialog(PAGECONTEXT* pCtx, HWND hPage) {
    if (pCtx == nullptr || pCtx->pSheet == nullptr) return -1;
    return DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_MANAGE_FAVORITES), hPage,
                           ManageFavoritesDlgProc, reinterpret_cast<LPARAM>(pCtx));
}
