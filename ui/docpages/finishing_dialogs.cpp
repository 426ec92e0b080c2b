// The offset-stacking and binding-position dialogs of the paper page. Each
// starts from the working copy's finishing words in the scratch copy and,
// on OK, gives back only the words it edits.
#include "finishing_dialogs.h"

#include <commctrl.h>

#include "conflict_messages.h"
#include "interface_module.h"
#include "paper_page.h"
#include "paper_type_dialogs.h"
#include "property_pages.h"

namespace {

// Runs two modal dialogs over one shared scratch copy of the settings. Each procedure loads the
// scratch copy at WM_INITDIALOG; the command handlers then change that copy, and painting reads it
// where the picture depends on a choice not yet confirmed. OK writes the edited words to the
// working copy and ends the dialog with 1, while Cancel ends it with 0 and leaves the working copy
// alone. The binding dialog's template, pictures and help all follow from the staple and punch
// modes.
constexpr UINT kOffsetModeFirst = 972;  // 972..976 for modes 0..4
constexpr WORD kOffsetModePages = 3, kOffsetModeCopies = 4;
constexpr UINT kMsgOffsetPages = 838, kMsgOffsetCopies = 839;
constexpr DWORD kOffsetDefaultCount = 2;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Pairs of control ID and help topic. The list is handed over as a bare pointer, so the zero pair
// marks its end.
const HELPIDPAIR kOffsetHelp[] = {{3317, 20752}, {3318, 20753}, {3322, 20754}, {3320, 20755}, {1, 28672},
                                  {2, 28673},    {1002, 20505}, {1341, 20753}, {0, 0}};
const HELPIDPAIR kCornerHelp[] = {{982, 20771}, {983, 20771}, {984, 20771},  {985, 20771},  {986, 20771},
                                  {1, 28672},   {2, 28673},   {1002, 20505}, {1341, 20771}, {0, 0}};
const HELPIDPAIR kCornerPunchHelp[] = {{982, 20772}, {983, 20772},  {984, 20772},  {985, 20772}, {986, 20772},
                                       {988, 20772}, {989, 20772},  {990, 20772},  {991, 20772}, {1, 28672},
                                       {2, 28673},   {1002, 20505}, {1341, 20772}, {0, 0}};
const HELPIDPAIR kEdgeHelp[] = {{988, 20773}, {989, 20773},  {990, 20773},  {991, 20773}, {1, 28672},
                                {2, 28673},   {1002, 20505}, {1341, 20773}, {0, 0}};

// A count typed into an edit: TRUE with the value when the text is a number.
BOOL ReadCount(HWND hDlg, INT nId, DWORD* pdwValue) {
    WCHAR szText[16] = {};
    GetDlgItemTextW(hDlg, nId, szText, 16);
    // An empty edit is not a zero: the caller keeps its last count while the person clears the
    // text to type another.
    if (szText[0] == 0) {
        return FALSE;
    }
    DWORD dw = 0;
    for (const WCHAR* p = szText; *p != 0; ++p) {
        // The limit is tested before each multiplication, so the largest step is 100000000 * 10 +
        // 9 = 1000000009, which still fits a DWORD. A sign or a blank fails as a non-digit.
        if (*p < u'0' || *p > u'9' || dw > 100000000u) {
            return FALSE;
        }
        dw = dw * 10 + static_cast<DWORD>(*p - u'0');
    }
    *pdwValue = dw;
    return TRUE;
}

void ShowControl(HWND hDlg, INT nId, BOOL fShow) {
    HWND h = GetDlgItem(hDlg, nId);
    if (h != nullptr) ShowWindow(h, fShow ? SW_SHOW : SW_HIDE);
}

void SetCountText(HWND hDlg, INT nId, DWORD dwValue) {
    WCHAR szText[16] = {};
    wsprintfW(szText, u"%u", dwValue);
    SetDlgItemTextW(hDlg, nId, szText);
}

INT_PTR OffsetCommand(PAGECONTEXT* pCtx, HWND hDlg, WORD wId, WORD wCode) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVEXTRA& scratch = pSheet->dmScratch.ext;
    switch (wId) {
    case IDC_OFFSET_MODE: {
        const LRESULT d = SelectedItemData(hDlg, IDC_OFFSET_MODE);
        // The item data is the string ID, so 975 gives mode 975 - 972 = 3; a smaller value means
        // no usable selection. Other notifications of the combo arrive here too, and comparing
        // with the scratch mode lets only a real change refill and repaint.
        if (d >= static_cast<LRESULT>(kOffsetModeFirst) &&
            static_cast<WORD>(d - kOffsetModeFirst) != scratch.wOffsetStackMode) {
            scratch.wOffsetStackMode = static_cast<WORD>(d - kOffsetModeFirst);
            MarkDialogChanged(pCtx, hDlg);
            FillOffsetStackCombo(pCtx, hDlg);
            // The background is erased because DrawMaskedBitmap leaves magenta pixels untouched,
            // and the old picture would show through them.
            InvalidateRect(hDlg, nullptr, TRUE);
            UpdateWindow(hDlg);
        }
        return TRUE;
    }
    case IDC_OFFSET_PAGE_COUNT:
    case IDC_OFFSET_COPY_COUNT:
        if (wCode == EN_CHANGE) {
            DWORD dw = 0;
            if (ReadCount(hDlg, wId, &dw)) {
                if (wId == IDC_OFFSET_PAGE_COUNT) {
                    scratch.dwOffsetPageCount = dw;
                } else {
                    scratch.dwOffsetCopyCount = static_cast<WORD>(dw);
                }
            }
            MarkDialogChanged(pCtx, hDlg);
        }
        return TRUE;
    case IDC_DIALOG_DEFAULTS:
        scratch.wOffsetStackMode = 0;
        scratch.dwOffsetPageCount = scratch.dwOffsetCopyCount = kOffsetDefaultCount;
        FillOffsetStackCombo(pCtx, hDlg);
        InvalidateRect(hDlg, nullptr, TRUE);
        return TRUE;
    case IDOK: {
        DRVEXTRA& work = pSheet->dmWorking.ext;
        work.wOffsetStackMode = scratch.wOffsetStackMode;
        // The page count is checked only while wNup is 1. Outside 2..65000, as with a typed 70000,
        // the person is warned, the count becomes 2 and the dialog still closes as on OK.
        if (work.wNup == 1 && (scratch.dwOffsetPageCount < 2 || scratch.dwOffsetPageCount > 65000)) {
            MessageBeep(MB_ICONEXCLAMATION);
            ShowPaperWarning(pCtx, hDlg, kMsgOffsetPages, FALSE);
            scratch.dwOffsetPageCount = kOffsetDefaultCount;
        }
        work.dwOffsetPageCount = scratch.dwOffsetPageCount;
        // The copy count is checked only while the collate bit is clear; with it set, the count
        // goes to the working copy as it is.
        if (!(work.dwFeatures & DXF_COLLATE) && (scratch.dwOffsetCopyCount < 2 || scratch.dwOffsetCopyCount > 999)) {
            ShowPaperWarning(pCtx, hDlg, kMsgOffsetCopies, FALSE);
            scratch.dwOffsetCopyCount = kOffsetDefaultCount;
        }
        work.dwOffsetCopyCount = scratch.dwOffsetCopyCount;
        EndDialog(hDlg, 1);
        return TRUE;
    }
    case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
    case IDC_DIALOG_HELP: ShowDialogTopic(pCtx, 20752); return TRUE;
    }
    return FALSE;
}

