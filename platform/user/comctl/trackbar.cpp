// The trackbar (msctls_trackbar32): a thumb on a channel between a minimum
// and a maximum. A person's key (arrows, Page Up/Down, Home, End) or click
// beside the thumb moves it by a line or a page and sends WM_HSCROLL (or
// WM_VSCROLL with TBS_VERT) with TB_LINE*, TB_PAGE*, TB_TOP, TB_BOTTOM;
// dragging the thumb sends TB_THUMBTRACK per move and TB_THUMBPOSITION at
// the end; TB_ENDTRACK follows when the key or button is let go. A
// program's TBM_SETPOS sends nothing.
#include <commctrl.h>

#include <algorithm>

#include "user/user_class.h"

namespace {

// One trackbar's state. Messages from the program, the keyboard and the mouse all reach it through
// TrackProc: MoveTo changes pos, Tell reports a person's change to the parent, and Paint draws
// from the same fields. The dragging and paging flags last from a button press until the release
// or the loss of the capture.
struct Track {
    int min = 0, max = 100, pos = 0;
    // Both steps are in positions, not pixels. Setting a range recomputes page as a fifth of it,
    // so a page size given before the range is overwritten.
    int line = 1, page = 20;
    int ticFreq = 1;
    int selStart = 0, selEnd = 0;
    bool dragging = false;
    bool paging = false;
    // Distance from the thumb's centre to the pointer at the press. With the centre at 58 and a
    // press at 61 it is 3, so a move to 71 puts the centre at 68 and the thumb doesn't jump to the
    // pointer.
    int grab = 0;
    bool focused = false;
    HWND buddy[2] = {};
};

constexpr int kThumb = 10;  // thumb's size along the channel
// Wider than half of kThumb, so the thumb stays inside the window at both ends: at the minimum its
// centre is 8 and it covers 3 to 13.
constexpr int kMargin = 8;

bool Vert(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & TBS_VERT) != 0; }

int Length(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return Vert(h) ? rc.bottom : rc.right;
}

// The channel's usable span in pixels, and a position's place on it.
int Span(HWND h) { return std::max(1, Length(h) - 2 * kMargin); }
// Gives the thumb's centre for a position. In a window 116 long the span is 100, so position 3 of
// 0..10 lands at 8 + 300 / 10 = 38. The range is raised to at least 1 so that min equal to max
// doesn't divide by zero, and the product is 64-bit because a wide range could overflow an int.
int PlaceOf(HWND h, const Track* t, int pos) {
    int range = std::max(1, t->max - t->min);
    return kMargin + (int)((long long)(pos - t->min) * Span(h) / range);
}
// The inverse of PlaceOf, rounded to the nearest position by adding half the span. With span 100
// and range 0..10, place 44 gives (360 + 50) / 100 = 4. Places beyond the channel's ends clamp to
// min or max, which lets a drag run past the window.
int PosAt(HWND h, const Track* t, int place) {
    int range = std::max(1, t->max - t->min);
    int p = t->min + (int)(((long long)(place - kMargin) * range + Span(h) / 2) / Span(h));
    return std::clamp(p, t->min, t->max);
}

// Ten pixels along the channel and sixteen across, centred on PlaceOf. Painting, the press test
// and TBM_GETTHUMBRECT share it, so what is drawn is also what can be grabbed.
RECT ThumbRect(HWND h, const Track* t) {
    RECT rc;
    GetClientRect(h, &rc);
    int c = PlaceOf(h, t, t->pos);
    if (Vert(h)) return RECT{rc.right / 2 - 8, c - kThumb / 2, rc.right / 2 + 8, c + kThumb / 2};
    return RECT{c - kThumb / 2, rc.bottom / 2 - 8, c + kThumb / 2, rc.bottom / 2 + 8};
}

// Sends synchronously, so the parent's handler may destroy this control before the call returns; a
// caller must check IsWindow before using the state again. The position fits only 16 bits here
// (70000 arrives as 4464), while TBM_GETPOS returns all of it.
void Tell(HWND h, const Track* t, WORD code) {
    HWND parent = GetParent(h);
    if (!parent) return;
    WORD pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? (WORD)t->pos : 0;
    SendMessageW(parent, Vert(h) ? WM_VSCROLL : WM_HSCROLL, MAKELONG(code, pos), (LPARAM)h);
}

