// The version dialog: sized to the picture (494 pixels of client width, its
// buttons below the picture), the picture drawn with the model's name and the
// driver's product name, version and copyright from the rendering module's
// version block.
#include "version_dialog.h"

#include <shellapi.h>
#include <winver.h>

#include <initializer_list>

#include "context_help.h"
#include "interface_module.h"
#include "property_pages.h"
#include "settings_file.h"

namespace {

// Pairs of control number and help number for the support and OK buttons; HandlePageHelp is given
// no count, so the zero pair has to stay last.
const HELPIDPAIR kVersionHelp[] = {{1353, 26624}, {1092, 26625}, {0, 0}};

constexpr INT kClientWidth = 494;
// Two pixels wider than the client area, so the blit's last two columns are clipped at the right
// edge.
constexpr INT kPictureWidth = 496;
constexpr INT kPictureHeight = 328;
constexpr WCHAR kFace[] = u"Meiryo";

// Code pages, then languages (inner), tried when the block's own translation
// has no table.
constexpr WORD kCodePages[] = {0, 932, 949, 950, 1200, 1250, 1251, 1252, 1253, 1254, 1255, 1256};
// Languages 1025..1057, then these.
constexpr WORD kFirstLanguage = 1025;
// Inclusive, so the range gives 33 languages; with the 12 below, a full search tries 45 languages
// for each code page.
constexpr WORD kLastLanguage = 1057;
constexpr WORD kMoreLanguages[] = {2052, 2055, 2057, 2058, 2060, 2064, 2067, 2068, 2070, 2074, 3084, 4108};

// Looks up one string table, whose key is language then code page as four hex digits each: 0x0409
// with 1200 gives \StringFileInfo\040904b0\ProductName. pszText is written only on success.
BOOL QueryString(LPWSTR pszText, DWORD cchText, LPCVOID pBlock, WORD wLanguage, WORD wCodePage, LPCWSTR pszName) {
    WCHAR szKey[128] = {};
    // The fixed part of the key takes 25 characters, so a name of 80 makes 105 plus the
    // terminator, within the 128 of szKey.
    if (lstrlenW(pszName) > 80) {
        return FALSE;
    }
    wsprintfW(szKey, u"\\StringFileInfo\\%04x%04x\\%s", wLanguage, wCodePage, pszName);
    LPVOID pValue = nullptr;
    UINT cch = 0;
    if (!VerQueryValueW(pBlock, szKey, &pValue, &cch) || pValue == nullptr) {
        return FALSE;
    }
    // The value points into the block, so it is copied out; longer text is cut to cchText - 1
    // characters and still terminated.
    lstrcpynW(pszText, static_cast<LPCWSTR>(pValue), static_cast<int>(cchText));
    return TRUE;
}

// Fits the template, whose pixel size varies with the dialog font, to the fixed-size bitmap. With
// a client 400 wide and a picture control ending at 300, dx is 94 and dy is 28.
void OnInitDialog(HWND hDlg) {
    RECT rcClient = {};
    GetClientRect(hDlg, &rcClient);
    RECT rcPicture = {};
    GetDlgItemClientRect(hDlg, IDC_VERSION_PICTURE, &rcPicture);
    const INT dx = kClientWidth - (rcClient.right - rcClient.left);
    const INT dy = kPictureHeight - rcPicture.bottom;
    RECT rcWindow = {};
    GetWindowRect(hDlg, &rcWindow);
    // The differences are measured on the client area but added to the outer size, which leaves
    // the frame and caption as they are.
    SetWindowPos(hDlg, nullptr, 0, 0, rcWindow.right - rcWindow.left + dx, rcWindow.bottom - rcWindow.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // These only widen with the dialog; the two buttons below keep their size and follow its
    // bottom right corner.
    for (INT id : {1215, 1213, 3281}) {
        GrowDlgItemBy(hDlg, id, dx, 0);
    }
    MoveDlgItemBy(hDlg, IDC_VERSION_SUPPORT, dx, dy);
    MoveDlgItemBy(hDlg, IDC_VERSION_OK, dx, dy);
    // The control serves only as a measure for dy. OnPaint draws the bitmap on the dialog itself,
    // so it must not cover that area.
    ShowWindow(GetDlgItem(hDlg, IDC_VERSION_PICTURE), SW_HIDE);
}

void OnPaint(HWND hDlg, PAGECONTEXT* pCtx) {
    PAINTSTRUCT ps = {};
    // Runs even without a page context, because BeginPaint validates the update region; otherwise
    // WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hDlg, &ps);
    HBITMAP hPicture = LoadBitmapW(g_hInterfaceModule, MAKEINTRESOURCEW(IDB_VERSION_PICTURE));
    if (hPicture != nullptr) {
        HDC hdcPicture = CreateCompatibleDC(hdc);
        HGDIOBJ hOld = SelectObject(hdcPicture, hPicture);
        BitBlt(hdc, 0, 0, kPictureWidth, kPictureHeight, hdcPicture, 0, 0, SRCCOPY);
        // A bitmap can't be deleted while selected into a DC, hence the old one goes back first.
        SelectObject(hdcPicture, hOld);
        DeleteDC(hdcPicture);
        DeleteObject(hPicture);
    }
    if (pCtx != nullptr) {
        SHEETSTATE* pSheet = pCtx->pSheet;
        DrawVersionText(hdc, 16, 80, 16, GetSettingsDriverName(pSheet->pModel));
        DWORD dwTranslation = 0;
        LPVOID pBlock = GetVersionBlock(pSheet->szDriverPath, &dwTranslation);
        if (pBlock != nullptr) {
            WCHAR szText[256] = {};
            if (GetVersionString(szText, 256, pBlock, dwTranslation, u"ProductName")) {
                DrawVersionText(hdc, 16, 120, 13, szText);
            }
            if (GetVersionString(szText, 256, pBlock, dwTranslation, u"ProductVersion")) {
                WCHAR szLine[280] = {};
                // Needs at most 8 + 255 characters and the terminator, which szLine holds.
                wsprintfW(szLine, u"Version %s", szText);
                DrawVersionText(hdc, 16, 140, 13, szLine);
            }
            if (GetVersionString(szText, 256, pBlock, dwTranslation, u"LegalCopyright")) {
                DrawVersionText(hdc, 16, 300, 11, szText);
            }
            // Possible only now: each lookup reads the block, while szText holds copies.
            GlobalFree(pBlock);
        }
    }
    EndPaint(hDlg, &ps);
}

}  // namespace

LPVOID GetVersionBlock(LPCWSTR pszFile, DWORD* pdwTranslation) {
    *pdwTranslation = 0;
    DWORD dwHandle = 0;
    const DWORD cb = GetFileVersionInfoSizeW(pszFile, &dwHandle);
    if (cb == 0) {
        return nullptr;
    }
    // GPTR gives fixed memory, so the pointer itself is what the caller passes to GlobalFree.
    LPVOID pBlock = GlobalAlloc(GPTR, cb);
    if (pBlock == nullptr) {
        return nullptr;
    }
    if (!GetFileVersionInfoW(pszFile, dwHandle, cb, pBlock)) {
        GlobalFree(pBlock);
        return nullptr;
    }
    LPVOID pValue = nullptr;
    UINT cbValue = 0;
    if (VerQueryValueW(pBlock, u"\\VarFileInfo\\Translation", &pValue, &cbValue) && pValue != nullptr &&
        cbValue >= sizeof(DWORD)) {
        // Language comes first, code page second: 0x0409 and 0x04B0 become 0x04B00409. Without an
        // entry the block is still returned with translation 0, and GetVersionString falls back on
        // its search.
        const WORD* pw = static_cast<const WORD*>(pValue);
        *pdwTranslation = static_cast<DWORD>(pw[0]) | (static_cast<DWORD>(pw[1]) << 16);
    }
    return pBlock;
}

BOOL GetVersionString(LPWSTR pszText, DWORD cchText, LPCVOID pBlock, DWORD dwTranslation, LPCWSTR pszName) {
    if (cchText == 0) {
        return FALSE;
    }
    pszText[0] = 0;
    if (pBlock == nullptr || pszName == nullptr) {
        return FALSE;
    }
    if (QueryString(pszText, cchText, pBlock, LOWORD(dwTranslation), HIWORD(dwTranslation), pszName)) {
        return TRUE;
    }
    // The first hit wins, so order matters: all languages are tried under one code page before the
    // next. A missing name costs 12 x 45 = 540 lookups.
    for (WORD wCodePage : kCodePages) {
        for (WORD wLanguage = kFirstLanguage; wLanguage <= kLastLanguage; ++wLanguage) {
            if (QueryString(pszText, cchText, pBlock, wLanguage, wCodePage, pszName)) {
                return TRUE;
            }
        }
        for (WORD wLanguage : kMoreLanguages) {
            if (QueryString(pszText, cchText, pBlock, wLanguage, wCodePage, pszName)) {
                return TRUE;
            }
        }
    }
    pszText[0] = 0;
    return FALSE;
}

HFONT CreatePointFont(HDC hdc, LPCWSTR pszFace, INT nPoints, INT nWeight) {
    // A negative height asks for character height without internal leading, as point sizes are
    // meant: 16 points at 96 dpi give -21.
    const INT nHeight = -MulDiv(nPoints, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    return CreateFontW(nHeight, 0, 0, 0, nWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 49, pszFace);
}

void DrawVersionText(HDC hdc, INT x, INT y, INT nPoints, LPCWSTR pszText) {
    HFONT hFont = CreatePointFont(hdc, kFace, nPoints, FW_NORMAL);
    // If no font could be made, the text is drawn in the DC's current one.
    HGDIOBJ hOld = hFont != nullptr ? SelectObject(hdc, hFont) : nullptr;
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    TextOutW(hdc, x, y, pszText, lstrlenW(pszText));
    if (hFont != nullptr) {
        SelectObject(hdc, hOld);
        DeleteObject(hFont);
    }
}

BOOL GetDlgItemClientRect(HWND hDlg, INT nId, RECT* prc) {
    *prc = RECT{};
    HWND hItem = GetDlgItem(hDlg, nId);
    if (hItem == nullptr || !GetWindowRect(hItem, prc)) {
        return FALSE;
    }
    // A null source window means screen coordinates; the two points are the rectangle's corners.
    // SetWindowPos needs a child's position in its parent's client coordinates.
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(prc), 2);
    return TRUE;
}

void MoveDlgItemBy(HWND hDlg, INT nId, INT dx, INT dy) {
    RECT rc = {};
    if (GetDlgItemClientRect(hDlg, nId, &rc)) {
        SetWindowPos(GetDlgItem(hDlg, nId), nullptr, rc.left + dx, rc.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void GrowDlgItemBy(HWND hDlg, INT nId, INT dx, INT dy) {
    RECT rc = {};
    if (GetDlgItemClientRect(hDlg, nId, &rc)) {
        SetWindowPos(GetDlgItem(hDlg, nId), nullptr, 0, 0, rc.right - rc.left + dx, rc.bottom - rc.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

INT_PTR CALLBACK VersionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        // Stored before anything else, since lParam carries this value only in WM_INITDIALOG.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        OnInitDialog(hDlg);
        return TRUE;
    case WM_PAINT: OnPaint(hDlg, PageContextOf(hDlg)); return TRUE;
    case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The null brush leaves the picture visible behind static controls. This message's result
        // is returned directly, not through DWLP_MSGRESULT, and a stock brush needs no freeing.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kVersionHelp);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Esc and the caption's close button arrive as IDCANCEL, so they end the dialog just like
        // OK.
        case IDCANCEL:
        case IDC_VERSION_OK: EndDialog(hDlg, 1); return TRUE;
        case IDC_VERSION_SUPPORT:
            ShellExecuteW(hDlg, u"open", VERSION_SUPPORT_PAGE, nullptr, nullptr, SW_SHOWNORMAL);
            return TRUE;
        case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, WM_COMMAND, wParam, lParam, kVersionHelp);
        }
        break;
    }
    return FALSE;
}