// The binding dialog in use: its template by the working copy's modes.
WORD CurrentBindingTemplate(const PAGECONTEXT* pCtx) {
    const DRVEXTRA& ext = pCtx->pSheet->dmWorking.ext;
    return BindingTemplateFor(ext.wStapleMode, ext.wPunchMode);
}

const HELPIDPAIR* BindingHelp(WORD wTemplate) {
    return wTemplate == 995 ? kCornerHelp : (wTemplate == 996 ? kCornerPunchHelp : kEdgeHelp);
}

// Shows the scratch position in whichever group holds its button: 5..8 map to 983..986, 1 and 3 to
// 982, 2 to edge button 989 and 4 to 991. Another value leaves both groups as they are. Where both
// are needed, call it before SetEdgeRadio: each can set the edge group, and the later call wins.
void SetPositionRadio(PAGECONTEXT* pCtx, HWND hDlg) {
    const WORD w = pCtx->pSheet->dmScratch.ext.wStaplePosition;
    if (w >= 5 && w <= 8) {
        CheckRadioButton(hDlg, IDC_STAPLE_POS_FIRST, IDC_STAPLE_POS_LAST, 978 + w);
    } else if (w == 2 || w == 4) {
        CheckRadioButton(hDlg, IDC_EDGE_FIRST, IDC_EDGE_LAST, w == 2 ? 989 : 991);
    } else if (w == 1 || w == 3) {
        CheckRadioButton(hDlg, IDC_STAPLE_POS_FIRST, IDC_STAPLE_POS_LAST, IDC_STAPLE_POS_FIRST);
    }
}

