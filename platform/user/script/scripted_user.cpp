// The scripted user (quillctl/user.h): mouse and keyboard input posted as
// the system would post it (to the capture or the window under the
// pointer, to the focus), carried through the queue with the dialog
// manager, and the actions queued for the modal loops.
#include <deque>
#include <vector>

#include <quillctl/kernel.h>
#include <quillctl/user.h>

#include "user/controls/listbox.h"
#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {

// Input calls become window messages on the calling thread's queue, which is pumped until empty
// before the call returns, so the program has reacted by then. Mouse input runs through MoveTo and
// Press, keys through KeyEvent. A click that opens a modal dialog does not return until that
// dialog ends, so its answer has to be queued beforehand. Those answers wait in one first-in,
// first-out queue under Lock(); RunScriptedAction and TakeMenuChoice look only at its front, so an
// entry that is not yet due holds back those behind it.
int StuckLoops();
bool CaptureWindowPng(HWND hwnd, const std::string& path, std::string* error);
bool IsMessageBox(HWND hwnd);

namespace {

// Any runs a callback in whichever modal loop asks next, MessageBox waits until a message box is
// the active window, and Menu is left for TakeMenuChoice.
enum class Kind { Any, MessageBox, Menu };

// Any uses fn and ctx; the other two kinds use only answer, as a button id or a menu command id.
struct Action {
    Kind kind = Kind::Any;
    QUILL_USER_ACTION fn = nullptr;
    void* ctx = nullptr;
    int answer = 0;
};

// Callers hold Lock() while they use the reference.
std::deque<Action>& Actions() {
    static auto* q = new std::deque<Action>();
    return *q;
}

HWND DialogRootFor(HWND h) {
    HWND root = GetAncestor(h, GA_ROOT);
    WndPtr w = Get(root);
    return w && w->isDialog ? root : nullptr;
}

// Carries every posted message through as an application's loop would.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // The quit message is put back for the application's own loop. Without the break, the
            // next peek would read it again and this loop would not end.
            PostQuitMessage((int)m.wParam);
            break;
        }
        HWND dlg = DialogRootFor(m.hwnd);
        // A message IsDialogMessageW accepts has already been translated and dispatched; going on
        // would deliver it twice.
        if (dlg && IsDialogMessageW(dlg, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// The message is stamped with the pointer position of this moment, so mouse callers set the cursor
// first.
void Post(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{};
    m.hwnd = h;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = CursorPos();
    PostTo(GetCurrentThreadId(), m, false);
}

LPARAM ClientPoint(HWND h, POINT screen) {
    ScreenToClient(h, &screen);
    // The casts keep negative coordinates, which occur when a captured window gets input from
    // outside its area: -5 is packed as 0xFFFB.
    return MAKELONG((WORD)(SHORT)screen.x, (WORD)(SHORT)screen.y);
}

WPARAM MouseKeys() {
    WPARAM k = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000) k |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) & 0x8000) k |= MK_RBUTTON;
    if (GetKeyState(VK_SHIFT) & 0x8000) k |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000) k |= MK_CONTROL;
    return k;
}

// Where mouse input at a screen point goes: the capture, else the window
// under it; null when it would reach a disabled window.
HWND MouseTarget(POINT screen) {
    // The capture is returned without the enabled test. For other windows the test looks at the
    // root, because that is the window a modal dialog disables.
    HWND cap = GetCapture();
    if (cap) return cap;
    HWND h = WindowFromPoint(screen);
    if (!h) return nullptr;
    if (!IsWindowEnabled(GetAncestor(h, GA_ROOT))) return nullptr;
    return h;
}

void MoveTo(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    HWND t = MouseTarget(screen);
    if (!t) return;
    if (!GetCapture()) Send(t, WM_SETCURSOR, (WPARAM)t, MAKELONG(HTCLIENT, WM_MOUSEMOVE));
    // The WM_SETCURSOR handler may have destroyed the window.
    if (!IsWindow(t)) return;
    Post(t, WM_MOUSEMOVE, MouseKeys(), ClientPoint(t, screen));
    Pump();
}

