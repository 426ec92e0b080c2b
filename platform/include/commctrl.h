// The common controls: image lists, up-down, trackbar, tree view, list view
// (report view), tab control and tooltips, with their messages,
// notifications and records in the x64 layout. Written from the public
// reference. Includes the property sheets (prsht.h) as Windows' header does.
#pragma once

#include <cstddef>

#include "prsht.h"
#include "windef.h"
#include "wingdi.h"
#include "winuser.h"

// Declares the binary interface that programs and the controls share: class names, style bits,
// message numbers, notification codes and the records whose addresses travel in LPARAM. A caller
// creates a window of a class, sends it messages numbered from that control's base, and hears back
// through WM_NOTIFY with a record that begins with an NMHDR. Item records carry a mask that says
// which of their other fields count. The static_asserts pin sizes and offsets, so a moved or
// retyped field stops the build instead of shifting what the other side reads.
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight bits above, 0x01 through 0x80; the groups below it have to be asked for
// separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
WINBASEAPI void WINAPI InitCommonControls(void);

// Common notification codes.
#define NM_FIRST (0U - 0U)
// NM_FIRST is an unsigned zero, so these codes wrap down from the top of the UINT range: NM_CLICK
// is 0xFFFFFFFE. The controls' own blocks start lower (LVN at -100, TVN at -400, TCN at -550, UDN
// at -721) and do not overlap, so one switch on NMHDR.code can serve them all.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// The shared messages sit above the bases of the list view (0x1000), tree view (0x1100) and tab
// control (0x1300), so they clash with none of those.
#define CCM_FIRST 0x2000
#define CCM_SETUNICODEFORMAT (CCM_FIRST + 5)
#define CCM_GETUNICODEFORMAT (CCM_FIRST + 6)

// The top byte of both values is nonzero, which RGB() never produces, so neither can be mistaken
// for a real colour.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// ---------------------------------------------------------------- image lists
struct _IMAGELIST;
// The struct is declared without a body, so callers can hold and pass the handle but not
// dereference it, and the compiler rejects an HTREEITEM in its place.
typedef struct _IMAGELIST* HIMAGELIST;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// From here to ILC_COLOR32 the value is the number of bits per pixel itself (0x18 is 24), so pick
// one and do not combine them: ILC_COLOR8 | ILC_COLOR16 gives ILC_COLOR24. ILC_MASK uses bit 0 and
// may be added to a depth.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_OVERLAYMASK 0x00000F00
// Moves an overlay number into bits 8 to 11, the field ILD_OVERLAYMASK covers: 2 becomes 0x200.
// Only 1 to 15 fit; 16 gives 0x1000, which lies outside the mask. TVIS_OVERLAYMASK and
// LVIS_OVERLAYMASK cover the same bits, so the result also serves as an item state.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
WINBASEAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
WINBASEAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
// Index -1 means append rather than replace, so both operations share one function.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
// Here -1 stands for all images, so an unchecked "not found" index passed to ImageList_Remove
// would empty the list.
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
WINBASEAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
WINBASEAPI HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);

// ---------------------------------------------------------------- up-down
#define UPDOWN_CLASSW u"msctls_updown32"

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

#define UD_MAXVAL 0x7fff
// The range is symmetric, -32767 to 32767, and both ends fit the signed 16-bit halves that
// UDM_SETRANGE packs into LPARAM.
#define UD_MINVAL (-UD_MAXVAL)

// The upper limit goes in the low word of LPARAM and the lower limit in the high word, the reverse
// of TBM_SETRANGE.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The 32-bit forms are needed for limits or positions that do not fit in 16 bits. This one takes
// the lower limit in wParam and the upper in lParam, with no packing.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

// One step of an acceleration table: once the arrow has been held for nSec seconds, the position
// moves by nInc. With {0, 1} and {2, 5} it moves by 1 at first and by 5 after two seconds, so
// entries go in ascending order of nSec.
typedef struct _UDACCEL {
    UINT nSec;
    UINT nInc;
} UDACCEL, *LPUDACCEL;

#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// Describes a change that has not happened yet: iPos is the current position and iDelta the
// proposed step, which the parent may alter or refuse by returning nonzero.
typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
// NMHDR ends with four bytes of padding and takes 24, so iPos is at 24 and iDelta at 28.
static_assert(sizeof(NMUPDOWN) == 32, "NMUPDOWN is 32 bytes on x64");

// ---------------------------------------------------------------- trackbar
#define TRACKBAR_CLASSW u"msctls_trackbar32"

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// TBS_HORZ, TBS_BOTTOM and TBS_RIGHT are zero, so they cannot be tested with &; check that the
// opposite bit is absent. TBS_TOP and TBS_LEFT share bit 0x0004, and TBS_VERT decides which of the
// two it means.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// LPARAM holds the minimum in its low word and the maximum in its high word, so limits beyond 16
// bits need TBM_SETRANGEMIN and TBM_SETRANGEMAX, which take a whole LPARAM each.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)

