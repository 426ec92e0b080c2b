// Focus, activation and capture per thread; show and enable state;
// position and z-order; which window is under a point; cursors.
#include <algorithm>

#include "user/windows/wnd.h"

namespace user {

// Keeps the focus, active and capture windows in the calling thread's queue, and the style bits
// and rectangles in the window records. State is read and written in short locked blocks and
// messages go out between them, so after a send the code checks IsWindow or the queue field again,
// because a handler may have destroyed the window or moved the state on. SetFocus activates the
// root first and then comes here, where the new focus is stored before WM_KILLFOCUS goes out, so
// handlers already see it. SetWindowPos stores the window rectangle, works out the client area
// from it, and then shows, hides and reports.
void ChangeFocus(HWND to) {
    Queue& q = ThisQueue();
    HWND old;
    {
        Guard g(Lock());
        old = q.focus;
        if (old == to) return;
        q.focus = to;
    }
    if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, (WPARAM)to, 0);
    // The window losing the focus may have moved it on already.
    if (to && IsWindow(to) && q.focus == to) Send(to, WM_SETFOCUS, (WPARAM)old, 0);
}

}  // namespace user

using namespace user;

WINBASEAPI HWND WINAPI GetFocus(void) { return ThisQueue().focus; }

// Answers the window that had the focus before the call, so null can mean either that there was
// none or that the request was refused.
WINBASEAPI HWND WINAPI SetFocus(HWND hWnd) {
    Queue& q = ThisQueue();
    HWND old = q.focus;
    if (!hWnd) {
        ChangeFocus(nullptr);
        return old;
    }
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A window inside a disabled (or hidden-parent) window cannot take it.
    for (HWND h = hWnd; h; h = GetAncestor(h, GA_PARENT))
        if (!IsWindowEnabled(h)) return nullptr;
    HWND root = GetAncestor(hWnd, GA_ROOT);
    // Activation comes first because it may move the focus itself: on WM_ACTIVATE, DefWindowProcW
    // focuses the root when the focus lies outside it. ChangeFocus below then moves it on to hWnd.
    if (q.active != root) SetActiveWindow(root);
    // The activation messages may have destroyed hWnd.
    if (!IsWindow(hWnd)) return nullptr;
    ChangeFocus(hWnd);
    return old;
}

WINBASEAPI HWND WINAPI GetActiveWindow(void) { return ThisQueue().active; }
WINBASEAPI HWND WINAPI GetForegroundWindow(void) { return ThisQueue().active; }
// SetActiveWindow answers the previous active window, which is null when there was none; the
// second test makes that first activation count as a success.
WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND hWnd) { return SetActiveWindow(hWnd) || GetActiveWindow() == hWnd; }

WINBASEAPI HWND WINAPI SetActiveWindow(HWND hWnd) {
    Queue& q = ThisQueue();
    if (hWnd) {
        if (!IsWindow(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        hWnd = GetAncestor(hWnd, GA_ROOT);
    }
    HWND old = q.active;
    if (old == hWnd) return old;
    // Stored before any message goes out, so a nested call for the same window, such as one from a
    // WM_ACTIVATE handler, returns at once instead of recursing.
    q.active = hWnd;
    if (hWnd) RaiseTopLevel(hWnd);
    if (old && IsWindow(old)) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)hWnd);
    }
    // The handlers of the window losing activation may have activated another one or destroyed
    // this one.
    if (hWnd && IsWindow(hWnd) && q.active == hWnd) {
        Send(hWnd, WM_NCACTIVATE, TRUE, 0);
        Send(hWnd, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
    }
    // With no active window nothing may keep the focus. When another window becomes active, its
    // WM_ACTIVATE handling places the focus.
    if (!hWnd && q.focus) ChangeFocus(nullptr);
    return old;
}

WINBASEAPI HWND WINAPI SetCapture(HWND hWnd) {
    Queue& q = ThisQueue();
    HWND old = q.capture;
    if (old == hWnd) return old;
    q.capture = hWnd;
    if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, (LPARAM)hWnd);
    return old;
}

WINBASEAPI BOOL WINAPI ReleaseCapture(void) {
    Queue& q = ThisQueue();
    HWND old = q.capture;
    // Cleared before the message, so a WM_CAPTURECHANGED handler that calls ReleaseCapture again
    // finds no holder and causes no second message.
    q.capture = nullptr;
    if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

WINBASEAPI HWND WINAPI GetCapture(void) { return ThisQueue().capture; }

// ---------------------------------------------------------------- show and enable

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hWnd) {
    Guard g(Lock());
    // The window and all its ancestors must carry WS_VISIBLE; a dead handle or a broken parent
    // chain answers FALSE.
    for (WndPtr w = Get(hWnd); w; w = Get(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!w->parent) return TRUE;
    }
    return FALSE;
}

