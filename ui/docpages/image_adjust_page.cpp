// The image-adjustment page. It edits the working copy's image-adjustment
// block: the mode (one pair for all objects or a pair per class), the class
// shown, and the eight values (brightness: all, text, graphics, images; then
// contrast in the same order), each -100..100 with 0 neutral.
#include "image_adjust_page.h"

#include <commctrl.h>
#include <prsht.h>

#include "device_config.h"
#include "favorites_store.h"
#include "interface_module.h"
#include "property_pages.h"

namespace {

// The page is the third of the document sheet.
constexpr int kPageNumber = 2;
constexpr int kBarRange = 2 * IMAGEADJUST_LIMIT;  // the scroll bars run 0..200

// Set while the page sets its own controls: the edits' EN_CHANGE from the
// up-downs' rewrite is then the page's echo, not a change by the person, and
// does not mark the sheet changed (else Apply would never grey).
thread_local int t_cFilling = 0;

const HELPIDPAIR kImageAdjustHelp[] = {
    {IDC_IA_GROUP, 22016},           {IDC_IA_ALLOBJECTS, 22017},     {IDC_IA_PERCLASS, 22018},
    {IDC_IA_CLASSLABEL, 22018},      {IDC_IA_CLASSLIST, 22018},      {IDC_IA_BRIGHTNESS_LABEL, 22020},
    {IDC_IA_BRIGHTNESS_UNIT, 22020}, {IDC_IA_BRIGHTNESS, 22020},     {IDC_IA_BRIGHTNESS_UD, 22020},
    {IDC_IA_BRIGHTNESS_LOW, 22020},  {IDC_IA_BRIGHTNESS_BAR, 22020}, {IDC_IA_BRIGHTNESS_HIGH, 22020},
    {IDC_IA_CONTRAST_LABEL, 22021},  {IDC_IA_CONTRAST_UNIT, 22021},  {IDC_IA_CONTRAST, 22021},
    {IDC_IA_CONTRAST_UD, 22021},     {IDC_IA_CONTRAST_LOW, 22021},   {IDC_IA_CONTRAST_BAR, 22021},
    {IDC_IA_CONTRAST_HIGH, 22021},   {IDC_IA_DEFAULTS, 20505},       {0, 0}};

// The value's position in the block: all objects (0) in mode 0, else the
// shown class (1..3); contrast four places further on.
LONG* AdjustSlot(DRVDEVMODE* pdm, BOOL fContrast) {
    DRVEXTRA& ext = pdm->ext;
    DWORD index = 0;
    if (ext.wImageAdjustMode != 0) {
        // A class beyond the three reads as text, as the list then shows it.
        index = ext.dwImageAdjustClass <= IMAGEADJUST_IMAGES ? ext.dwImageAdjustClass + 1 : 1;
    }
    return &ext.alImageAdjust[(fContrast ? 4 : 0) + index];
}

LONG ClampAdjust(LONG v) {
    return v > IMAGEADJUST_LIMIT ? IMAGEADJUST_LIMIT : v < -IMAGEADJUST_LIMIT ? -IMAGEADJUST_LIMIT : v;
}

void FillValue(HWND hPage, LONG value, int idEdit, int idUpDown, int idBar) {
    SendDlgItemMessageW(hPage, idEdit, EM_LIMITTEXT, 4, 0);
    SendDlgItemMessageW(hPage, idUpDown, UDM_SETRANGE, 0, MAKELONG(IMAGEADJUST_LIMIT, -IMAGEADJUST_LIMIT));
    SendDlgItemMessageW(hPage, idUpDown, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(value), 0));
    HWND hBar = GetDlgItem(hPage, idBar);
    SetScrollRange(hBar, SB_CTL, 0, kBarRange, FALSE);
    SetScrollPos(hBar, SB_CTL, value + IMAGEADJUST_LIMIT, TRUE);
}