// False means only that no window could take the input. If the target is destroyed while it is
// being activated, the press still counts as made.
bool Press(POINT screen, UINT msg, WPARAM keysDown) {
    SetCursorPos(screen.x, screen.y);
    HWND t = MouseTarget(screen);
    if (!t) {
        MessageBeep(0);
        return false;
    }
    bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    // Activation and the cursor message belong to a button going down without capture; a release
    // or captured input skips them.
    if (down && !GetCapture()) {
        HWND root = GetAncestor(t, GA_ROOT);
        if (GetActiveWindow() != root) {
            LRESULT ma = Send(t, WM_MOUSEACTIVATE, (WPARAM)root, MAKELONG(HTCLIENT, msg));
            // Any other answer leaves the active window as it is.
            if (ma == MA_ACTIVATE || ma == 2 /* MA_ACTIVATEANDEAT */) SetActiveWindow(root);
            if (!IsWindow(t)) return true;
        }
        Send(t, WM_SETCURSOR, (WPARAM)t, MAKELONG(HTCLIENT, msg));
        if (!IsWindow(t)) return true;
    }
    // The button being pressed is not in the key state until its message is read, so the caller
    // supplies its flag.
    Post(t, msg, (MouseKeys() | keysDown), ClientPoint(t, screen));
    Pump();
    return true;
}

POINT ScreenPoint(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
}

POINT Centre(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return POINT{rc.right / 2, rc.bottom / 2};
}

// The screen point is worked out once, so the release stays there even if the press moves or
// destroys the window. True means that some window took the press; a window lying on top of h
// would get it instead.
bool Click(HWND h, int x, int y, bool right, bool dbl) {
    if (!IsWindow(h)) return false;
    POINT s = ScreenPoint(h, x, y);
    MoveTo(s);
    UINT dn = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    WPARAM k = right ? MK_RBUTTON : MK_LBUTTON;
    if (!Press(s, dn, k)) return false;
    Press(s, up, 0);
    if (dbl) {
        HWND t = MouseTarget(s);
        // Only classes with CS_DBLCLKS get the double-click message; others see a second plain
        // press, as from the system.
        bool dblclk = t && (GetClassLongPtrW(t, GCL_STYLE) & CS_DBLCLKS);
        Press(s, dblclk ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON);
        Press(s, WM_LBUTTONUP, 0);
    }
    return true;
}

// One key through the queue to whichever window has the focus when it
// is read.
void KeyEvent(UINT vk, bool down, bool alt, LPARAM extra) {
    // The target is looked up for each event, so after a key-down that moves the focus, the key-up
    // goes to the new window. With neither a focus nor an active window the key is dropped.
    HWND t = GetFocus();
    if (!t) t = GetActiveWindow();
    if (!t) return;
    UINT msg = alt || vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // The low word is a repeat count of 1. A release also sets bits 30 and 31 (was down, is going
    // up), and bit 29 below says Alt is held. A non-zero extra replaces the default.
    LPARAM lp = extra ? extra : (down ? 1 : (LPARAM)0xC0000001);
    if (alt) lp |= (LPARAM)1 << 29;
    Post(t, msg, vk, lp);
    Pump();
}

}  // namespace

// True means an action was taken from the queue, even if it could not do its work.
bool RunScriptedAction() {
    Action a;
    {
        Guard g(Lock());
        auto& q = Actions();
        if (q.empty()) return false;
        a = q.front();
        if (a.kind == Kind::Menu) return false;
        if (a.kind == Kind::MessageBox && !IsMessageBox(GetActiveWindow())) return false;
        // The action is removed and the lock released before it runs, because it may open another
        // modal loop that comes here for the next action.
        q.pop_front();
    }
    if (a.kind == Kind::MessageBox) {
        HWND box = GetActiveWindow();
        HWND b = GetDlgItem(box, a.answer);
        // If the button is missing, the answer is used up and the box stays open.
        if (b)
            QuillUserClick(b);
        else
            fprintf(stderr, "quill: the message box has no button %d to answer with\n", a.answer);
        return true;
    }
    a.fn(GetActiveWindow(), a.ctx);
    return true;
}

// TrackPopupMenu's choice: the queued menu action at the front, if any.
bool TakeMenuChoice(UINT* id) {
    Guard g(Lock());
    auto& q = Actions();
    if (q.empty() || q.front().kind != Kind::Menu) return false;
    *id = (UINT)q.front().answer;
    q.pop_front();
    return true;
}

void ResetScript() {
    Guard g(Lock());
    Actions().clear();
    ResetInputState();
}

BOOL ScriptClickAt(HWND hwnd, POINT client) { return QuillUserClickAt(hwnd, client.x, client.y); }

}  // namespace user

using namespace user;

namespace {

// "Save && E&xit" becomes "Save & Exit": an & is skipped and the character after it kept, so a
// doubled one leaves one. An & at the very end stays.
std::u16string Unprefixed(const std::u16string& s) {
    std::u16string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) ++i;
        o += s[i];
    }
    return o;
}