// These arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL and have the same values as
// the SB_ codes, so a scroll bar handler can read them unchanged.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---------------------------------------------------------------- tree view
#define WC_TREEVIEWW u"SysTreeView32"

struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
// Selects iIntegral, which exists only in TVITEMEXW. Setting it on a plain TVITEMW would have the
// reader look past the record's 56 bytes.
#define TVIF_INTEGRAL 0x0080

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold a one-based state image index, with 0 for no image: index 2 is stored as
// 0x2000. With TVS_CHECKBOXES, 1 is the unchecked box and 2 the checked one.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Stored in place of a value, -1 makes the control ask its parent through TVN_GETDISPINFOW when it
// needs the value.
#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)
// An all-ones pointer that marks text to be asked for on demand. Code that receives a pszText must
// compare with it before reading the string.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)

// One record serves both to set and to get an item. When getting text, pszText must point to the
// caller's buffer and cchTextMax give its size in characters. State changes touch only the bits in
// stateMask: with TVIF_STATE and both state and stateMask set to TVIS_BOLD, the item turns bold
// and keeps its expansion and selection.
typedef struct tagTVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMW, *LPTVITEMW;
// Four bytes of padding follow mask, which puts hItem at 8, pszText at 24, the four ints at 32 to
// 47 and lParam at 48.
static_assert(sizeof(TVITEMW) == 56, "TVITEMW is 56 bytes on x64");
static_assert(offsetof(TVITEMW, pszText) == 24 && offsetof(TVITEMW, lParam) == 48);

// Repeats the fields of TVITEMW in the same order, so its first 56 bytes can be read as either
// record. Keep the two in step.
typedef struct tagTVITEMEXW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
} TVITEMEXW, *LPTVITEMEXW;
static_assert(sizeof(TVITEMEXW) == 80, "TVITEMEXW is 80 bytes on x64");

// These four are markers, not items. The negative value widens to pointer size, giving
// 0xFFFFFFFFFFFF0000 for TVI_ROOT and the next three values for the others. Test for them before
// following an HTREEITEM as a pointer.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

// The union lets callers fill either the short or the extended item at offset 16. A caller that
// filled only item has set nothing past byte 72, so the extra fields may be used only when the
// mask asks for them.
typedef struct tagTVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    union {
        TVITEMEXW itemex;
        TVITEMW item;
    };
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;
static_assert(sizeof(TVINSERTSTRUCTW) == 96, "TVINSERTSTRUCTW is 96 bytes on x64");
static_assert(offsetof(TVINSERTSTRUCTW, item) == 16);

#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so a test with & TVE_EXPAND also matches a toggle. Compare the
// two low bits as a number.
#define TVE_TOGGLE 0x0003

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
// The caret is the selected item. The code works both ways: TVM_GETNEXTITEM reads the selection
// with it and TVM_SELECTITEM sets it.
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

// The caller fills pt in client coordinates; the control answers in flags and hItem.
typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;
static_assert(sizeof(TVHITTESTINFO) == 24);

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Comes to 0x0046 and is meant for testing with &. The indent, the expand button and the space to
// the right are left out, so a click on the button does not count as a click on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)

// For selection changes, NMTREEVIEWW.action holds one of these; for the expanding notifications it
// holds a TVE_ code instead.
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVN_FIRST (0U - 400U)
#define TVN_KEYDOWN (TVN_FIRST - 12)
// The "ING" notifications come before the change, and a nonzero return stops it; the "ED" ones
// come after, when it is too late to refuse.
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_DELETEITEMW (TVN_FIRST - 58)

typedef struct tagNMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
} NMTREEVIEWW, *LPNMTREEVIEWW;
// The 24-byte header and action end at 28, and padding moves itemOld to 32. Two items of 56 bytes
// then put itemNew at 88 and ptDrag at 144.
static_assert(sizeof(NMTREEVIEWW) == 152, "NMTREEVIEWW is 152 bytes on x64");
static_assert(offsetof(NMTREEVIEWW, itemOld) == 32 && offsetof(NMTREEVIEWW, itemNew) == 88);

#pragma pack(push, 1)
// Byte packing puts flags at offset 26, right behind the two-byte wVKey, for 30 bytes in all. With
// natural alignment it would move to 28 and readers of the packed layout would get the wrong bits.
typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;
#pragma pack(pop)

#define TreeView_InsertItem(hwnd, lpis) (HTREEITEM) SendMessageW(hwnd, TVM_INSERTITEMW, 0, (LPARAM)(lpis))
// The relation goes in wParam and the starting item in lParam. The getters below build on this
// macro and pass NULL where the code, such as TVGN_ROOT or TVGN_CARET, needs no starting item.
#define TreeView_GetNextItem(hwnd, hitem, code) \
    (HTREEITEM) SendMessageW(hwnd, TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(hitem))
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
#define TreeView_GetChild(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXT)
#define TreeView_Select(hwnd, hitem, code) (BOOL) SendMessageW(hwnd, TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(hitem))
#define TreeView_SelectItem(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_CARET)
#define TreeView_Expand(hwnd, hitem, code) (BOOL) SendMessageW(hwnd, TVM_EXPAND, (WPARAM)(code), (LPARAM)(hitem))
#define TreeView_GetItem(hwnd, pitem) (BOOL) SendMessageW(hwnd, TVM_GETITEMW, 0, (LPARAM)(pitem))
#define TreeView_SetItem(hwnd, pitem) (BOOL) SendMessageW(hwnd, TVM_SETITEMW, 0, (LPARAM)(pitem))
// Despite its name, iImage is sent as the kind of list, TVSIL_NORMAL or TVSIL_STATE, not as an
// image index. The result is the list that was set before.
#define TreeView_SetImageList(hwnd, himl, iImage) \
    (HIMAGELIST) SendMessageW(hwnd, TVM_SETIMAGELIST, iImage, (LPARAM)(himl))
