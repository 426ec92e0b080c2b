// The window system's own records: classes, windows and their handle table,
// and the per-thread message queues. Internal to platform/user; controls in
// other folders use user_class.h instead.
//
// Locking: one mutex (Lock()) guards the tables and every record's fields.
// It is never held while a window procedure runs, so a procedure may call
// anything. A window record is shared: the table holds it while the window
// lives, and every message in progress holds it too, so a window destroyed
// inside one of its own messages is freed only when the outermost of them
// returns. Its handle stops naming it at once (the slot's generation moves).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"
#include "wingdi.h"

namespace user {

std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

struct WndClass {
    std::u16string name;   // as registered
    std::u16string upper;  // for lookups without regard to case
    ATOM atom = 0;
    HINSTANCE module = nullptr;  // null for the system's classes
    bool global = false;         // CS_GLOBALCLASS or a system class
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HICON icon = nullptr;
    HICON iconSm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    std::vector<BYTE> extra;
};

struct ScrollState {
    int min = 0, max = 100, page = 0, pos = 0, trackPos = 0;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    ULONGLONG due;
};

struct Wnd {
    HWND hwnd = nullptr;
    DWORD thread = 0;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    HWND parent = nullptr;  // null for a top-level window
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first (creation order)
    UINT_PTR id = 0;             // a child's id; a top-level window's menu
    RECT rect{};                 // in the parent's client coordinates (screen for top-level)
    RECT client{};               // client area relative to rect's top-left
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::map<std::u16string, HANDLE> props;
    ScrollState hscroll, vscroll;
    HICON iconBig = nullptr, iconSmall = nullptr;

    // Lifecycle.
    bool created = false;     // WM_NCCREATE answered
    bool destroying = false;  // DestroyWindow under way
    bool dead = false;        // gone from the table

    // Painting. A top-level window draws onto its surface (a 32-bpp DIB
    // section the size of the window), made on first use.
    HBITMAP surface = nullptr;
    bool invalid = false;
    bool erase = false;
    RECT update{};

    // A dialog's state (dialogs/).
    bool isDialog = false;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    HFONT dialogFont = nullptr;
    bool ownsDialogFont = false;
    SIZE baseUnits{8, 16};
    HWND focusSaved = nullptr;
    WORD defId = 0;  // DM_SETDEFID's; 0: the BS_DEFPUSHBUTTON, else IDOK
    bool defIdSet = false;

    // A class's private state (user_class.h), freed with the record.
    void* control = nullptr;
    void (*freeControl)(void*) = nullptr;

    ~Wnd();
};
using WndPtr = std::shared_ptr<Wnd>;

// The live record of a handle (null for a dead or unknown handle).
WndPtr Get(HWND hwnd);
// Window handles are table slots with a generation; the record of a slot
// moves to a new generation when its window dies.
HWND Insert(const WndPtr& w);
void Remove(HWND hwnd);
// Every live window (for the root reset and window searches), top-level
// windows in creation order.
std::vector<HWND> TopLevelWindows();  // z-order, bottom first
void RaiseTopLevel(HWND h);

// Classes: the module's own first, then the global ones.
std::shared_ptr<WndClass> FindClass(LPCWSTR name, HINSTANCE module);
// The system classes ("Button", "Edit", ...) register on first use.
void EnsureSystemClasses();

// Geometry helpers (the lock is taken inside).
POINT ClientOrigin(HWND hwnd);  // client area's top-left on the screen
RECT ScreenRect(HWND hwnd);     // window rectangle on the screen

// The client insets a style's frame and caption give.
RECT FrameInsets(DWORD style, DWORD exStyle);

// Calls a window procedure with the record held for the message's time.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---------------------------------------------------------------- queues
struct Queue {
    DWORD thread = 0;
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    LONG lastTime = 0;
    DWORD lastPos = 0;
    int sendDepth = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
};
// The calling thread's queue (made on first use).
Queue& ThisQueue();
// The queue of a thread that has one (null otherwise); under Lock().
Queue* QueueOf(DWORD thread);

// Posts into a thread's queue (at the front for a translated character).
bool PostTo(DWORD thread, const MSG& m, bool front);
// The cursor position of the virtual screen; the key and button state.
POINT& CursorPos();
void ResetInputState();

// Waits for the next message as GetMessageW does. Answers false when there
// is nothing more: no message, no timer and nothing for the scripted user
// (a modal loop then ends).
bool NextMessage(MSG* msg, HWND filter, UINT min, UINT max);

// Runs one action the scripted user has queued for a waiting loop; false
// when none is waiting.
bool RunScriptedAction();

// Resets the whole window system (every window destroyed, every class and
// queue dropped); called when the system root changes.
void ResetAll();

// Sends the focus messages for a change of focus (focus.cpp).
void ChangeFocus(HWND to);
// Destroys the windows a thread still has (at reset).
void DestroyAllWindows();

// The frame, caption and borders of a window (paint.cpp).
void DrawNonClient(HWND hwnd);

// Menus (resources/menus.cpp) drop with the root too.
void ResetMenus();
void ResetScript();
void ResetDialogState();
void ResetMessageBoxes();

}  // namespace user
