// The list view (SysListView32) in report view: columns with headers, rows
// of item and sub-item texts, item data and the selected and focused
// states. Every change of an item's state, by a program or a person, sends
// LVN_ITEMCHANGING (nonzero refuses) and LVN_ITEMCHANGED; a click also sends
// NM_CLICK, a double click NM_DBLCLK. Rows below the client area are
// reached by scrolling: the keys, LVM_ENSUREVISIBLE and the mouse wheel move
// the first row shown.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "user/user_class.h"

namespace {

// One item. texts[0] is the item's own text and texts[n] that of sub-item n. LVM_INSERTITEMW puts
// in the first text even when it is empty, and LVM_FINDITEMW relies on it being there. The vector
// may be shorter than the number of columns; missing texts read as empty and are not painted.
struct Row {
    std::vector<std::u16string> texts;
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
};

struct Column {
    std::u16string text;
    int cx = 60;
    int fmt = LVCFMT_LEFT;
};

// The state of one list view window. The font and image list are handles the program passed in,
// and nothing here destroys them. top is kept in range by ClampTop after scrolling and deleting.
struct List {
    std::vector<Column> cols;
    std::vector<Row> rows;
    HFONT font = nullptr;
    HIMAGELIST small = nullptr;
    DWORD exStyle = 0;
    bool focused = false;
    int top = 0;  // the first row shown
};

constexpr int kRow = 17;

// 19 pixels with a header, 0 with LVS_NOCOLUMNHEADER. Painting, hit testing and scrolling all take
// the height from here, so that they agree on where row top begins.
int HeaderHeight(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & LVS_NOCOLUMNHEADER) ? 0 : kRow + 2; }

// Whole rows that fit below the header.
int RowsShown(HWND h) {
    RECT cr;
    GetClientRect(h, &cr);
    // A client area 200 high with a header gives (200 - 19) / 17 = 10 rows. The minimum of 1 keeps
    // the scrolling sums meaningful in a window too small for any whole row.
    return std::max(1, (int)(cr.bottom - HeaderHeight(h)) / kRow);
}

// The last page stays full: with 30 rows and 10 shown, top goes no further than 20. When all rows
// fit, top is 0.
void ClampTop(HWND h, List* l) { l->top = std::clamp(l->top, 0, std::max(0, (int)l->rows.size() - RowsShown(h))); }

// Scrolls as little as needed for row i to be shown whole.
void EnsureVisible(HWND h, List* l, int i) {
    if (i < 0 || i >= (int)l->rows.size()) return;
    const int shown = RowsShown(h);
    if (i < l->top) l->top = i;
    // Puts row i at the bottom: with top 0 and 10 rows shown, row 15 gives top 6, so rows 6 to 15
    // are in view.
    if (i >= l->top + shown) l->top = i - shown + 1;
    ClampTop(h, l);
    InvalidateRect(h, nullptr, TRUE);
}

// Copies at most max - 1 UTF-16 units and then a terminator, so seven units into a buffer of 5
// become four and a zero. With no buffer or no room, nothing is written.
void CopyOut(const std::u16string& s, LPWSTR out, int max) {
    if (!out || max <= 0) return;
    size_t n = std::min(s.size(), (size_t)max - 1);
    std::copy(s.begin(), s.begin() + (ptrdiff_t)n, out);
    out[n] = 0;
}

// Changes item i's state under mask, with the two notifications.
bool SetState(HWND h, List* l, int i, UINT state, UINT mask) {
    Row& r = l->rows[(size_t)i];
    // Only bits in mask may change: a row both focused and selected (3), with mask LVIS_SELECTED
    // (2) and state 0, becomes 1. If the result equals the old state, no notification is sent and
    // the answer is true.
    UINT next = (r.state & ~mask) | (state & mask);
    if (next == r.state) return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = next;
    nm.uOldState = r.state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = r.param;
    // The parent's handler runs inside this call and may destroy the window or remove rows, so
    // both are checked before the list is read again. False means refused, or no longer possible.
    if (user::NotifyParent(h, &nm.hdr, LVN_ITEMCHANGING) || !IsWindow(h) || i >= (int)l->rows.size()) return false;
    // The row is looked up afresh, because a handler that inserted or deleted rows may have moved
    // the vector's storage and left r dangling.
    l->rows[(size_t)i].state = next;
    InvalidateRect(h, nullptr, TRUE);
    NMLISTVIEW done = nm;
    user::NotifyParent(h, &done.hdr, LVN_ITEMCHANGED);
    return true;
}