void SetEdgeRadio(PAGECONTEXT* pCtx, HWND hDlg) {
    const WORD w = pCtx->pSheet->dmScratch.ext.wFinishingEdge;
    if (w >= 1 && w <= 4) {
        CheckRadioButton(hDlg, IDC_EDGE_FIRST, IDC_EDGE_LAST, IDC_EDGE_FIRST + w - 1);
    }
}

// Template 995 draws a fixed column of bitmaps 894..898 and 980 a column of 899..902, whatever is
// selected. Only 996 has a picture that follows the scratch position and edge, and a pair without
// one draws nothing.
void PaintBinding(PAGECONTEXT* pCtx, HWND hDlg, HDC hdc) {
    const WORD wTemplate = CurrentBindingTemplate(pCtx);
    if (wTemplate == 995) {
        const int ay[] = {30, 85, 140, 195, 245};
        for (int i = 0; i < 5; ++i) DrawMaskedBitmap(hdc, 894 + i, 10, ay[i]);
    } else if (wTemplate == 996) {
        const DRVEXTRA& ext = pCtx->pSheet->dmScratch.ext;
        const UINT uPicture = CornerPunchPictureFor(ext.wStaplePosition, ext.wFinishingEdge);
        if (uPicture != 0) DrawMaskedBitmap(hdc, uPicture, 10, 24);
    } else {
        const int ay[] = {30, 95, 155, 215};
        for (int i = 0; i < 4; ++i) DrawMaskedBitmap(hdc, 899 + i, 10, ay[i]);
    }
    (void)hDlg;
}

void Repaint(HWND hDlg) {
    InvalidateRect(hDlg, nullptr, TRUE);
    UpdateWindow(hDlg);
}

