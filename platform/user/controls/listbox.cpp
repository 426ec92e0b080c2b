// The list box class, and the "ComboLBox" list a combo box drops: items
// with texts and data, sorting, single and multiple selection, owner-drawn
// items (WM_MEASUREITEM while the control is created, WM_DRAWITEM, and
// WM_DELETEITEM). LB_SETCURSEL and the other program calls send nothing; a
// click or a key sends LBN_SELCHANGE (with LBS_NOTIFY), a double click
// LBN_DBLCLK. A combo's list reports to its combo box instead. With
// LBS_USETABSTOPS a tab in an item's text moves on to the next tab stop
// (LB_SETTABSTOPS, in dialog units; one stop repeats, none means every 32).
#include <algorithm>
#include <string>
#include <vector>

#include "user/controls/listbox.h"
#include "user/user_class.h"

namespace {

// Keeps the items of each list window in a vector and answers the LB_ messages, input and painting
// from it. Clicks and keys go through PersonSelects, which updates the selection and then reports
// through SelChanged; program messages write the selection directly and so stay silent. Painting
// and hit testing both walk down from the top item by the same height rule, and must agree on it.
// Owner-drawn items add a conversation with the window that OwnerOf names, which measures, draws
// and hears of deleted items. WM_CREATE sets the item height, before items are added.
struct Item {
    std::u16string text;
    // In an owner-drawn list without LBS_HASSTRINGS this is the lParam the item was added with,
    // and text stays empty.
    ULONG_PTR data = 0;
    // Zero means the item has no height of its own and the list's itemHeight applies.
    UINT height = 0;
    // Used by multiple-selection lists only; a single-selection list goes by cur.
    bool selected = false;
};

struct ListBox {
    std::vector<Item> items;
    int cur = -1;  // the selection (single) or the caret (multiple)
    // The index of the first item shown, so scrolling moves by whole items.
    int top = 0;
    // A placeholder until WM_CREATE measures the font or asks the owner.
    UINT itemHeight = 16;
    HFONT font = nullptr;
    HWND combo = nullptr;  // the combo box this list belongs to
    bool captured = false;
    std::vector<int> tabStops;  // dialog units
};

DWORD Style(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE); }
bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list holds texts only when LBS_HASSTRINGS asks for them; otherwise its items are
// bare values.
bool HasStrings(HWND h) { return !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }
bool Multi(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int Lower(int c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }
bool PrefixOf(const std::u16string& s, const std::u16string& p, bool exact) {
    // The length test keeps the loop inside s. An empty prefix matches each text unless an exact
    // match is asked for.
    if (exact ? s.size() != p.size() : s.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (Lower(s[i]) != Lower(p[i])) return false;
    return true;
}

// The window that hears about the list: its combo box's parent speaks of
// the combo box (ODT_COMBOBOX and its id).
HWND OwnerOf(HWND h, ListBox* lb, UINT* ctlType, UINT* ctlId) {
    if (lb->combo) {
        *ctlType = ODT_COMBOBOX;
        *ctlId = (UINT)GetDlgCtrlID(lb->combo);
        return GetParent(lb->combo);
    }
    *ctlType = ODT_LISTBOX;
    *ctlId = (UINT)GetDlgCtrlID(h);
    return GetParent(h);
}

UINT Measure(HWND h, ListBox* lb, UINT itemId, ULONG_PTR data) {
    UINT type, id;
    HWND owner = OwnerOf(h, lb, &type, &id);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = type;
    mis.CtlID = id;
    mis.itemID = itemId;
    RECT rc;
    GetClientRect(h, &rc);
    mis.itemWidth = (UINT)rc.right;
    // Filled in before asking, so an owner that leaves the structure alone gets the list's present
    // height.
    mis.itemHeight = lb->itemHeight;
    mis.itemData = data;
    if (owner) SendMessageW(owner, WM_MEASUREITEM, id, (LPARAM)&mis);
    return mis.itemHeight;
}

void DeleteNotice(HWND h, ListBox* lb, int index) {
    // Must be called while the item is still in the vector, since the notice carries its data.
    // Lists that are not owner-drawn send nothing.
    if (!OwnerDraw(h) || index < 0 || index >= (int)lb->items.size()) return;
    UINT type, id;
    HWND owner = OwnerOf(h, lb, &type, &id);
    DELETEITEMSTRUCT dis{type, id, (UINT)index, lb->combo ? lb->combo : h, lb->items[index].data};
    if (owner) SendMessageW(owner, WM_DELETEITEM, id, (LPARAM)&dis);
}

// Counts from the top item: with top 2 and heights of 16, item 5 is at 48. An item above the top
// also gives 0, so callers must test for that first.
int ItemTop(ListBox* lb, int index) {
    int y = 0;
    for (int i = lb->top; i < index && i < (int)lb->items.size(); ++i)
        y += lb->items[i].height ? lb->items[i].height : lb->itemHeight;
    return y;
}

// Returns -1 above the first shown item and below the last one. With heights of 16, y 20 hits the
// second item shown.
int ItemAt(ListBox* lb, int y) {
    int top = 0;
    for (int i = lb->top; i < (int)lb->items.size(); ++i) {
        int hgt = lb->items[i].height ? lb->items[i].height : lb->itemHeight;
        if (y >= top && y < top + hgt) return i;
        top += hgt;
    }
    return -1;
}

void SelChanged(HWND h, ListBox* lb) {
    if (lb->combo) {
        // The combo box gets the new index whether or not the list has LBS_NOTIFY.
        SendMessageW(lb->combo, user::kComboListSelChanged, (WPARAM)lb->cur, 0);
        return;
    }
    if (Style(h) & LBS_NOTIFY) user::NotifyParent(h, LBN_SELCHANGE);
}

// A person moved the selection to index.
void PersonSelects(HWND h, ListBox* lb, int index) {
    // Also turns away the -1 that ItemAt gives for a click on empty space.
    if (index < 0 || index >= (int)lb->items.size()) return;
    bool changed;
    if (Multi(h)) {
        // In a multiple-selection list each pick toggles the item, so it always counts as a
        // change.
        lb->items[index].selected = !lb->items[index].selected;
        changed = true;
    } else {
        // Picking the item that is already selected sends no notice.
        changed = lb->cur != index;
    }
    lb->cur = index;
    InvalidateRect(h, nullptr, TRUE);
    // Comes last: the receiver finds the new index already in place, and it may destroy the list,
    // so nothing here is touched afterwards.
    if (changed) SelChanged(h, lb);
}

// The pixel position of the tab stop after x (pixels from the text's start).
int NextTabStop(HWND h, ListBox* lb, int x) {
    // A rectangle 4 dialog units wide comes back as the pixel width of 4 units, which the
    // conversion below scales from.
    RECT r{0, 0, 4, 8};
    if (!MapDialogRect(GetParent(h), &r) || r.right <= 0) {
        // When the parent is not a dialog the system's base units serve; their low word is also
        // the pixel width of 4 horizontal units.
        LONG units = GetDialogBaseUnits();
        r.right = LOWORD(units);
    }
    auto pixels = [&](int dlu) { return MulDiv(dlu, r.right, 4); };
    if (lb->tabStops.size() > 1) {
        // Takes the first stop strictly beyond x. The stops are expected in rising order; past the
        // last one, the multiples below take over.
        for (int stop : lb->tabStops)
            if (pixels(stop) > x) return pixels(stop);
    }
    const int every = pixels(lb->tabStops.empty() ? 32 : lb->tabStops.back());
    // A stop of zero would divide by zero; one pixel onward still makes progress.
    if (every <= 0) return x + 1;
    // If 4 units are 6 pixels, the default 32 units are 48 pixels: x 50 gives 96, and x 48 also
    // gives 96, as a tab always moves on.
    return (x / every + 1) * every;
}

// An item's text, its tab-separated parts at their tab stops.
void DrawItemText(HWND h, ListBox* lb, HDC hdc, const std::u16string& text, RECT tr) {
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (!(Style(h) & LBS_USETABSTOPS) || text.find(u'\t') == std::u16string::npos) {
        DrawTextW(hdc, text.c_str(), (int)text.size(), &tr, flags);
        return;
    }
    const int left = tr.left;
    size_t start = 0;
    int x = 0;
    // The equal case lets a text that ends in a tab finish with one empty part, which then leaves
    // the loop.
    while (start <= text.size()) {
        size_t tab = text.find(u'\t', start);
        std::u16string part = text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
        RECT pr = tr;
        pr.left = left + x;
        // A part that starts past the right edge is not drawn, but the loop goes on to the end of
        // the text.
        if (pr.left < tr.right) DrawTextW(hdc, part.c_str(), (int)part.size(), &pr, flags);
        SIZE sz{};
        GetTextExtentPoint32W(hdc, part.c_str(), (int)part.size(), &sz);
        if (tab == std::u16string::npos) break;
        // Stops are measured from the start of the whole text, not of the part, so columns line up
        // from item to item.
        x = NextTabStop(h, lb, x + sz.cx);
        start = tab + 1;
    }
}

void Paint(HWND h, ListBox* lb) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bg = user::ControlColor(lb->combo ? lb->combo : h, hdc, WM_CTLCOLORLISTBOX);
    FillRect(hdc, &rc, bg);
    HGDIOBJ of = SelectObject(hdc, lb->font ? (HGDIOBJ)lb->font : (HGDIOBJ)user::DefaultFont());
    SetBkMode(hdc, TRANSPARENT);
    // A dropped list does not take the focus on a click, so the focus of its combo box counts as
    // its own.
    bool focused = GetFocus() == h || (lb->combo && GetFocus() == lb->combo);
    int y = 0;
    // Stops at the first item that starts below the client area; one that is partly visible is
    // still drawn.
    for (int i = lb->top; i < (int)lb->items.size() && y < rc.bottom; ++i) {
        Item& it = lb->items[i];
        int hgt = it.height ? it.height : lb->itemHeight;
        RECT ir{0, y, rc.right, y + hgt};
        bool sel = Multi(h) ? it.selected : i == lb->cur;
        if (OwnerDraw(h)) {
            UINT type, id;
            HWND owner = OwnerOf(h, lb, &type, &id);
            DRAWITEMSTRUCT dis{};
            dis.CtlType = type;
            dis.CtlID = id;
            dis.itemID = (UINT)i;
            dis.itemAction = ODA_DRAWENTIRE;
            // The selected and the focused state are separate: in a multiple-selection list the
            // caret item can have the focus without being selected.
            dis.itemState = (sel ? ODS_SELECTED : 0) | ((focused && i == lb->cur) ? ODS_FOCUS : 0);
            dis.hwndItem = h;
            dis.hDC = hdc;
            dis.rcItem = ir;
            dis.itemData = it.data;
            if (owner) SendMessageW(owner, WM_DRAWITEM, id, (LPARAM)&dis);
        } else {
            COLORREF oc = GetTextColor(hdc);
            if (sel) {
                user::FillSolid(hdc, ir, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            RECT tr = ir;
            tr.left += 2;
            DrawItemText(h, lb, hdc, it.text, tr);
            // Puts the color back so that the highlight text color does not carry over to the next
            // item.
            SetTextColor(hdc, oc);
        }
        y += hgt;
    }
    SelectObject(hdc, of);
    EndPaint(h, &ps);
}

LRESULT Insert(HWND h, ListBox* lb, int index, LPARAM lp) {
    Item it;
    if (HasStrings(h))
        it.text = lp ? (LPCWSTR)lp : u"";
    else
        it.data = (ULONG_PTR)lp;
    // A negative index means add: at the end, or at the sorted place with LBS_SORT.
    if (index < 0) {
        index = (int)lb->items.size();
        if ((Style(h) & LBS_SORT) && HasStrings(h)) {
            index = 0;
            // Sorted without regard to case, as lstrcmpiW orders.
            while (index < (int)lb->items.size() && lstrcmpiW(it.text.c_str(), lb->items[index].text.c_str()) >= 0)
                ++index;
        }
    }
    // An index equal to the count is allowed and appends.
    if (index > (int)lb->items.size()) return LB_ERR;
    lb->items.insert(lb->items.begin() + index, it);
    // Keeps the same item selected when one goes in at or before it: cur 2 becomes 3 after an
    // insert at 1. With no selection, -1 stays as it is.
    if (lb->cur >= index) ++lb->cur;
    if (Style(h) & LBS_OWNERDRAWVARIABLE) lb->items[index].height = Measure(h, lb, (UINT)index, it.data);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

LRESULT Find(HWND h, ListBox* lb, int after, LPCWSTR s, bool exact) {
    int n = (int)lb->items.size();
    if (!s || n == 0) return LB_ERR;
    // Starts after the given index, wraps round and tries that index last: with 3 items and after
    // 1 the order is 2, 0, 1. Passing -1 starts at the first item.
    for (int k = 1; k <= n; ++k) {
        int i = (after + k) % n;
        // The remainder of a negative number is negative or zero in C++, so it is moved back into
        // range.
        if (i < 0) i += n;
        if (HasStrings(h) ? PrefixOf(lb->items[i].text, s, exact) : lb->items[i].data == (ULONG_PTR)s) return i;
    }
    return LB_ERR;
}

LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    ListBox* lb = user::State<ListBox>(h);
    if (m == WM_NCCREATE) {
        lb = user::MakeState<ListBox>(h);
        auto* cs = (CREATESTRUCTW*)lp;
        // The creation parameter is taken as a combo box handle only with LBS_COMBOBOX, as other
        // creators may pass something else there.
        if (cs->lpCreateParams && (cs->style & LBS_COMBOBOX)) lb->combo = (HWND)cs->lpCreateParams;
    }
    if (!lb) return DefWindowProcW(h, m, wp, lp);
    // The count as the message arrives; code that changes the items must not rely on it
    // afterwards.
    int n = (int)lb->items.size();
    switch (m) {
    case WM_CREATE: {
        HDC hdc = GetDC(h);
        TEXTMETRICW tm{};
        HGDIOBJ of = SelectObject(hdc, user::DefaultFont());
        GetTextMetricsW(hdc, &tm);
        SelectObject(hdc, of);
        ReleaseDC(h, hdc);
        lb->itemHeight = std::max<UINT>(tm.tmHeight, 13);
        // A fixed owner-drawn list asks its height once, now, so before
        // the dialog's WM_INITDIALOG.
        if ((Style(h) & LBS_OWNERDRAWFIXED) && !lb->combo) lb->itemHeight = Measure(h, lb, 0, 0);
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A dropped list takes clicks without taking the focus from its combo box.
        if (lb->combo) return MA_NOACTIVATE;
        break;
    case WM_SETFONT:
        lb->font = (HFONT)wp;
        // An owner-drawn list keeps the height its owner gave when the font changes.
        if (!OwnerDraw(h)) {
            HDC hdc = GetDC(h);
            HGDIOBJ of = SelectObject(hdc, wp ? (HGDIOBJ)wp : (HGDIOBJ)user::DefaultFont());
            TEXTMETRICW tm{};
            GetTextMetricsW(hdc, &tm);
            SelectObject(hdc, of);
            ReleaseDC(h, hdc);
            lb->itemHeight = std::max<UINT>(tm.tmHeight, 13);
        }
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)lb->font;
    case LB_ADDSTRING: return Insert(h, lb, -1, lp);
    // Turning -1 into the count appends without sorting; passed on as it is, Insert would sort the
    // item in.
    case LB_INSERTSTRING: return Insert(h, lb, (int)wp == -1 ? n : (int)wp, lp);
    case LB_DELETESTRING: {
        int i = (int)wp;
        if (i < 0 || i >= n) return LB_ERR;
        // Goes out before the erase, while the item's data can still be read.
        DeleteNotice(h, lb, i);
        lb->items.erase(lb->items.begin() + i);
        // Deleting the selected item leaves no selection, and a selection further down moves up
        // with its item.
        if (lb->cur == i)
            lb->cur = -1;
        else if (lb->cur > i)
            --lb->cur;
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)lb->items.size();
    }
    case LB_SETTABSTOPS: {
        lb->tabStops.clear();
        const int* stops = (const int*)lp;
        for (int i = 0; stops && i < (int)wp; ++i) lb->tabStops.push_back(stops[i]);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LB_RESETCONTENT:
        // The owner hears of each item before the vector is cleared, so that it can free what the
        // data refers to.
        for (int i = 0; i < n; ++i) DeleteNotice(h, lb, i);
        lb->items.clear();
        lb->cur = -1;
        lb->top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXT: {
        int i = (int)wp;
        if (i < 0 || i >= n || !lp) return LB_ERR;
        if (!HasStrings(h)) {
            *(ULONG_PTR*)lp = lb->items[i].data;
            return sizeof(ULONG_PTR);
        }
        const std::u16string& s = lb->items[i].text;
        // Copies the full text and a terminator without knowing the buffer's size; the caller
        // needs room for LB_GETTEXTLEN plus one characters.
        std::copy(s.begin(), s.end(), (WCHAR*)lp);
        ((WCHAR*)lp)[s.size()] = 0;
        return (LRESULT)s.size();
    }
    case LB_GETTEXTLEN: {
        int i = (int)wp;
        if (i < 0 || i >= n) return LB_ERR;
        return HasStrings(h) ? (LRESULT)lb->items[i].text.size() : (LRESULT)sizeof(ULONG_PTR);
    }
    case LB_SETCURSEL: {
        int i = (int)wp;
        if (Multi(h)) return LB_ERR;
        // An index out of range, -1 included, clears the selection, and the answer is then LB_ERR.
        lb->cur = (i >= 0 && i < n) ? i : -1;
        // An item hidden above the view becomes the first one shown.
        if (lb->cur >= 0 && lb->cur < lb->top) lb->top = lb->cur;
        InvalidateRect(h, nullptr, TRUE);
        return lb->cur < 0 ? LB_ERR : lb->cur;
    }
    case LB_GETCURSEL:
        if (Multi(h)) return lb->cur;
        return lb->cur;
    case LB_SETSEL: {
        if (!Multi(h)) return LB_ERR;
        int i = (int)lp;
        // An index of -1 sets or clears all items at once.
        if (i == -1) {
            for (auto& it : lb->items) it.selected = wp != 0;
        } else if (i >= 0 && i < n) {
            lb->items[i].selected = wp != 0;
        } else {
            return LB_ERR;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL: {
        int i = (int)wp;
        if (i < 0 || i >= n) return LB_ERR;
        return Multi(h) ? lb->items[i].selected : i == lb->cur;
    }
    case LB_GETSELCOUNT: {
        if (!Multi(h)) return LB_ERR;
        return std::count_if(lb->items.begin(), lb->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!Multi(h)) return LB_ERR;
        int k = 0;
        // Stops at the caller's capacity in wParam and returns how many indexes were written.
        for (int i = 0; i < n && k < (int)wp; ++i)
            if (lb->items[i].selected) ((int*)lp)[k++] = i;
        return k;
    }
    case LB_SETITEMDATA: {
        int i = (int)wp;
        if (i < 0 || i >= n) return LB_ERR;
        lb->items[i].data = (ULONG_PTR)lp;
        return TRUE;
    }
    case LB_GETITEMDATA: {
        int i = (int)wp;
        if (i < 0 || i >= n) return LB_ERR;
        return (LRESULT)lb->items[i].data;
    }
    case LB_FINDSTRING: return Find(h, lb, (int)wp, (LPCWSTR)lp, false);
    case LB_FINDSTRINGEXACT: return Find(h, lb, (int)wp, (LPCWSTR)lp, true);
    case LB_SELECTSTRING: {
        LRESULT i = Find(h, lb, (int)wp, (LPCWSTR)lp, false);
        if (i != LB_ERR && !Multi(h)) lb->cur = (int)i;
        InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case LB_GETTOPINDEX: return lb->top;
    case LB_SETTOPINDEX:
        if ((int)wp < 0 || ((int)wp >= n && n > 0)) return LB_ERR;
        lb->top = (int)wp;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT: {
        int i = (int)wp;
        if ((Style(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < n) return lb->items[i].height;
        return lb->itemHeight;
    }
    case LB_SETITEMHEIGHT: {
        UINT hgt = LOWORD(lp);
        if (hgt == 0 || hgt > 255) return LB_ERR;
        int i = (int)wp;
        // Sets the height of one item only in a variable-height list with a valid index; otherwise
        // it sets the height for the whole list.
        if ((Style(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < n)
            lb->items[i].height = hgt;
        else
            lb->itemHeight = hgt;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMRECT: {
        int i = (int)wp;
        if (i < 0 || i >= n || !lp) return LB_ERR;
        RECT rc;
        GetClientRect(h, &rc);
        // An item above the view gets a top far outside the client area. PickInList relies on the
        // negative top to know that it must scroll.
        int y = i >= lb->top ? ItemTop(lb, i) : -1000;
        int hgt = lb->items[i].height ? lb->items[i].height : lb->itemHeight;
        *(RECT*)lp = RECT{0, y, rc.right, y + hgt};
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        int i = ItemAt(lb, (SHORT)HIWORD(lp));
        // The high word tells whether the point missed the items. With 5 items, a point below them
        // gives low word 4 and high word 1; an empty list gives 0 and 1.
        return i < 0 ? MAKELONG(std::max(0, n - 1), 1) : MAKELONG(i, 0);
    }
    case LB_GETCARETINDEX: return lb->cur;
    case LB_SETCARETINDEX:
        if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
        lb->cur = (int)wp;
        return 0;
    case LB_SETHORIZONTALEXTENT: return 0;
    case WM_LBUTTONDOWN: {
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        RECT rc;
        GetClientRect(h, &rc);
        if (lb->combo && !PtInRect(&rc, p)) {
            // A click outside a dropped list closes it.
            SendMessageW(lb->combo, user::kComboListDone, FALSE, 0);
            return 0;
        }
        if (!lb->combo && GetFocus() != h) SetFocus(h);
        // Taking the focus sends notices, and the parent may have destroyed the list in answer.
        if (!IsWindow(h)) return 0;
        PersonSelects(h, lb, ItemAt(lb, p.y));
        // The selection notice can destroy the list as well, so it is checked again before the
        // capture is set.
        if (IsWindow(h) && !lb->combo) {
            SetCapture(h);
            lb->captured = true;
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (lb->captured) {
            // Cleared before the release, so messages sent by ReleaseCapture already find the drag
            // over.
            lb->captured = false;
            ReleaseCapture();
        }
        if (lb->combo) {
            POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            RECT rc;
            GetClientRect(h, &rc);
            // Letting go inside a dropped list closes it, also when the
            // owner refilled the list under the pointer while handling the
            // pick (the item that was under it may have moved away).
            if (PtInRect(&rc, p)) {
                // The answer is true when an item is under the pointer or one is selected, so a
                // refilled list still counts as a pick.
                SendMessageW(lb->combo, user::kComboListDone, ItemAt(lb, p.y) >= 0 || lb->cur >= 0, 0);
            }
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (!lb->combo && (Style(h) & LBS_NOTIFY)) user::NotifyParent(h, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        int to = lb->cur;
        switch (wp) {
        // With no selection cur is -1, and both Up and Down then lead to item 0.
        case VK_UP: to = std::max(0, lb->cur - 1); break;
        case VK_DOWN: to = std::min(n - 1, lb->cur + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = std::max(0, lb->cur - 8); break;
        case VK_NEXT: to = std::min(n - 1, lb->cur + 8); break;
        default: return DefWindowProcW(h, m, wp, lp);
        }
        // The count test matters because an empty list makes End and Down yield -1 and Home 0.
        // These keys move nothing in a multiple-selection list.
        if (n > 0 && to != lb->cur && !Multi(h)) PersonSelects(h, lb, to);
        return 0;
    }
    case WM_CHAR: {
        if (wp == u' ' && Multi(h)) {
            PersonSelects(h, lb, lb->cur);
            return 0;
        }
        WCHAR s[2] = {(WCHAR)wp, 0};
        // Searching on from the present item makes a repeated letter step through its matches:
        // with "Apple", "Avocado", "Banana" and Apple selected, "a" goes to Avocado and the next
        // "a" back to Apple.
        LRESULT i = Find(h, lb, lb->cur, s, false);
        if (i != LB_ERR && (int)i != lb->cur && !Multi(h)) PersonSelects(h, lb, (int)i);
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        // A combo's list sends its parent no focus notices.
        if (!lb->combo) user::NotifyParent(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        if (!lb->combo) user::NotifyParent(h, LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, lb); return 0;
    case WM_NCDESTROY:
        // Destroying the list also tells the owner of each remaining item; after that the message
        // goes on to the default handling.
        for (int i = 0; i < n; ++i) DeleteNotice(h, lb, i);
        lb->items.clear();
        break;
    }
    return DefWindowProcW(h, m, wp, lp);
}

// The scripted user picks an item as a person would: it clicks it.
BOOL PickInList(HWND h, LPCWSTR text) {
    LRESULT i = SendMessageW(h, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    if (i == LB_ERR) return FALSE;
    RECT ir;
    SendMessageW(h, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&ir);
    RECT cr;
    GetClientRect(h, &cr);
    // An item above the view or cut off at the bottom is made the first one shown, and its
    // rectangle is fetched again because the scroll moved it.
    if (ir.top < 0 || ir.bottom > cr.bottom) {
        SendMessageW(h, LB_SETTOPINDEX, (WPARAM)i, 0);  // scrolled into view
        SendMessageW(h, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&ir);
    }
    // Clicks the middle of the item, so the pick takes the same path through the mouse messages as
    // a real click. For a rectangle from 0, 32 to 100, 48 that is the point 50, 40.
    return user::ScriptClickAt(h, POINT{(ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2});
}

void Register() {
    user::RegisterControlClass(u"ListBox", ListProc);
    // The same procedure serves the dropped list; the style and the creation parameter tell
    // ListProc which of the two it is.
    user::RegisterControlClass(u"ComboLBox", ListProc, CS_DBLCLKS | CS_SAVEBITS);
    user::SetPickHook(u"ListBox", PickInList);
}
// Built during static initialization, so both classes and the pick hook are handed over without a
// call from elsewhere.
user::ClassRegistrar s_reg(Register);

}  // namespace
