// The tab control (SysTabControl32): one row of tabs, the chosen one drawn
// raised. A click or Left/Right on a tab sends TCN_SELCHANGING (a nonzero
// answer keeps the old tab) and then TCN_SELCHANGE; TCM_SETCURSEL sends
// nothing.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "user/user_class.h"
#include "quillctl/user.h"

namespace {

struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// The state of one tab control. cur is the index of the chosen tab, or -1 when there are no tabs.
// The font and image list stay the property of the program that set them.
struct Tabs {
    std::vector<Tab> tabs;
    int cur = -1;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    bool focused = false;
};

constexpr int kRowHeight = 20;
constexpr int kPad = 6;

// Measuring and drawing both take the font from here. If they used different fonts, the labels
// would not fit their tabs.
HFONT FontOf(Tabs* t) { return t->font ? t->font : user::DefaultFont(); }

int TextWidth(HWND h, Tabs* t, const std::u16string& s) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, FontOf(t));
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.c_str(), (int)s.size(), &sz);
    // The old font goes back before the DC is released, so the program's font is not left selected
    // in it.
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return sz.cx;
}

// The one source of tab positions, for painting, mouse hits, TCM_GETITEMRECT and PickTab. Nothing
// is stored: the widths of all earlier tabs are measured on each call, so a new text or font
// counts at once. Texts 30 and 40 wide give tabs from 2 to 44 and from 44 to 96. The index must be
// valid, as it is not checked here.
RECT ItemRect(HWND h, Tabs* t, int i) {
    int x = 2;
    for (int k = 0; k < i; ++k) x += TextWidth(h, t, t->tabs[(size_t)k].text) + 2 * kPad;
    int w = TextWidth(h, t, t->tabs[(size_t)i].text) + 2 * kPad;
    return RECT{x, 2, x + w, kRowHeight};
}

void Paint(HWND h, Tabs* t) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    user::FillSolid(hdc, rc, GetSysColor(COLOR_BTNFACE));
    // The frame of the page area begins where the tabs end, so its top edge lies at y 20. It is
    // drawn before the tabs, so that the chosen one can break through it.
    RECT body{rc.left, kRowHeight, rc.right, rc.bottom};
    user::DrawFlatFrame(hdc, body, GetSysColor(COLOR_BTNSHADOW));
    for (int i = 0; i < (int)t->tabs.size(); ++i) {
        RECT r = ItemRect(h, t, i);
        if (i == t->cur) {
            // The chosen tab grows over its surroundings: 2, 2, 44, 20 becomes 0, 0, 46, 21, which
            // reaches one pixel into the body's frame.
            r.top -= 2;
            r.bottom += 1;
            r.left -= 2;
            r.right += 2;
        }
        user::FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
        user::DrawFlatFrame(hdc, r, GetSysColor(COLOR_BTNSHADOW));
        if (i == t->cur) {  // open into the body
            // Covers y 19 and 20, wiping out the tab's bottom edge and the body's top edge between
            // the tab's sides, so that tab and page look like one surface.
            RECT gap{r.left + 1, kRowHeight - 1, r.right - 1, kRowHeight + 1};
            user::FillSolid(hdc, gap, GetSysColor(COLOR_BTNFACE));
        }
        user::DrawLabel(hdc, FontOf(t), t->tabs[(size_t)i].text.c_str(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                        IsWindowEnabled(h) != FALSE);
        if (i == t->cur && t->focused) {
            RECT f = r;
            InflateRect(&f, -3, -3);
            DrawFocusRect(hdc, &f);
        }
    }
    EndPaint(h, &ps);
}

// A person's change of tab, with the two notifications.
void Choose(HWND h, Tabs* t, int i) {
    // Choosing the current tab again sends nothing. The range check also lets the arrow keys pass
    // cur - 1 or cur + 1 unchecked: Left on the first tab asks for -1 and is ignored.
    if (i < 0 || i >= (int)t->tabs.size() || i == t->cur) return;
    NMHDR hdr{};
    // cur still names the old tab here, so a parent that asks for TCM_GETCURSEL can save the page
    // being left. By TCN_SELCHANGE it names the new one.
    if (user::NotifyParent(h, &hdr, TCN_SELCHANGING)) return;
    // The handler may have destroyed the window, so this comes before the state is touched again.
    if (!IsWindow(h)) return;
    t->cur = i;
    InvalidateRect(h, nullptr, TRUE);
    NMHDR done{};
    user::NotifyParent(h, &done, TCN_SELCHANGE);
}

