// The stamp editor dialog on the scratch copy's stamp record: its controls,
// saving under the record's number, a stored stamp of the same name or a new
// number, restoring built-in stamps, deleting, and the density list drawing.
#include "stamp_editor.h"

#include <commctrl.h>

#include <cstring>

#include "ansi_text.h"
#include "conflict_messages.h"
#include "context_help.h"
#include "overlay_dialog.h"
#include "page_helpers.h"
#include "property_pages.h"
#include "stamp_store.h"
#include "stamp_preview.h"

namespace {

// Controls.
constexpr INT kName = 3024;
constexpr INT kKindText = 3025;
constexpr INT kKindBitmap = 3026;
constexpr INT kBrowse = 3027;
constexpr INT kTextLabel = 3028;
constexpr INT kText = 3029;
constexpr INT kFont = 3034;
constexpr INT kSize = 3037;
constexpr INT kBold = 3038;
constexpr INT kItalic = 3039;
constexpr INT kDensity = 1372;
// The frame ids themselves are stored in the record's dwFrame, unlike the positions, which are
// stored as an offset. Renumbering these controls would change the meaning of saved stamps.
constexpr INT kFrameNone = 3065;
constexpr INT kFrameRect = 3067;
// The nine position buttons must keep consecutive ids, because dwPosition is the id minus this
// one: 3003 gives 0, 3007 gives 4 and 3011 gives 8.
constexpr INT kPositionFirst = 3003;
constexpr INT kPositionLast = 3011;
constexpr INT kAngleBar = 3054;
constexpr INT kAngleCombo = 1397;
constexpr INT kMinus45 = 3055;
constexpr INT kPlus45 = 3056;
constexpr INT kScaleBar = 3019;
constexpr INT kScaleCombo = 1405;
constexpr INT kDrawMode = 3016;
constexpr INT kFirstPage = 3017;
constexpr INT kSave = 3030;
constexpr INT kDelete = 3031;
constexpr INT kDefaults = 1002;
constexpr INT kHelpButton = 1341;
constexpr INT kFocusPosition = 3068;

constexpr DWORD kEditorHelpTopic = 32792;
// First ids of consecutive string runs. The combos keep the string id as item data, and the
// handlers subtract the base to get a table index, so each run must keep the order of its table.
constexpr UINT kSizeStrings = 630;
constexpr UINT kDensityStrings = 640;
constexpr UINT kScaleStrings = 650;
constexpr UINT kAngleStrings = 660;
constexpr UINT kDensityIcon = 789;
constexpr UINT kBitmapFilterString = 828;
constexpr UINT kNotBitmapString = 831;
constexpr UINT kNoFileString = 832;
constexpr UINT kReplaceQuestion = 834;
constexpr UINT kNoNameString = 835;
constexpr UINT kNoTextString = 836;
constexpr UINT kDeleteQuestion = 837;
constexpr UINT kBadSizeString = 862;
constexpr INT kDensityIconIndex = 34;  // icon 789 in the page context's set
constexpr DWORD kBitmapFileUnits = 129;
constexpr DWORD kBitmapTitleUnits = 128;
// Numbers 1 to 10 cannot be deleted; the Delete button opens from 11 on.
constexpr WORD kBuiltInStamps = 10;
constexpr INT kComboTextUnits = 33;

// Sizes in tenths of a point, in the order of the strings from 630 on: string 635 belongs to index
// 5, which is 720 or 72 points.
const WORD kSizePresets[] = {180, 240, 360, 440, 540, 720, 880, 1140, 1400, 2000};
// One index serves three places: this table, the scale bar's position and the offset from string
// 650. A scale of 100 is index 3 in all of them.
const WORD kScales[] = {25, 50, 75, 100, 200, 300, 400};

// EnableKindGroups enables one of these two groups and disables the other. A control that belongs
// to one stamp kind has to be listed here, or it stays usable for both.
const INT kBitmapControls[] = {3019, 1405, 3070, 3071, 3072, 3073, 3074, 3075, 3076, 3027, 3018, 3020, 3021};
const INT kTextControls[] = {3053, 3054, 1397, 1454, 3055, 3056, 3032, 3033, 3034, 3035, 3036, 3037, 3038,
                             3039, 3040, 3041, 3042, 1372, 3043, 3044, 3045, 3046, 3047, 3048, 3049, 3050,
                             3051, 3052, 3057, 3058, 3059, 3060, 3061, 3062, 3063, 3064, 3065, 3066, 3067};

const HELPIDPAIR kEditorHelp[] = {
    {3023, 26112}, {3024, 26112}, {3028, 26113}, {3029, 26113}, {3032, 26114}, {3025, 26114}, {3033, 26115},
    {3034, 26115}, {3036, 26116}, {3037, 26116}, {3038, 26117}, {3039, 26118}, {3040, 26119}, {1372, 26119},
    {3016, 26120}, {3064, 26121}, {3065, 26128}, {3066, 26129}, {3067, 26130}, {3002, 26131}, {3003, 26131},
    {3004, 26131}, {3005, 26131}, {3006, 26131}, {3007, 26131}, {3008, 26131}, {3009, 26131}, {3010, 26131},
    {3011, 26131}, {3012, 26131}, {3013, 26131}, {3014, 26131}, {3015, 26131}, {3053, 26132}, {3054, 26132},
    {3057, 26132}, {3058, 26132}, {3059, 26132}, {3060, 26132}, {3061, 26132}, {3062, 26132}, {3063, 26132},
    {1454, 26133}, {1397, 26133}, {3001, 26134}, {3022, 26135}, {1, 28672},    {2, 28673},    {1002, 20505},
    {1341, 28674}, {0, 0}};

// Set while the editor puts texts into its own controls, so that their
// change notifications are not taken for the person's edits. The editor is
// modal on the sheet's thread.
BOOL g_fFilling = FALSE;

// Returns a copy, so a change to it has no effect until PutScratchStamp writes it back. Handlers
// follow this read, change and write pattern, and a copy taken before another function wrote the
// record is out of date.
STAMPRECORD ScratchStamp(const PAGECONTEXT* pCtx) {
    STAMPRECORD rec;
    GetDevmodeStamp(&pCtx->pSheet->dmScratch, &rec);
    return rec;
}

void PutScratchStamp(PAGECONTEXT* pCtx, const STAMPRECORD& rec) { SetDevmodeStamp(&pCtx->pSheet->dmScratch, &rec); }

// 1033 is the language id of US English. Any other value gets the Japanese label in SetTextLabel.
BOOL IsEnglish(const PAGECONTEXT* pCtx) { return pCtx->pSheet->dwUiLanguage == 1033; }

// The flag outlives the single command: SaveEditedStamp uses it to decide whether to ask before
// replacing a stamp, and RefreshEditor uses it to set the Save button.
void SetDirty(HWND hDlg, PAGECONTEXT* pCtx) {
    pCtx->pSheet->dmScratch.ext.dwStampEditorDirty = 1;
    EnableWindow(GetDlgItem(hDlg, kSave), TRUE);
}

void RepaintPreview(HWND hDlg) { InvalidateRect(GetDlgItem(hDlg, IDC_STAMP_PREVIEW), nullptr, TRUE); }

// Fills a combo from consecutive string ids (item data = string id) and
// selects the entry whose id is nSelect (else the first).
void FillFromStrings(PAGECONTEXT* pCtx, HWND hDlg, INT nId, UINT idFirst, UINT cStrings, UINT idSelect) {
    HWND hCombo = GetDlgItem(hDlg, nId);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    LRESULT selected = 0;
    for (UINT i = 0; i < cStrings; ++i) {
        WCHAR szText[kComboTextUnits] = {};
        LoadStringW(pCtx->pSheet->hLanguage, idFirst + i, szText, kComboTextUnits);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (at >= 0) {
            // The string id goes in as item data, so SelectedData finds the meaning of an entry
            // without relying on its place in the list.
            SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), idFirst + i);
            if (idFirst + i == idSelect) {
                selected = at;
            }
        }
    }
    SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