// A null class, an id of -1 and a null text each match anything. Class names compare without
// regard to case, texts exactly.
bool Matches(HWND h, const char16_t* cls, int id, const char16_t* text) {
    if (cls) {
        WCHAR name[256];
        if (!GetClassNameW(h, name, 256) || lstrcmpiW(name, cls) != 0) return false;
    }
    if (id != -1 && GetDlgCtrlID(h) != id) return false;
    if (text) {
        WndPtr w = Get(h);
        if (!w) return false;
        std::u16string t;
        {
            Guard g(Lock());
            t = w->text;
        }
        // Both sides lose their prefixes, so "Yes" finds a button labelled "&Yes".
        if (t != text && Unprefixed(t) != Unprefixed(text)) {
            // Controls that keep their own text (edits, combo boxes) answer WM_GETTEXT.
            WCHAR buf[1024];
            GetWindowTextW(h, buf, 1024);
            if (std::u16string(buf) != text) return false;
        }
    }
    return true;
}

// Depth first: a window is tested before its children, and its whole subtree before its next
// sibling. Handles are collected ahead of the tests, so each is checked again before use.
HWND FindIn(const std::vector<HWND>& list, const char16_t* cls, int id, const char16_t* text) {
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (Matches(h, cls, id, text)) return h;
        std::vector<HWND> kids;
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
        if (HWND f = FindIn(kids, cls, id, text)) return f;
    }
    return nullptr;
}

}  // namespace

// The search covers the descendants of within but not within itself; null searches the top-level
// windows, taking TopLevelWindows() from its end.
QUILL_CTL_API HWND QuillUserFind(HWND within, const char16_t* cls, int id, const char16_t* text) {
    std::vector<HWND> list;
    if (within) {
        for (HWND c = GetWindow(within, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    } else {
        auto tops = TopLevelWindows();
        list.assign(tops.rbegin(), tops.rend());
    }
    return FindIn(list, cls, id, text);
}

QUILL_CTL_API HWND QuillUserActive() { return GetActiveWindow(); }

QUILL_CTL_API BOOL QuillUserClick(HWND h) {
    if (!IsWindow(h)) return FALSE;
    POINT c = Centre(h);
    return Click(h, c.x, c.y, false, false);
}
QUILL_CTL_API BOOL QuillUserClickAt(HWND h, int x, int y) { return Click(h, x, y, false, false); }
QUILL_CTL_API BOOL QuillUserDoubleClick(HWND h) {
    if (!IsWindow(h)) return FALSE;
    POINT c = Centre(h);
    return Click(h, c.x, c.y, false, true);
}
QUILL_CTL_API BOOL QuillUserRightClick(HWND h) {
    if (!IsWindow(h)) return FALSE;
    POINT c = Centre(h);
    return Click(h, c.x, c.y, true, false);
}
QUILL_CTL_API BOOL QuillUserRightClickAt(HWND h, int x, int y) { return Click(h, x, y, true, false); }

QUILL_CTL_API BOOL QuillUserHover(HWND h, int x, int y) {
    if (!IsWindow(h)) return FALSE;
    MoveTo(ScreenPoint(h, x, y));
    return TRUE;
}

// The hand moves the mouse by distances: each step goes on from where the
// pointer is, so a program that puts the pointer elsewhere while the button
// is down (SetCursorPos) sees the next movement from there, as with a real
// mouse. The button is let go wherever the pointer then is.
QUILL_CTL_API BOOL QuillUserDrag(HWND h, int x0, int y0, int x1, int y1) {
    if (!IsWindow(h)) return FALSE;
    POINT a = ScreenPoint(h, x0, y0);
    MoveTo(a);
    if (!Press(a, WM_LBUTTONDOWN, MK_LBUTTON)) return FALSE;
    const int steps = 4;
    POINT done{0, 0};
    for (int i = 1; i <= steps; ++i) {
        // The distance covered so far, not the step, is what gets rounded, so the steps add up
        // exactly: 10 pixels give 2, 5, 7, 10, that is moves of 2, 3, 2 and 3.
        const POINT along{(x1 - x0) * i / steps, (y1 - y0) * i / steps};
        const POINT at = CursorPos();
        MoveTo(POINT{at.x + along.x - done.x, at.y + along.y - done.y});
        done = along;
    }
    Press(CursorPos(), WM_LBUTTONUP, 0);
    return TRUE;
}

// Modifiers go down as Shift, Ctrl, Alt and come up in reverse. The result is TRUE even when no
// window was there to take the keys.
QUILL_CTL_API BOOL QuillUserKey(UINT vk, UINT mods) {
    bool alt = (mods & QUILL_ALT) != 0;
    if (mods & QUILL_SHIFT) KeyEvent(VK_SHIFT, true, alt, 0);
    if (mods & QUILL_CTRL) KeyEvent(VK_CONTROL, true, alt, 0);
    if (alt) KeyEvent(VK_MENU, true, true, 0);
    KeyEvent(vk, true, alt, 0);
    KeyEvent(vk, false, alt, 0);
    if (alt) KeyEvent(VK_MENU, false, true, 0);
    if (mods & QUILL_CTRL) KeyEvent(VK_CONTROL, false, alt, 0);
    if (mods & QUILL_SHIFT) KeyEvent(VK_SHIFT, false, alt, 0);
    return TRUE;
}

QUILL_CTL_API BOOL QuillUserType(const char16_t* text) {
    if (!text) return FALSE;
    // One keystroke per UTF-16 unit, so a surrogate pair goes as two. For "A" (0x41) the key-down
    // carries 0x00410001.
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u' ') {
            QuillUserKey(VK_SPACE, 0);
            continue;
        }
        // A Unicode keystroke: VK_PACKET with the character in the high word.
        KeyEvent(VK_PACKET, true, false, 1 | ((LPARAM)*p << 16));
        KeyEvent(VK_PACKET, false, false, (LPARAM)0xC0000001 | ((LPARAM)*p << 16));
    }
    return TRUE;
}