WINBASEAPI BOOL WINAPI ShowWindow(HWND hWnd, int cmd) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool was, child;
    {
        Guard g(Lock());
        was = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
    }
    // The minimizing commands count as hiding here, so they clear WS_VISIBLE too.
    bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE && cmd != SW_SHOWMINNOACTIVE;
    if (show != was) {
        // Sent while the style bit still holds the old state; the bit changes only if the window
        // survives the handler.
        Send(hWnd, WM_SHOWWINDOW, show, 0);
        if (!IsWindow(hWnd)) return was;
        {
            Guard g(Lock());
            if (show)
                w->style |= WS_VISIBLE;
            else
                w->style &= ~WS_VISIBLE;
            // Showing asks for a full repaint with background; hiding drops a pending one.
            w->invalid = w->erase = show;
        }
        // SWP_NOMOVE and SWP_NOSIZE keep DefWindowProcW from following this up with WM_MOVE and
        // WM_SIZE.
        WINDOWPOS pos{hWnd,
                      nullptr,
                      0,
                      0,
                      0,
                      0,
                      (UINT)(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW))};
        Send(hWnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
    }
    // Reached even when the visibility did not change, so SW_SHOW on a visible top-level window
    // still activates it. Hiding the active window hands activation to its owner, or to nothing
    // when no owner is left.
    if (!child && IsWindow(hWnd)) {
        bool activate = show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE;
        if (activate)
            SetActiveWindow(hWnd);
        else if (!show && GetActiveWindow() == hWnd)
            SetActiveWindow(w->owner && IsWindow(w->owner) ? w->owner : nullptr);
    }
    return was ? TRUE : FALSE;
}

// Looks at the window's own bit alone; SetFocus walks the parents itself.
WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    WndPtr w = Get(hWnd);
    if (!w) return FALSE;
    Guard g(Lock());
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

WINBASEAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled;
    {
        Guard g(Lock());
        wasDisabled = (w->style & WS_DISABLED) != 0;
    }
    // Nothing to do when the state already fits: enabling an enabled window compares false with
    // false and sends no WM_ENABLE.
    if (wasDisabled == !enable) return wasDisabled;
    if (!enable) {
        Queue& q = ThisQueue();
        // The focus leaves before the bit is set, also when a descendant holds it, so WM_KILLFOCUS
        // arrives while the window is still enabled.
        if (q.focus && (q.focus == hWnd || IsChild(hWnd, q.focus))) ChangeFocus(nullptr);
        if (q.capture == hWnd) ReleaseCapture();
    }
    {
        Guard g(Lock());
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        w->invalid = w->erase = true;
    }
    Send(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// ---------------------------------------------------------------- position

WINBASEAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WINDOWPOS pos{hWnd, after, x, y, cx, cy, flags};
    {
        Guard g(Lock());
        // The current values replace the ignored arguments, so handlers see real numbers and the
        // code below needs no special case.
        if (flags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
        if (flags & SWP_NOSIZE) pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING)) Send(hWnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
    if (!IsWindow(hWnd)) return FALSE;
    {
        Guard g(Lock());
        // Uses pos, not the arguments, so a WM_WINDOWPOSCHANGING handler can adjust position and
        // size. Negative sizes become empty: x 10 with cx -5 gives left and right 10.
        RECT nr{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        // Marking what stayed the same spares the window a WM_MOVE or WM_SIZE from the default
        // WM_WINDOWPOSCHANGED handling.
        if (nr.left == w->rect.left && nr.top == w->rect.top) pos.flags |= SWP_NOMOVE;
        if (nr.right - nr.left == w->rect.right - w->rect.left && nr.bottom - nr.top == w->rect.bottom - w->rect.top)
            pos.flags |= SWP_NOSIZE;
        w->rect = nr;
        if (!(flags & SWP_NOZORDER) && w->parent) {
            if (WndPtr p = Get(w->parent)) {
                auto& c = p->children;
                // The children list runs front to back. Taking the window out before looking up
                // its place keeps it listed once: in A, B, C, placing C after A gives A, C, B.
                c.erase(std::remove(c.begin(), c.end(), hWnd), c.end());
                if (after == HWND_BOTTOM)
                    c.push_back(hWnd);
                else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after)
                    c.insert(c.begin(), hWnd);
                else {
                    auto it = std::find(c.begin(), c.end(), after);
                    c.insert(it == c.end() ? c.end() : it + 1, hWnd);
                }
            }
        } else if (!(flags & SWP_NOZORDER) && !w->parent && (after == HWND_TOP || after == HWND_TOPMOST)) {
            RaiseTopLevel(hWnd);
        }
    }
    RECT rc;
    {
        Guard g(Lock());
        rc = w->rect;
    }
    Send(hWnd, WM_NCCALCSIZE, FALSE, (LPARAM)&rc);
    {
        Guard g(Lock());
        // The client rectangle is kept relative to the window's corner: a window at 100,50 whose
        // client area starts at 104,74 stores 4,24.
        w->client =
            RECT{rc.left - w->rect.left, rc.top - w->rect.top, rc.right - w->rect.left, rc.bottom - w->rect.top};
        w->invalid = w->erase = true;
    }
    // Showing waits until both rectangles are stored, so handlers it calls find the new geometry.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    if (IsWindow(hWnd)) Send(hWnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
    return TRUE;
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

WINBASEAPI BOOL WINAPI BringWindowToTop(HWND hWnd) {
    if (!IsWindow(hWnd)) return FALSE;
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---------------------------------------------------------------- points

namespace {

// The deepest visible, enabled child under a screen point that does not
// answer HTTRANSPARENT; the window itself when none.
HWND DeepChildAt(HWND parent, POINT pt) {
    // Works on a copy, since a WM_NCHITTEST handler may change the children; those gone meanwhile
    // are skipped.
    std::vector<HWND> kids;
    if (WndPtr p = Get(parent)) {
        Guard g(Lock());
        kids = p->children;
    }
    for (HWND k : kids) {
        WndPtr w = Get(k);
        if (!w) continue;
        bool visible, enabled;
        {
            Guard g(Lock());
            visible = (w->style & WS_VISIBLE) != 0;
            enabled = !(w->style & WS_DISABLED);
        }
        RECT r = ScreenRect(k);
        if (!visible || !PtInRect(&r, pt)) continue;
        // A disabled child still covers the siblings behind it, so the point goes to the parent.
        if (!enabled) return parent;
        LRESULT ht = Send(k, WM_NCHITTEST, 0, MAKELONG((WORD)(SHORT)pt.x, (WORD)(SHORT)pt.y));
        if (ht == HTTRANSPARENT) continue;
        return DeepChildAt(k, pt);
    }
    return parent;
}

}  // namespace

WINBASEAPI HWND WINAPI WindowFromPoint(POINT pt) {
    auto tops = TopLevelWindows();
    // Searched from the end, so the later entry wins where top-level windows overlap.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (!IsWindowVisible(*it)) continue;
        RECT r = ScreenRect(*it);
        if (PtInRect(&r, pt)) return DeepChildAt(*it, pt);
    }
    return nullptr;
}

WINBASEAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
    WndPtr p = Get(parent);
    if (!p) return nullptr;
    // The point comes in client coordinates, the children's rectangles in screen coordinates. Only
    // direct children are tried, without a hit test.
    POINT s = pt;
    ClientToScreen(parent, &s);
    RECT cr;
    GetClientRect(parent, &cr);
    if (!PtInRect(&cr, pt)) return nullptr;
    std::vector<HWND> kids;
    {
        Guard g(Lock());
        kids = p->children;
    }
    for (HWND k : kids) {
        WndPtr w = Get(k);
        if (!w) continue;
        RECT r = ScreenRect(k);
        if (!PtInRect(&r, s)) continue;
        // Without flags nothing is skipped, so ChildWindowFromPoint also finds hidden and disabled
        // children.
        if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (w->exStyle & WS_EX_TRANSPARENT)) continue;
        return k;
    }
    return parent;
}

WINBASEAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

// ---------------------------------------------------------------- cursors
// Cursors are handles without pixels: the system's are fixed values, so a
// test can tell which one a window set.

namespace {
HCURSOR g_cursorNow = nullptr;
}

WINBASEAPI HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR name) {
    // IDC_ARROW, 32512 or 0x7F00, becomes 0x7F007F00.
    if (IS_INTRESOURCE(name)) return (HCURSOR)(ULONG_PTR)(0x7F000000u | (WORD)(ULONG_PTR)name);
    static std::map<std::u16string, HCURSOR>* named = new std::map<std::u16string, HCURSOR>();
    Guard g(Lock());
    auto it = named->find(name);
    if (it != named->end()) return it->second;
    // Entries are not removed, so the count gives each new name its own handle: 0x7E000000, then
    // 0x7E000001.
    HCURSOR h = (HCURSOR)(ULONG_PTR)(0x7E000000u + named->size());
    (*named)[name] = h;
    return h;
}

WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR c) {
    Guard g(Lock());
    HCURSOR old = g_cursorNow;
    g_cursorNow = c;
    return old;
}

WINBASEAPI HCURSOR WINAPI GetCursor(void) {
    Guard g(Lock());
    return g_cursorNow;
}

WINBASEAPI BOOL WINAPI DestroyCursor(HCURSOR) { return TRUE; }