INT ScaleIndex(WORD wScale) {
    for (INT i = 0; i < 7; ++i) {
        if (kScales[i] == wScale) {
            return i;
        }
    }
    // An unlisted scale puts the bar at index 3, which is 100.
    return 3;
}

// Returns 0 without a selection. That lies below all the string bases, so the range checks of the
// callers reject it.
UINT SelectedData(HWND hDlg, INT nId) {
    const LRESULT sel = SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0);
    return sel < 0 ? 0 : static_cast<UINT>(SendDlgItemMessageW(hDlg, nId, CB_GETITEMDATA, sel, 0));
}

void SetTextLabel(HWND hDlg, PAGECONTEXT* pCtx, DWORD dwKind) {
    LPCWSTR pszLabel;
    if (IsEnglish(pCtx)) {
        pszLabel = dwKind == STAMPKIND_BITMAP ? u"File &name:" : u"Stamp &text:";
    } else {
        pszLabel = dwKind == STAMPKIND_BITMAP ? u"ファイル名(&N):" : u"スタンプ文字列(&N):";
    }
    SetDlgItemTextW(hDlg, kTextLabel, pszLabel);
}

void ShowTextOrPath(HWND hDlg, const STAMPRECORD& rec) {
    const BOOL fBitmap = rec.dwKind == STAMPKIND_BITMAP;
    // The limit depends on the kind and counts characters, not bytes. With a limit of 64, 40
    // two-byte characters can be typed although they make 80 bytes, so TakeTypedText still has to
    // check the ANSI length.
    SendDlgItemMessageW(hDlg, kText, EM_LIMITTEXT, fBitmap ? STAMP_PATH_CHARS : STAMP_NAME_BYTES, 0);
    // Setting the text sends EN_CHANGE before the call returns. Without the flag, TypedTextOrPath
    // would take it for typing and mark the stamp as changed.
    g_fFilling = TRUE;
    SetDlgItemTextW(hDlg, kText, fBitmap ? rec.szBitmapPath : rec.szText);
    g_fFilling = FALSE;
}

void EnableKindGroups(HWND hDlg, DWORD dwKind) {
    const BOOL fBitmap = dwKind == STAMPKIND_BITMAP;
    for (INT id : kBitmapControls) {
        EnableWindow(GetDlgItem(hDlg, id), fBitmap);
    }
    for (INT id : kTextControls) {
        EnableWindow(GetDlgItem(hDlg, id), !fBitmap);
    }
}

