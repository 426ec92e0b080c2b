// Windows and classes: the handle table with its generations, class
// registration, CreateWindowExW and DestroyWindow with their messages in
// Windows' order, and the window's properties (text, styles, long values,
// relations, window properties).
#include <algorithm>
#include <cstring>

#include <quillctl/root.h>

#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {

namespace {

// A record together with the generation a handle must carry to reach it. The generation outlives
// the record: Remove empties wnd and leaves the advanced number for the next window that takes the
// slot, so old handles stop resolving.
struct Slot {
    WndPtr wnd;
    WORD generation = 1;
};

struct Tables {
    std::vector<Slot> slots{1};  // slot 0 is never used: index 0 would be a null handle
    // Used as a stack, so the slot freed last is reused first. Quick reuse is harmless to old
    // handles because the generation differs by then.
    std::vector<WORD> freeSlots;
    // Holds windows that have no parent, owned ones included; child windows are listed in their
    // parent's children instead.
    std::vector<HWND> topLevels;  // z-order, bottom first
    std::vector<std::shared_ptr<WndClass>> classes;
    // Counts up with each registration. ResetAll leaves it alone, so classes registered after a
    // reset continue the numbering.
    ATOM nextAtom = 0xC000;
    bool systemRegistered = false;
};

// Built on first use and not freed, so code that runs while static objects are constructed or
// destroyed still finds the tables.
Tables& T() {
    static Tables* t = new Tables();
    return *t;
}

std::vector<void (*)()>& Registrars() {
    static std::vector<void (*)()>* r = new std::vector<void (*)()>();
    return *r;
}

// Folds the letters a to z and nothing else: "Button" and "BUTTON" meet, while accented letters
// still differ by case. Class names and property names are both compared through it.
std::u16string Upper(const std::u16string& s) {
    std::u16string u = s;
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = c - u'a' + u'A';
    return u;
}

// Handles: low 16 bits the slot, next 16 bits its generation.
WORD SlotOf(HWND h) { return (WORD)((ULONG_PTR)h & 0xFFFF); }
// Slot 5 in generation 2 is the handle 0x20005, from which this takes 2. Bits above the low 32 are
// ignored here and tested separately in Get.
WORD GenOf(HWND h) { return (WORD)(((ULONG_PTR)h >> 16) & 0xFFFF); }

// The static instance below passes ResetAll to the root change hook while this file's statics are
// constructed, before any window function needs to have been called.
struct RootHook {
    RootHook() {
        QuillOnRootChange([] { ResetAll(); });
    }
};
RootHook s_rootHook;

// Frame widths a style gives (left/top/right/bottom insets of the client).
RECT Insets(DWORD style, DWORD exStyle) {
    RECT in{0, 0, 0, 0};
    int b = 0;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the masked value is compared instead of
    // tested for non-zero. WS_DLGFRAME alone means a dialog frame. A captioned child without a
    // thick or dialog modal frame falls through to WS_BORDER and gets 1.
    bool child = (style & WS_CHILD) != 0;
    if (style & WS_THICKFRAME)
        b = 4;
    else if (((style & WS_CAPTION) == WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) ||
             (!child && (style & WS_CAPTION) == WS_CAPTION))
        b = 3;
    else if (style & WS_BORDER)
        b = 1;
    // Edges inside the frame add to the width chosen above, so a thick frame with a client edge is
    // 6 on each side.
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    in.left = in.top = in.right = in.bottom = b;
    // The title bar adds to the top frame: a thick frame with a caption gives 4 + 23 = 27 at the
    // top and 4 elsewhere, or 21 at the top for a tool window.
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += (exStyle & WS_EX_TOOLWINDOW) ? 17 : 23;
    return in;
}

}  // namespace

// The lock must be recursive because functions holding it call others that take it again, as
// ScreenRect does with ClientOrigin and Get.
std::recursive_mutex& Lock() {
    static std::recursive_mutex* m = new std::recursive_mutex();
    return *m;
}

// The registrar is remembered so that it runs again after a reset. If the system classes are
// already registered, it also runs at once, since EnsureSystemClasses would return early and miss
// it.
ClassRegistrar::ClassRegistrar(void (*registrar)()) {
    Guard g(Lock());
    Registrars().push_back(registrar);
    if (T().systemRegistered) registrar();
}

void EnsureSystemClasses() {
    std::vector<void (*)()> todo;
    {
        Guard g(Lock());
        if (T().systemRegistered) return;
        // Set before the registrars run: one that reaches RegisterClassExW comes back into this
        // function and must return at the test above instead of starting over.
        T().systemRegistered = true;
        // The list is copied so that the registrars run outside the lock and may add to the
        // original while the copy is walked.
        todo = Registrars();
    }
    for (auto fn : todo) fn();
}