// A value typed into its edit: limited to -100..100 (the up-down then shows
// the limit), anything that is not a number counts as 0.
void TakeTypedValue(HWND hPage, DRVDEVMODE* pdm, BOOL fContrast) {
    const int idEdit = fContrast ? IDC_IA_CONTRAST : IDC_IA_BRIGHTNESS;
    const int idUpDown = fContrast ? IDC_IA_CONTRAST_UD : IDC_IA_BRIGHTNESS_UD;
    const int idBar = fContrast ? IDC_IA_CONTRAST_BAR : IDC_IA_BRIGHTNESS_BAR;
    BOOL fNumber = FALSE;
    LONG value = static_cast<INT>(GetDlgItemInt(hPage, idEdit, &fNumber, TRUE));
    if (!fNumber) {
        value = 0;
    } else if (value != ClampAdjust(value)) {
        value = ClampAdjust(value);
        SendDlgItemMessageW(hPage, idUpDown, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(value), 0));
    }
    *AdjustSlot(pdm, fContrast) = value;
    SetScrollPos(GetDlgItem(hPage, idBar), SB_CTL, value + IMAGEADJUST_LIMIT, TRUE);
}

void OnCommand(HWND hPage, PAGECONTEXT* pCtx, int id, int code) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    switch (id) {
    case IDC_IA_ALLOBJECTS:
    case IDC_IA_PERCLASS: {
        pdm->ext.wImageAdjustMode = id == IDC_IA_PERCLASS ? 1 : 0;
        FillImageAdjustPage(hPage);
        break;
    }
    case IDC_IA_CLASSLIST:
        if (code == LBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageW(hPage, IDC_IA_CLASSLIST, LB_GETCURSEL, 0, 0);
            if (sel != LB_ERR) {
                const DWORD dwClass =
                    static_cast<DWORD>(SendDlgItemMessageW(hPage, IDC_IA_CLASSLIST, LB_GETITEMDATA, sel, 0));
                if (dwClass != pdm->ext.dwImageAdjustClass) {
                    pdm->ext.dwImageAdjustClass = dwClass;
                    FillImageAdjustPage(hPage);
                }
            }
        }
        break;
    case IDC_IA_BRIGHTNESS:
    case IDC_IA_CONTRAST:
        if (code == EN_CHANGE) {
            TakeTypedValue(hPage, pdm, id == IDC_IA_CONTRAST);
        }
        if (t_cFilling > 0) {
            return;
        }
        break;
    case IDC_IA_DEFAULTS:
        RestorePageDefaults(pCtx, hPage, kPageNumber);
        FillImageAdjustPage(hPage);
        SetFocus(GetDlgItem(hPage, IDC_IA_ALLOBJECTS));
        break;
    default: return;
    }
    // Every command of these controls marks the sheet changed.
    SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

void OnScroll(HWND hPage, PAGECONTEXT* pCtx, HWND hBar, int code, int thumb) {
    const int id = GetDlgCtrlID(hBar);
    if (id != IDC_IA_BRIGHTNESS_BAR && id != IDC_IA_CONTRAST_BAR) {
        return;
    }
    LONG* pSlot = AdjustSlot(&pCtx->pSheet->dmWorking, id == IDC_IA_CONTRAST_BAR);
    int p = *pSlot + IMAGEADJUST_LIMIT;
    switch (code) {
    case SB_LINELEFT: p -= 1; break;
    case SB_LINERIGHT: p += 1; break;
    case SB_PAGELEFT: p -= 20; break;
    case SB_PAGERIGHT: p += 20; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p += thumb - GetScrollPos(hBar, SB_CTL); break;
    case SB_LEFT: p = 0; break;
    case SB_RIGHT: p = kBarRange; break;
    default: break;
    }
    p = p < 0 ? 0 : p > kBarRange ? kBarRange : p;
    const BOOL fChanged = *pSlot != p - IMAGEADJUST_LIMIT;
    *pSlot = p - IMAGEADJUST_LIMIT;
    FillImageAdjustPage(hPage);
    // The refill's own echo marks nothing (see t_cFilling), so a moved value
    // marks the sheet changed here.
    if (fChanged) {
        SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
    }
}