// The bar, the two check boxes and the combo all show one value, so they are set together here.
// None of these messages sends a notification back, so there is no loop through SetAngle. An angle
// above 4 selects combo index 2.
void ShowAngle(HWND hDlg, WORD wAngle) {
    SendDlgItemMessageW(hDlg, kAngleBar, TBM_SETPOS, TRUE, wAngle);
    CheckDlgButton(hDlg, kMinus45, wAngle == STAMPANGLE_MINUS45 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, kPlus45, wAngle == STAMPANGLE_PLUS45 ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(hDlg, kAngleCombo, CB_SETCURSEL, wAngle <= 4 ? wAngle : 2, 0);
}

void ShowSize(HWND hDlg, WORD wSize) {
    WCHAR sz[8] = {};
    // The record holds tenths of a point: 720 is shown as 72.
    wsprintfW(sz, u"%d", wSize / 10);
    // Cuts the text to three digits, the same length that InitEditor allows in the field. A stored
    // 65535 would give 6553 and be shown as 655.
    sz[3] = 0;
    g_fFilling = TRUE;
    SetDlgItemTextW(hDlg, kSize, sz);
    g_fFilling = FALSE;
}

// Every control shows the scratch record.
void RefreshEditor(HWND hDlg, PAGECONTEXT* pCtx) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    FillStampSizeCombo(pCtx, hDlg);
    // Must follow the filling of the combo, which selects the first preset when the size is not
    // among them. For a size of 500 this puts 50 in the field in place of that preset's text.
    ShowSize(hDlg, rec.wSize);
    FillStampDensityCombo(pCtx, hDlg);
    FillStampScaleCombo(pCtx, hDlg);
    FillStampAngleCombo(pCtx, hDlg);
    SelectStampFontInCombo(pCtx, hDlg);
    // The ranges go in before the positions because a trackbar forces its position into the
    // current range. They also guarantee that EditorScroll reads valid indexes.
    SendDlgItemMessageW(hDlg, kAngleBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
    SendDlgItemMessageW(hDlg, kScaleBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 6));
    SendDlgItemMessageW(hDlg, kScaleBar, TBM_SETPOS, TRUE, ScaleIndex(rec.wScale));
    ShowAngle(hDlg, rec.wAngle);
    ShowTextOrPath(hDlg, rec);
    CheckDlgButton(hDlg, kDrawMode, rec.dwDrawMode ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, kFirstPage, rec.dwFirstPageOnly ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(hDlg, kKindText, kKindBitmap, rec.dwKind == STAMPKIND_BITMAP ? kKindBitmap : kKindText);
    // The record holds a control id here. A value outside the three frame buttons is shown as no
    // frame, and the record itself stays as it is.
    const INT nFrame =
        rec.dwFrame >= kFrameNone && rec.dwFrame <= kFrameRect ? static_cast<INT>(rec.dwFrame) : kFrameNone;
    CheckRadioButton(hDlg, kFrameNone, kFrameRect, nFrame);
    // A position above 8 is shown as 4, so that one button of the group is checked.
    const INT nPosition = kPositionFirst + static_cast<INT>(rec.dwPosition <= 8 ? rec.dwPosition : 4);
    CheckRadioButton(hDlg, kPositionFirst, kPositionLast, nPosition);
    CheckDlgButton(hDlg, kBold, rec.wWeight == FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, kItalic, rec.dwItalic ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(hDlg, kDelete), rec.wNumber > kBuiltInStamps);
    EnableWindow(GetDlgItem(hDlg, kSave), pCtx->pSheet->dmScratch.ext.dwStampEditorDirty != 0);
    EnableKindGroups(hDlg, rec.dwKind);
    SetTextLabel(hDlg, pCtx, rec.dwKind);
    RepaintPreview(hDlg);
}

// The name list again, with the record's own name in the edit field.
void RefillNames(HWND hDlg, PAGECONTEXT* pCtx) {
    FillStampNameCombo(pCtx, hDlg);
    const STAMPRECORD rec = ScratchStamp(pCtx);
    g_fFilling = TRUE;
    // Filling the list selects its first entry when the record's number is not in it, which puts a
    // foreign name in the field. Writing the record's name afterwards corrects that.
    SetDlgItemTextW(hDlg, kName, rec.szName);
    g_fFilling = FALSE;
}

INT AskQuestion(HWND hDlg, PAGECONTEXT* pCtx, UINT idText) {
    MessageBeep(MB_ICONEXCLAMATION);
    return ShowPageMessageById(hDlg, pCtx, nullptr, idText, MB_OKCANCEL);
}

void Warn(HWND hDlg, PAGECONTEXT* pCtx, UINT idText) {
    MessageBeep(MB_ICONEXCLAMATION);
    ShowPageMessageById(hDlg, pCtx, nullptr, idText, MB_OK);
}

// The size typed into 3037 in points; 0 when it is not a number from 7 to 600.
INT TypedSize(HWND hDlg) {
    WCHAR sz[16] = {};
    GetDlgItemTextW(hDlg, kSize, sz, 16);
    INT n = 0;
    if (sz[0] == 0) {
        return 0;
    }
    for (const WCHAR* p = sz; *p != 0; ++p) {
        // The limit is tested before the next digit is added, which keeps n from overflowing on
        // long input. For 6000, n runs through 6, 60 and 600 and reaches 6000, which the final
        // range check turns into 0. A sign, a space or a decimal point also gives 0.
        if (*p < u'0' || *p > u'9' || n > STAMP_SIZE_MAX) {
            return 0;
        }
        n = n * 10 + (*p - u'0');
    }
    return n >= STAMP_SIZE_MIN && n <= STAMP_SIZE_MAX ? n : 0;
}

// The checks before a save: a name, a text, a size (with fSize) and a
// readable bitmap. FALSE keeps the editor open.
BOOL CheckBeforeSave(HWND hDlg, PAGECONTEXT* pCtx, BOOL fSize) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    if (rec.szName[0] == 0) {
        Warn(hDlg, pCtx, kNoNameString);
        return FALSE;
    }
    if (rec.dwKind == STAMPKIND_TEXT && rec.szText[0] == 0) {
        Warn(hDlg, pCtx, kNoTextString);
        return FALSE;
    }
    // The size is checked in the control, since EditorCommand puts only valid sizes into the
    // record. EditorSave passes fSize as FALSE, and the record then keeps the last valid size.
    if (fSize && TypedSize(hDlg) == 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, kBadSizeString, u"警告", 0, MB_OK | MB_ICONWARNING, pCtx->pSheet->hLanguage);
        SetFocus(GetDlgItem(hDlg, kSize));
        // Start 0 with end -1 selects the whole entry, so the next key replaces it.
        SendDlgItemMessageW(hDlg, kSize, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        return FALSE;
    }
    // Comes last because it opens and reads the file, which is wasted when a cheaper check has
    // already failed.
    if (rec.dwKind == STAMPKIND_BITMAP && !CheckStampBitmapFile(pCtx, hDlg)) {
        return FALSE;
    }
    return TRUE;
}

