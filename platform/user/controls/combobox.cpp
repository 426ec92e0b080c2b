// The combo box class: a drop-down list (CBS_DROPDOWNLIST), a drop-down
// with an edit field (CBS_DROPDOWN) and the simple form (CBS_SIMPLE). The
// list is a "ComboLBox" popup shown below the field while dropped. A
// program's CB_SETCURSEL, CB_SELECTSTRING and WM_SETTEXT send nothing; a
// person's pick in the list sends CBN_SELCHANGE, CBN_SELENDOK and
// CBN_CLOSEUP, an arrow key on the closed field CBN_SELCHANGE.
#include <algorithm>

#include "user/controls/listbox.h"
#include "user/user_class.h"

namespace {

// Items and selection live in the list window, not here; each routine asks the list through
// ToList. The edit is null for a drop-down list, so a null check on it tells the kinds apart at
// run time.
struct Combo {
    HWND list = nullptr;
    HWND edit = nullptr;
    bool dropped = false;
    bool focused = false;
    // Counted from the top of the field to the bottom of the dropped list, so Open subtracts the
    // field's own window height.
    int droppedHeight = 100;
    UINT fieldHeight = 16;  // the selection field's item height
    // A lower bound: Open takes the larger of this and the window's width, so 0 means as wide as
    // the field.
    int droppedWidth = 0;
    HFONT font = nullptr;
};

DWORD Style(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE); }
DWORD Kind(HWND h) { return Style(h) & 0x3; }
const int kButton = 17;

// CB_ERR and LB_ERR are both -1, so callers that test for a negative index also cope with a
// missing list.
LRESULT ToList(Combo* c, UINT m, WPARAM wp, LPARAM lp) { return c->list ? SendMessageW(c->list, m, wp, lp) : CB_ERR; }

// Copies the list's current item into the edit. With no selection the buffer stays empty, so the
// edit is cleared.
void ShowSelectionInEdit(Combo* c) {
    if (!c->edit) return;
    int i = (int)ToList(c, LB_GETCURSEL, 0, 0);
    WCHAR buf[1024] = {0};
    // 1023 characters plus the terminator fill the buffer; a longer item is shown as blank rather
    // than overrunning it.
    if (i >= 0 && ToList(c, LB_GETTEXTLEN, i, 0) < 1024) ToList(c, LB_GETTEXT, i, (LPARAM)buf);
    // The edit's own EN_CHANGE is the combo's to swallow here.
    SetWindowLongPtrW(c->edit, GWLP_USERDATA, 1);
    SetWindowTextW(c->edit, buf);
    // Cleared again at once, or WM_COMMAND would go on dropping what the person types.
    SetWindowLongPtrW(c->edit, GWLP_USERDATA, 0);
}

void Open(HWND h, Combo* c) {
    if (c->dropped || Kind(h) == CBS_SIMPLE || !c->list) return;
    // Sent before anything is measured or shown, so a parent that fills the list or sets the
    // dropped width in its handler sees the effect in this same drop.
    user::NotifyParent(h, CBN_DROPDOWN);
    // The parent may destroy the combo while handling a notification, so the handle is checked
    // before the state is touched again.
    if (!IsWindow(h)) return;
    RECT wr;
    GetWindowRect(h, &wr);
    int cx = std::max<int>(c->droppedWidth, wr.right - wr.left);
    // With a dropped height of 100 and a window 22 high the list gets 78. If little or nothing is
    // left, a field height of 16 still gives 18, room for about one row.
    int cy = std::max<int>(c->droppedHeight - (wr.bottom - wr.top), (int)c->fieldHeight + 2);
    // The list is a popup, so the screen coordinates from GetWindowRect can be used as they are.
    // Neither this call nor SW_SHOWNA activates it; losing the focus would close the list again.
    SetWindowPos(c->list, HWND_TOP, wr.left, wr.bottom, cx, cy, SWP_NOACTIVATE);
    int cur = (int)ToList(c, LB_GETCURSEL, 0, 0);
    if (cur >= 0) ToList(c, LB_SETTOPINDEX, cur, 0);
    ShowWindow(c->list, SW_SHOWNA);
    c->dropped = true;
    // The list follows the mouse until it is done, as a dropped list does.
    SetCapture(c->list);
    InvalidateRect(h, nullptr, TRUE);
}