// Takes only the fields named in the mask, so TCM_SETITEMW leaves the others alone and a new tab
// keeps its defaults. State bits outside dwStateMask are kept too.
void Fill(Tab& tab, const TCITEMW* it) {
    if (it->mask & TCIF_TEXT) tab.text = it->pszText ? std::u16string(it->pszText) : std::u16string();
    if (it->mask & TCIF_IMAGE) tab.image = it->iImage;
    if (it->mask & TCIF_PARAM) tab.param = it->lParam;
    if (it->mask & TCIF_STATE) tab.state = (tab.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

// Finds a tab by its label without the ampersands, so "File" finds "&File"; with equal labels the
// first one wins. It asks for a click in the middle of the tab instead of setting cur: for 2, 2,
// 44, 20 that is the point 23, 11.
BOOL PickTab(HWND h, LPCWSTR text) {
    Tabs* t = user::State<Tabs>(h);
    if (!t || !text) return FALSE;
    for (int i = 0; i < (int)t->tabs.size(); ++i) {
        std::u16string s;
        for (char16_t c : t->tabs[(size_t)i].text)
            if (c != u'&') s += c;
        if (s == text) {
            RECT r = ItemRect(h, t, i);
            return QuillUserClickAt(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
    }
    return FALSE;
}

LRESULT CALLBACK TabProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Tabs* t = user::State<Tabs>(h);
    if (m == WM_NCCREATE) t = user::MakeState<Tabs>(h);
    if (!t) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case TCM_GETITEMCOUNT: return (LRESULT)t->tabs.size();
    case TCM_INSERTITEMW: {
        const auto* it = (const TCITEMW*)lp;
        if (!it) return -1;
        int at = std::clamp((int)wp, 0, (int)t->tabs.size());
        Tab tab;
        Fill(tab, it);
        t->tabs.insert(t->tabs.begin() + at, tab);
        // The first tab becomes the current one without a notification.
        if (t->cur < 0)
            t->cur = 0;
        else if (at <= t->cur && t->tabs.size() > 1)
            ++t->cur;
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case TCM_SETITEMW: {
        const auto* it = (const TCITEMW*)lp;
        if (!it || (int)wp < 0 || (int)wp >= (int)t->tabs.size()) return FALSE;
        Fill(t->tabs[wp], it);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMW: {
        auto* it = (TCITEMW*)lp;
        if (!it || (int)wp < 0 || (int)wp >= (int)t->tabs.size()) return FALSE;
        const Tab& tab = t->tabs[wp];
        if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            // Leaves room for the terminator: a label of eight units with cchTextMax 6 is cut to
            // five.
            size_t n = std::min(tab.text.size(), (size_t)it->cchTextMax - 1);
            std::copy(tab.text.begin(), tab.text.begin() + (ptrdiff_t)n, it->pszText);
            it->pszText[n] = 0;
        }
        if (it->mask & TCIF_IMAGE) it->iImage = tab.image;
        if (it->mask & TCIF_PARAM) it->lParam = tab.param;
        if (it->mask & TCIF_STATE) it->dwState = tab.state & it->dwStateMask;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if ((int)wp < 0 || (int)wp >= (int)t->tabs.size()) return FALSE;
        t->tabs.erase(t->tabs.begin() + (ptrdiff_t)wp);
        // Keeps cur inside the list: with 3 tabs and cur 2, one deletion gives 1. When the last
        // tab goes it becomes -1, which makes the next inserted tab current.
        if (t->cur >= (int)t->tabs.size()) t->cur = (int)t->tabs.size() - 1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        t->tabs.clear();
        t->cur = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL: return t->cur;
    case TCM_GETCURFOCUS: return t->cur;
    case TCM_SETCURSEL: {
        int old = t->cur;
        // A bad index leaves the choice as it was and answers -1, which is also the answer when no
        // tab was chosen before.
        if ((int)wp < 0 || (int)wp >= (int)t->tabs.size()) return -1;
        t->cur = (int)wp;
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMRECT:
        if (!lp || (int)wp < 0 || (int)wp >= (int)t->tabs.size()) return FALSE;
        *(RECT*)lp = ItemRect(h, t, (int)wp);
        return TRUE;
    case TCM_ADJUSTRECT: {
        RECT* r = (RECT*)lp;
        if (!r) return 0;
        // The two directions undo each other. A window of 0, 0, 200, 100 gives the display area 3,
        // 25, 197, 97, and that passed back with wp set gives the window again. A change to one
        // branch needs the matching change in the other.
        if (wp) {  // display area to window
            r->top -= kRowHeight + 2;
            InflateRect(r, 3, 3);
        } else {
            r->top += kRowHeight + 2;
            InflateRect(r, -3, -3);
        }
        return 0;
    }
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = t->images;
        t->images = (HIMAGELIST)lp;
        return (LRESULT)old;
    }
    case TCM_GETIMAGELIST: return (LRESULT)t->images;
    case WM_SETFONT:
        t->font = (HFONT)wp;
        // The caller says in lp whether to repaint now; a dialog setting up its controls may leave
        // that for later.
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)t->font;
    // Makes a dialog pass the arrow keys on, which WM_KEYDOWN needs for Left and Right.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        t->focused = m == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        // The coordinates are signed, as they can be negative while the mouse is captured.
        POINT pt{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        for (int i = 0; i < (int)t->tabs.size(); ++i) {
            RECT r = ItemRect(h, t, i);
            // PtInRect leaves out the right and bottom edges, so where two tabs meet at x 44 the
            // point belongs to the second only. A click outside the tabs does nothing.
            if (PtInRect(&r, pt)) {
                if (!(GetWindowLongPtrW(h, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(h);
                // SetFocus runs other handlers first, and one of them may have destroyed the
                // window.
                if (IsWindow(h)) Choose(h, t, i);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_LEFT) Choose(h, t, t->cur - 1);
        if (wp == VK_RIGHT) Choose(h, t, t->cur + 1);
        return 0;
    // Paint covers the whole client area itself, so nothing needs erasing beforehand.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, t); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() {
    user::RegisterControlClass(WC_TABCONTROLW, TabProc);
    // Registers PickTab for this class, so that a tab can be picked by its label.
    user::SetPickHook(WC_TABCONTROLW, PickTab);
}
user::ClassRegistrar s_reg(Register);

}  // namespace