// Saves the scratch record as OK and the save button do. TRUE when it was
// saved.
BOOL SaveEditedStamp(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    STAMPRECORD rec = ScratchStamp(pCtx);
    WCHAR szStored[STAMP_NAME_CCH] = {};
    GetStampName(pSheet->hPrinter, rec.wNumber, szStored);
    const BOOL fDirty = pSheet->dmScratch.ext.dwStampEditorDirty != 0;
    if (lstrcmpW(szStored, rec.szName) == 0) {
        // The question appears only after a marked change. OK on an untouched stamp writes it
        // again without asking.
        if (fDirty && AskQuestion(hDlg, pCtx, kReplaceQuestion) != IDOK) {
            return FALSE;
        }
        return SaveStampRecord(hDlg, pCtx, rec.wNumber, &rec);
    }
    // Another stored stamp of this name is replaced, after a question.
    WCHAR aszNames[STAMP_STORE_MAX][STAMP_NAME_CCH] = {};
    WORD awNumbers[STAMP_STORE_MAX] = {};
    const INT cNames = ReadStampNames(pSheet->hPrinter, aszNames, awNumbers, STAMP_STORE_MAX);
    for (INT k = 0; k < cNames; ++k) {
        if (lstrcmpW(aszNames[k], rec.szName) == 0) {
            // List position and stamp number differ by one: entry 0 is number 1.
            // FillStampNameCombo and ChooseStoredName use the same relation, so all three have to
            // change together.
            const WORD j = static_cast<WORD>(k + 1);
            rec.wNumber = j;
            PutScratchStamp(pCtx, rec);
            if (AskQuestion(hDlg, pCtx, kReplaceQuestion) != IDOK) {
                return FALSE;
            }
            return SaveStampRecord(hDlg, pCtx, j, &rec);
        }
    }
    // A new name: appended under the next number, or the old one back when
    // the store is full.
    const WORD wOld = rec.wNumber;
    rec.wNumber = FindStampNumber(pSheet->hPrinter, 0);
    PutScratchStamp(pCtx, rec);
    if (!SaveStampRecord(hDlg, pCtx, rec.wNumber, &rec)) {
        // The scratch record already carries the new number, so a failed save has to undo that.
        // Otherwise later commands would work on a number that was not saved.
        rec.wNumber = wOld;
        PutScratchStamp(pCtx, rec);
        return FALSE;
    }
    return TRUE;
}