// Sends CBN_SELENDOK or CBN_SELENDCANCEL, hides the list, then sends CBN_CLOSEUP. The caller must
// check the window afterwards, as either handler may destroy it.
void Close(HWND h, Combo* c, bool picked) {
    if (!c->dropped) return;
    // Cleared first, so a nested call, from a lost focus or a parent's handler, returns at once
    // and the notifications are not sent twice.
    c->dropped = false;
    if (GetCapture() == c->list) ReleaseCapture();
    user::NotifyParent(h, picked ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(h)) return;
    ShowWindow(c->list, SW_HIDE);
    user::NotifyParent(h, CBN_CLOSEUP);
    if (!IsWindow(h)) return;
    // PersonSelects leaves the edit alone while the list is down, so the chosen text reaches it
    // here.
    ShowSelectionInEdit(c);
    InvalidateRect(h, nullptr, TRUE);
}

// A person's new selection.
void PersonSelects(HWND h, Combo* c, int index) {
    int count = (int)ToList(c, LB_GETCOUNT, 0, 0);
    // Also covers the empty list: End asks for -1 and Home for 0, and both are refused when the
    // count is 0.
    if (index < 0 || index >= count) return;
    // Down on the last item or Up on the first ends here, so no CBN_SELCHANGE is sent for a
    // selection that did not move.
    if (index == (int)ToList(c, LB_GETCURSEL, 0, 0)) return;
    ToList(c, LB_SETCURSEL, index, 0);
    if (!c->dropped) ShowSelectionInEdit(c);
    InvalidateRect(h, nullptr, TRUE);
    // Last, because the parent may read the selection or destroy the combo in its handler.
    user::NotifyParent(h, CBN_SELCHANGE);
}

// Asks the parent for one height by WM_MEASUREITEM. The value in height goes in as the default and
// comes back as the answer; an itemId of -1 stands for the field.
void MeasureFixed(HWND h, Combo* c, UINT itemId, UINT* height) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = (UINT)GetDlgCtrlID(h);
    mis.itemID = itemId;
    RECT rc;
    GetClientRect(h, &rc);
    mis.itemWidth = (UINT)rc.right;
    mis.itemHeight = *height;
    SendMessageW(GetParent(h), WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
    *height = mis.itemHeight;
    (void)c;
}