// Turns a handle into its record, or null for one that is stale or unknown. The shared pointer it
// returns keeps the record alive even if the window is removed meanwhile, so a caller that has run
// a window procedure must test the handle again, not the pointer.
WndPtr Get(HWND h) {
    if (!h) return nullptr;
    Guard g(Lock());
    WORD s = SlotOf(h);
    auto& t = T();
    if (s == 0 || s >= t.slots.size()) return nullptr;
    Slot& slot = t.slots[s];
    // The upper half must be zero because SlotOf and GenOf don't look at it; without this test a
    // value with stray high bits would pass as the handle made of its low 32 bits.
    if (!slot.wnd || slot.generation != GenOf(h) || ((ULONG_PTR)h >> 32) != 0) return nullptr;
    return slot.wnd;
}

// Gives the record a slot and a handle. The parent must be set beforehand, since it decides
// whether the window joins the top-level list; adding a child to its parent's list is left to the
// caller.
HWND Insert(const WndPtr& w) {
    Guard g(Lock());
    auto& t = T();
    WORD s;
    if (!t.freeSlots.empty()) {
        s = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        // Slot numbers must fit in 16 bits. Slot 0 counts towards the size, so the table holds at
        // most 65534 windows, after which creation fails with a null handle.
        if (t.slots.size() >= 0xFFFF) return nullptr;
        s = (WORD)t.slots.size();
        t.slots.emplace_back();
    }
    t.slots[s].wnd = w;
    // The first window in slot 3 gets 0x10003; once that is removed, the next one there gets
    // 0x20003.
    HWND h = (HWND)(ULONG_PTR)(((ULONG_PTR)t.slots[s].generation << 16) | s);
    w->hwnd = h;
    if (!w->parent) t.topLevels.push_back(h);
    return h;
}

// Ends the life of a handle. A second call with the same handle stops at the generation test, so a
// slot can't enter the free list twice.
void Remove(HWND h) {
    Guard g(Lock());
    auto& t = T();
    WORD s = SlotOf(h);
    if (s == 0 || s >= t.slots.size() || t.slots[s].generation != GenOf(h)) return;
    // Marks the record for code that still holds a pointer to it, because the table forgets it
    // just below.
    if (t.slots[s].wnd) t.slots[s].wnd->dead = true;
    t.topLevels.erase(std::remove(t.topLevels.begin(), t.topLevels.end(), h), t.topLevels.end());
    t.slots[s].wnd.reset();
    // After 0xFFFF the count goes back to 1, skipping 0, so a handle never equals its bare slot
    // number.
    t.slots[s].generation = (WORD)(t.slots[s].generation == 0xFFFF ? 1 : t.slots[s].generation + 1);
    t.freeSlots.push_back(s);
}

// Returns a copy, so callers can walk it while callbacks create or destroy windows. A handle in it
// may have died by the time it is reached and has to be looked up again.
std::vector<HWND> TopLevelWindows() {
    Guard g(Lock());
    return T().topLevels;
}

// The end of the list is the top of the z-order. A child window isn't in the list, so the call
// leaves it where it is.
void RaiseTopLevel(HWND h) {
    Guard g(Lock());
    auto& v = T().topLevels;
    auto it = std::find(v.begin(), v.end(), h);
    if (it == v.end()) return;
    v.erase(it);
    v.push_back(h);
}

// A module's own class wins over a global one of the same name: if a module registers "Button",
// its windows use that class while other modules still get the global one. An atom names one class
// directly, but a local class is found only for its own module.
std::shared_ptr<WndClass> FindClass(LPCWSTR name, HINSTANCE module) {
    Guard g(Lock());
    auto& t = T();
    if (IS_INTRESOURCE(name)) {
        ATOM a = (ATOM)(ULONG_PTR)name;
        for (auto& c : t.classes)
            if (c->atom == a && (c->global || c->module == module)) return c;
        return nullptr;
    }
    std::u16string u = Upper(name);
    for (auto& c : t.classes)
        if (!c->global && c->module == module && c->upper == u) return c;
    for (auto& c : t.classes)
        if (c->global && c->upper == u) return c;
    return nullptr;
}

namespace {

// Shared by system and application registration. A system class is made global and loses its
// module, whatever the structure says. The name must be a string, since an atom can't name a class
// that doesn't exist yet.
ATOM AddClass(const WNDCLASSEXW* wc, bool system) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(Lock());
    auto& t = T();
    auto c = std::make_shared<WndClass>();
    c->name = wc->lpszClassName;
    c->upper = Upper(c->name);
    c->global = system || (wc->style & CS_GLOBALCLASS);
    c->module = system ? nullptr : wc->hInstance;
    // Names clash within one scope: two global classes, or two local classes of the same module. A
    // local class may share its name with a global one, which is what FindClass relies on to let
    // it take precedence.
    for (auto& o : t.classes)
        if (o->upper == c->upper && (o->global == c->global) && (c->global || o->module == c->module)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cbClsExtra = wc->cbClsExtra;
    c->cbWndExtra = wc->cbWndExtra;
    c->icon = wc->hIcon;
    // System classes arrive without the size check of RegisterClassExW, so the small icon is read
    // only when the structure claims to reach that far.
    c->iconSm = wc->cbSize >= sizeof(WNDCLASSEXW) ? wc->hIconSm : nullptr;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
    // Zeroed storage shared by the windows of the class, read and written by offset in
    // GetClassLongPtrW and SetClassLongPtrW.
    c->extra.assign(wc->cbClsExtra, 0);
    c->atom = t.nextAtom++;
    t.classes.push_back(c);
    return c->atom;
}

}  // namespace