void EditorOk(HWND hDlg, PAGECONTEXT* pCtx) {
    // The order matters: nothing is written until the checks pass, and a refused question or
    // failed save leaves the dialog open.
    if (!CheckBeforeSave(hDlg, pCtx, TRUE) || !SaveEditedStamp(hDlg, pCtx)) {
        return;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Cleared before the copy below, so that the working settings do not inherit a changed mark
    // from the editor.
    pSheet->dmScratch.ext.dwStampEditorDirty = 0;
    EnableWindow(GetDlgItem(hDlg, kSave), FALSE);
    // Copies the whole structure, not just the stamp, so other differences in the scratch settings
    // are taken over too. Cancel skips this step.
    memcpy(&pSheet->dmWorking, &pSheet->dmScratch, sizeof(DRVDEVMODE));
    EndDialog(hDlg, IDOK);
}

// Stores the stamp but keeps the dialog open and leaves dmWorking alone; only OK passes the choice
// on to the sheet.
void EditorSave(HWND hDlg, PAGECONTEXT* pCtx) {
    if (!CheckBeforeSave(hDlg, pCtx, FALSE)) {
        return;
    }
    if (SaveEditedStamp(hDlg, pCtx)) {
        pCtx->pSheet->dmScratch.ext.dwStampEditorDirty = 0;
        EnableWindow(GetDlgItem(hDlg, kSave), FALSE);
        // Read again because SaveEditedStamp may have given the stamp another number. A new stamp
        // saved as 11 can now be deleted.
        const STAMPRECORD rec = ScratchStamp(pCtx);
        EnableWindow(GetDlgItem(hDlg, kDelete), rec.wNumber > kBuiltInStamps);
    }
    // Runs after a refused save as well, since the scratch number can have changed by then and the
    // selected entry depends on it.
    RefillNames(hDlg, pCtx);
}

void EditorDefaults(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    STAMPRECORD rec = ScratchStamp(pCtx);
    if (pSheet->dmScratch.ext.dwStampEditorNew) {
        // SetNewStampValues leaves the text and the number alone, so both are set after it.
        SetNewStampValues(&rec);
        lstrcpynW(rec.szText, u"＜新規＞", STAMP_TEXT_CCH);
        rec.wNumber = STAMPNO_NEW;
        PutScratchStamp(pCtx, rec);
    } else {
        // For a stored stamp the defaults go to the printer's store first and are then loaded into
        // the scratch record. This happens at once, so Cancel does not take it back.
        WriteDefaultStamps(pSheet->hPrinter, rec.wNumber);
        LoadEditedStamp(pCtx);
    }
    pSheet->dmScratch.ext.dwStampEditorDirty = 0;
    RefillNames(hDlg, pCtx);
    RefreshEditor(hDlg, pCtx);
}

void EditorDelete(HWND hDlg, PAGECONTEXT* pCtx) {
    if (AskQuestion(hDlg, pCtx, kDeleteQuestion) != IDOK) {
        return;
    }
    STAMPRECORD rec = ScratchStamp(pCtx);
    DeleteStampRecord(pCtx->pSheet->hPrinter, rec.wNumber);
    // Stored numbers start at 1, so 0 matches no list entry and makes RefreshEditor disable
    // Delete. The other values of the deleted stamp stay in the editor.
    rec.wNumber = 0;
    PutScratchStamp(pCtx, rec);
    RefillNames(hDlg, pCtx);
    RefreshEditor(hDlg, pCtx);
}

void ChooseStoredName(HWND hDlg, PAGECONTEXT* pCtx) {
    const LRESULT sel = SendDlgItemMessageW(hDlg, kName, CB_GETCURSEL, 0, 0);
    if (sel < 0) {
        return;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    STAMPRECORD rec = ScratchStamp(pCtx);
    // The item data is the zero-based list position, so entry 0 loads stamp 1.
    rec.wNumber = static_cast<WORD>(SendDlgItemMessageW(hDlg, kName, CB_GETITEMDATA, sel, 0) + 1);
    PutScratchStamp(pCtx, rec);
    // Needs the number written just before, because it receives nothing but the page context. It
    // replaces the values being edited, and unsaved changes to the previous stamp go without a
    // question.
    LoadEditedStamp(pCtx);
    pSheet->dmScratch.ext.dwStampEditorNew = 0;
    pSheet->dmScratch.ext.dwStampEditorDirty = 0;
    RefillNames(hDlg, pCtx);
    RefreshEditor(hDlg, pCtx);
}

// A name or text typed: over 64 ANSI bytes it is refused and the stored one
// comes back.
void TakeTypedText(HWND hDlg, PAGECONTEXT* pCtx, INT nId, WCHAR* pszField, INT cchField, STAMPRECORD* pRec) {
    // pszField must point into *pRec. The accepted text lands in that record, and the
    // PutScratchStamp below is what makes it count.
    if (!TakeAnsiLimitedText(hDlg, nId, STAMP_NAME_BYTES, pszField, cchField)) {
        MessageBeep(MB_ICONEXCLAMATION);
        g_fFilling = TRUE;
        SetDlgItemTextW(hDlg, nId, pszField);
        g_fFilling = FALSE;
        return;
    }
    PutScratchStamp(pCtx, *pRec);
    SetDirty(hDlg, pCtx);
    RepaintPreview(hDlg);
}

void TypedTextOrPath(HWND hDlg, PAGECONTEXT* pCtx) {
    STAMPRECORD rec = ScratchStamp(pCtx);
    if (rec.dwKind == STAMPKIND_BITMAP) {
        // A path is limited by its count of characters only; the ANSI byte limit applies to names
        // and stamp texts.
        GetDlgItemTextW(hDlg, kText, rec.szBitmapPath, STAMP_PATH_CHARS + 1);
        PutScratchStamp(pCtx, rec);
        SetDirty(hDlg, pCtx);
        RepaintPreview(hDlg);
        return;
    }
    TakeTypedText(hDlg, pCtx, kText, rec.szText, STAMP_TEXT_CCH, &rec);
}

void BrowseBitmap(HWND hDlg, PAGECONTEXT* pCtx) {
    WCHAR szFile[kBitmapFileUnits] = {};
    if (!ChooseFileByFilter(hDlg, pCtx, kBitmapFilterString, szFile, kBitmapFileUnits, kBitmapTitleUnits)) {
        return;
    }
    STAMPRECORD rec = ScratchStamp(pCtx);
    lstrcpynW(rec.szBitmapPath, szFile, STAMP_BITMAP_CCH);
    PutScratchStamp(pCtx, rec);
    ShowTextOrPath(hDlg, rec);
    // ShowTextOrPath suppresses the change notification, so the new path has to be marked as a
    // change here.
    SetDirty(hDlg, pCtx);
    RepaintPreview(hDlg);
}

void SetAngle(HWND hDlg, PAGECONTEXT* pCtx, WORD wAngle, BOOL fDirty) {
    STAMPRECORD rec = ScratchStamp(pCtx);
    rec.wAngle = wAngle;
    PutScratchStamp(pCtx, rec);
    ShowAngle(hDlg, wAngle);
    if (fDirty) {
        SetDirty(hDlg, pCtx);
    }
    RepaintPreview(hDlg);
}

void SetScale(HWND hDlg, PAGECONTEXT* pCtx, INT nIndex, BOOL fDirty) {
    // Also catches a combo without a selection: SelectedData gives 0, and 0 - 650 is -650.
    if (nIndex < 0 || nIndex > 6) {
        return;
    }
    STAMPRECORD rec = ScratchStamp(pCtx);
    rec.wScale = kScales[nIndex];
    PutScratchStamp(pCtx, rec);
    SendDlgItemMessageW(hDlg, kScaleBar, TBM_SETPOS, TRUE, nIndex);
    SendDlgItemMessageW(hDlg, kScaleCombo, CB_SETCURSEL, nIndex, 0);
    if (fDirty) {
        SetDirty(hDlg, pCtx);
    }
    RepaintPreview(hDlg);
}

BOOL EditorCommand(HWND hDlg, PAGECONTEXT* pCtx, WORD wId, WORD wCode, WPARAM wParam, LPARAM lParam) {
    // A fresh copy for this one command, which the store lambda writes back. Cases that call
    // SetAngle, SetScale or another function that writes the record must not call store
    // afterwards, because rec would put the old values back.
    STAMPRECORD rec = ScratchStamp(pCtx);
    auto store = [&](BOOL fDirty) {
        PutScratchStamp(pCtx, rec);
        if (fDirty) {
            SetDirty(hDlg, pCtx);
        }
        RepaintPreview(hDlg);
    };
    // The two button ranges are handled ahead of the switch. Other notifications from them, such
    // as a focus change, are accepted and ignored.
    if (wId >= kPositionFirst && wId <= kPositionLast) {
        if (wCode == BN_CLICKED) {
            rec.dwPosition = static_cast<DWORD>(wId - kPositionFirst);
            store(TRUE);
        }
        return TRUE;
    }
    if (wId >= kFrameNone && wId <= kFrameRect) {
        if (wCode == BN_CLICKED) {
            rec.dwFrame = wId;
            store(TRUE);
        }
        return TRUE;
    }
    switch (wId) {
    case kName:
        // Only typing is guarded by the flag. Selecting an entry by message sends no
        // CBN_SELCHANGE, so that branch runs only for a choice made in the list.
        if (wCode == CBN_EDITCHANGE && !g_fFilling) {
            TakeTypedText(hDlg, pCtx, kName, rec.szName, STAMP_NAME_CCH, &rec);
        } else if (wCode == CBN_SELCHANGE) {
            ChooseStoredName(hDlg, pCtx);
        }
        return TRUE;
    case kKindText:
    case kKindBitmap:
        if (wCode == BN_CLICKED) {
            rec.dwKind = wId == kKindBitmap ? STAMPKIND_BITMAP : STAMPKIND_TEXT;
            store(TRUE);
            // Text and path are separate fields of the record, so switching the kind shows the
            // other one and switching back brings the first one back unchanged.
            ShowTextOrPath(hDlg, rec);
            EnableKindGroups(hDlg, rec.dwKind);
            SetTextLabel(hDlg, pCtx, rec.dwKind);
        }
        return TRUE;
    case kText:
        if (wCode == EN_CHANGE && !g_fFilling) {
            TypedTextOrPath(hDlg, pCtx);
        }
        return TRUE;
    case kBrowse: BrowseBitmap(hDlg, pCtx); return TRUE;
    case kFont:
        if (wCode == CBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageW(hDlg, kFont, CB_GETCURSEL, 0, 0);
            // CB_GETLBTEXT takes no buffer size, so the length is checked first. It does not count
            // the terminator, hence less than and not equal.
            if (sel >= 0 && SendDlgItemMessageW(hDlg, kFont, CB_GETLBTEXTLEN, sel, 0) < STAMP_FACE_CCH) {
                SendDlgItemMessageW(hDlg, kFont, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(rec.szFaceName));
                store(TRUE);
            }
        }
        return TRUE;
    case kSize:
        if (wCode == CBN_EDITCHANGE && !g_fFilling) {
            const INT n = TypedSize(hDlg);
            if (n != 0) {
                // Points become tenths: 72 is stored as 720, and the upper limit of 600 gives
                // 6000, which fits a WORD.
                rec.wSize = static_cast<WORD>(n * 10);
                store(FALSE);
                EnableWindow(GetDlgItem(hDlg, kSave), TRUE);
            }
        } else if (wCode == CBN_SELCHANGE) {
            const UINT id = SelectedData(hDlg, kSize);
            if (id >= kSizeStrings && id < kSizeStrings + 10) {
                rec.wSize = kSizePresets[id - kSizeStrings];
                store(FALSE);
                ShowSize(hDlg, rec.wSize);
            }
        }
        return TRUE;
    case kBold:
        rec.wWeight = IsDlgButtonChecked(hDlg, kBold) == BST_CHECKED ? FW_BOLD : FW_NORMAL;
        store(TRUE);
        return TRUE;
    case kItalic:
        rec.dwItalic = IsDlgButtonChecked(hDlg, kItalic) == BST_CHECKED ? 1 : 0;
        store(TRUE);
        return TRUE;
    case kDensity:
        if (wCode == CBN_SELCHANGE) {
            const UINT id = SelectedData(hDlg, kDensity);
            if (id >= kDensityStrings && id < kDensityStrings + 6) {
                // Turns the string id into the stored density: 640 becomes 3041 and 645 becomes
                // 3046. FillStampDensityCombo subtracts the same 2401.
                rec.wDensity = static_cast<WORD>(id + 2401);
                store(FALSE);
            }
        }
        return TRUE;
    case kAngleCombo:
        if (wCode == CBN_SELCHANGE) {
            const UINT id = SelectedData(hDlg, kAngleCombo);
            if (id >= kAngleStrings && id < kAngleStrings + 5) {
                SetAngle(hDlg, pCtx, static_cast<WORD>(id - kAngleStrings), FALSE);
            }
        }
        return TRUE;
    case kMinus45:
        // Works as a switch: a click on the box that is already on returns to zero. The record
        // decides, not the state of the box, and ShowAngle then sets both boxes so that at most
        // one is checked.
        SetAngle(hDlg, pCtx, rec.wAngle == STAMPANGLE_MINUS45 ? STAMPANGLE_ZERO : STAMPANGLE_MINUS45, TRUE);
        return TRUE;
    case kPlus45:
        SetAngle(hDlg, pCtx, rec.wAngle == STAMPANGLE_PLUS45 ? STAMPANGLE_ZERO : STAMPANGLE_PLUS45, TRUE);
        return TRUE;
    case kScaleCombo:
        if (wCode == CBN_SELCHANGE) {
            const UINT id = SelectedData(hDlg, kScaleCombo);
            SetScale(hDlg, pCtx, static_cast<INT>(id) - static_cast<INT>(kScaleStrings), FALSE);
        }
        return TRUE;
    case kDrawMode:
        rec.dwDrawMode = IsDlgButtonChecked(hDlg, kDrawMode) == BST_CHECKED ? 1 : 0;
        store(TRUE);
        return TRUE;
    case kFirstPage:
        rec.dwFirstPageOnly = IsDlgButtonChecked(hDlg, kFirstPage) == BST_CHECKED ? 1 : 0;
        store(TRUE);
        return TRUE;
    case kFocusPosition: {
        HWND hRadio = GetDlgItem(hDlg, kPositionFirst + static_cast<INT>(rec.dwPosition <= 8 ? rec.dwPosition : 4));
        SetFocus(hRadio);
        // The click comes back through the position branch above, so it stores the position again
        // and marks the stamp as changed.
        SendMessageW(hRadio, BM_CLICK, 0, 0);
        return TRUE;
    }
    case kSave: EditorSave(hDlg, pCtx); return TRUE;
    case kDelete: EditorDelete(hDlg, pCtx); return TRUE;
    case kDefaults: EditorDefaults(hDlg, pCtx); return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, WM_COMMAND, wParam, lParam, kEditorHelp);
    case kHelpButton:
        ShowHelpTopic(hDlg, pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, kEditorHelpTopic);
        return TRUE;
    case IDOK: EditorOk(hDlg, pCtx); return TRUE;
    case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
    }
    return FALSE;
}

// Both bars report through WM_HSCROLL, so the window handle tells them apart.
void EditorScroll(HWND hDlg, PAGECONTEXT* pCtx, HWND hBar) {
    const INT pos = static_cast<INT>(SendMessageW(hBar, TBM_GETPOS, 0, 0));
    if (hBar == GetDlgItem(hDlg, kAngleBar)) {
        SetAngle(hDlg, pCtx, static_cast<WORD>(pos), TRUE);
    } else if (hBar == GetDlgItem(hDlg, kScaleBar)) {
        SetScale(hDlg, pCtx, pos, TRUE);
    }
}

void DrawDensityItem(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pDraw) {
    // Windows passes -1 for a combo without a selection; as an unsigned value it is above 5 and is
    // skipped here. Actions that only move the focus draw nothing.
    if (pDraw->itemID > 5 || !(pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        return;
    }
    const BOOL fSelected = (pDraw->itemState & ODS_SELECTED) != 0;
    // The colour bytes run blue, green, red from the top, so 0x500000 is a dark blue.
    HBRUSH hBrush = CreateSolidBrush(fSelected ? 0x500000 : 0xFFFFFF);
    FillRect(pDraw->hDC, &pDraw->rcItem, hBrush);
    DeleteObject(hBrush);
    const INT cxHalf = GetSystemMetrics(SM_CXICON) / 2;
    // The item number serves as icon, colour and string index alike, so the list must stay in
    // string order.
    HICON hIcon = pCtx->ahIcons[kDensityIconIndex + pDraw->itemID];
    if (hIcon != nullptr) {
        // Zero width and height without DI_DEFAULTSIZE draw the icon in its own size.
        DrawIconEx(pDraw->hDC, pDraw->rcItem.left, pDraw->rcItem.top, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
    } else {
        // Without the icon, a swatch of the grey.
        const INT cy = pDraw->rcItem.bottom - pDraw->rcItem.top;
        RECT rcSwatch = {pDraw->rcItem.left + 2, pDraw->rcItem.top + 2, pDraw->rcItem.left + cxHalf - 4,
                         pDraw->rcItem.top + cy - 2};
        HBRUSH hFrame = CreateSolidBrush(0x000000);
        // The swatch uses the stored density values: item 3 is 3044. Shrinking the rectangle by
        // one pixel leaves the black fill visible as a border.
        HBRUSH hGrey = CreateSolidBrush(StampPreviewColor(static_cast<WORD>(3041 + pDraw->itemID)));
        FillRect(pDraw->hDC, &rcSwatch, hFrame);
        InflateRect(&rcSwatch, -1, -1);
        FillRect(pDraw->hDC, &rcSwatch, hGrey);
        DeleteObject(hFrame);
        DeleteObject(hGrey);
    }
    WCHAR szText[kComboTextUnits] = {};
    LoadStringW(pCtx->pSheet->hLanguage, kDensityStrings + pDraw->itemID, szText, kComboTextUnits);
    SetBkMode(pDraw->hDC, TRANSPARENT);
    SetTextColor(pDraw->hDC, fSelected ? 0xFFFFFF : 0x000000);
    // In the dialog's font, as the other items of the dialog.
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(pDraw->hwndItem, WM_GETFONT, 0, 0));
    // The font belongs to the control, so it is selected and put back but not deleted. A null font
    // means the control uses the system font, and the device context is left as it is.
    HGDIOBJ hOld = hFont != nullptr ? SelectObject(pDraw->hDC, hFont) : nullptr;
    RECT rcText = pDraw->rcItem;
    rcText.left += cxHalf;
    DrawTextW(pDraw->hDC, szText, -1, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (hOld != nullptr) {
        SelectObject(pDraw->hDC, hOld);
    }
}

void InitEditor(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Cleared before RefreshEditor, which reads it to decide whether Save starts enabled.
    pSheet->dmScratch.ext.dwStampEditorDirty = 0;
    for (INT i = 0; i < 6; ++i) {
        SetDlgItemIcon(hDlg, 3047 + i, pCtx->ahIcons[kDensityIconIndex + i]);
    }
    SetDlgItemIcon(hDlg, 3062, pCtx->ahIcons[kDensityIconIndex + 6]);
    SetDlgItemIcon(hDlg, 3063, pCtx->ahIcons[kDensityIconIndex + 7]);
    FillStampFontCombo(pCtx, hDlg);
    // Three digits are enough for the largest size, 600.
    SendDlgItemMessageW(hDlg, kSize, CB_LIMITTEXT, 3, 0);
    RefillNames(hDlg, pCtx);
    if (pSheet->dmScratch.ext.dwStampEditorNew) {
        g_fFilling = TRUE;
        // This goes into the field only and must follow RefillNames, which writes the record's
        // name there. CheckBeforeSave looks at the record's name, not at this text.
        SetDlgItemTextW(hDlg, kName, u"＜新規＞");
        g_fFilling = FALSE;
    }
    ResetStampPreview(hDlg);
    RefreshEditor(hDlg, pCtx);
}

int CALLBACK AddTrueTypeFaceProc(const LOGFONTW* pFont, const TEXTMETRICW* pMetric, DWORD dwType, LPARAM lParam) {
    (void)pMetric;
    if (dwType & TRUETYPE_FONTTYPE) {
        HWND hCombo = reinterpret_cast<HWND>(lParam);
        // A face can be reported more than once, so it is looked up before it is added. The search
        // ignores case and starts at the top because of the -1.
        if (SendMessageW(hCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(pFont->lfFaceName)) == CB_ERR) {
            SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pFont->lfFaceName));
        }
    }
    // A nonzero result keeps the enumeration going; 0 would end the list at the first font.
    return 1;
}

}  // namespace

