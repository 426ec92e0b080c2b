// Messages: sending, the per-thread queues with posted messages, WM_QUIT
// and timers on the (test) clock, the key state the retrieved input leaves,
// TranslateMessage and DispatchMessageW, and the default window procedure.
#include <algorithm>
#include <condition_variable>
#include <cstring>

#include <quillctl/kernel.h>

#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {

namespace {

// Keeps one queue per thread, made on first use and guarded by the shared lock, and runs message
// retrieval on it. Posting and PostQuitMessage change a queue and wake waiting threads.
// GetMessageW goes through NextMessage, which asks Take for something ready and otherwise runs a
// scripted action, lets time pass to the next timer or waits briefly for other threads. Key state
// follows messages as they are removed, and TranslateMessage reads it to put characters at the
// front of the queue. DispatchMessageW hands messages to Send, and DefWindowProcW supplies the
// default reactions, many of which send further messages.
std::map<DWORD, std::unique_ptr<Queue>>& Queues() {
    static auto* m = new std::map<DWORD, std::unique_ptr<Queue>>();
    return *m;
}

// The _any variant is needed because the shared lock is a recursive mutex, which
// std::condition_variable cannot wait on.
std::condition_variable_any& Posted() {
    static auto* c = new std::condition_variable_any();
    return *c;
}

BYTE g_keys[256];  // bit 0x80 down, 0x01 toggled
// The mouse position in screen coordinates, stamped on messages posted to windows and on timer
// messages.
POINT g_cursor{0, 0};

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    // A window filter also lets its descendants' messages through; -1 lets through only messages
    // without a window. With min and max both 0, message numbers are not filtered.
    if (filter && filter != (HWND)-1 && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (filter == (HWND)-1 && m.hwnd) return false;
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

void NoteInput(const MSG& m) {
    auto set = [](int vk, bool down) {
        if (down) {
            // The toggle flips only on the change from up to down, so auto-repeat leaves it alone.
            // Starting from 0x00, a press gives 0x81, the release 0x01 and the next press 0x80.
            if (!(g_keys[vk] & 0x80)) g_keys[vk] ^= 0x01;
            g_keys[vk] |= 0x80;
        } else {
            g_keys[vk] &= ~0x80;
        }
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The bound keeps the index inside g_keys; VK_PACKET carries a character, not a key that
        // could be held.
        if (m.wParam < 256 && m.wParam != VK_PACKET) set((int)m.wParam, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (m.wParam < 256 && m.wParam != VK_PACKET) set((int)m.wParam, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    }
}

// Takes the first message that matches (posted, then WM_QUIT, then a due
// timer), under the lock.
bool Take(Queue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    // Messages that do not match stay queued in their order for a later call with another filter.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter, min, max)) continue;
        *out = *it;
        if (remove) {
            q.posted.erase(it);
            // Recorded on removal, not on posting, so GetKeyState answers as of the last input the
            // program retrieved; a peek without removal changes nothing.
            NoteInput(*out);
        }
        q.lastTime = (LONG)out->time;
        q.lastPos = MAKELONG((WORD)(SHORT)out->pt.x, (WORD)(SHORT)out->pt.y);
        return true;
    }
    // WM_QUIT is a flag rather than a queue entry, so matching posted messages come first. The
    // window filter does not hold it back, and removing it clears the flag, so it is reported
    // once.
    if (q.quit && (min == 0 || (WM_QUIT >= min && WM_QUIT <= max))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = (WPARAM)(INT_PTR)q.quitCode;
        if (remove) q.quit = false;
        return true;
    }
    ULONGLONG now = GetTickCount64();
    for (auto& t : q.timers) {
        if (t.due > now) continue;
        MSG m{};
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = (LPARAM)t.proc;
        m.time = (DWORD)now;
        m.pt = g_cursor;
        if (!Matches(m, filter, min, max)) continue;
        // Counts from now, not from the old due time, so missed periods fold into one message: a
        // 100 ms timer due at 1000 and read at 1350 fires once and is next due at 1450.
        if (remove) t.due = now + t.elapse;
        *out = m;
        return true;
    }
    return false;
}

}  // namespace

Queue& ThisQueue() {
    Guard g(Lock());
    DWORD id = GetCurrentThreadId();
    auto& qs = Queues();
    auto it = qs.find(id);
    if (it == qs.end()) {
        // Held by pointer, so references handed out stay valid while the map takes in more
        // threads.
        auto q = std::make_unique<Queue>();
        q->thread = id;
        it = qs.emplace(id, std::move(q)).first;
    }
    return *it->second;
}

// Takes no lock itself, so the caller must hold it, as PostTo does. It creates nothing: null means
// that the thread has no queue yet.
Queue* QueueOf(DWORD thread) {
    auto& qs = Queues();
    auto it = qs.find(thread);
    return it == qs.end() ? nullptr : it->second.get();
}

POINT& CursorPos() { return g_cursor; }
// Clears keys and cursor position but leaves queued messages and timers alone.
void ResetInputState() {
    Guard g(Lock());
    memset(g_keys, 0, sizeof(g_keys));
    g_cursor = POINT{0, 0};
}

bool PostTo(DWORD thread, const MSG& m, bool front) {
    Guard g(Lock());
    // The calling thread's queue is made on demand; another thread must already have one, or the
    // post fails.
    Queue* q = thread == GetCurrentThreadId() ? &ThisQueue() : QueueOf(thread);
    if (!q) return false;
    if (front)
        q->posted.push_front(m);
    else
        q->posted.push_back(m);
    Posted().notify_all();
    return true;
}

bool NextMessage(MSG* msg, HWND filter, UINT min, UINT max) {
    Queue& q = ThisQueue();
    for (;;) {
        {
            Guard g(Lock());
            // The lock covers just this check, so the scripted action below runs without this
            // Guard.
            if (Take(q, msg, filter, min, max, true)) return true;
        }
        if (RunScriptedAction()) {
            // The action may have ended the loop that waits here: it gets
            // a WM_NULL to look again.
            *msg = MSG{};
            return true;
        }
        ULONGLONG next = 0;
        {
            Guard g(Lock());
            // All of the thread's timers count, whatever the filter, since only the passing of
            // time is decided here.
            for (auto& t : q.timers)
                if (!next || t.due < next) next = t.due;
        }
        if (next) {
            // Time passes until the next timer: on the test clock by moving
            // it, on the host's by waiting.
            ULONGLONG now = GetTickCount64();
            if (next > now) {
                // With the next timer at 5000 and the clock at 4200, this asks the test clock to
                // move 800 ms. If the time has still not come, the thread sleeps instead, at most
                // a second, and then looks at everything again.
                QuillAdvanceTestClock((uint32_t)std::min<ULONGLONG>(next - now, 0xFFFFFFFFu));
                now = GetTickCount64();
                if (next > now) Sleep((DWORD)std::min<ULONGLONG>(next - now, 1000));
            }
            continue;
        }
        // Another thread may still post to this one.
        std::unique_lock<std::recursive_mutex> lk(Lock());
        // With a single queue there is no other thread that could post, so waiting would be
        // pointless.
        bool others = Queues().size() > 1;
        if (!others) return false;
        // The wait releases the lock so that others can post. A post that came in between Take and
        // this lock has already been notified and would not end the wait; the test of the queue
        // after the timeout catches it. Any wake-up goes round the loop again.
        if (Posted().wait_for(lk, std::chrono::milliseconds(200)) == std::cv_status::timeout && q.posted.empty() &&
            !q.quit)
            return false;
    }
}

}  // namespace user

using namespace user;

// ---------------------------------------------------------------- sending

WINBASEAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (hWnd == (HWND)0xFFFF) {
        // HWND_BROADCAST: every top-level window.
        for (HWND h : TopLevelWindows()) Send(h, msg, wp, lp);
        return 0;
    }
    return Send(hWnd, msg, wp, lp);
}