INT_PTR BindingCommand(PAGECONTEXT* pCtx, HWND hDlg, WORD wId) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVEXTRA& scratch = pSheet->dmScratch.ext;
    if (wId >= IDC_STAPLE_POS_FIRST && wId <= IDC_STAPLE_POS_LAST) {
        // Button 982 is position 1 and the rest follow from the ID: 983 - 978 = 5 up to 986 - 978
        // = 8. Positions 2..4 cannot be chosen here.
        scratch.wStaplePosition = wId == IDC_STAPLE_POS_FIRST ? 1 : static_cast<WORD>(wId - 978);
        ResolvePaperCopy(pCtx, &pSheet->dmScratch, hDlg);
        SetEdgeRadio(pCtx, hDlg);
        MarkDialogChanged(pCtx, hDlg);
        Repaint(hDlg);
        return TRUE;
    }
    if (wId >= IDC_EDGE_FIRST && wId <= IDC_EDGE_LAST) {
        scratch.wFinishingEdge = static_cast<WORD>(wId - 987);
        ResolvePaperCopy(pCtx, &pSheet->dmScratch, hDlg);
        SetPositionRadio(pCtx, hDlg);
        MarkDialogChanged(pCtx, hDlg);
        Repaint(hDlg);
        return TRUE;
    }
    switch (wId) {
    case IDC_DIALOG_DEFAULTS:
        // Resets just what the template offers, by the same split as BindingTemplateFor: the
        // position for staple 1 with punch 0 (995), both words for staple 1 with punch 1 (996),
        // the edge alone otherwise (980).
        if (scratch.wStapleMode != 1) {
            scratch.wFinishingEdge = 1;
        } else if (scratch.wPunchMode == 1) {
            scratch.wStaplePosition = 1;
            scratch.wFinishingEdge = 1;
        } else if (scratch.wPunchMode == 0) {
            scratch.wStaplePosition = 1;
        } else {
            scratch.wFinishingEdge = 1;
        }
        ResolvePaperCopy(pCtx, &pSheet->dmScratch, hDlg);
        SetPositionRadio(pCtx, hDlg);
        SetEdgeRadio(pCtx, hDlg);
        Repaint(hDlg);
        return TRUE;
    case IDOK:
        pSheet->dmWorking.ext.wStaplePosition = scratch.wStaplePosition;
        pSheet->dmWorking.ext.wFinishingEdge = scratch.wFinishingEdge;
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
    case IDC_DIALOG_HELP: {
        const WORD wTemplate = CurrentBindingTemplate(pCtx);
        ShowDialogTopic(pCtx, wTemplate == 995 ? 20771 : (wTemplate == 996 ? 20772 : 20773));
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace

// Staple 1 with punch 0 gives 995 and with punch 1 gives 996; another punch mode falls back to
// 980, as does another staple mode. PaintBinding, BindingHelp and the help topics in
// BindingCommand test for these same numbers, so a new template means extending them all.
WORD BindingTemplateFor(WORD wStapleMode, WORD wPunchMode) {
    if (wStapleMode == 1) {
        return wPunchMode == 1 ? 996 : (wPunchMode == 0 ? 995 : 980);
    }
    return 980;
}

// Position 1 treats edges 2 and 3 alike, so (1, 3) gives 885, while (7, 4) gives 891 and (5, 3)
// gives 0. Positions 2..4 have no picture with any edge.
UINT CornerPunchPictureFor(WORD wPosition, WORD wEdge) {
    switch (wPosition) {
    case 1: return wEdge == 1 ? 884 : (wEdge == 2 || wEdge == 3 ? 885 : 0);
    case 5: return wEdge == 1 ? 886 : (wEdge == 2 ? 887 : 0);
    case 6: return wEdge == 1 ? 888 : (wEdge == 3 ? 889 : 0);
    case 7: return wEdge == 2 ? 890 : (wEdge == 4 ? 891 : 0);
    case 8: return wEdge == 3 ? 892 : (wEdge == 4 ? 893 : 0);
    }
    return 0;
}

void FillOffsetStackCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const DRVEXTRA& scratch = pCtx->pSheet->dmScratch.ext;
    HWND hCombo = GetDlgItem(hDlg, IDC_OFFSET_MODE);
    if (hCombo != nullptr) {
        SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
        for (UINT id = kOffsetModeFirst; id < kOffsetModeFirst + 5; ++id) {
            WCHAR szText[80] = {};
            LoadStringW(pCtx->pSheet->hLanguage, id, szText, 80);
            const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
            if (at >= 0) SendMessageW(hCombo, CB_SETITEMDATA, at, id);
        }
        // The mode serves as the list index, so the combo must keep the order of insertion. A mode
        // above 4 shows the first entry without changing the scratch copy.
        SendMessageW(hCombo, CB_SETCURSEL, scratch.wOffsetStackMode < 5 ? scratch.wOffsetStackMode : 0, 0);
    }
    const BOOL fPages = scratch.wOffsetStackMode == kOffsetModePages;
    const BOOL fCopies = scratch.wOffsetStackMode == kOffsetModeCopies;
    if (fPages) {
        SendDlgItemMessageW(hDlg, IDC_OFFSET_PAGE_COUNT, EM_LIMITTEXT, 5, 0);
        SetCountText(hDlg, IDC_OFFSET_PAGE_COUNT, scratch.dwOffsetPageCount);
    }
    if (fCopies) {
        SendDlgItemMessageW(hDlg, IDC_OFFSET_COPY_COUNT, EM_LIMITTEXT, 3, 0);
        SetCountText(hDlg, IDC_OFFSET_COPY_COUNT, scratch.dwOffsetCopyCount);
    }
    ShowControl(hDlg, IDC_OFFSET_PAGE_LABEL, fPages);
    ShowControl(hDlg, IDC_OFFSET_PAGE_COUNT, fPages);
    ShowControl(hDlg, IDC_OFFSET_COPY_LABEL, fCopies);
    ShowControl(hDlg, IDC_OFFSET_COPY_COUNT, fCopies);
}

// Copies pixel by pixel, leaving out those that are exactly RGB(255, 0, 255), so what lies behind
// them stays visible. The caller keeps ownership of hdc; the bitmap and the memory DC are made and
// freed here.
BOOL DrawMaskedBitmap(HDC hdc, UINT uBitmap, int x, int y) {
    HBITMAP hBitmap = LoadBitmapW(g_hInterfaceModule, MAKEINTRESOURCEW(uBitmap));
    if (hBitmap == nullptr) {
        return FALSE;
    }
    BITMAP bm = {};
    GetObjectW(hBitmap, sizeof bm, &bm);
    HDC hdcMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hdcMem, hBitmap);
    for (int row = 0; row < bm.bmHeight; ++row) {
        for (int col = 0; col < bm.bmWidth; ++col) {
            const COLORREF c = GetPixel(hdcMem, col, row);
            if (c != kMagenta && c != CLR_INVALID) SetPixelV(hdc, x + col, y + row, c);
        }
    }
    // The bitmap must leave the memory DC before both are deleted, since GDI does not delete a
    // bitmap still selected into a DC.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    DeleteObject(hBitmap);
    return TRUE;
}