ATOM RegisterSystemClass(const WNDCLASSEXW& wc) { return AddClass(&wc, true); }

// Windows go before the class list. Clearing systemRegistered makes the next EnsureSystemClasses
// run the remembered registrars again, which refills the empty list. The remaining resets run
// outside the lock.
void ResetAll() {
    DestroyAllWindows();
    {
        Guard g(Lock());
        auto& t = T();
        t.classes.clear();
        t.systemRegistered = false;
    }
    ResetMenus();
    ResetScript();
    ResetDialogState();
    ResetMessageBoxes();
}

// Takes ownership of state. It is freed at once if the window is gone, and otherwise when another
// state replaces it, each with the function it came with. The new pointer must differ from the
// stored one, because the old state is freed first.
void SetControlState(HWND hwnd, void* state, void (*free)(void*)) {
    WndPtr w = Get(hwnd);
    if (!w) {
        if (state && free) free(state);
        return;
    }
    Guard g(Lock());
    if (w->control && w->freeControl) w->freeControl(w->control);
    w->control = state;
    w->freeControl = free;
}

void* ControlState(HWND hwnd) {
    // The record of a window that died inside a message still in progress is
    // not in the table any more; its state stays readable through the
    // message's own hold, which the caller has.
    WndPtr w = Get(hwnd);
    return w ? w->control : nullptr;
}

// Adds up offsets to the screen: a window's rect is relative to its parent's client area, and its
// client is relative to its own rect. A frameless child at (10,10) in a window at (100,100) with
// client offset (4,27) gives (114,137). An unknown handle gives (0,0).
POINT ClientOrigin(HWND hwnd) {
    POINT p{0, 0};
    Guard g(Lock());
    for (WndPtr w = Get(hwnd); w; w = Get(w->parent)) {
        p.x += w->rect.left + w->client.left;
        p.y += w->rect.top + w->client.top;
        if (!w->parent) break;
    }
    return p;
}

