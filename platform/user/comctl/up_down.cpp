// The up-down control (msctls_updown32): two arrows that step a position
// within a range, with a buddy window. A person's click or arrow key sends
// UDN_DELTAPOS (a nonzero answer refuses the step), then, when the position
// moved, rewrites a UDS_SETBUDDYINT buddy (whose WM_SETTEXT sends EN_CHANGE)
// and sends WM_VSCROLL/WM_HSCROLL with SB_THUMBPOSITION; SB_ENDSCROLL
// follows when the button or key is let go. A program's UDM_SETPOS32 moves
// the position and rewrites the buddy, nothing more. An arrow held down
// repeats after half a second, ten steps a second, each step growing with
// the time held as the accelerators (UDM_SETACCEL) say.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "user/user_class.h"

namespace {

// Keeps a number between two limits and steps it by mouse, timer or arrow key, with a second
// window showing it as text. Input arrives in UpDownProc, or in BuddyProc for a hooked buddy, and
// both leave the work to Step: read the buddy, ask the parent, move pos, rewrite the buddy, report
// the scroll. SetBuddy and Unhook are a pair, since the buddy's own procedure is saved here while
// hooked and has to be put back before the control goes. Messages sent along the way can destroy
// the control, so Step and the mouse code test IsWindow before carrying on.
struct UpDown {
    int lower = 100;  // Windows' default range runs from 100 down to 0
    int upper = 0;
    int pos = 0;
    int base = 10;
    // Without the arrow-key hook nothing clears this when the buddy is destroyed, so the code that
    // reads or writes its text tests IsWindow first.
    HWND buddy = nullptr;
    // Non-null only while BuddyProc is installed; it is both where unhandled messages go and what
    // Unhook restores.
    WNDPROC buddyProc = nullptr;
    int pressed = 0;    // +1 / -1 while an arrow is held
    int heldTicks = 0;  // repeats so far while held
    // Pairs of seconds held and step size. Keep them in rising order of seconds, because the timer
    // code lets the last entry reached win.
    std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
};

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 500, kRepeat = 100;

// Window property on the buddy holding the control's handle, which is how BuddyProc finds its way
// back to the state.
constexpr WCHAR kBuddyProp[] = u"QuillUpDownOf";

DWORD StyleOf(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE); }

int Clamp(const UpDown* u, int v) {
    // The lower end may be the larger number, as in the default range, and std::clamp needs its
    // bounds in order.
    int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    return std::clamp(v, lo, hi);
}