// The state is read before each click, so a button already right is not touched. Three clicks are
// enough to go once round a three-state button; the last read judges the third.
QUILL_CTL_API BOOL QuillUserCheck(HWND b, UINT state) {
    for (int i = 0; i < 3; ++i) {
        if (!IsWindow(b)) return FALSE;
        if ((UINT)SendMessageW(b, BM_GETCHECK, 0, 0) == state) return TRUE;
        QuillUserClick(b);
    }
    return IsWindow(b) && (UINT)SendMessageW(b, BM_GETCHECK, 0, 0) == state;
}

QUILL_CTL_API BOOL QuillUserPick(HWND control, const char16_t* text) {
    if (!IsWindow(control) || !text) return FALSE;
    PICKHOOK hook = PickHookFor(control);
    if (!hook) {
        fprintf(stderr, "quill: the scripted user cannot pick items in this control\n");
        return FALSE;
    }
    return hook(control, text);
}

// Time passes in slices of at most 10 ms with the queue emptied after each, so timers fire along
// the way: 25 ms runs as 10, 10 and 5.
QUILL_CTL_API void QuillUserWait(unsigned ms) {
    while (ms > 0) {
        unsigned step = ms < 10 ? ms : 10;
        ULONGLONG before = GetTickCount64();
        QuillAdvanceTestClock(step);
        // If advancing the test clock did not move the tick count, real time has to pass instead.
        if (GetTickCount64() == before) Sleep(step);
        ms -= step;
        Pump();
    }
}

QUILL_CTL_API void QuillUserWhenModal(QUILL_USER_ACTION action, void* context) {
    if (!action) return;
    Guard g(Lock());
    Action a;
    a.fn = action;
    a.ctx = context;
    Actions().push_back(a);
}

// The answer stays queued until a message box is active, and later actions wait behind it.
QUILL_CTL_API void QuillUserAnswerMessageBox(int buttonId) {
    Guard g(Lock());
    Action a;
    a.kind = Kind::MessageBox;
    a.answer = buttonId;
    Actions().push_back(a);
}

QUILL_CTL_API void QuillUserChooseMenuItem(UINT commandId) {
    Guard g(Lock());
    Action a;
    a.kind = Kind::Menu;
    a.answer = (int)commandId;
    Actions().push_back(a);
}

QUILL_CTL_API int QuillUserPendingActions() {
    Guard g(Lock());
    return (int)Actions().size();
}

QUILL_CTL_API int QuillUserStuckLoops() { return StuckLoops(); }

QUILL_CTL_API BOOL QuillUserCapture(HWND hwnd, const char* path) {
    std::string err;
    if (!path || !CaptureWindowPng(hwnd, path, &err)) {
        fprintf(stderr, "quill: cannot capture the window: %s\n", err.c_str());
        return FALSE;
    }
    return TRUE;
}