// A top-level rect is already in screen coordinates; a child's is moved by the client origin of
// its parent. An unknown handle gives an empty rect.
RECT ScreenRect(HWND hwnd) {
    Guard g(Lock());
    WndPtr w = Get(hwnd);
    if (!w) return RECT{};
    RECT r = w->rect;
    if (w->parent) {
        POINT o = ClientOrigin(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

// Client origin measured from the outer corner of the root window, frame included. For a root
// window itself this is just its client offset, such as (4,27).
POINT SurfaceOrigin(HWND hwnd) {
    POINT c = ClientOrigin(hwnd);
    HWND root = GetAncestor(hwnd, GA_ROOT);
    RECT r = ScreenRect(root);
    return POINT{c.x - r.left, c.y - r.top};
}

// Calls the procedure directly on the calling thread, with no queue between. The procedure is read
// from the record for each message, so a replaced one takes effect at the next message. This
// function releases the lock before the call, since the procedure may run for long and call back
// into any function here.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WndPtr w = Get(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC proc;
    {
        Guard g(Lock());
        proc = w->proc;
    }
    // w stays held until the procedure returns, whatever it destroys.
    return proc ? proc(hwnd, msg, wp, lp) : 0;
}

}  // namespace user

using namespace user;

namespace {

void ParentNotify(HWND child, UINT event) {
    WndPtr w = Get(child);
    if (!w || !w->parent || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !(w->style & WS_CHILD)) return;
    // The low word is the event and the high word the child's id: WM_CREATE from a child with id 7
    // gives 0x00070001. The same value and the same child handle go to each ancestor.
    WPARAM wp = MAKELONG(event, (WORD)w->id);
    HWND p = w->parent;
    // Windows sends it up the chain of parents while each child lacks
    // WS_EX_NOPARENTNOTIFY.
    while (p) {
        Send(p, WM_PARENTNOTIFY, wp, (LPARAM)child);
        // Looked up again after the message, because the procedure may have destroyed the parent
        // or changed its style.
        WndPtr pw = Get(p);
        if (!pw || !pw->parent || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        p = pw->parent;
    }
}

// Destroys a window with what it owns and contains. WM_DESTROY reaches a parent before its
// children, WM_NCDESTROY after them, and the handle stays valid through both. The top flag marks
// where a destruction starts: just there is the parent notified and offered the focus. Owned
// windows count as starts of their own.
bool DestroyTree(HWND hwnd, bool top) {
    WndPtr w = Get(hwnd);
    if (!w) return false;
    {
        Guard g(Lock());
        // A procedure may call DestroyWindow on its own window while handling WM_DESTROY. The
        // nested call reports success and leaves the work to the outer one.
        if (w->destroying) return true;
        w->destroying = true;
    }
    if (top) ParentNotify(hwnd, WM_DESTROY);
    // Owned windows go first.
    for (HWND o : TopLevelWindows()) {
        // The list is a snapshot, and destroying one owned window may have taken others with it.
        WndPtr ow = Get(o);
        if (ow && ow->owner == hwnd) DestroyTree(o, true);
    }
    {
        Guard g(Lock());
        w->style &= ~WS_VISIBLE;
    }
    Queue& q = ThisQueue();
    // Capture and focus are settled while the tree is still whole, since IsChild has to walk the
    // parent links to find a descendant that holds them.
    if (q.capture && (q.capture == hwnd || IsChild(hwnd, q.capture))) ReleaseCapture();
    if (q.focus && (q.focus == hwnd || IsChild(hwnd, q.focus))) {
        HWND to = nullptr;
        if (top && w->parent) to = w->parent;
        ChangeFocus(to);
    }
    if (q.active == hwnd) {
        // Cleared before the owner is activated, so the queue no longer names the dying window as
        // active. An owner that is already gone is skipped.
        q.active = nullptr;
        if (w->owner && IsWindow(w->owner)) SetActiveWindow(w->owner);
    }
    Send(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        Guard g(Lock());
        // Copied because each child takes itself out of this list as it is destroyed.
        kids = w->children;
    }
    for (HWND k : kids) DestroyTree(k, false);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    {
        // With the last message answered, what still refers to the window goes first: its timers
        // in this thread's queue and its entry in the parent's list. Remove then retires the
        // handle under the same lock, so other threads see it fully linked or gone.
        Guard g(Lock());
        auto& timers = q.timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                     timers.end());
        if (WndPtr p = Get(w->parent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        Remove(hwnd);
    }
    return true;
}

}  // namespace

namespace user {
// At a root change the windows go without messages: their procedures may
// live in modules unloaded since.
void DestroyAllWindows() {
    Guard g(Lock());
    auto& t = T();
    // Slots are emptied, not dropped, so their generations live on and handles from before the
    // reset don't match new windows. Insert keeps the table within 0xFFFF entries, which lets the
    // WORD counter reach the end without wrapping.
    for (WORD s = 1; s < t.slots.size(); ++s)
        if (t.slots[s].wnd) Remove(t.slots[s].wnd->hwnd);
    Queue& q = ThisQueue();
    q.posted.clear();
    q.timers.clear();
    q.quit = false;
    q.focus = q.active = q.capture = nullptr;
}
}  // namespace user

// ---------------------------------------------------------------- classes

WINBASEAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx) {
    if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // System classes must come first: otherwise an application class with CS_GLOBALCLASS could
    // take a system name, and the system's own registration would then fail as a duplicate.
    EnsureSystemClasses();
    return user::AddClass(lpwcx, false);
}

WINBASEAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zero initialisation leaves hIconSm null, as the smaller structure has no such field. The
    // rest of the checks happen in the extended call.
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

WINBASEAPI BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE module) {
    auto c = FindClass(name, module);
    if (!c || c->global) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Guard g(Lock());
    // A class with windows still made of it stays.
    for (auto& slot : user::T().slots)
        if (slot.wnd && slot.wnd->cls == c) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    auto& cl = user::T().classes;
    cl.erase(std::remove(cl.begin(), cl.end(), c), cl.end());
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetClassInfoExW(HINSTANCE module, LPCWSTR name, LPWNDCLASSEXW wc) {
    EnsureSystemClasses();
    auto c = FindClass(name, module);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->cbSize = sizeof(WNDCLASSEXW);
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->cbClsExtra;
    wc->cbWndExtra = c->cbWndExtra;
    // System classes have no module of their own, so the caller gets back the one it asked with.
    wc->hInstance = c->module ? c->module : module;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    // Asked by atom, the caller gets a pointer into the class record, good only while the class
    // exists. Asked by name, it gets its own pointer back, in its own spelling.
    wc->lpszClassName = IS_INTRESOURCE(name) ? c->name.c_str() : name;
    wc->hIconSm = c->iconSm;
    return (BOOL)c->atom;
}

WINBASEAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR buf, int n) {
    WndPtr w = Get(hWnd);
    if (!w || !buf || n <= 0) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::u16string& s = w->cls->name;
    // One place is kept for the terminator: "Button" with room for 4 gives "But" and returns 3.
    int len = std::min<int>((int)s.size(), n - 1);
    memcpy(buf, s.data(), len * sizeof(WCHAR));
    buf[len] = 0;
    return len;
}

WINBASEAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int index) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Guard g(Lock());
    WndClass& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: return (ULONG_PTR)c.background;
    case GCLP_HCURSOR: return (ULONG_PTR)c.cursor;
    case GCLP_HICON: return (ULONG_PTR)c.icon;
    case GCLP_HICONSM: return (ULONG_PTR)c.iconSm;
    case GCLP_HMODULE: return (ULONG_PTR)c.module;
    case GCL_CBWNDEXTRA: return (ULONG_PTR)c.cbWndExtra;
    case GCL_CBCLSEXTRA: return (ULONG_PTR)c.cbClsExtra;
    case GCLP_WNDPROC: return (ULONG_PTR)c.proc;
    case GCL_STYLE: return c.style;
    }
    // The whole value must fit: with 16 extra bytes the last valid offset is 8. The value is
    // copied with memcpy because the offset need not be aligned.
    if (index >= 0 && (size_t)index + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR v;
        memcpy(&v, c.extra.data() + index, sizeof(v));
        return v;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The change is shared by the windows of the class, except for the procedure: each window copied
// that at creation, so a new one reaches just windows made later. The module and the two extra
// sizes can be read but not set, and end in ERROR_INVALID_INDEX.
WINBASEAPI ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int index, LONG_PTR v) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Guard g(Lock());
    WndClass& c = *w->cls;
    ULONG_PTR old = GetClassLongPtrW(hWnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND: c.background = (HBRUSH)v; return old;
    case GCLP_HCURSOR: c.cursor = (HCURSOR)v; return old;
    case GCLP_HICON: c.icon = (HICON)v; return old;
    case GCLP_HICONSM: c.iconSm = (HICON)v; return old;
    case GCLP_WNDPROC: c.proc = (WNDPROC)v; return old;
    case GCL_STYLE: c.style = (UINT)v; return old;
    }
    if (index >= 0 && (size_t)index + sizeof(ULONG_PTR) <= c.extra.size()) {
        memcpy(c.extra.data() + index, &v, sizeof(v));
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// ---------------------------------------------------------------- creation

WINBASEAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                       int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    EnsureSystemClasses();
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // Has to come before the IsWindow test, which would refuse this special value. Together with
    // WS_CHILD it then fails for lack of a parent.
    if (parent == HWND_MESSAGE) parent = nullptr;
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    auto w = std::make_shared<Wnd>();
    w->thread = GetCurrentThreadId();
    w->cls = cls;
    // A copy, so that replacing one window's procedure leaves the class and its other windows
    // alone.
    w->proc = cls->proc;
    w->instance = instance;
    // WS_VISIBLE is applied once WM_CREATE has been answered.
    bool visible = (style & WS_VISIBLE) != 0;
    w->style = style & ~WS_VISIBLE;
    if (!(style & WS_CHILD)) w->style |= WS_CLIPSIBLINGS;
    // Neither child nor popup means an overlapped window, which gets a caption even if the caller
    // asked for style 0.
    if ((style & (WS_CHILD | WS_POPUP)) == 0) w->style |= WS_CAPTION;
    w->exStyle = exStyle;
    w->extra.assign(cls->cbWndExtra, 0);
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = (UINT_PTR)menu;
    } else {
        // Without WS_CHILD the parent argument names an owner, and ownership is held by top-level
        // windows: a button passed here is replaced by the window it sits in.
        w->owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        w->id = (UINT_PTR)menu;
        // A default x replaces y as well, and a default cx replaces cy. Top-level windows get
        // 100,100 and 480 by 360; the two tests after this block catch children, which get zeros.
        // The marker must be gone before the rect is computed from these numbers.
        if (x == CW_USEDEFAULT) x = 100, y = 100;
        if (cx == CW_USEDEFAULT) cx = 480, cy = 360;
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
    w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
    // The record has to be complete by now, since Insert reads its parent. From here on the window
    // can be found by others, so a later refusal has to go through DestroyTree.
    HWND h = Insert(w);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        Guard g(Lock());
        if (WndPtr p = Get(parent); p && (style & WS_CHILD)) p->children.push_back(h);
    }
    // Both creation messages share this structure. It carries the style as requested, WS_VISIBLE
    // included, and the position after defaults were filled in.
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!(style & WS_CHILD)) {
        MINMAXINFO mm{};
        mm.ptMaxSize = POINT{1920, 1080};
        mm.ptMaxTrackSize = POINT{1920, 1080};
        // Comes before WM_NCCREATE, so a procedure that sets up its data there must cope with this
        // message without it.
        Send(h, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
    }
    if (!Send(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
        // Destroyed without top because the parent hasn't been told of the window yet, and so
        // shouldn't hear of its end.
        DestroyTree(h, false);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The procedure may have destroyed its window and still answered success. The record is held
    // here, so the handle has to be asked.
    if (!IsWindow(h)) return nullptr;
    {
        RECT rc = w->rect;
        // The procedure turns the window rect into the client rect in the same coordinates, and
        // the result is stored relative to the window. From (100,100,580,460) and an answer of
        // (104,127,576,456) the client becomes (4,27,476,356).
        Send(h, WM_NCCALCSIZE, FALSE, (LPARAM)&rc);
        Guard g(Lock());
        w->client =
            RECT{rc.left - w->rect.left, rc.top - w->rect.top, rc.right - w->rect.left, rc.bottom - w->rect.top};
        w->created = true;
    }
    // Here -1 is the refusal, unlike WM_NCCREATE, where 0 is.
    if (Send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyTree(h, false);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;
    {
        RECT c;
        // Measured after WM_CREATE, so a resize made there is included. For the window above,
        // WM_SIZE carries 472 by 329 and WM_MOVE the client corner (104,127); for a child, that
        // corner is relative to the parent's client area.
        GetClientRect(h, &c);
        Send(h, WM_SIZE, SIZE_RESTORED, MAKELONG(c.right, c.bottom));
        Send(h, WM_MOVE, 0, MAKELONG(w->rect.left + w->client.left, w->rect.top + w->client.top));
    }
    ParentNotify(h, WM_CREATE);
    if (!IsWindow(h)) return nullptr;
    // Shown last, once the procedure has its size and the parent knows of the window. Showing can
    // run more of the procedure, so the handle is tested once more.
    if (visible) ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : nullptr;
}

WINBASEAPI BOOL WINAPI DestroyWindow(HWND hWnd) {
    if (!Get(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return DestroyTree(hWnd, true) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI IsWindow(HWND hWnd) { return Get(hWnd) ? TRUE : FALSE; }

WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD pid) {
    WndPtr w = Get(hWnd);
    if (!w) return 0;
    if (pid) *pid = GetCurrentProcessId();
    return w->thread;
}

// ---------------------------------------------------------------- long values

WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int index) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Guard g(Lock());
    switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    // One index serves both relations: the parent if there is one, otherwise the owner.
    case GWLP_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->owner);
    case GWLP_ID: return (LONG_PTR)w->id;
    // The cast through LONG extends the sign: a style with the top bit set, such as WS_POPUP,
    // comes back as 0xFFFFFFFF80000000.
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
    }
    if (index >= 0 && (size_t)index + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        memcpy(&v, w->extra.data() + index, sizeof(v));
        return v;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

namespace {

// Stores a long value in a field of the record, answering the old one.
template <class T>
LONG_PTR Swap(T& field, LONG_PTR v) {
    LONG_PTR old = (LONG_PTR)field;
    field = (T)v;
    return old;
}

// Does the work for both setters; width is the number of bytes taken in the extra storage and has
// no effect on the named fields.
LONG_PTR SetLong(HWND hWnd, int index, LONG_PTR v, size_t width) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A former value of 0 looks like failure, so the error is cleared first to let the caller tell
    // them apart.
    SetLastError(ERROR_SUCCESS);
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss;
        {
            Guard g(Lock());
            ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
        }
        ss.styleNew = (DWORD)v;
        // Sent outside the lock taken here and before anything is stored, so the procedure can
        // change styleNew. What it leaves there is stored and then reported by WM_STYLECHANGED.
        Send(hWnd, WM_STYLECHANGING, (WPARAM)(INT_PTR)index, (LPARAM)&ss);
        {
            Guard g(Lock());
            if (index == GWL_STYLE)
                w->style = ss.styleNew;
            else
                w->exStyle = ss.styleNew;
        }
        Send(hWnd, WM_STYLECHANGED, (WPARAM)(INT_PTR)index, (LPARAM)&ss);
        return (LONG_PTR)(LONG)ss.styleOld;
    }
    Guard g(Lock());
    LONG_PTR old;
    switch (index) {
    case GWLP_WNDPROC: return Swap(w->proc, v);
    case GWLP_HINSTANCE: return Swap(w->instance, v);
    case GWLP_HWNDPARENT:
        // With a parent, the change has to move the window between lists, which SetParent does.
        // Without one, the index means the owner, and no list depends on that.
        if (w->parent) return (LONG_PTR)SetParent(hWnd, (HWND)v);
        return Swap(w->owner, v);
    case GWLP_ID: return Swap(w->id, v);
    case GWLP_USERDATA: return Swap(w->userData, v);
    }
    if (index >= 0 && (size_t)index + width <= w->extra.size()) {
        // Zeroed because a 4-byte copy fills just the low half. The cast below then extends the
        // sign, so a stored 0xFFFFFFFF is returned as -1.
        old = 0;
        memcpy(&old, w->extra.data() + index, width);
        memcpy(w->extra.data() + index, &v, width);
        if (width == 4) old = (LONG_PTR)(LONG)old;
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

}  // namespace

WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR v) {
    return SetLong(hWnd, index, v, sizeof(LONG_PTR));
}

WINBASEAPI LONG WINAPI GetWindowLongW(HWND hWnd, int index) {
    // Extra storage is read here, not through the pointer-sized function, because that one needs 8
    // bytes from the offset on. With 4 extra bytes, offset 0 is valid here and out of range there.
    if (index >= 0) {
        WndPtr w = Get(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        Guard g(Lock());
        if ((size_t)index + 4 > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG v;
        memcpy(&v, w->extra.data() + index, 4);
        return v;
    }
    return (LONG)GetWindowLongPtrW(hWnd, index);
}

WINBASEAPI LONG WINAPI SetWindowLongW(HWND hWnd, int index, LONG v) {
    return (LONG)SetLong(hWnd, index, v, index >= 0 ? 4 : sizeof(LONG_PTR));
}

// ---------------------------------------------------------------- relations

WINBASEAPI HWND WINAPI GetParent(HWND hWnd) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The style decides, not the stored links: an overlapped window with an owner answers null,
    // while GetWindow with GW_OWNER still reports it.
    if (w->style & WS_CHILD) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

WINBASEAPI HWND WINAPI SetParent(HWND child, HWND parent) {
    WndPtr w = Get(child);
    if (!w || (parent && !IsWindow(parent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Unlinking and relinking happen under one lock, so the window stays in exactly one list, a
    // parent's children or the top-levels. It goes to the end of the new one. Its style and rect
    // are left as they are, so the same numbers now count from the new parent's client area.
    Guard g(Lock());
    HWND old = w->parent;
    if (WndPtr o = Get(old)) {
        auto& c = o->children;
        c.erase(std::remove(c.begin(), c.end(), child), c.end());
    }
    auto& tops = user::T().topLevels;
    tops.erase(std::remove(tops.begin(), tops.end(), child), tops.end());
    w->parent = parent;
    if (WndPtr p = Get(parent))
        p->children.push_back(child);
    else
        tops.push_back(child);
    return old;
}

WINBASEAPI HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    WndPtr w = Get(hwnd);
    if (!w) return nullptr;
    Guard g(Lock());
    // For a button in a dialog owned by a main window, GA_ROOT gives the dialog. GA_ROOTOWNER goes
    // on through the owners and gives the main window.
    switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT:
        while (w->parent) w = Get(w->parent);
        return w->hwnd;
    case GA_ROOTOWNER: {
        while (w->parent) w = Get(w->parent);
        while (WndPtr o = Get(w->owner)) w = o;
        return w->hwnd;
    }
    }
    return nullptr;
}

WINBASEAPI HWND WINAPI GetWindow(HWND hWnd, UINT cmd) {
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Guard g(Lock());
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_ENABLEDPOPUP) {
        // Picks the first owned window that is both visible and enabled; with none, the answer is
        // null.
        for (HWND h : TopLevelWindows()) {
            WndPtr o = Get(h);
            if (o && o->owner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
        }
        return nullptr;
    }
    std::vector<HWND> sib;
    if (WndPtr p = Get(w->parent))
        sib = p->children;
    else
        sib = TopLevelWindows();
    auto it = std::find(sib.begin(), sib.end(), hWnd);
    if (it == sib.end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return it + 1 == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

WINBASEAPI HWND WINAPI GetTopWindow(HWND hWnd) {
    if (!hWnd) {
        auto v = TopLevelWindows();
        return v.empty() ? nullptr : v.back();
    }
    return GetWindow(hWnd, GW_CHILD);
}

// The desktop is not a window here: GetDesktopWindow answers a handle no
// table slot has, which the geometry functions take as the screen.
WINBASEAPI HWND WINAPI GetDesktopWindow(void) { return (HWND)(ULONG_PTR)0x100000000ull; }

// Starts at the parent, so a window isn't its own child, which is why DestroyTree compares for
// equality as well. Owners don't count.
WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND hWnd) {
    WndPtr w = Get(hWnd);
    Guard g(Lock());
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = Get(w->parent);
    }
    return FALSE;
}

namespace {
// Goes depth first: a window, then its descendants, then its next sibling. A false from the
// callback ends the whole walk. The callback runs outside the lock and may destroy windows: a dead
// sibling is skipped, and a window that died in its own callback has no children to visit.
bool EnumChildren(HWND parent, WNDENUMPROC fn, LPARAM lp) {
    WndPtr w = Get(parent);
    if (!w) return true;
    std::vector<HWND> kids;
    {
        Guard g(Lock());
        kids = w->children;
    }
    for (HWND k : kids) {
        if (!IsWindow(k)) continue;
        if (!fn(k, lp)) return false;
        if (!EnumChildren(k, fn, lp)) return false;
    }
    return true;
}
}  // namespace

WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
    if (!fn) return FALSE;
    EnumChildren(parent, fn, lp);
    return TRUE;
}

WINBASEAPI BOOL WINAPI EnumThreadWindows(DWORD thread, WNDENUMPROC fn, LPARAM lp) {
    if (!fn) return FALSE;
    for (HWND h : TopLevelWindows()) {
        WndPtr w = Get(h);
        // A callback that returns false stops the walk and makes the result FALSE, unlike
        // EnumChildWindows, which answers TRUE either way.
        if (w && w->thread == thread && !fn(h, lp)) return FALSE;
    }
    return TRUE;
}

WINBASEAPI HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR text) {
    std::vector<HWND> list;
    // Null and the desktop both mean the top-level list. With a parent, its direct children are
    // searched, not deeper ones.
    if (parent && parent != GetDesktopWindow()) {
        WndPtr p = Get(parent);
        if (!p) return nullptr;
        Guard g(Lock());
        list = p->children;
    } else {
        list = TopLevelWindows();
    }
    // Without a starting window the search begins at once. Otherwise entries up to and including
    // it are passed over, so one that isn't in the list finds nothing.
    bool past = after == nullptr;
    for (HWND h : list) {
        if (!past) {
            past = h == after;
            continue;
        }
        WndPtr w = Get(h);
        if (!w) continue;
        Guard g(Lock());
        if (cls) {
            if (IS_INTRESOURCE(cls)) {
                if (w->cls->atom != (ATOM)(ULONG_PTR)cls) continue;
            } else if (w->cls->upper != Upper(cls)) {
                continue;
            }
        }
        // Compares the text kept in the record, with regard to case and without sending a message
        // to the window.
        if (text && w->text != text) continue;
        return h;
    }
    return nullptr;
}

WINBASEAPI HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR text) { return FindWindowExW(nullptr, nullptr, cls, text); }

// ---------------------------------------------------------------- text

WINBASEAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR s) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The text goes through the procedure, so a window can react to it or keep it in its own way.
    // A null string is sent as an empty one.
    return Send(hWnd, WM_SETTEXT, 0, (LPARAM)(s ? s : u"")) ? TRUE : FALSE;
}

WINBASEAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR buf, int n) {
    if (!buf || n <= 0) return 0;
    // Emptied first, so the caller has a terminated string even if the handle is bad or the
    // procedure writes nothing.
    buf[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (int)Send(hWnd, WM_GETTEXT, (WPARAM)n, (LPARAM)buf);
}

WINBASEAPI int WINAPI GetWindowTextLengthW(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (int)Send(hWnd, WM_GETTEXTLENGTH, 0, 0);
}

// ---------------------------------------------------------------- properties

namespace {
// Names without regard to case; an atom is a key of its own.
std::u16string PropKey(LPCWSTR name) {
    // The mark keeps numbers and names apart: atom 0x41 becomes "A#", while the name "a" becomes
    // "A".
    return IS_INTRESOURCE(name) ? std::u16string(1, (char16_t)(ULONG_PTR)name) + u"#" : Upper(name);
}
}  // namespace

WINBASEAPI BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR name, HANDLE data) {
    WndPtr w = Get(hWnd);
    if (!w || !name) return FALSE;
    Guard g(Lock());
    std::u16string key = PropKey(name);
    // Setting a name again replaces the handle. The old one is neither closed nor returned, so a
    // caller that owns it should fetch it first.
    w->props[key] = data;
    return TRUE;
}

WINBASEAPI HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR name) {
    WndPtr w = Get(hWnd);
    if (!w || !name) return nullptr;
    Guard g(Lock());
    std::u16string key = PropKey(name);
    auto it = w->props.find(key);
    // A missing property and one stored as null look the same to the caller.
    return it == w->props.end() ? nullptr : it->second;
}