// Draws the frame, the button and, for a drop-down list only, the selected item. The edit and the
// list are windows of their own and paint themselves.
void Paint(HWND h, Combo* c) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    bool enabled = IsWindowEnabled(h);
    // The parent may also set the text colour on this device context; the plain text below is
    // drawn with it unless the highlight or the disabled grey replaces it.
    HBRUSH bg = user::ControlColor(h, hdc, Kind(h) == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
    if (Kind(h) == CBS_SIMPLE) {
        FillRect(hdc, &rc, bg);
        EndPaint(h, &ps);
        return;
    }
    FillRect(hdc, &rc, bg);
    user::DrawFlatFrame(hdc, rc, GetSysColor(COLOR_BTNSHADOW));
    // In a client area 100 wide the button runs from 83 to 99, leaving the one-pixel frame
    // visible. CB_GETCOMBOBOXINFO reports the same rectangle.
    RECT btn{rc.right - kButton, rc.top + 1, rc.right - 1, rc.bottom - 1};
    user::FillSolid(hdc, btn, GetSysColor(COLOR_BTNFACE));
    // The arrow: a small downward triangle.
    int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2;
    // Four rows, each a pixel shorter at both ends: 7, 5, 3 and 1 pixels wide.
    for (int k = 0; k < 4; ++k)
        user::FillSolid(hdc, RECT{cx - 3 + k, cy - 2 + k, cx + 4 - k, cy - 1 + k},
                        GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (Kind(h) == CBS_DROPDOWNLIST) {
        RECT field{rc.left + 2, rc.top + 2, btn.left - 1, rc.bottom - 2};
        int cur = (int)ToList(c, LB_GETCURSEL, 0, 0);
        bool od = (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
        if (od) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = (UINT)GetDlgCtrlID(h);
            // With no selection this becomes (UINT)-1 and the parent is still asked to draw, so
            // its handler must expect an item that does not exist.
            dis.itemID = (UINT)cur;
            dis.itemAction = ODA_DRAWENTIRE;
            // The field looks selected only while it has the focus and the list is up; once
            // dropped, it is drawn plain.
            dis.itemState = ODS_COMBOBOXEDIT | (c->focused && !c->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                            (enabled ? 0 : ODS_DISABLED);
            dis.hwndItem = h;
            dis.hDC = hdc;
            dis.rcItem = field;
            dis.itemData = cur >= 0 ? (ULONG_PTR)ToList(c, LB_GETITEMDATA, cur, 0) : 0;
            SendMessageW(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        } else {
            WCHAR buf[1024] = {0};
            if (cur >= 0 && ToList(c, LB_GETTEXTLEN, cur, 0) < 1024) ToList(c, LB_GETTEXT, cur, (LPARAM)buf);
            HGDIOBJ of = SelectObject(hdc, c->font ? (HGDIOBJ)c->font : (HGDIOBJ)user::DefaultFont());
            SetBkMode(hdc, TRANSPARENT);
            COLORREF oc = GetTextColor(hdc);
            if (c->focused && !c->dropped) {
                user::FillSolid(hdc, field, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            // After the highlight, so a disabled field is grey in either case.
            if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            RECT tr = field;
            tr.left += 2;
            // DT_NOPREFIX keeps an ampersand in the item's text as a character instead of an
            // underline.
            DrawTextW(hdc, buf, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SetTextColor(hdc, oc);
            SelectObject(hdc, of);
        }
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK ComboProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Combo* c = user::State<Combo>(h);
    // The state is made at WM_NCCREATE; a message that comes while there is none goes to the
    // default procedure.
    if (m == WM_NCCREATE) c = user::MakeState<Combo>(h);
    if (!c) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case WM_CREATE: {
        auto* cs = (CREATESTRUCTW*)lp;
        DWORD st = (DWORD)cs->style;
        // The height a program gives at creation is that of the dropped control. It is kept here
        // because the window itself is cut down to the field below.
        c->droppedHeight = cs->cy;
        DWORD ls = WS_BORDER | LBS_NOTIFY | LBS_COMBOBOX | WS_VSCROLL;
        // The list stores, sorts and measures the items, so the combo's matching styles have to be
        // handed on when it is made.
        if (st & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
        if (st & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
        if (st & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
        if (st & CBS_SORT) ls |= LBS_SORT;
        HWND root = GetAncestor(h, GA_ROOT);
        // A simple combo keeps its list as a visible child below the field. The others use a popup
        // owned by the top-level window, which can extend past the combo's and the dialog's edges.
        if ((st & 0x3) == CBS_SIMPLE)
            c->list = CreateWindowExW(0, u"ComboLBox", u"", ls | WS_CHILD | WS_VISIBLE, 0, 20, cs->cx, cs->cy - 20, h,
                                      (HMENU)1000, cs->hInstance, h);
        else
            c->list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", u"", ls | WS_POPUP, 0, 0, cs->cx, cs->cy, root,
                                      nullptr, cs->hInstance, h);
        // Creating windows sends messages whose handlers may destroy the combo; -1 makes its
        // creation fail.
        if (!IsWindow(h)) return -1;
        HDC hdc = GetDC(h);
        HGDIOBJ of = SelectObject(hdc, user::DefaultFont());
        TEXTMETRICW tm{};
        GetTextMetricsW(hdc, &tm);
        SelectObject(hdc, of);
        ReleaseDC(h, hdc);
        c->fieldHeight = std::max<UINT>(tm.tmHeight, 13);
        // Copied before the field is measured, so the question about the items starts from the
        // font's height and not from the parent's answer for the field.
        UINT itemHeight = c->fieldHeight;
        // A fixed owner-drawn combo asks for the field's height and the
        // items' height now, while it is made (before WM_INITDIALOG).
        if (st & CBS_OWNERDRAWFIXED) {
            MeasureFixed(h, c, (UINT)-1, &c->fieldHeight);
            MeasureFixed(h, c, 0, &itemHeight);
            if (!IsWindow(h)) return -1;
            ToList(c, LB_SETITEMHEIGHT, 0, itemHeight);
        }
        if ((st & 0x3) != CBS_DROPDOWNLIST) {
            // For a width of 100 the drop-down's edit is 80 wide, from 2 to 82, just short of the
            // button at 83. The simple form has no button and leaves 2 on each side. A very narrow
            // combo gets 0, not a negative width.
            c->edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2,
                                      std::max(0, cs->cx - ((st & 0x3) == CBS_SIMPLE ? 4 : kButton + 3)),
                                      (int)c->fieldHeight, h, (HMENU)1001, cs->hInstance, nullptr);
        }
        // A field height of 16 gives a window 22 high. The simple form keeps its full height
        // because its list lies inside it.
        if ((st & 0x3) != CBS_SIMPLE)
            SetWindowPos(h, nullptr, 0, 0, cs->cx, (int)c->fieldHeight + 6, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DESTROY:
        // A child list goes down with the combo, but the popup belongs to the top-level window and
        // would outlive it, so it is destroyed here.
        if (c->list && IsWindow(c->list) && !(GetWindowLongPtrW(c->list, GWL_STYLE) & WS_CHILD)) DestroyWindow(c->list);
        // From here on ToList answers CB_ERR instead of sending to a dead window.
        c->list = nullptr;
        break;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // While the list is down a dialog must pass on Enter and Escape, which close the list,
        // instead of treating them as its OK and Cancel.
        if (c->dropped) code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFONT:
        c->font = (HFONT)wp;
        if (c->list) SendMessageW(c->list, WM_SETFONT, wp, lp);
        if (c->edit) SendMessageW(c->edit, WM_SETFONT, wp, lp);
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)c->font;
    // The list's messages, as the list answers them.
    case CB_ADDSTRING: return ToList(c, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return ToList(c, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: return ToList(c, LB_DELETESTRING, wp, lp);
    case CB_GETCOUNT: return ToList(c, LB_GETCOUNT, wp, lp);
    case CB_GETLBTEXT: return ToList(c, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wp, lp);
    case CB_GETCURSEL: return ToList(c, LB_GETCURSEL, 0, 0);
    case CB_GETTOPINDEX: return ToList(c, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(c, LB_SETTOPINDEX, wp, 0);
    case CB_RESETCONTENT:
        ToList(c, LB_RESETCONTENT, 0, 0);
        // Nothing is selected after the reset, so this empties the edit.
        ShowSelectionInEdit(c);
        InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_SETCURSEL: {
        LRESULT r = ToList(c, LB_SETCURSEL, wp, 0);
        // An index of -1 removes the selection, and the edit is then cleared with it.
        ShowSelectionInEdit(c);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case CB_SELECTSTRING: {
        LRESULT i = ToList(c, LB_FINDSTRING, wp, lp);
        // Without a match the selection and the edit's text stay as they were.
        if (i != CB_ERR) {
            ToList(c, LB_SETCURSEL, i, 0);
            ShowSelectionInEdit(c);
            InvalidateRect(h, nullptr, TRUE);
        }
        return i;
    }
    // Index -1 names the selection field, any other index an item of the list. The cast lets a
    // 32-bit -1 held in a 64-bit WPARAM match as well.
    case CB_GETITEMHEIGHT: return (int)wp == -1 ? (LRESULT)c->fieldHeight : ToList(c, LB_GETITEMHEIGHT, wp, 0);
    case CB_SETITEMHEIGHT:
        if ((int)wp == -1) {
            c->fieldHeight = LOWORD(lp);
            return CB_OKAY;
        }
        return ToList(c, LB_SETITEMHEIGHT, wp, lp);
    case CB_SHOWDROPDOWN:
        if (wp)
            Open(h, c);
        else
            Close(h, c, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lp) return CB_ERR;
        RECT wr;
        GetWindowRect(h, &wr);
        // The rectangle covers field and list together: top 50 with a dropped height of 100 gives
        // bottom 150, whether or not the list is showing.
        wr.bottom = wr.top + c->droppedHeight;
        *(RECT*)lp = wr;
        return CB_OKAY;
    }
    case CB_SETDROPPEDWIDTH: c->droppedWidth = (int)wp; return (LRESULT)wp;
    case CB_LIMITTEXT: return c->edit ? SendMessageW(c->edit, EM_LIMITTEXT, wp, 0) : CB_ERR;
    case CB_GETEDITSEL: return c->edit ? SendMessageW(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
        // The casts keep the sign: a high word of 0xFFFF must reach the edit as -1, meaning the
        // end of the text, and not as 65535.
        return c->edit ? SendMessageW(c->edit, EM_SETSEL, (SHORT)LOWORD(lp), (SHORT)HIWORD(lp)) : CB_ERR;
    case CB_GETCOMBOBOXINFO: {
        auto* ci = (COMBOBOXINFO*)lp;
        if (!ci) return FALSE;
        RECT rc;
        GetClientRect(h, &rc);
        // These are client coordinates and must agree with what Paint draws; PickInCombo clicks
        // the middle of rcButton.
        ci->rcItem = RECT{2, 2, rc.right - kButton - 1, rc.bottom - 2};
        ci->rcButton = RECT{rc.right - kButton, 1, rc.right - 1, rc.bottom - 1};
        ci->stateButton = 0;
        ci->hwndCombo = h;
        ci->hwndItem = c->edit ? c->edit : h;
        ci->hwndList = c->list;
        return TRUE;
    }
    case WM_SETTEXT: {
        if (c->edit) {
            // The program's text: the edit's change is not the person's.
            SetWindowLongPtrW(c->edit, GWLP_USERDATA, 1);
            LRESULT r = SendMessageW(c->edit, WM_SETTEXT, wp, lp);
            SetWindowLongPtrW(c->edit, GWLP_USERDATA, 0);
            return r;
        }
        // A drop-down list selects the item with that text.
        LRESULT i = ToList(c, LB_FINDSTRINGEXACT, (WPARAM)-1, lp);
        // Text that matches no item leaves the selection unchanged.
        if (i == LB_ERR) return CB_ERR;
        ToList(c, LB_SETCURSEL, i, 0);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (c->edit) return SendMessageW(c->edit, m, wp, lp);
        int i = (int)ToList(c, LB_GETCURSEL, 0, 0);
        LRESULT len = i >= 0 ? ToList(c, LB_GETTEXTLEN, i, 0) : 0;
        if (m == WM_GETTEXTLENGTH) return len;
        if (!lp || wp == 0) return 0;
        ((WCHAR*)lp)[0] = 0;
        if (i < 0) return 0;
        std::u16string s((size_t)len, 0);
        ToList(c, LB_GETTEXT, i, (LPARAM)s.data());
        // The buffer size in wp counts the terminator: for a five-letter item and a size of 4,
        // three characters are copied and 3 is returned.
        size_t n = std::min<size_t>(s.size(), wp - 1);
        std::copy(s.begin(), s.begin() + n, (WCHAR*)lp);
        ((WCHAR*)lp)[n] = 0;
        return (LRESULT)n;
    }
    case user::kComboListSelChanged:
        // The selection is not set here, only repainted and reported; a dropped combo's edit
        // follows when Close runs.
        InvalidateRect(h, nullptr, TRUE);
        user::NotifyParent(h, CBN_SELCHANGE);
        return 0;
    // A nonzero wp means the person picked an item, zero that the list was dismissed.
    case user::kComboListDone: Close(h, c, wp != 0); return 0;
    case WM_COMMAND:
        // From the edit field: its focus is the combo's; its changes are
        // the combo's edit notifications.
        if ((HWND)lp == c->edit && c->edit) {
            // Set while the combo itself writes the text, so notifications raised by that write
            // stop here.
            if (GetWindowLongPtrW(c->edit, GWLP_USERDATA)) return 0;
            switch (HIWORD(wp)) {
            case EN_SETFOCUS:
                c->focused = true;
                user::NotifyParent(h, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                c->focused = false;
                // Before CBN_KILLFOCUS, so the parent hears of the cancelled list first and the
                // focus loss last.
                Close(h, c, false);
                if (IsWindow(h)) user::NotifyParent(h, CBN_KILLFOCUS);
                break;
            case EN_CHANGE: user::NotifyParent(h, CBN_EDITCHANGE); break;
            case EN_UPDATE: user::NotifyParent(h, CBN_EDITUPDATE); break;
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        HWND focusTo = c->edit ? c->edit : h;
        // The focus moves before the list opens, since a focus change afterwards could close it.
        // The handlers this runs may destroy the combo, hence the check that follows.
        if (GetFocus() != focusTo) SetFocus(focusTo);
        if (!IsWindow(h)) return 0;
        if (Kind(h) == CBS_DROPDOWN) {
            RECT rc;
            GetClientRect(h, &rc);
            // With an edit field only the button opens the list. A drop-down list has no such
            // test, so a click anywhere on it toggles the list.
            if ((SHORT)LOWORD(lp) < rc.right - kButton) return 0;
        }
        if (c->dropped)
            Close(h, c, false);
        else
            Open(h, c);
        return 0;
    }
    case WM_KEYDOWN: {
        bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        if (wp == VK_F4 || (alt && (wp == VK_DOWN || wp == VK_UP))) {
            // Closing by key counts as accepting the selection, unlike the mouse toggle above,
            // which cancels.
            if (c->dropped)
                Close(h, c, true);
            else
                Open(h, c);
            return 0;
        }
        // Only while dropped; otherwise both keys fall through to the default procedure.
        if (c->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
            Close(h, c, wp == VK_RETURN);
            return 0;
        }
        int cur = (int)ToList(c, LB_GETCURSEL, 0, 0);
        int count = (int)ToList(c, LB_GETCOUNT, 0, 0);
        int to = cur;
        switch (wp) {
        case VK_UP:
        case VK_LEFT: to = std::max(0, cur - 1); break;
        case VK_DOWN:
        // With nothing selected the first item is taken; on the last item the target stays put and
        // PersonSelects ignores it.
        case VK_RIGHT: to = cur < 0 ? 0 : std::min(count - 1, cur + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        case VK_PRIOR: to = std::max(0, cur - 8); break;
        // A page is 8 items, cut off at the ends: from item 5 of 10 the target is min(9, 13),
        // which is 9.
        case VK_NEXT: to = std::min(count - 1, cur + 8); break;
        default: return DefWindowProcW(h, m, wp, lp);
        }
        PersonSelects(h, c, to);
        return 0;
    }
    case WM_CHAR: {
        if (Kind(h) != CBS_DROPDOWNLIST) return 0;
        WCHAR s[2] = {(WCHAR)wp, 0};
        int cur = (int)ToList(c, LB_GETCURSEL, 0, 0);
        // The search for an item beginning with the typed character starts after the current one,
        // so pressing the same letter again steps to the next match.
        LRESULT i = ToList(c, LB_FINDSTRING, (WPARAM)cur, (LPARAM)s);
        if (i != LB_ERR) PersonSelects(h, c, (int)i);
        return 0;
    }
    case WM_SETFOCUS:
        if (c->edit) {
            // The edit holds the focus for the combo; the focused flag and CBN_SETFOCUS then come
            // from its EN_SETFOCUS.
            SetFocus(c->edit);
            return 0;
        }
        c->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        user::NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Handing the focus to the edit also brings this message, which must not count as the
        // combo losing it; EN_KILLFOCUS handles the real loss.
        if (c->edit) return 0;
        c->focused = false;
        Close(h, c, false);
        if (!IsWindow(h)) return 0;
        InvalidateRect(h, nullptr, FALSE);
        user::NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (c->edit) EnableWindow(c->edit, (BOOL)wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, c); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

// A person opens the list (a click on the field) and clicks the item.
BOOL PickInCombo(HWND h, LPCWSTR text) {
    LRESULT i = SendMessageW(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    if (i == CB_ERR) return FALSE;
    COMBOBOXINFO ci{};
    ci.cbSize = sizeof(ci);
    SendMessageW(h, CB_GETCOMBOBOXINFO, 0, (LPARAM)&ci);
    // Clicking the button of a list already down would close it, and the simple form has no
    // button.
    if (!SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0) && (GetWindowLongPtrW(h, GWL_STYLE) & 0x3) != CBS_SIMPLE)
        user::ScriptClickAt(
            h, POINT{(ci.rcButton.left + ci.rcButton.right) / 2, (ci.rcButton.top + ci.rcButton.bottom) / 2});
    if (!IsWindow(h) || !ci.hwndList) return FALSE;
    RECT ir;
    SendMessageW(ci.hwndList, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&ir);
    RECT cr;
    GetClientRect(ci.hwndList, &cr);
    // An item out of view is scrolled to first. Its rectangle must be read again because scrolling
    // moved it; the click would otherwise land outside the list.
    if (ir.top < 0 || ir.bottom > cr.bottom) {
        SendMessageW(ci.hwndList, LB_SETTOPINDEX, (WPARAM)i, 0);
        SendMessageW(ci.hwndList, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&ir);
    }
    return user::ScriptClickAt(ci.hwndList, POINT{(ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2});
}

void Register() {
    user::RegisterControlClass(u"ComboBox", ComboProc);
    user::SetPickHook(u"ComboBox", PickInCombo);
}
// Constructed during static initialisation with Register as its argument; nothing else in the
// program text here refers to Register.
user::ClassRegistrar s_reg(Register);

}  // namespace
