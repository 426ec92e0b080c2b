// The layout adjustment dialog and its interactive preview: where the printed
// image lies on the sheet (front and, for two-sided sheets, back offsets in
// 0.1 mm) and the zoom set by hand. The preview shows the sheet, its
// printable area and the image frames, which the user drags and resizes.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// The dialog's template in the language module and its controls.
#define IDD_LAYOUT 2400
#define IDC_LAYOUT_PREVIEW 2401
#define IDC_LAYOUT_PAPERLABEL 2402
#define IDC_LAYOUT_PAPER 2403
#define IDC_LAYOUT_FRONTGROUP 2404
#define IDC_LAYOUT_FRONT_TOP 2406
#define IDC_LAYOUT_FRONT_TOP_UD 2407
#define IDC_LAYOUT_FRONT_TOP_UNIT 2408
#define IDC_LAYOUT_FRONT_LEFT 2410
#define IDC_LAYOUT_FRONT_LEFT_UD 2411
#define IDC_LAYOUT_FRONT_LEFT_UNIT 2412
#define IDC_LAYOUT_FRONT_BOTTOM 2414
#define IDC_LAYOUT_FRONT_BOTTOM_UNIT 2415
#define IDC_LAYOUT_FRONT_RIGHT 2417
#define IDC_LAYOUT_FRONT_RIGHT_UNIT 2418
#define IDC_LAYOUT_FRONT_CENTRE 2419
#define IDC_LAYOUT_BACKGROUP 2420
#define IDC_LAYOUT_BACK_TOP 2422
#define IDC_LAYOUT_BACK_TOP_UD 2423
#define IDC_LAYOUT_BACK_TOP_UNIT 2424
#define IDC_LAYOUT_BACK_LEFT 2426
#define IDC_LAYOUT_BACK_LEFT_UD 2427
#define IDC_LAYOUT_BACK_LEFT_UNIT 2428
#define IDC_LAYOUT_BACK_BOTTOM 2430
#define IDC_LAYOUT_BACK_BOTTOM_UNIT 2431
#define IDC_LAYOUT_BACK_RIGHT 2433
#define IDC_LAYOUT_BACK_RIGHT_UNIT 2434
#define IDC_LAYOUT_BACK_CENTRE 2435
#define IDC_LAYOUT_MIRROR 2436  // front offsets to the back, mirrored at the binding edge
#define IDC_LAYOUT_COPY 2437    // front offsets to the back as they are
#define IDC_LAYOUT_ZOOMGROUP 2438
#define IDC_LAYOUT_MANUALZOOM 2439
#define IDC_LAYOUT_ZOOM 2440
#define IDC_LAYOUT_ZOOM_UD 2441
#define IDC_LAYOUT_ZOOM_UNIT 2442
#define IDC_LAYOUT_UNITGROUP 2443
#define IDC_LAYOUT_MM 2444
#define IDC_LAYOUT_INCH 2445
#define IDC_LAYOUT_DEFAULTS 1002
#define IDC_LAYOUT_HELP 1004

// Texts of the language module.
#define IDS_LAYOUT_SINGLE_SIDE 473  // the front group's title on a one-sided sheet
#define IDS_LAYOUT_BAD_ZOOM 809     // the zoom lies outside 10..400
#define IDS_LAYOUT_OFF_PAGE 810     // the image lies wholly outside the printable area

// LAYOUTSTATE flags.
#define LAYOUT_HITFRONT 0x1
#define LAYOUT_HITFRONT_TL 0x10
#define LAYOUT_HITFRONT_TR 0x20
#define LAYOUT_HITFRONT_BL 0x40
#define LAYOUT_HITFRONT_BR 0x80
#define LAYOUT_HITBACK 0x100
#define LAYOUT_HITBACK_TL 0x1000
#define LAYOUT_HITBACK_TR 0x2000
#define LAYOUT_HITBACK_BL 0x4000
#define LAYOUT_HITBACK_BR 0x8000
#define LAYOUT_HITMASK 0xFFFF
#define LAYOUT_DRAGGING 0x10000
#define LAYOUT_BACKACTIVE 0x20000
#define LAYOUT_FRAMEZOOM 0x1000000
#define LAYOUT_TWOSIDED 0x2000000
#define LAYOUT_NUPMODE 0x4000000

// Corners of a frame, in the handles' order.
enum { LAYOUT_TL = 0, LAYOUT_TR = 1, LAYOUT_BL = 2, LAYOUT_BR = 3 };
// Margins and the stored offsets, in the order they are kept.
enum { MARGIN_LEFT = 0, MARGIN_TOP = 1, MARGIN_RIGHT = 2, MARGIN_BOTTOM = 3 };

// One side of the sheet in preview pixels.
typedef struct _LAYOUTSIDE {
    RECT rcSheet;
    RECT rcPrintable;
    RECT rcFrame;
    RECT arcHandles[4];  // top left, top right, bottom left, bottom right
} LAYOUTSIDE;