#define TreeView_GetCount(hwnd) (UINT) SendMessageW(hwnd, TVM_GETCOUNT, 0, 0)
// Deleting TVI_ROOT deletes every item, so no loop over the top level is needed.
#define TreeView_DeleteAllItems(hwnd) (BOOL) SendMessageW(hwnd, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT)

// ---------------------------------------------------------------- list view
#define WC_LISTVIEWW u"SysListView32"

// The view is a two-bit number, not a set of flags. LVS_LIST (3) contains the bit of LVS_REPORT
// (1), so compare (style & LVS_TYPEMASK) with the wanted view.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// These are set with LVM_SETEXTENDEDLISTVIEWSTYLE, not passed as the window's extended style at
// creation, where the same bits mean other things.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIF_INDENT 0x00000010

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00

// LVM_GETNEXTITEM looks after the index it is given, so start with -1 to include item 0 and feed
// each result back until -1 returns.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

// iItem is the row and iSubItem the column, where 0 is the item itself. As in TVITEMW, mask
// selects fields and stateMask limits which state bits change.
typedef struct tagLVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    PUINT puColumns;
    int* piColFmt;
    int iGroup;
} LVITEMW, *LPLVITEMW;
// Five four-byte fields and four bytes of padding put pszText at 24. The pointer after cColumns
// and the end of the record are padded as well.
static_assert(sizeof(LVITEMW) == 88, "LVITEMW is 88 bytes on x64");
static_assert(offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, lParam) == 40);

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

// The LVCF_ flags above select fmt, cx, pszText and iSubItem. The fields from iImage on have no
// flag here but keep the record at its full 56 bytes.
typedef struct tagLVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
} LVCOLUMNW, *LPLVCOLUMNW;
static_assert(sizeof(LVCOLUMNW) == 56, "LVCOLUMNW is 56 bytes on x64");
static_assert(offsetof(LVCOLUMNW, pszText) == 16);

// flags chooses what is compared: LVFI_PARAM matches lParam and LVFI_STRING matches psz.
typedef struct tagLVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOW, *LPFINDINFOW;
static_assert(sizeof(LVFINDINFOW) == 40);

#define LVM_FIRST 0x1000
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
// Takes the index in wParam, with -1 for all items, and reads just state and stateMask from the
// LVITEMW.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_KEYDOWN (LVN_FIRST - 55)

// To catch an item becoming selected, check that uChanged has LVIF_STATE, that uNewState has
// LVIS_SELECTED and that uOldState lacks it. Focus changes arrive through the same notification.
typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
static_assert(sizeof(NMLISTVIEW) == 64, "NMLISTVIEW is 64 bytes on x64");

// ---------------------------------------------------------------- tab control
#define WC_TABCONTROLW u"SysTabControl32"

#define TCS_TABS 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
// The tab flags are numbered differently from the tree and list ones: 0x0008 means lParam here but
// state in TVIF_ and LVIF_, so the families cannot be exchanged.
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

typedef struct tagTCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;
static_assert(sizeof(TCITEMW) == 40, "TCITEMW is 40 bytes on x64");
static_assert(offsetof(TCITEMW, pszText) == 16 && offsetof(TCITEMW, lParam) == 32);

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
// wParam gives the direction: TRUE turns a display area into the window rectangle around it, FALSE
// turns a window rectangle into the display area inside.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

#define TabCtrl_GetCurSel(hwnd) (int)SendMessageW(hwnd, TCM_GETCURSEL, 0, 0)
#define TabCtrl_GetItemCount(hwnd) (int)SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0)

// ---------------------------------------------------------------- tooltips
#define TOOLTIPS_CLASSW u"tooltips_class32"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

// With this flag uId holds the tool's window handle instead of a number chosen by the caller.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010

// WM_USER numbers have meaning only within a window class: WM_USER + 1 is also TBM_GETRANGEMIN, so
// sending one to the wrong kind of window runs a different command.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)

// hwnd and uId together identify a tool, so TTM_DELTOOLW needs the same pair that TTM_ADDTOOLW was
// given.
typedef struct tagTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
} TTTOOLINFOW, *LPTTTOOLINFOW, TOOLINFOW;
static_assert(sizeof(TTTOOLINFOW) == 72, "TTTOOLINFOW is 72 bytes on x64");