// Sets the look of a new stamp: 72 points, bold, density 3044, which is the fourth list entry.
// Number, name, text, bitmap path and the first-page flag keep their old values, so the caller has
// to set those it needs.
void SetNewStampValues(STAMPRECORD* pRecord) {
    pRecord->dwKind = STAMPKIND_TEXT;
    pRecord->dwPosition = 4;
    pRecord->wSize = 720;
    pRecord->wScale = 100;
    pRecord->wAngle = STAMPANGLE_ZERO;
    pRecord->wWeight = FW_BOLD;
    pRecord->dwItalic = 0;
    pRecord->dwDrawMode = 1;
    pRecord->wDensity = 3044;
    pRecord->dwFrame = STAMPFRAME_NONE;
    // Clears the whole field, so that nothing of a longer old face name is left behind the
    // terminator.
    memset(pRecord->szFaceName, 0, sizeof pRecord->szFaceName);
    lstrcpynW(pRecord->szFaceName, u"ＭＳ ゴシック", STAMP_FACE_CCH);
}

BOOL CheckStampBitmapFile(PAGECONTEXT* pCtx, HWND hWnd) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    STAMPBITMAP bmp = {};
    const INT result = ReadStampBitmapFile(rec.szBitmapPath, &bmp);
    // Runs for each result, also after a failed read, which is why bmp starts out zeroed. The
    // bitmap is read only to learn whether it can be used.
    StampBitmapFree(&bmp);
    if (result == STAMPBMP_OK) {
        return TRUE;
    }
    // This result refuses the file without a message from here; the other failures show one with
    // the path.
    if (result == STAMPBMP_SHORT) {
        return FALSE;
    }
    MessageBeep(MB_ICONEXCLAMATION);
    ShowPageMessageById(hWnd, pCtx, rec.szBitmapPath, result == STAMPBMP_NOFILE ? kNoFileString : kNotBitmapString,
                        MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void FillStampNameCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    HWND hCombo = GetDlgItem(hDlg, kName);
    const STAMPRECORD rec = ScratchStamp(pCtx);
    g_fFilling = TRUE;
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    WCHAR aszNames[STAMP_STORE_MAX][STAMP_NAME_CCH] = {};
    WORD awNumbers[STAMP_STORE_MAX] = {};
    const INT cNames = ReadStampNames(pSheet->hPrinter, aszNames, awNumbers, STAMP_STORE_MAX);
    LRESULT selected = 0;
    for (INT k = 0; k < cNames; ++k) {
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(aszNames[k]));
        if (at >= 0) {
            SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(k));
            if (k + 1 == rec.wNumber) {
                selected = at;
            }
        }
    }
    SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // The flag is not counted. It is FALSE on return even if a caller had set it, so RefillNames
    // sets it again for its own text.
    g_fFilling = FALSE;
}

void FillStampSizeCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    // 0 is not a string id of the list, so a size outside the presets selects the first entry.
    UINT idSize = 0;
    for (UINT i = 0; i < 10; ++i) {
        idSize = kSizePresets[i] == rec.wSize ? kSizeStrings + i : idSize;
    }
    FillFromStrings(pCtx, hDlg, kSize, kSizeStrings, 10, idSize);
}

void FillStampDensityCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    // The reverse of the step in EditorCommand: 3044 gives 643, the fourth entry. A density below
    // 2401 wraps to a huge number, matches no id and selects the first entry.
    FillFromStrings(pCtx, hDlg, kDensity, kDensityStrings, 6, static_cast<UINT>(rec.wDensity) - 2401);
}

void FillStampScaleCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    UINT idScale = 0;
    for (UINT i = 0; i < 7; ++i) {
        idScale = kScales[i] == rec.wScale ? kScaleStrings + i : idScale;
    }
    FillFromStrings(pCtx, hDlg, kScaleCombo, kScaleStrings, 7, idScale);
}

void FillStampAngleCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    FillFromStrings(pCtx, hDlg, kAngleCombo, kAngleStrings, 5, kAngleStrings + rec.wAngle);
}

void FillStampFontCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    (void)pCtx;
    HWND hCombo = GetDlgItem(hDlg, kFont);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    HDC hdc = GetDC(hDlg);
    EnumFontsW(hdc, nullptr, AddTrueTypeFaceProc, reinterpret_cast<LPARAM>(hCombo));
    ReleaseDC(hDlg, hdc);
}

void SelectStampFontInCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const STAMPRECORD rec = ScratchStamp(pCtx);
    const LRESULT at = SendDlgItemMessageW(hDlg, kFont, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(rec.szFaceName));
    // A face that is not installed shows the first font of the list, but the record keeps its own
    // face until another one is chosen.
    SendDlgItemMessageW(hDlg, kFont, CB_SETCURSEL, at >= 0 ? static_cast<WPARAM>(at) : 0, 0);
}

INT_PTR CALLBACK StampEditorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        if (pCtx != nullptr) {
            InitEditor(hDlg, pCtx);
        }
        return TRUE;
    // Windows sends this while the combo is being created, before WM_INITDIALOG, so it has to work
    // without the page context.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pMeasure->CtlID == IDC_STAMP_PREVIEW) {
            MeasureStampPreview(hDlg, pMeasure);
        } else if (pMeasure->CtlID == kDensity) {
            // Half an icon height less two pixels: 14 for icons of 32.
            pMeasure->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYICON) / 2 - 2);
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pDraw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Without the context there is neither a record nor an icon to draw, so the message is
        // left to the default handling.
        if (pCtx == nullptr) {
            break;
        }
        if (pDraw->CtlID == IDC_STAMP_PREVIEW) {
            DrawStampPreview(pDraw->hDC, &pDraw->rcItem, &pCtx->pSheet->dmScratch);
            SetTextLabel(hDlg, pCtx, ScratchStamp(pCtx).dwKind);
        } else if (pDraw->CtlID == kDensity) {
            DrawDensityItem(pCtx, pDraw);
        }
        return TRUE;
    }
    case WM_HSCROLL:
        if (pCtx != nullptr) {
            EditorScroll(hDlg, pCtx, reinterpret_cast<HWND>(lParam));
        }
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kEditorHelp);
    case WM_COMMAND:
        if (pCtx != nullptr) {
            return EditorCommand(hDlg, pCtx, LOWORD(wParam), HIWORD(wParam), wParam, lParam);
        }
        break;
    }
    return FALSE;
}