INT_PTR CALLBACK OffsetStackDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = DialogContextOf(hDlg, uMsg, lParam);
    if (pCtx == nullptr) {
        return FALSE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    switch (uMsg) {
    case WM_INITDIALOG:
        // Only these three words are loaded; the rest of the scratch copy keeps whatever it held
        // before, so no code of this dialog may rely on it.
        pSheet->dmScratch.ext.wOffsetStackMode = pSheet->dmWorking.ext.wOffsetStackMode;
        pSheet->dmScratch.ext.dwOffsetPageCount = pSheet->dmWorking.ext.dwOffsetPageCount;
        pSheet->dmScratch.ext.dwOffsetCopyCount = pSheet->dmWorking.ext.dwOffsetCopyCount;
        FillOffsetStackCombo(pCtx, hDlg);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps = {};
        HDC hdc = BeginPaint(hDlg, &ps);
        const WORD wMode = pSheet->dmScratch.ext.wOffsetStackMode;
        DrawMaskedBitmap(hdc, wMode == 0 ? 881 : (wMode <= 2 ? 882 : 883), 10, 15);
        EndPaint(hDlg, &ps);
        return TRUE;
    }
    case WM_HELP: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kOffsetHelp);
    case WM_COMMAND:
        if (LOWORD(wParam) == HELP_MENU_COMMAND) {
            return HandlePageHelp(hDlg, uMsg, wParam, lParam, kOffsetHelp);
        }
        return OffsetCommand(pCtx, hDlg, LOWORD(wParam), HIWORD(wParam));
    }
    return FALSE;
}

INT_PTR CALLBACK BindingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = DialogContextOf(hDlg, uMsg, lParam);
    if (pCtx == nullptr) {
        return FALSE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    switch (uMsg) {
    case WM_INITDIALOG:
        // The whole devmode is copied because ResolvePaperCopy is given the complete scratch copy,
        // not just the two words edited here. It runs before the radios are set, so they show the
        // position and edge the copy holds afterwards.
        memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
        ResolvePaperCopy(pCtx, &pSheet->dmScratch, hDlg);
        SetPositionRadio(pCtx, hDlg);
        SetEdgeRadio(pCtx, hDlg);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps = {};
        HDC hdc = BeginPaint(hDlg, &ps);
        PaintBinding(pCtx, hDlg, hdc);
        EndPaint(hDlg, &ps);
        return TRUE;
    }
    case WM_HELP: return HandlePageHelp(hDlg, uMsg, wParam, lParam, BindingHelp(CurrentBindingTemplate(pCtx)));
    case WM_COMMAND:
        if (LOWORD(wParam) == HELP_MENU_COMMAND) {
            return HandlePageHelp(hDlg, uMsg, wParam, lParam, BindingHelp(CurrentBindingTemplate(pCtx)));
        }
        return BindingCommand(pCtx, hDlg, LOWORD(wParam));
    }
    return FALSE;
}