// The one place that changes pos. It tells the parent nothing, so callers acting for a person
// follow it with Tell.
void MoveTo(HWND h, Track* t, int pos) {
    pos = std::clamp(pos, t->min, t->max);
    if (pos != t->pos) {
        t->pos = pos;
        InvalidateRect(h, nullptr, TRUE);
    }
}

void Paint(HWND h, Track* t) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bg = user::ControlColor(h, hdc, WM_CTLCOLORSTATIC);
    FillRect(hdc, &rc, bg ? bg : GetSysColorBrush(COLOR_BTNFACE));
    bool v = Vert(h);
    RECT ch = v ? RECT{rc.right / 2 - 2, kMargin, rc.right / 2 + 2, rc.bottom - kMargin}
                : RECT{kMargin, rc.bottom / 2 - 2, rc.right - kMargin, rc.bottom / 2 + 2};
    user::FillSolid(hdc, ch, GetSysColor(COLOR_WINDOW));
    user::DrawFlatFrame(hdc, ch, GetSysColor(COLOR_BTNSHADOW));
    DWORD st = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    if (!(st & TBS_NOTICKS) && t->ticFreq > 0 && t->max > t->min) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ op = SelectObject(hdc, pen);
        // Keeps a wide range from drawing a tick for each position: 0..1000 with frequency 1 steps
        // by 11 and draws 91 ticks.
        int step = std::max(t->ticFreq, (t->max - t->min) / 100 + 1);
        for (int p = t->min; p <= t->max; p += step) {
            int c = PlaceOf(h, t, p);
            if (v) {
                MoveToEx(hdc, rc.right / 2 + 10, c, nullptr);
                LineTo(hdc, rc.right / 2 + 13, c);
            } else {
                MoveToEx(hdc, c, rc.bottom / 2 + 10, nullptr);
                LineTo(hdc, c, rc.bottom / 2 + 13);
            }
        }
        // The pen has to leave the DC first, since GDI won't delete an object that is still
        // selected.
        SelectObject(hdc, op);
        DeleteObject(pen);
    }
    if (!(st & TBS_NOTHUMB)) {
        RECT th = ThumbRect(h, t);
        user::FillSolid(hdc, th, GetSysColor(t->dragging ? COLOR_BTNSHADOW : COLOR_BTNFACE));
        user::DrawFlatFrame(hdc, th, GetSysColor(COLOR_BTNTEXT));
    }
    if (t->focused) {
        RECT f = rc;
        InflateRect(&f, -1, -1);
        DrawFocusRect(hdc, &f);
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK TrackProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Track* t = user::State<Track>(h);
    // The state is made at WM_NCCREATE. Messages that come before it, such as WM_GETMINMAXINFO,
    // find no state and take the default path.
    if (m == WM_NCCREATE) t = user::MakeState<Track>(h);
    if (!t) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS: MoveTo(h, t, (int)lp); return 0;
    case TBM_SETRANGE:
        // The casts to short keep the sign: a low word of 0xFFF6 is -10, not 65526.
        t->min = (short)LOWORD(lp);
        t->max = (short)HIWORD(lp);
        // The bounds are put in order because std::clamp requires the low one first.
        if (t->max < t->min) std::swap(t->min, t->max);
        // At least 1, so that a short range such as 0..3 still moves on a page key.
        t->page = std::max(1, (t->max - t->min) / 5);
        // Pulls the position into the new range. The repaint below is still needed when the
        // position stays, because its place on the channel depends on the range.
        MoveTo(h, t, t->pos);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (m == TBM_SETRANGEMIN ? t->min : t->max) = (int)lp;
        t->page = std::max(1, (t->max - t->min) / 5);
        MoveTo(h, t, t->pos);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETLINESIZE: {
        int old = t->line;
        t->line = (int)lp;
        return old;
    }
    case TBM_GETLINESIZE: return t->line;
    case TBM_SETPAGESIZE: {
        int old = t->page;
        t->page = (int)lp;
        return old;
    }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETTICFREQ: t->ticFreq = (int)wp; InvalidateRect(h, nullptr, TRUE); return 0;
    // Both ends count: 0..100 with frequency 10 has 11 ticks. A frequency of zero or less skips
    // the division and gives 2.
    case TBM_GETNUMTICS: return t->ticFreq > 0 ? (t->max - t->min) / t->ticFreq + 1 : 2;
    case TBM_SETTIC: return TRUE;
    case TBM_CLEARTICS: return 0;
    case TBM_SETSEL: t->selStart = (short)LOWORD(lp); t->selEnd = (short)HIWORD(lp); return 0;
    case TBM_SETSELSTART: t->selStart = (int)lp; return 0;
    case TBM_SETSELEND: t->selEnd = (int)lp; return 0;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL: t->selStart = t->selEnd = 0; return 0;
    case TBM_GETTHUMBRECT:
        if (lp) *(RECT*)lp = ThumbRect(h, t);
        return 0;
    case TBM_GETCHANNELRECT: {
        RECT rc;
        GetClientRect(h, &rc);
        if (lp) *(RECT*)lp = RECT{kMargin, rc.bottom / 2 - 2, rc.right - kMargin, rc.bottom / 2 + 2};
        return 0;
    }
    case TBM_SETBUDDY: {
        HWND old = t->buddy[wp ? 0 : 1];
        t->buddy[wp ? 0 : 1] = (HWND)lp;
        return (LRESULT)old;
    }
    case TBM_GETBUDDY: return (LRESULT)t->buddy[wp ? 0 : 1];
    // Without this a dialog would take the arrow keys to move the focus between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        t->focused = m == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN: {
        WORD code;
        int to;
        switch (wp) {
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN, to = t->pos + t->line; break;
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP, to = t->pos - t->line; break;
        case VK_NEXT: code = TB_PAGEDOWN, to = t->pos + t->page; break;
        case VK_PRIOR: code = TB_PAGEUP, to = t->pos - t->page; break;
        case VK_HOME: code = TB_TOP, to = t->min; break;
        case VK_END: code = TB_BOTTOM, to = t->max; break;
        default: return 0;
        }
        // The target may lie outside the range, as MoveTo clamps it. The parent is told even when
        // the thumb was already at the end, and again for each auto-repeat of a held key.
        MoveTo(h, t, to);
        Tell(h, t, code);
        return 0;
    }
    case WM_KEYUP:
        switch (wp) {
        // The same keys as in WM_KEYDOWN, so that a key which sent a scroll code is also closed
        // with TB_ENDTRACK.
        case VK_RIGHT: case VK_DOWN: case VK_LEFT: case VK_UP:
        case VK_NEXT: case VK_PRIOR: case VK_HOME: case VK_END: Tell(h, t, TB_ENDTRACK);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        // Changing the focus runs other windows' handlers, and one of them may have destroyed this
        // control and its state.
        if (!IsWindow(h)) return 0;
        POINT pt{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        RECT th = ThumbRect(h, t);
        // With the capture, moves and the release arrive even when the pointer has left the
        // window; coordinates can then be negative, hence the casts to SHORT.
        SetCapture(h);
        int at = Vert(h) ? pt.y : pt.x;
        if (PtInRect(&th, pt)) {
            t->dragging = true;
            t->grab = at - PlaceOf(h, t, t->pos);
            InvalidateRect(h, nullptr, TRUE);
        } else {
            // Nothing is dragged here, but the release must know that a press began so that it
            // sends TB_ENDTRACK.
            t->paging = true;
            bool before = at < PlaceOf(h, t, t->pos);
            MoveTo(h, t, before ? t->pos - t->page : t->pos + t->page);
            Tell(h, t, before ? TB_PAGEUP : TB_PAGEDOWN);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (t->dragging) {
            int at = Vert(h) ? (SHORT)HIWORD(lp) : (SHORT)LOWORD(lp);
            int p = PosAt(h, t, at - t->grab);
            // Several pixels can map to one position, so the parent hears only of real changes.
            if (p != t->pos) {
                MoveTo(h, t, p);
                Tell(h, t, TB_THUMBTRACK);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (t->dragging || t->paging) {
            // Saved before the flags are cleared. ReleaseCapture sends WM_CAPTURECHANGED at once,
            // and that handler clears both flags too.
            bool dragged = t->dragging;
            t->dragging = t->paging = false;
            if (GetCapture() == h) ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            if (dragged) Tell(h, t, TB_THUMBPOSITION);
            if (IsWindow(h)) Tell(h, t, TB_ENDTRACK);
        }
        return 0;
    // Losing the capture to another window ends the drag without a message to the parent; the
    // thumb stays where the last move put it.
    case WM_CAPTURECHANGED: t->dragging = t->paging = false; return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, t); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() { user::RegisterControlClass(TRACKBAR_CLASSW, TrackProc); }
user::ClassRegistrar s_reg(Register);

}  // namespace