// The sample picture, 40 pixels lower with the large-font base units.
void PaintSample(HWND hPage) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hPage, &ps);
    HBITMAP hBitmap = LoadBitmapW(g_hInterfaceModule, MAKEINTRESOURCEW(IDB_IMAGE_ADJUST));
    if (hdc != nullptr && hBitmap != nullptr) {
        HDC hMem = CreateCompatibleDC(hdc);
        BITMAP bm = {};
        GetObjectW(hBitmap, sizeof bm, &bm);
        HGDIOBJ hOld = SelectObject(hMem, hBitmap);
        const int y = GetDialogBaseUnits() == 0x0016000A ? 120 : 80;
        BitBlt(hdc, 25, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
    if (hBitmap != nullptr) {
        DeleteObject(hBitmap);
    }
    EndPaint(hPage, &ps);
}

}  // namespace

void FillImageAdjustPage(HWND hPage) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return;
    }
    ++t_cFilling;
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    const BOOL fPerClass = pdm->ext.wImageAdjustMode != 0;
    CheckRadioButton(hPage, IDC_IA_ALLOBJECTS, IDC_IA_PERCLASS, fPerClass ? IDC_IA_PERCLASS : IDC_IA_ALLOBJECTS);

    HWND hList = GetDlgItem(hPage, IDC_IA_CLASSLIST);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    for (int k = 0; k < 3; ++k) {
        WCHAR szName[32] = {};
        LoadStringW(pCtx->pSheet->hLanguage, IDS_IA_CLASS_TEXT + k, szName, 32);
        const LRESULT at = SendMessageW(hList, LB_INSERTSTRING, k, reinterpret_cast<LPARAM>(szName));
        SendMessageW(hList, LB_SETITEMDATA, at, k);
    }
    if (fPerClass) {
        int sel = 0;
        for (int k = 0; k < 3; ++k) {
            if (static_cast<DWORD>(SendMessageW(hList, LB_GETITEMDATA, k, 0)) == pdm->ext.dwImageAdjustClass) {
                sel = k;
            }
        }
        SendMessageW(hList, LB_SETCURSEL, sel, 0);
    }
    EnableWindow(GetDlgItem(hPage, IDC_IA_CLASSLABEL), fPerClass);
    EnableWindow(hList, fPerClass);

    FillValue(hPage, *AdjustSlot(pdm, FALSE), IDC_IA_BRIGHTNESS, IDC_IA_BRIGHTNESS_UD, IDC_IA_BRIGHTNESS_BAR);
    FillValue(hPage, *AdjustSlot(pdm, TRUE), IDC_IA_CONTRAST, IDC_IA_CONTRAST_UD, IDC_IA_CONTRAST_BAR);
    --t_cFilling;
}

INT_PTR CALLBACK ImageAdjustPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        HandlePageInit(hPage, lParam);
        FillImageAdjustPage(hPage);
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx != nullptr) {
            SHEETSTATE* pSheet = pCtx->pSheet;
            ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
            ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
            ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
        }
        return TRUE;
    }
    case WM_PAINT: PaintSample(hPage); return TRUE;
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        const BOOL fHandled = HandlePageNotify(hPage, pHdr);
        if (fHandled && pHdr->code == PSN_SETACTIVE) {
            FillImageAdjustPage(hPage);
        }
        return fHandled;
    }
    case WM_HSCROLL: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx != nullptr && lParam != 0) {
            OnScroll(hPage, pCtx, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kImageAdjustHelp);
    case WM_COMMAND: {
        if (LOWORD(wParam) == HELP_MENU_COMMAND) {
            return HandlePageHelp(hPage, uMsg, wParam, lParam, kImageAdjustHelp);
        }
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx != nullptr) {
            OnCommand(hPage, pCtx, LOWORD(wParam), HIWORD(wParam));
        }
        return FALSE;
    }
    }
    return FALSE;
}