// The dialog's state, kept in the page context and zeroed when it opens.
// Paper values in 0.1 mm; preview values in client pixels of the preview.
typedef struct _LAYOUTSTATE {
    DWORD dwFlags;  // LAYOUT_*
    POINT ptGrab;   // screen coordinates
    WORD wScale;    // pixels for the sheet's longer side
    POINT ptSnapFront;
    POINT ptSnapBack;
    LONG lSourceWidth, lSourceHeight;
    LONG lSheetWidth, lSheetHeight;
    WCHAR szSheetName[64];
    LONG alSourceMargins[4];  // MARGIN_*
    LONG alSheetMargins[4];
    LAYOUTSIDE front;
    LAYOUTSIDE back;
    // The preview's kept background drawing.
    HDC hdcBackground;
    HBITMAP hbmBackground;
    HPEN hSolidPen;
    HPEN hDotPen;
    HGDIOBJ hOldBitmap;
    HGDIOBJ hOldPen;
    HGDIOBJ hOldBrush;
    HWND hPreview;
    WNDPROC pfnPreviewProc;  // the preview's procedure before subclassing
} LAYOUTSTATE;

static_assert(sizeof(LAYOUTSTATE) <= PAGECTX_LAYOUT_BYTES, "the layout state fits its place in the page context");

// The layout state kept in the page context.
LAYOUTSTATE* LayoutStateOf(PAGECONTEXT* pCtx);

// The basic page's way into the dialog: runs it modally over hParent on the
// sheet's scratch copy; 1 when OK copied it to the working copy, 0 otherwise.
INT_PTR ShowLayoutDialog(PAGECONTEXT* pCtx, HWND hParent);

// The dialog procedure; the page context is the dialog parameter.
INT_PTR CALLBACK LayoutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// ---- the dialog's steps (the scratch copy is what they read and write)
void SetLayoutModeFlags(PAGECONTEXT* pCtx);
void ArrangeLayoutDialog(PAGECONTEXT* pCtx, HWND hDlg);
void SetLayoutEditLimits(PAGECONTEXT* pCtx, HWND hDlg);
void ShowLayoutUnits(PAGECONTEXT* pCtx, HWND hDlg);
void ShowLayoutPaperCaption(PAGECONTEXT* pCtx, HWND hDlg);
void ShowLayoutValues(PAGECONTEXT* pCtx, HWND hDlg, BOOL fRewriteAll);
// The edit's value in display units (0.1 mm or 0.01 inch; the zoom edit in
// percent); with fReformat limited and written back formatted.
LONG ParseLayoutEdit(PAGECONTEXT* pCtx, HWND hDlg, BOOL fReformat, int idEdit, int idUpDown);
// "-12.3" style text of a value in tenths (scale 10), hundredths (100) or whole.
void FormatFixedPoint(LPWSTR pszOut, LONG lValue, int nScale);
double SignedHalf(double x);
void ShiftDialogControl(int id, int dx, HWND hDlg);
void ClampZoom(PAGECONTEXT* pCtx);
BOOL IsImageOnPrintableArea(PAGECONTEXT* pCtx);
// Display units and the devmode's 0.1 mm.
LONG LayoutToDisplay(const PAGECONTEXT* pCtx, LONG lTenthsMm);
LONG LayoutFromDisplay(const PAGECONTEXT* pCtx, LONG lDisplay);
// The settling pass on the scratch copy, with the dialog's controls.
void ResolveScratchCopy(PAGECONTEXT* pCtx, HWND hDlg);
// Offset k of the scratch copy (aLayoutMargins order), held to +-1,000,000
// (0.1 mm) so no sheet's arithmetic can overflow with it; and its setter.
LONG LayoutOffset(const PAGECONTEXT* pCtx, int k);
void SetLayoutOffset(PAGECONTEXT* pCtx, int k, LONG lValue);
// x rounded half away from zero (held within the 32-bit range).
LONG RoundHalfAwayFromZero(double x);
// Pages per sheet that turn the sheet (2, 6 and 8).
BOOL IsNupOfTwoSixEight(WORD wNup);

// ---- the preview
LRESULT CALLBACK LayoutPreviewWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// With fInitial the papers, margins, scale and rectangles, else the frames
// only; with fInitial and no window only the paper values.
void ComputeLayoutGeometry(PAGECONTEXT* pCtx, HWND hDlg, BOOL fInitial);
void SetDragHandles(PAGECONTEXT* pCtx);
void ComputeSnapPoints(PAGECONTEXT* pCtx, HWND hDlg);
void ResizeOtherFrame(PAGECONTEXT* pCtx, POINT ptPointer);
void ZoomFromFrame(PAGECONTEXT* pCtx);
void DrawNupCellLines(PAGECONTEXT* pCtx, HDC hdc, COLORREF crColor, const RECT* prcFrame);
void DrawBindingHoles(PAGECONTEXT* pCtx, HWND hPreview, HDC hdc, COLORREF crColor);
// The source paper's printable width and height (0.1 mm).
LONG LayoutSourcePrintableWidth(const LAYOUTSTATE* pState);
LONG LayoutSourcePrintableHeight(const LAYOUTSTATE* pState);
// The rotated output papers of newer models, which turn the binding rule.
BOOL IsRotatedOutputPaper(LPCWSTR pszName);