WINBASEAPI HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR name) {
    WndPtr w = Get(hWnd);
    if (!w || !name) return nullptr;
    Guard g(Lock());
    std::u16string key = PropKey(name);
    auto it = w->props.find(key);
    if (it == w->props.end()) return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    // The entry is gone but the handle is not closed; it passes back to the caller.
    return h;
}

// ---------------------------------------------------------------- geometry

namespace user {
RECT FrameInsets(DWORD style, DWORD exStyle) { return Insets(style, exStyle); }
}  // namespace user

WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL, DWORD exStyle) {
    if (!r) return FALSE;
    // Grows a wanted client rect to the window rect around it: (0,0,400,300) with a thick frame
    // and caption becomes (-4,-27,404,304). Creation measures the frame through WM_NCCALCSIZE
    // instead, so the two must agree.
    RECT in = Insets(style, exStyle);
    r->left -= in.left;
    r->top -= in.top;
    r->right += in.right;
    r->bottom += in.bottom;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT r) {
    if (!r) return FALSE;
    // Tested first because the desktop handle has no table slot and would fail as invalid. The
    // size is the same fixed screen that WM_GETMINMAXINFO offers.
    if (hWnd == GetDesktopWindow()) {
        *r = RECT{0, 0, 1920, 1080};
        return TRUE;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *r = ScreenRect(hWnd);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT r) {
    if (!r) return FALSE;
    if (hWnd == GetDesktopWindow()) {
        *r = RECT{0, 0, 1920, 1080};
        return TRUE;
    }
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The origin is always (0,0), so just the size matters. A window smaller than its frame would
    // have a negative client size, which is cut to 0.
    Guard g(Lock());
    *r = RECT{0, 0, std::max<LONG>(0, w->client.right - w->client.left),
              std::max<LONG>(0, w->client.bottom - w->client.top)};
    return TRUE;
}

WINBASEAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT p) {
    if (!p || !IsWindow(hWnd)) return FALSE;
    POINT o = ClientOrigin(hWnd);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

WINBASEAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT p) {
    if (!p || !IsWindow(hWnd)) return FALSE;
    POINT o = ClientOrigin(hWnd);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
    // A null or desktop handle leaves its origin at (0,0), so that side is taken as screen
    // coordinates.
    POINT a{0, 0}, b{0, 0};
    if (from && from != GetDesktopWindow()) {
        if (!IsWindow(from)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        a = ClientOrigin(from);
    }
    if (to && to != GetDesktopWindow()) {
        if (!IsWindow(to)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        b = ClientOrigin(to);
    }
    // Going to the screen and back into the target is one shift: from origin (114,137) to origin
    // (104,127) each point moves by (10,10).
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; pts && i < n; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // A shift of (0,0) returns 0, just like failure, so the error is cleared to tell them apart.
    SetLastError(ERROR_SUCCESS);
    // The low word is the horizontal shift and the high word the vertical, both signed 16-bit: -5
    // is packed as 0xFFFB. With no points given, the shift is still returned.
    return (int)MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}