std::u16string Format(HWND h, const UpDown* u, int v) {
    if (u->base == 16) {
        char buf[16];
        // At least four digits and no minus sign: 255 gives 0x00FF and -1 gives 0xFFFFFFFF.
        snprintf(buf, sizeof buf, "0x%04X", (unsigned)v);
        return std::u16string(buf, buf + strlen(buf));
    }
    // Widened before negating, because the smallest int has no positive counterpart in an int.
    std::string digits = std::to_string(v < 0 ? -(long long)v : (long long)v);
    std::string out;
    bool sep = !(StyleOf(h) & UDS_NOTHOUSANDS);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 has six left at i =
        // 1 and three at i = 4, giving 1,234,567.
        if (sep && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    if (v < 0) out = "-" + out;
    return std::u16string(out.begin(), out.end());
}

// The buddy's number; false when its text is not one.
bool ReadBuddy(const UpDown* u, int* value) {
    if (!u->buddy || !IsWindow(u->buddy)) return false;
    WCHAR text[64] = {};
    GetWindowTextW(u->buddy, text, 64);
    long long v = 0;
    bool neg = false, any = false;
    int i = 0;
    while (text[i] == u' ') ++i;
    if (text[i] == u'-') neg = true, ++i;
    if (u->base == 16 && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
    for (; text[i]; ++i) {
        WCHAR c = text[i];
        // Undoes the grouping that Format writes. Commas are dropped wherever they stand, so 1,2,3
        // reads as 123.
        if (c == u',' && u->base == 10) continue;
        int d = c >= u'0' && c <= u'9'                    ? c - u'0'
                : u->base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
                : u->base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                          : -1;
        if (d < 0) {
            if (c == u' ') continue;
            return false;
        }
        v = v * u->base + d;
        any = true;
        // Tested after each digit, so v stays small enough that the next multiplication cannot
        // overflow. It also turns down hex text such as 0xFFFFFFFF, which Format writes for -1.
        if (v > 0x7FFFFFFF) return false;
    }
    // Empty text, a lone minus or a bare 0x has no digit and is not taken as zero.
    if (!any) return false;
    *value = (int)(neg ? -v : v);
    return true;
}

void WriteBuddy(HWND h, const UpDown* u) {
    if ((StyleOf(h) & UDS_SETBUDDYINT) && u->buddy && IsWindow(u->buddy))
        SetWindowTextW(u->buddy, Format(h, u, u->pos).c_str());
}

void Scroll(HWND h, const UpDown* u, WORD code) {
    HWND parent = GetParent(h);
    if (!parent) return;
    UINT msg = (StyleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // The message has room for 16 bits of position: 70000 arrives as 4464. A parent with a larger
    // range has to ask with UDM_GETPOS32.
    SendMessageW(parent, msg, MAKELONG(code, (WORD)u->pos), (LPARAM)h);
}

// One step a person asked for: +1 toward the upper end, -1 toward the lower
// (times the accelerated increment).
void Step(HWND h, UpDown* u, int dir, int size = 1) {
    int current = u->pos;
    // A number typed into the buddy becomes the starting point, pulled into the range. Unreadable
    // text leaves pos as it was.
    if ((StyleOf(h) & UDS_SETBUDDYINT) && ReadBuddy(u, &current)) u->pos = Clamp(u, current);
    // With the default range of 100 down to 0, a step toward the upper end has to subtract, so +1
    // becomes -1.
    int delta = (u->upper >= u->lower ? dir : -dir) * size;
    NMUPDOWN nm{};
    nm.iPos = u->pos;
    nm.iDelta = delta;
    // The parent sees the proposed step before anything moves, and may change iDelta, which is
    // read back below.
    if (user::NotifyParent(h, &nm.hdr, UDN_DELTAPOS) || !IsWindow(h)) return;
    int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    int next = u->pos + nm.iDelta;
    // Wrapping lands on the opposite end and drops the overshoot: in 0 to 100, a step of 5 from 98
    // gives 0, not 2.
    if (next > hi) next = (StyleOf(h) & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (StyleOf(h) & UDS_WRAP) ? hi : lo;
    // At the end of the range without UDS_WRAP there is no move, so the buddy is not rewritten and
    // no scroll message goes out.
    if (next == u->pos) return;
    u->pos = next;
    WriteBuddy(h, u);
    // Rewriting the buddy runs its parent's EN_CHANGE code, which may have destroyed the control.
    if (!IsWindow(h)) return;
    Scroll(h, u, SB_THUMBPOSITION);
}

// The buddy's keys go to its up-down with UDS_ARROWKEYS.
LRESULT CALLBACK BuddyProc(HWND b, UINT m, WPARAM wp, LPARAM lp) {
    HWND h = (HWND)GetPropW(b, kBuddyProp);
    UpDown* u = h ? user::State<UpDown>(h) : nullptr;
    WNDPROC old = u ? u->buddyProc : nullptr;
    if (!u || !old) return DefWindowProcW(b, m, wp, lp);
    // Adds to the buddy's own answer, so that a dialog leaves the arrow keys to it instead of
    // moving the focus.
    if (m == WM_GETDLGCODE) return CallWindowProcW(old, b, m, wp, lp) | DLGC_WANTARROWS;
    if (m == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN)) {
        Step(h, u, wp == VK_UP ? +1 : -1);
        return 0;
    }
    if (m == WM_KEYUP && (wp == VK_UP || wp == VK_DOWN)) {
        Scroll(h, u, SB_ENDSCROLL);
        return 0;
    }
    // The buddy is going first, so the hook and both references to it are dropped here. The local
    // old still carries this last message to the buddy's procedure.
    if (m == WM_NCDESTROY) {
        RemovePropW(b, kBuddyProp);
        SetWindowLongPtrW(b, GWLP_WNDPROC, (LONG_PTR)old);
        u->buddyProc = nullptr;
        u->buddy = nullptr;
    }
    return CallWindowProcW(old, b, m, wp, lp);
}

// Gives the buddy its own procedure back. It leaves u->buddy alone and does nothing to a buddy
// that was not hooked, so calling it twice is harmless.
void Unhook(UpDown* u) {
    if (u->buddy && u->buddyProc && IsWindow(u->buddy)) {
        SetWindowLongPtrW(u->buddy, GWLP_WNDPROC, (LONG_PTR)u->buddyProc);
        RemovePropW(u->buddy, kBuddyProp);
    }
    u->buddyProc = nullptr;
}

// Takes a buddy: places the control beside it (UDS_ALIGNRIGHT/LEFT, the
// buddy narrowed by the control's width) and hooks its arrow keys.
HWND SetBuddy(HWND h, UpDown* u, HWND buddy) {
    HWND old = u->buddy;
    // The old buddy has to be released before u->buddy changes, since Unhook works on the current
    // one.
    Unhook(u);
    u->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    if (!u->buddy) return old;
    DWORD st = StyleOf(h);
    if (st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT br, me;
        GetWindowRect(u->buddy, &br);
        GetWindowRect(h, &me);
        HWND parent = GetParent(h);
        MapWindowPoints(nullptr, parent, (POINT*)&br, 2);
        int w = me.right - me.left;
        // The two overlap by 2 pixels to share a border. A buddy 100 wide and a control 17 wide
        // give a buddy of 85, with the control from 83 to 100, so the pair fills the old width.
        int bw = std::max(0, (int)(br.right - br.left) - w + 2);
        if (st & UDS_ALIGNRIGHT) {
            MoveWindow(u->buddy, br.left, br.top, bw, br.bottom - br.top, TRUE);
            MoveWindow(h, br.left + bw - 2, br.top, w, br.bottom - br.top, TRUE);
        } else {
            MoveWindow(u->buddy, br.left + w - 2, br.top, bw, br.bottom - br.top, TRUE);
            MoveWindow(h, br.left, br.top, w, br.bottom - br.top, TRUE);
        }
    }
    if (st & UDS_ARROWKEYS) {
        // Set before the procedure is swapped, so that BuddyProc can find the control from its
        // first message on.
        SetPropW(u->buddy, kBuddyProp, (HANDLE)h);
        u->buddyProc = (WNDPROC)SetWindowLongPtrW(u->buddy, GWLP_WNDPROC, (LONG_PTR)BuddyProc);
    }
    return old;
}

void Paint(HWND h, UpDown* u) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    bool horz = (StyleOf(h) & UDS_HORZ) != 0;
    RECT a = rc, b = rc;
    if (horz)
        a.right = b.left = rc.right / 2;
    else
        a.bottom = b.top = rc.bottom / 2;
    COLORREF ink = GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int k = 0; k < 2; ++k) {
        RECT r = k == 0 ? a : b;
        bool down = (k == 0 && u->pressed > 0) || (k == 1 && u->pressed < 0);
        user::FillSolid(hdc, r, GetSysColor(down ? COLOR_BTNSHADOW : COLOR_BTNFACE));
        user::DrawFlatFrame(hdc, r, GetSysColor(COLOR_BTNSHADOW));
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        HBRUSH br = CreateSolidBrush(ink);
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ ob = SelectObject(hdc, br), op = SelectObject(hdc, pen);
        POINT tri[3];
        bool first = k == 0;  // up (or left on a horizontal control)
        if (horz) {
            int d = first ? -2 : 2;
            tri[0] = {cx - d, cy - 3};
            tri[1] = {cx - d, cy + 3};
            tri[2] = {cx + d, cy};
        } else {
            // The sign of d turns the triangle round: the base lies at cy - d and the tip at cy +
            // d, so -2 points up and 2 points down.
            int d = first ? -2 : 2;
            tri[0] = {cx - 3, cy - d};
            tri[1] = {cx + 3, cy - d};
            tri[2] = {cx, cy + d};
        }
        Polygon(hdc, tri, 3);
        SelectObject(hdc, ob);
        SelectObject(hdc, op);
        DeleteObject(br);
        DeleteObject(pen);
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK UpDownProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    UpDown* u = user::State<UpDown>(h);
    if (m == WM_NCCREATE) u = user::MakeState<UpDown>(h);
    if (!u) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case WM_CREATE:
        // The previous window in z-order is taken as the buddy, so the buddy has to be created
        // before the control.
        if (StyleOf(h) & UDS_AUTOBUDDY) SetBuddy(h, u, GetWindow(h, GW_HWNDPREV));
        return 0;
    // Otherwise the buddy would go on calling BuddyProc for a control that no longer exists.
    case WM_DESTROY: Unhook(u); return 0;
    case UDM_SETRANGE:
        // Upper end in the low word, lower end in the high word, both signed 16-bit.
        u->upper = (short)LOWORD(lp);
        u->lower = (short)HIWORD(lp);
        u->pos = Clamp(u, u->pos);
        return 0;
    case UDM_SETRANGE32:
        u->lower = (int)wp;
        u->upper = (int)lp;
        u->pos = Clamp(u, u->pos);
        return 0;
    case UDM_GETRANGE: return MAKELONG((WORD)u->upper, (WORD)u->lower);
    case UDM_GETRANGE32:
        if (wp) *(int*)wp = u->lower;
        if (lp) *(int*)lp = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = u->pos;
        u->pos = Clamp(u, m == UDM_SETPOS ? (short)LOWORD(lp) : (int)lp);
        WriteBuddy(h, u);
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        bool bad = false;
        if (StyleOf(h) & UDS_SETBUDDYINT) {
            int v = 0;
            // A number outside the range counts as an error here and leaves pos alone, unlike in
            // Step, which clamps it.
            if (ReadBuddy(u, &v) && v == Clamp(u, v))
                u->pos = v;
            else
                bad = true;
        }
        // The high word carries the error flag, so just the low 16 bits of the position come back.
        if (m == UDM_GETPOS) return MAKELONG((WORD)u->pos, bad ? 1 : 0);
        if (lp) *(BOOL*)lp = bad ? TRUE : FALSE;
        return u->pos;
    }
    case UDM_SETBUDDY: return (LRESULT)SetBuddy(h, u, (HWND)wp);
    case UDM_GETBUDDY: return (LRESULT)u->buddy;
    case UDM_SETBASE: {
        if (wp != 10 && wp != 16) return 0;
        int old = u->base;
        u->base = (int)wp;
        WriteBuddy(h, u);
        return old;
    }
    case UDM_GETBASE: return u->base;
    case UDM_SETACCEL: {
        const auto* a = (const UDACCEL*)lp;
        if (!a || wp == 0 || wp > 64) return FALSE;
        u->accel.assign(a, a + wp);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* a = (UDACCEL*)lp;
        size_t n = std::min((size_t)wp, u->accel.size());
        for (size_t i = 0; a && i < n; ++i) a[i] = u->accel[i];
        // The full count comes back even when fewer entries were copied, so a null array can be
        // used to ask for the size.
        return (LRESULT)u->accel.size();
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        RECT rc;
        GetClientRect(h, &rc);
        int x = (SHORT)LOWORD(lp), y = (SHORT)HIWORD(lp);
        bool horz = (StyleOf(h) & UDS_HORZ) != 0;
        int dir = horz ? (x >= rc.right / 2 ? +1 : -1) : (y < rc.bottom / 2 ? +1 : -1);
        // Moving the focus runs other windows' code, hence the IsWindow test that follows.
        if (u->buddy && IsWindow(u->buddy) && GetFocus() != u->buddy) SetFocus(u->buddy);
        if (!IsWindow(h)) return 0;
        SetCapture(h);
        u->pressed = dir;
        u->heldTicks = 0;
        InvalidateRect(h, nullptr, TRUE);
        Step(h, u, dir);
        // The handlers called by Step may have ended the press, for example by taking the capture;
        // a timer started then would have no arrow to repeat.
        if (IsWindow(h) && u->pressed) SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wp != kRepeatTimer) break;
        if (!u->pressed) {
            KillTimer(h, kRepeatTimer);
            return 0;
        }
        // The first tick came after the long delay; setting the same timer id again replaces it
        // with the short one.
        if (u->heldTicks++ == 0) SetTimer(h, kRepeatTimer, kRepeat, nullptr);
        {
            // Worked out from the tick count: tick 1 is 500 ms, or 0 seconds, tick 16 is 2000 ms
            // and tick 46 is 5000 ms. With the default table the step becomes 5 at tick 16 and 20
            // at tick 46.
            UINT held = (kFirstRepeat + (UINT)(u->heldTicks - 1) * kRepeat) / 1000;  // seconds held
            int size = 1;
            for (const UDACCEL& a : u->accel)
                if (held >= a.nSec) size = (int)a.nInc;
            Step(h, u, u->pressed, size);
        }
        return 0;
    case WM_LBUTTONUP:
        if (u->pressed) {
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds no press to end.
            u->pressed = 0;
            KillTimer(h, kRepeatTimer);
            if (GetCapture() == h) ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            Scroll(h, u, SB_ENDSCROLL);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (u->pressed) KillTimer(h, kRepeatTimer);
        u->pressed = 0;
        return 0;
    case WM_KEYDOWN:
        if (StyleOf(h) & UDS_ARROWKEYS) {
            if (wp == VK_UP || wp == VK_RIGHT) Step(h, u, +1);
            if (wp == VK_DOWN || wp == VK_LEFT) Step(h, u, -1);
        }
        return 0;
    case WM_KEYUP:
        if ((StyleOf(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT))
            Scroll(h, u, SB_ENDSCROLL);
        return 0;
    // Paint fills both halves, so erasing first would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, u); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() { user::RegisterControlClass(UPDOWN_CLASSW, UpDownProc); }
user::ClassRegistrar s_reg(Register);

}  // namespace