// A negative index means every row, as with LVM_SETITEMSTATE and -1. Each row then sends its own
// notifications and can be refused on its own. An index past the end does nothing.
void SetStateAll(HWND h, List* l, int i, UINT state, UINT mask) {
    if (i >= 0) {
        if (i < (int)l->rows.size()) SetState(h, l, i, state, mask);
        return;
    }
    for (int k = 0; k < (int)l->rows.size() && IsWindow(h); ++k) SetState(h, l, k, state, mask);
}

// A person's choice of row: only it selected and focused.
void Choose(HWND h, List* l, int i) {
    for (int k = 0; k < (int)l->rows.size() && IsWindow(h); ++k)
        if (k != i && (l->rows[(size_t)k].state & (LVIS_SELECTED | LVIS_FOCUSED)))
            SetState(h, l, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (IsWindow(h) && i >= 0 && i < (int)l->rows.size())
        SetState(h, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Draws the header cells, then the rows from top down. Column widths are summed as the header loop
// runs, even with no header shown, because the total gives the width of the selection bar.
void Paint(HWND h, List* l) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT cr;
    GetClientRect(h, &cr);
    user::FillSolid(hdc, cr, GetSysColor(COLOR_WINDOW));
    HFONT font = l->font ? l->font : user::DefaultFont();
    int hh = HeaderHeight(h);
    int x = 0;
    for (const Column& c : l->cols) {
        if (hh) {
            RECT r{x, 0, x + c.cx, hh};
            user::FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
            user::DrawFlatFrame(hdc, r, GetSysColor(COLOR_BTNSHADOW));
            r.left += 4;
            user::DrawLabel(hdc, font, c.text.c_str(), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, true);
        }
        x += c.cx;
    }
    for (int i = l->top; i < (int)l->rows.size(); ++i) {
        int y = hh + (i - l->top) * kRow;
        // Stops at the first row that starts below the client area. A row cut off by the bottom
        // edge is still drawn, though RowsShown does not count it.
        if (y >= cr.bottom) break;
        const Row& row = l->rows[(size_t)i];
        bool sel = (row.state & LVIS_SELECTED) != 0;
        if (sel) {
            RECT r{0, y, x, y + kRow};
            // Without the focus the selection stays visible in the button face colour, and its
            // text keeps the normal window text colour.
            user::FillSolid(hdc, r, GetSysColor(l->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        }
        int cx = 0;
        for (size_t c = 0; c < l->cols.size(); ++c) {
            // Leaves 4 pixels on the left and 2 on the right: a column 100 wide starting at 60 has
            // its text between 64 and 158.
            RECT r{cx + 4, y, cx + l->cols[c].cx - 2, y + kRow};
            if (c < row.texts.size()) {
                HGDIOBJ of = SelectObject(hdc, font);
                SetBkMode(hdc, TRANSPARENT);
                SetTextColor(hdc, GetSysColor(sel && l->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                DrawTextW(hdc, row.texts[c].c_str(), (int)row.texts[c].size(), &r,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
                SelectObject(hdc, of);
            }
            cx += l->cols[c].cx;
        }
    }
    EndPaint(h, &ps);
}

// State is made at WM_NCCREATE. Messages that reach the window earlier find none and take the
// default handling. WM_NCCREATE itself runs on to DefWindowProcW at the end, whose answer lets
// creation continue.
LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    List* l = user::State<List>(h);
    if (m == WM_NCCREATE) l = user::MakeState<List>(h);
    if (!l) return DefWindowProcW(h, m, wp, lp);
    // The row count on entry. A notification can change the number of rows, so code that touches a
    // row after one compares with rows.size() again.
    int n = (int)l->rows.size();
    switch (m) {
    case LVM_INSERTCOLUMNW: {
        const auto* c = (const LVCOLUMNW*)lp;
        if (!c) return -1;
        Column col;
        if (c->mask & LVCF_TEXT) col.text = c->pszText ? c->pszText : u"";
        if (c->mask & LVCF_WIDTH) col.cx = c->cx;
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        // An index past the end appends, and the answer is the place really used, not the one
        // asked for.
        int at = std::clamp((int)wp, 0, (int)l->cols.size());
        l->cols.insert(l->cols.begin() + at, col);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LVM_SETCOLUMNWIDTH:
        if ((int)wp < 0 || (int)wp >= (int)l->cols.size()) return FALSE;
        // The width is read as a signed 16-bit number, and a negative one becomes 0.
        l->cols[wp].cx = std::max(0, (int)(short)LOWORD(lp));
        return TRUE;
    case LVM_GETCOLUMNWIDTH: return (int)wp >= 0 && (int)wp < (int)l->cols.size() ? l->cols[wp].cx : 0;
    case LVM_INSERTITEMW: {
        const auto* it = (const LVITEMW*)lp;
        // Only whole items can be inserted; sub-item texts are set afterwards with LVM_SETITEMW or
        // LVM_SETITEMTEXTW.
        if (!it || it->iSubItem != 0) return -1;
        Row r;
        r.texts.push_back((it->mask & LVIF_TEXT) && it->pszText ? it->pszText : u"");
        if (it->mask & LVIF_IMAGE) r.image = it->iImage;
        if (it->mask & LVIF_PARAM) r.param = it->lParam;
        // The starting state is stored directly, so an item inserted as selected sends no
        // LVN_ITEMCHANGING or LVN_ITEMCHANGED.
        if (it->mask & LVIF_STATE) r.state = it->state & it->stateMask;
        // Asking for place 1000 in a list of 3 rows inserts at 3, which is also what is returned.
        int at = std::clamp(it->iItem, 0, n);
        l->rows.insert(l->rows.begin() + at, r);
        NMLISTVIEW nm{};
        nm.iItem = at;
        user::NotifyParent(h, &nm.hdr, LVN_INSERTITEM);
        if (IsWindow(h)) InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
        auto* it = (LVITEMW*)lp;
        // The two messages name the row differently: LVM_SETITEMTEXTW in wp, LVM_SETITEMW in the
        // structure. A null structure gives -1 here and is refused below.
        int i = m == LVM_SETITEMTEXTW ? (int)wp : (it ? it->iItem : -1);
        if (!it || i < 0 || i >= n || it->iSubItem < 0) return FALSE;
        Row& r = l->rows[(size_t)i];
        if (m == LVM_SETITEMTEXTW || (it->mask & LVIF_TEXT)) {
            // Setting sub-item 3 of a row with one text grows it to four, leaving 1 and 2 empty.
            // No column needs to exist for the text to be kept.
            if ((size_t)it->iSubItem >= r.texts.size()) r.texts.resize((size_t)it->iSubItem + 1);
            r.texts[(size_t)it->iSubItem] = it->pszText ? it->pszText : u"";
        }
        // Image, item data and state belong to the item as a whole, so they are taken only when
        // sub-item 0 is addressed.
        if (m == LVM_SETITEMW && it->iSubItem == 0) {
            if (it->mask & LVIF_IMAGE) r.image = it->iImage;
            if (it->mask & LVIF_PARAM) r.param = it->lParam;
            if (it->mask & LVIF_STATE) SetState(h, l, i, it->state, it->stateMask);
        }
        if (IsWindow(h)) InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMW:
    case LVM_GETITEMTEXTW: {
        auto* it = (LVITEMW*)lp;
        int i = m == LVM_GETITEMTEXTW ? (int)wp : (it ? it->iItem : -1);
        if (!it || i < 0 || i >= n || it->iSubItem < 0) return m == LVM_GETITEMW ? FALSE : 0;
        const Row& r = l->rows[(size_t)i];
        std::u16string text = (size_t)it->iSubItem < r.texts.size() ? r.texts[(size_t)it->iSubItem] : u"";
        if (m == LVM_GETITEMTEXTW) {
            CopyOut(text, it->pszText, it->cchTextMax);
            // Counts the units that fit, without the terminator: a text of seven with cchTextMax 5
            // answers 4, and with cchTextMax 0 it answers 0.
            return (LRESULT)std::min(text.size(), (size_t)std::max(0, it->cchTextMax - 1));
        }
        if (it->mask & LVIF_TEXT) CopyOut(text, it->pszText, it->cchTextMax);
        if (it->mask & LVIF_IMAGE) it->iImage = r.image;
        if (it->mask & LVIF_PARAM) it->lParam = r.param;
        if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* it = (const LVITEMW*)lp;
        if (!it) return FALSE;
        SetStateAll(h, l, (int)wp, it->state, it->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: return (int)wp >= 0 && (int)wp < n ? l->rows[wp].state & (UINT)lp : 0;
    case LVM_GETITEMCOUNT: return n;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(l->rows.begin(), l->rows.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
        // All the wanted bits must be set on the row. With neither flag given, want is 0 and the
        // next row matches whatever its state.
        UINT want = (UINT)lp & (LVNI_SELECTED | LVNI_FOCUSED);
        // The search starts after wp, so -1 begins at row 0, and passing the last answer back in
        // walks through the matches.
        for (int i = (int)wp + 1; i < n; ++i)
            if ((l->rows[(size_t)i].state & want) == want) return i;
        return -1;
    }
    case LVM_FINDITEMW: {
        const auto* f = (const LVFINDINFOW*)lp;
        if (!f) return -1;
        // Starts after wp, as LVM_GETNEXTITEM does. With both flags set, either match is enough.
        // The string must equal the item's first text exactly, case included.
        for (int i = (int)wp + 1; i < n; ++i) {
            const Row& r = l->rows[(size_t)i];
            if ((f->flags & LVFI_PARAM) && r.param == f->lParam) return i;
            if ((f->flags & LVFI_STRING) && f->psz && r.texts[0] == f->psz) return i;
        }
        return -1;
    }
    case LVM_DELETEITEM: {
        if ((int)wp < 0 || (int)wp >= n) return FALSE;
        NMLISTVIEW nm{};
        nm.iItem = (int)wp;
        nm.lParam = l->rows[wp].param;
        // Sent while the row still exists, with its item data, so the parent can read the item or
        // release what param refers to. The index is checked again afterwards, since the handler
        // may have removed rows.
        user::NotifyParent(h, &nm.hdr, LVN_DELETEITEM);
        if (!IsWindow(h) || (int)wp >= (int)l->rows.size()) return FALSE;
        l->rows.erase(l->rows.begin() + (ptrdiff_t)wp);
        // With 30 rows, 10 shown and top 20, deleting one leaves room for top 19 at most.
        ClampTop(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        // One notification with item -1 stands for the whole list; no LVN_DELETEITEM follows for
        // the single rows.
        NMLISTVIEW nm{};
        nm.iItem = -1;
        user::NotifyParent(h, &nm.hdr, LVN_DELETEALLITEMS);
        if (!IsWindow(h)) return FALSE;
        l->rows.clear();
        l->top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        if ((int)wp < 0 || (int)wp >= n) return FALSE;
        EnsureVisible(h, l, (int)wp);
        return TRUE;
    case WM_MOUSEWHEEL:
        // One notch (120) moves three rows, and a positive delta scrolls towards the start.
        // Multiplying before dividing keeps part notches alive: a delta of 60 gives 180 / 120 = 1
        // row.
        l->top -= 3 * (SHORT)HIWORD(wp) / WHEEL_DELTA;
        ClampTop(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LVM_SETIMAGELIST: {
        HIMAGELIST old = l->small;
        l->small = (HIMAGELIST)lp;
        return (LRESULT)old;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = l->exStyle;
        // A mask of 0 means all bits are replaced. Otherwise only masked bits change: 0x21 with
        // mask 0x20 and value 0 becomes 0x01.
        DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
        l->exStyle = (l->exStyle & ~mask) | ((DWORD)lp & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l->exStyle;
    case WM_SETFONT: l->font = (HFONT)wp; return 0;
    case WM_GETFONT: return (LRESULT)l->font;
    // Without this a dialog would use the arrow keys to move between controls, and WM_KEYDOWN here
    // would not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        l->focused = m == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        NMHDR hdr{};
        user::NotifyParent(h, &hdr, l->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Taking the focus sends messages and a notification before it returns, and their handlers
        // may destroy the window, hence the check that follows.
        if (GetFocus() != h) SetFocus(h);
        if (!IsWindow(h)) return 0;
        int y = (SHORT)HIWORD(lp) - HeaderHeight(h);
        // With a header and top 5, a click at y 60 gives (60 - 19) / 17 = 2, so row 7. A click on
        // the header gives -1. There, or below the last row, the selection stays, but the click is
        // still notified.
        int i = y >= 0 ? l->top + y / kRow : -1;
        if (i >= 0 && i < n) Choose(h, l, i);
        if (!IsWindow(h)) return 0;
        NMHDR hdr{};
        user::NotifyParent(h, &hdr, m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        // -1 when no row has the focus, so Down and Up both begin at row 0. In an empty list Down
        // gives -1 and does nothing, while Up gives 0, which Choose and EnsureVisible reject as
        // out of range.
        int cur = (int)SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
        int next = -1;
        if (wp == VK_DOWN) next = std::min(n - 1, cur + 1);
        if (wp == VK_UP) next = std::max(0, cur - 1);
        if (wp == VK_HOME && n) next = 0;
        if (wp == VK_END && n) next = n - 1;
        if (next >= 0) {
            Choose(h, l, next);
            // Scrolls even when the parent refused the change of state, as long as the window is
            // still there.
            if (IsWindow(h)) EnsureVisible(h, l, next);
        }
        return 0;
    }
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, l); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

// Tooltips: the tools are kept and counted, their tips never pop up (no
// hovering pointer waits in a headless session).
struct Tips {
    std::vector<TTTOOLINFOW> tools;
    std::vector<std::u16string> texts;
    bool active = true;
};

LRESULT CALLBACK TipsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Tips* t = user::State<Tips>(h);
    if (m == WM_NCCREATE) t = user::MakeState<Tips>(h);
    if (!t) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case TTM_ADDTOOLW: {
        const auto* ti = (const TTTOOLINFOW*)lp;
        if (!ti) return FALSE;
        t->tools.push_back(*ti);
        // lpszText may be a real string, the callback marker or a resource number. Only a real
        // string may be read; the others are kept as an empty text.
        bool real = ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText);
        // The text is copied because the structure saved above holds only the caller's pointer,
        // which need not outlive the message.
        t->texts.push_back(real ? ti->lpszText : u"");
        return TRUE;
    }
    // Removes the first match only. Adding does not look for duplicates, so a tool added twice has
    // to be deleted twice.
    case TTM_DELTOOLW: {
        const auto* ti = (const TTTOOLINFOW*)lp;
        for (size_t i = 0; ti && i < t->tools.size(); ++i)
            if (t->tools[i].hwnd == ti->hwnd && t->tools[i].uId == ti->uId) {
                t->tools.erase(t->tools.begin() + (ptrdiff_t)i);
                t->texts.erase(t->texts.begin() + (ptrdiff_t)i);
                break;
            }
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        const auto* ti = (const TTTOOLINFOW*)lp;
        for (size_t i = 0; ti && i < t->tools.size(); ++i)
            if (t->tools[i].hwnd == ti->hwnd && t->tools[i].uId == ti->uId && ti->lpszText &&
                !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACKW)
                t->texts[i] = ti->lpszText;
        return 0;
    }
    case TTM_GETTEXTW: {
        auto* ti = (TTTOOLINFOW*)lp;
        for (size_t i = 0; ti && i < t->tools.size(); ++i)
            if (t->tools[i].hwnd == ti->hwnd && t->tools[i].uId == ti->uId && ti->lpszText)
                CopyOut(t->texts[i], ti->lpszText, wp ? (int)wp : 80);
        return 0;
    }
    case TTM_GETTOOLCOUNT: return (LRESULT)t->tools.size();
    case TTM_ACTIVATE: t->active = wp != 0; return 0;
    // No width is stored, so the answer is -1 whatever was set before.
    case TTM_SETMAXTIPWIDTH: return -1;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() {
    user::RegisterControlClass(WC_LISTVIEWW, ListProc);
    user::RegisterControlClass(TOOLTIPS_CLASSW, TipsProc);
}
// Built during static initialisation, which hands Register over without any call from the program.
user::ClassRegistrar s_reg(Register);

}  // namespace

// The classes are there from the start; these only check their argument.
WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
WINBASEAPI void WINAPI InitCommonControls(void) {}
