// The scroll bar class and the scroll values of windows: SBM_* and
// Set/GetScrollInfo. A person's click on an arrow, the shaft or the thumb
// sends WM_HSCROLL or WM_VSCROLL to the parent (SB_LINE*, SB_PAGE*,
// SB_THUMBTRACK while dragging, SB_THUMBPOSITION at the end, then
// SB_ENDSCROLL); the parent moves the thumb itself, as on Windows.
#include <algorithm>

#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace {

// Keeps the range, page and position of scroll bar controls and of the horizontal and vertical
// bars of windows. A control holds its values in its own state and is reached by messages to
// ScrollProc, while a window's two bars live in the window's record and are used under user::Lock.
// SetInfo and GetInfo serve both. Painting, hit testing and dragging share Thumb, so a click finds
// what was drawn. Mouse and keys leave the position alone and tell the parent, which has to set
// the new one.
struct Bar {
    user::ScrollState s;
    bool tracking = false;
    int dragOffset = 0;
    bool captured = false;
};

bool Vertical(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & SBS_VERT) != 0; }

int Length(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return Vertical(h) ? rc.bottom : rc.right;
}
int Breadth(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return Vertical(h) ? rc.right : rc.bottom;
}

// The last position at which a full page still fits: range 0 to 99 with page 10 gives 90. Page 0
// counts like page 1, and a page larger than the range gives min.
int MaxPos(const user::ScrollState& s) { return std::max(s.min, s.max - std::max(0, s.page - 1)); }

// The thumb's start and size along the bar, between the two arrows.
void Thumb(HWND h, Bar* b, int* start, int* size) {
    // On a bar shorter than two square arrows, each arrow takes half the length and the shaft
    // shrinks to nothing.
    int arrow = std::min(Breadth(h), Length(h) / 2);
    int shaft = std::max(0, Length(h) - 2 * arrow);
    int range = b->s.max - b->s.min + 1;
    // Example: a bar 17 wide and 200 long has arrows of 17 and a shaft of 166. With range 0 to 99
    // and page 10 the thumb is 166 * 10 / 100 = 16. At position 45 of at most 90 it is offset by
    // (166 - 16) * 45 / 90 = 75, so it starts at 92.
    int sz = b->s.page > 0 && range > 0 ? shaft * b->s.page / range : arrow;
    // At least 8 pixels, so that a tiny page can still be grabbed, but no longer than the shaft.
    sz = std::min(shaft, std::max(sz, 8));
    int span = MaxPos(b->s) - b->s.min;
    int off = span > 0 ? (shaft - sz) * (b->s.pos - b->s.min) / span : 0;
    *start = arrow + off;
    *size = sz;
}

// The message is sent, not posted, so the parent has acted, and may even have destroyed the bar,
// when this returns. Just the low 16 bits of pos fit: 70000 arrives as 4464, and a parent with a
// larger range reads SIF_TRACKPOS instead.
void Tell(HWND h, WORD code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessageW(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKELONG(code, (WORD)pos), (LPARAM)h);
}

// The order matters: the page is limited by the new range, and the position by both. The final
// clamp runs even when SIF_POS is absent, since a new range or page can push the old position out.
// The result is the position after clamping.
int SetInfo(user::ScrollState& s, const SCROLLINFO* si) {
    if (!si) return s.pos;
    if (si->fMask & SIF_RANGE) {
        s.min = si->nMin;
        s.max = si->nMax;
    }
    if (si->fMask & SIF_PAGE) s.page = (int)std::min<UINT>(si->nPage, (UINT)(s.max - s.min + 1));
    if (si->fMask & SIF_POS) s.pos = si->nPos;
    s.pos = std::max(s.min, std::min(s.pos, MaxPos(s)));
    return s.pos;
}

// Fields not asked for in fMask keep what the caller had in them.
void GetInfo(const user::ScrollState& s, SCROLLINFO* si) {
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.min;
        si->nMax = s.max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = (UINT)s.page;
    if (si->fMask & SIF_POS) si->nPos = s.pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.trackPos;
}