// Goes through the same Send as SendMessageW and drops the result, so the message is not queued.
WINBASEAPI BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Send(hWnd, msg, wp, lp);
    return TRUE;
}

WINBASEAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    // Hold the record while the procedure runs, as Send does.
    WndPtr hold = Get(hWnd);
    return proc(hWnd, msg, wp, lp);
}

WINBASEAPI BOOL WINAPI InSendMessage(void) { return FALSE; }

// ---------------------------------------------------------------- posting

WINBASEAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        WndPtr w = Get(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The message goes to the queue of the window's own thread; without a window it goes to
        // the caller's.
        thread = w->thread;
    }
    MSG m{};
    m.hwnd = hWnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = g_cursor;
    if (!PostTo(thread, m, false)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{};
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    if (!PostTo(thread, m, false)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

// A second call before the quit is retrieved replaces the exit code. The notification wakes a
// thread waiting in NextMessage.
WINBASEAPI void WINAPI PostQuitMessage(int code) {
    Guard g(Lock());
    Queue& q = ThisQueue();
    q.quit = true;
    q.quitCode = code;
    Posted().notify_all();
}

WINBASEAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND hWnd, UINT min, UINT max) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Errors answer -1, which counts as true, so a loop has to test for a value above 0 to
        // stop on them.
        return -1;
    }
    if (hWnd && hWnd != (HWND)-1 && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // When nothing can arrive any more, the caller gets WM_QUIT with code 0, so an ordinary
    // message loop ends instead of hanging.
    if (!NextMessage(msg, hWnd, min, max)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        return FALSE;
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

WINBASEAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND hWnd, UINT min, UINT max, UINT remove) {
    if (!msg) return FALSE;
    Guard g(Lock());
    // Looks once and returns: unlike GetMessageW, it runs no scripted action and does not move the
    // clock.
    return Take(ThisQueue(), msg, hWnd, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI WaitMessage(void) {
    MSG m;
    for (;;) {
        {
            Guard g(Lock());
            // Leaves the message queued, so the key state stays as it was until the caller
            // retrieves it.
            if (Take(ThisQueue(), &m, nullptr, 0, 0, false)) return TRUE;
        }
        if (!RunScriptedAction()) return FALSE;
    }
}

WINBASEAPI LONG WINAPI GetMessageTime(void) { return ThisQueue().lastTime; }
WINBASEAPI DWORD WINAPI GetMessagePos(void) { return ThisQueue().lastPos; }

WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
    WCHAR ch = 0;
    UINT vk = (UINT)m->wParam;
    bool shift = (g_keys[VK_SHIFT] & 0x80) != 0;
    // VK_PACKET brings its character in the high word of lParam. For the other keys, letters
    // follow Shift alone: 'A' (0x41) gives 'a' (0x61) without it.
    if (vk == VK_PACKET)
        ch = HIWORD(m->lParam);
    else if (vk >= 'A' && vk <= 'Z')
        ch = shift ? (WCHAR)vk : (WCHAR)(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9')
        ch = (WCHAR)vk;
    else if (vk == VK_SPACE)
        ch = u' ';
    else if (vk == VK_RETURN)
        ch = u'\r';
    else if (vk == VK_TAB)
        ch = u'\t';
    else if (vk == VK_BACK)
        ch = 8;
    else if (vk == VK_ESCAPE)
        ch = 27;
    // Keys without a character here, such as arrows or function keys, post nothing.
    if (!ch) return FALSE;
    MSG c = *m;
    c.message = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    c.wParam = ch;
    // The high word held the character, so lParam is reset to a plain repeat count of 1.
    if (vk == VK_PACKET) c.lParam = 1;
    // The character comes before any later input, as it would from a keyboard.
    PostTo(GetCurrentThreadId(), c, true);
    return TRUE;
}

WINBASEAPI LRESULT WINAPI DispatchMessageW(const MSG* m) {
    if (!m) return 0;
    // A timer with a procedure calls it directly; the window procedure does not see that WM_TIMER.
    if (m->message == WM_TIMER && m->lParam) {
        ((TIMERPROC)m->lParam)(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
        return 0;
    }
    // Thread messages have no window to go to; the loop must handle them before dispatching.
    if (!m->hwnd) return 0;
    return Send(m->hwnd, m->message, m->wParam, m->lParam);
}

WINBASEAPI UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
    static std::map<std::u16string, UINT>* names = new std::map<std::u16string, UINT>();
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(Lock());
    // Names are compared without regard to ASCII case, so "Foo" and "FOO" share one number.
    std::u16string u = name;
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = c - u'a' + u'A';
    auto it = names->find(u);
    if (it != names->end()) return it->second;
    // Numbers start at 0xC000, where Windows begins its registered messages, and the count of
    // names gives the next one.
    UINT id = 0xC000 + (UINT)names->size();
    (*names)[u] = id;
    return id;
}

// ---------------------------------------------------------------- timers

WINBASEAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Guard g(Lock());
    Queue& q = ThisQueue();
    // Shorter periods, 0 included, are raised to 10 ms, so a timer cannot be due again at the very
    // moment it fires.
    elapse = std::max<UINT>(elapse, 10);
    if (!hWnd) {
        // A thread timer gets an id of its own.
        static UINT_PTR next = 0x7FF0;
        // The id passed in is ignored; the first thread timer gets 0x7FF1. The caller needs the
        // returned value for KillTimer.
        id = ++next;
    }
    // Setting a window's timer again under the same id restarts it with the new period and
    // procedure instead of adding a second one.
    for (auto& t : q.timers)
        if (t.hwnd == hWnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = GetTickCount64() + elapse;
            return hWnd ? 1 : id;
        }
    q.timers.push_back(Timer{hWnd, id, elapse, proc, GetTickCount64() + elapse});
    // 0 means failure, so a window timer with id 0 answers 1, though it is stored under 0.
    return hWnd ? (id ? id : 1) : id;
}

WINBASEAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id) {
    Guard g(Lock());
    // Searches the calling thread's timers, so a timer has to be stopped on the thread that set
    // it.
    Queue& q = ThisQueue();
    auto it =
        std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    if (it == q.timers.end()) return FALSE;
    q.timers.erase(it);
    // A WM_TIMER already posted for it is not, since timers are made when
    // the queue is read.
    return TRUE;
}

// ---------------------------------------------------------------- key state

WINBASEAPI SHORT WINAPI GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    Guard g(Lock());
    BYTE s = g_keys[vk];
    // Either side's Shift counts as Shift, even if only the left or right key was recorded.
    if (vk == VK_SHIFT) s |= g_keys[VK_LSHIFT] | g_keys[VK_RSHIFT];
    // Bit 0x8000 is the sign bit of a SHORT, so a negative result means down: a state of 0x81
    // gives 0x8001.
    return (SHORT)(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

// Keeps the down bit and drops the toggle.
WINBASEAPI SHORT WINAPI GetAsyncKeyState(int vk) { return (SHORT)(GetKeyState(vk) & 0x8000); }

WINBASEAPI BOOL WINAPI GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    Guard g(Lock());
    *p = g_cursor;
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetCursorPos(int x, int y) {
    Guard g(Lock());
    g_cursor = POINT{x, y};
    return TRUE;
}

WINBASEAPI UINT WINAPI GetDoubleClickTime(void) { return 500; }

WINBASEAPI BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// ---------------------------------------------------------------- default procedure

namespace {

LRESULT DefaultCtlColor(HDC hdc, UINT msg) {
    // The text background and the returned brush use the same colour, so text does not stand out
    // from the control's fill.
    int bg = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_BTNFACE;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(bg));
    return (LRESULT)GetSysColorBrush(bg);
}

void SendHelp(HWND hwnd) {
    HELPINFO hi{};
    hi.cbSize = sizeof(hi);
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = GetDlgCtrlID(hwnd);
    hi.hItemHandle = hwnd;
    hi.dwContextId = 0;
    GetCursorPos(&hi.MousePos);
    // Starts at the window itself, so it can answer first; the default WM_HELP handling then
    // passes the request up through the parents.
    Send(hwnd, WM_HELP, 0, (LPARAM)&hi);
}

}  // namespace

WINBASEAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Held for the whole call, because messages sent below may destroy the window while a case
    // still uses its record.
    WndPtr w = Get(hWnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = (CREATESTRUCTW*)lp;
        // An integer resource in the name field is not a string pointer and must not be read as
        // text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            Guard g(Lock());
            w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        RECT* r = (RECT*)lp;
        if (!r) return 0;
        DWORD style, ex;
        {
            Guard g(Lock());
            style = w->style;
            ex = w->exStyle;
        }
        RECT in = FrameInsets(style, ex);
        r->left += in.left;
        r->top += in.top;
        // The clamp keeps a window smaller than its frame from getting an inverted client area:
        // with left 0, right 5 and insets of 4, both edges end at 4.
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
        return 0;
    }
    case WM_SETTEXT: {
        Guard g(Lock());
        w->text = lp ? (LPCWSTR)lp : u"";
        return TRUE;
    }
    case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        Guard g(Lock());
        // wp counts the terminator: "Hello" with wp 4 copies "Hel" and a zero, and answers 3.
        size_t n = std::min<size_t>(w->text.size(), wp - 1);
        memcpy((void*)lp, w->text.data(), n * sizeof(WCHAR));
        ((WCHAR*)lp)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: {
        Guard g(Lock());
        return (LRESULT)w->text.size();
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        if ((wp & 0xFFF0) == SC_CLOSE) Send(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH br;
        {
            Guard g(Lock());
            br = w->cls->background;
        }
        // Without a class brush the answer 0 says that the background was not erased.
        if (!br) return 0;
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect((HDC)wp, &rc, br);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Beginning and ending the paint validates the window even though nothing is drawn;
        // otherwise it would go on asking for WM_PAINT.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_NCPAINT: DrawNonClient(hWnd); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultCtlColor((HDC)wp, msg);
    case WM_SETCURSOR: {
        HWND parent;
        HCURSOR cur;
        {
            Guard g(Lock());
            parent = (w->style & WS_CHILD) ? w->parent : nullptr;
            cur = w->cls->cursor;
        }
        // The parent is asked before the cursor is set, so it can override its children by
        // answering TRUE.
        if (parent && Send(parent, WM_SETCURSOR, wp, lp)) return TRUE;
        if (LOWORD(lp) == HTCLIENT) {
            // A class without a cursor of its own gets the arrow.
            SetCursor(cur ? cur : LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE: {
        HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
        if (parent) {
            LRESULT r = Send(parent, WM_MOUSEACTIVATE, wp, lp);
            if (r) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_RBUTTONUP: {
        // Mouse messages carry client coordinates and WM_CONTEXTMENU screen ones. The SHORT casts
        // keep negative values, as on a monitor left of the primary one.
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        ClientToScreen(hWnd, &p);
        Send(hWnd, WM_CONTEXTMENU, (WPARAM)hWnd, MAKELONG((WORD)(SHORT)p.x, (WORD)(SHORT)p.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP: {
        // Climbs one parent at a time until a procedure handles the message or a window that is
        // not a child is reached.
        HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
        if (parent) Send(parent, msg, wp, lp);
        return msg == WM_HELP ? TRUE : 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_F1 && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000)) SendHelp(hWnd);
        // Asked for by keyboard, the menu has no mouse position, which lParam -1 tells the
        // handler.
        if (wp == VK_APPS || (wp == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)))
            Send(hWnd, WM_CONTEXTMENU, (WPARAM)hWnd, (LPARAM)-1);
        return 0;
    case WM_NCHITTEST: {
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        RECT wr = ScreenRect(hWnd);
        if (!PtInRect(&wr, p)) return HTNOWHERE;
        POINT o = ClientOrigin(hWnd);
        RECT cr;
        GetClientRect(hWnd, &cr);
        OffsetRect(&cr, o.x, o.y);
        if (PtInRect(&cr, p)) return HTCLIENT;
        // Inside the window but outside its client area: above the client's top counts as the
        // caption, the rest as border. With the client top at 80, a point at y 70 is HTCAPTION.
        return p.y < cr.top ? HTCAPTION : HTBORDER;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            Queue& q = ThisQueue();
            // Focus already inside the window stays where it is, so activation does not take it
            // from a child control.
            if (!q.focus || GetAncestor(q.focus, GA_ROOT) != hWnd) SetFocus(hWnd);
        }
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wpos = (WINDOWPOS*)lp;
        // WM_SIZE comes from here, so a procedure that handles WM_WINDOWPOSCHANGED without passing
        // it on does not get one.
        if (wpos && !(wpos->flags & SWP_NOSIZE)) {
            RECT c;
            GetClientRect(hWnd, &c);
            Send(hWnd, WM_SIZE, SIZE_RESTORED, MAKELONG(c.right, c.bottom));
        }
        if (wpos && !(wpos->flags & SWP_NOMOVE)) {
            Guard g(Lock());
            Send(hWnd, WM_MOVE, 0, MAKELONG(w->rect.left + w->client.left, w->rect.top + w->client.top));
        }
        return 0;
    }
    case WM_SETICON: {
        Guard g(Lock());
        // A nonzero wp selects the big icon and 0 the small one; the earlier icon is returned and
        // not destroyed here.
        HICON old = wp ? w->iconBig : w->iconSmall;
        (wp ? w->iconBig : w->iconSmall) = (HICON)lp;
        return (LRESULT)old;
    }
    case WM_GETICON: {
        Guard g(Lock());
        return (LRESULT)(wp ? w->iconBig : w->iconSmall);
    }
    case WM_NOTIFYFORMAT: return 2;  // NFR_UNICODE
    case WM_QUERYUISTATE: return 0;
    case WM_SHOWWINDOW: return 0;
    }
    return 0;
}