void Paint(HWND h, Bar* b) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    user::FillSolid(hdc, rc, GetSysColor(COLOR_SCROLLBAR));
    int arrow = std::min(Breadth(h), Length(h) / 2);
    int start, size;
    // The same geometry that WM_LBUTTONDOWN tests against.
    Thumb(h, b, &start, &size);
    bool v = Vertical(h);
    RECT a1 = v ? RECT{0, 0, rc.right, arrow} : RECT{0, 0, arrow, rc.bottom};
    RECT a2 = v ? RECT{0, rc.bottom - arrow, rc.right, rc.bottom} : RECT{rc.right - arrow, 0, rc.right, rc.bottom};
    RECT th = v ? RECT{0, start, rc.right, start + size} : RECT{start, 0, start + size, rc.bottom};
    for (RECT r : {a1, a2, th}) {
        user::FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
        user::DrawFlatFrame(hdc, r, GetSysColor(COLOR_BTNSHADOW));
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK ScrollProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Bar* b = user::State<Bar>(h);
    // The state is made with the first creation message; anything that arrives before it goes to
    // the default procedure.
    if (m == WM_NCCREATE) b = user::MakeState<Bar>(h);
    if (!b) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    // Returns the position from before the change, unlike SBM_SETSCROLLINFO, which returns the new
    // one.
    case SBM_SETPOS: {
        int old = b->s.pos;
        b->s.pos = std::max(b->s.min, std::min((int)wp, MaxPos(b->s)));
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS: return b->s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = b->s.pos;
        b->s.min = (int)wp;
        b->s.max = (int)lp;
        b->s.pos = std::max(b->s.min, std::min(b->s.pos, MaxPos(b->s)));
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (wp) *(int*)wp = b->s.min;
        if (lp) *(int*)lp = b->s.max;
        return 0;
    case SBM_SETSCROLLINFO: {
        int r = SetInfo(b->s, (const SCROLLINFO*)lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case SBM_GETSCROLLINFO:
        if (!lp) return FALSE;
        GetInfo(b->s, (SCROLLINFO*)lp);
        return TRUE;
    // Makes IsDialogMessageW leave the arrow keys to the bar instead of moving the focus with
    // them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        // Signed, because a captured mouse can be left of or above the window, where the
        // coordinates are negative.
        int at = Vertical(h) ? (SHORT)HIWORD(lp) : (SHORT)LOWORD(lp);
        int arrow = std::min(Breadth(h), Length(h) / 2);
        int start, size;
        Thumb(h, b, &start, &size);
        // Captured before the parent is told, so the button's release comes here wherever the
        // mouse is by then, and SB_ENDSCROLL can follow.
        SetCapture(h);
        b->captured = true;
        if (at < arrow)
            Tell(h, SB_LINEUP, 0);
        else if (at >= Length(h) - arrow)
            Tell(h, SB_LINEDOWN, 0);
        else if (at < start)
            Tell(h, SB_PAGEUP, 0);
        else if (at >= start + size)
            Tell(h, SB_PAGEDOWN, 0);
        else {
            b->tracking = true;
            // Remembers where in the thumb it was grabbed, so that it does not jump to the mouse
            // on the first move.
            b->dragOffset = at - start;
            b->s.trackPos = b->s.pos;
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!b->tracking) return 0;
        int at = Vertical(h) ? (SHORT)HIWORD(lp) : (SHORT)LOWORD(lp);
        int arrow = std::min(Breadth(h), Length(h) / 2);
        int start, size;
        Thumb(h, b, &start, &size);
        // The pixels the thumb can travel, at least 1 to keep the division below valid.
        int shaft = std::max(1, Length(h) - 2 * arrow - size);
        int span = MaxPos(b->s) - b->s.min;
        // The reverse of Thumb's offset, in 64 bits so that a wide range does not overflow. With
        // the thumb of 16 on the 166 shaft grabbed 5 pixels in, a mouse at 147 gives (147 - 5 -
        // 17) * 90 / 150 = 75.
        int pos = b->s.min + (int)((long long)(at - b->dragOffset - arrow) * span / shaft);
        pos = std::max(b->s.min, std::min(pos, MaxPos(b->s)));
        // Moves that give the same value send nothing. The position itself is not touched, so the
        // thumb stays until the parent sets it.
        if (pos != b->s.trackPos) {
            b->s.trackPos = pos;
            Tell(h, SB_THUMBTRACK, pos);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (!b->captured) return 0;
        // Both flags are cleared before the parent is told, so a nested message does not find the
        // drag still on.
        b->captured = false;
        ReleaseCapture();
        if (b->tracking) {
            b->tracking = false;
            Tell(h, SB_THUMBPOSITION, b->s.trackPos);
        }
        // The parent may have destroyed the bar while handling SB_THUMBPOSITION.
        if (IsWindow(h)) Tell(h, SB_ENDSCROLL, 0);
        return 0;
    case WM_KEYDOWN: {
        WORD code;
        switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProcW(h, m, wp, lp);
        }
        Tell(h, code, 0);
        return 0;
    }
    case WM_KEYUP:
        // The same keys as in WM_KEYDOWN, so each scroll begun by a key is also ended.
        if (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT || wp == VK_PRIOR || wp == VK_NEXT ||
            wp == VK_HOME || wp == VK_END) {
            Tell(h, SB_ENDSCROLL, 0);
            return 0;
        }
        break;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, b); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() { user::RegisterControlClass(u"ScrollBar", ScrollProc); }
user::ClassRegistrar s_reg(Register);

bool IsScrollControl(HWND h) {
    WCHAR name[16];
    // A longer class name is cut to 15 characters and still cannot equal the nine of this one.
    return GetClassNameW(h, name, 16) && lstrcmpiW(name, u"ScrollBar") == 0;
}

// Null for a window that is not found and for a bar other than SB_HORZ and SB_VERT.
user::ScrollState* WindowBar(HWND h, int bar) {
    user::WndPtr w = user::Get(h);
    if (!w) return nullptr;
    return bar == SB_HORZ ? &w->hscroll : bar == SB_VERT ? &w->vscroll : nullptr;
}

}  // namespace

WINBASEAPI int WINAPI SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
    // The control's message is sent without holding the lock, which is taken below for a window's
    // own bars.
    if (bar == SB_CTL) return IsScrollControl(h) ? (int)SendMessageW(h, SBM_SETSCROLLINFO, redraw, (LPARAM)si) : 0;
    user::ScrollState* s = WindowBar(h, bar);
    if (!s) return 0;
    user::Guard g(user::Lock());
    return SetInfo(*s, si);
}

WINBASEAPI BOOL WINAPI GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
    if (!si) return FALSE;
    if (bar == SB_CTL) return IsScrollControl(h) ? (BOOL)SendMessageW(h, SBM_GETSCROLLINFO, 0, (LPARAM)si) : FALSE;
    user::ScrollState* s = WindowBar(h, bar);
    if (!s) return FALSE;
    user::Guard g(user::Lock());
    GetInfo(*s, si);
    return TRUE;
}

WINBASEAPI int WINAPI SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
    // Read first, because SetScrollInfo returns the new position; if the read fails, the result
    // stays 0.
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(h, bar, &old);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(h, bar, &si, redraw);
    return old.nPos;
}

WINBASEAPI int WINAPI GetScrollPos(HWND h, int bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

WINBASEAPI BOOL WINAPI SetScrollRange(HWND h, int bar, int mn, int mx, BOOL redraw) {
    // The page stays as it is and the position is pulled into the new range: 80 becomes 50 under 0
    // to 50 with no page.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, mn, mx, 0, 0, 0};
    SetScrollInfo(h, bar, &si, redraw);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetScrollRange(HWND h, int bar, LPINT mn, LPINT mx) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure the caller's two values are left untouched.
    if (!GetScrollInfo(h, bar, &si)) return FALSE;
    if (mn) *mn = si.nMin;
    if (mx) *mx = si.nMax;
    return TRUE;
}
