// Windows and messages: the creation and destruction messages in order,
// creation refused by WM_NCCREATE or WM_CREATE, stale handles, a window
// destroyed inside its own message, long values and subclassing, the
// queue (post order, filters, WM_QUIT), timers on the test clock, focus
// messages and coordinates.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>
#include <windows.h>

#include "message_log.h"
#include "system_root.h"

namespace {

using msglog::Only;

// The window procedure the tests share: it logs each message and then lets DefWindowProcW act on
// it. The log entry is made before the default handling, so a message that DefWindowProcW sends in
// turn lands after the one that caused it. The tag is registered ahead of the entry, so that
// WM_NCCREATE itself is already logged under the window's name.
LRESULT CALLBACK LoggingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE) {
        auto* cs = (CREATESTRUCTW*)lp;
        // A window created with a null parameter, as in CreationErrors, simply stays without a
        // tag.
        if (cs->lpCreateParams) msglog::Tag(h, (const char*)cs->lpCreateParams);
    }
    msglog::Add(h, m, wp, lp);
    // The refusal comes after the log entry, so a failed creation still shows its WM_CREATE.
    if (m == WM_CREATE && GetPropW(h, u"FailCreate")) return -1;
    return DefWindowProcW(h, m, wp, lp);
}

class WindowsTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        msglog::Clear();
        // Tags are filed by window handle, so one left from an earlier test could put its name on
        // a window of this one.
        msglog::Tags().clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = LoggingProc;
        // Room for two 8-byte values, at offsets 0 and 8; LongValuesAndSubclassing depends on this
        // exact size.
        wc.cbWndExtra = 16;
        wc.lpszClassName = u"QtLog";
        // A class name can be registered only once, so this also demands that no "QtLog" is left
        // from an earlier test.
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    // The tag travels as the creation parameter to LoggingProc. The rectangle is given by its
    // edges and turned into a size: the default runs from 10 to 210 and from 20 to 170, which
    // makes a window of 200 by 150. For a WS_CHILD window the menu argument carries the control
    // id.
    HWND Make(const char* tag, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, int id = 0,
              RECT r = RECT{10, 20, 210, 170}) {
        return CreateWindowExW(0, u"QtLog", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               (HMENU)(UINT_PTR)id, nullptr, (void*)tag);
    }
};

TEST_F(WindowsTest, CreationAndDestructionMessagesComeInWindowsOrder) {
    HWND top = Make("top");
    ASSERT_NE(top, nullptr);
    HWND child = Make("child", WS_CHILD, top, 7);
    ASSERT_NE(child, nullptr);
    // The filter keeps the comparison free of other messages the system may send. The two
    // destruction messages are in it so that one arriving during creation would fail the test.
    std::vector<std::string> created = Only({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                             WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY});
    // WM_GETMINMAXINFO comes before WM_NCCREATE, so before the tag.
    std::vector<std::string> want = {"?:WM_GETMINMAXINFO", "top:WM_NCCREATE",     "top:WM_NCCALCSIZE",
                                     "top:WM_CREATE",      "top:WM_SIZE",         "top:WM_MOVE",
                                     "child:WM_NCCREATE",  "child:WM_NCCALCSIZE", "child:WM_CREATE",
                                     "child:WM_SIZE",      "child:WM_MOVE",       "top:WM_PARENTNOTIFY"};
    EXPECT_EQ(created, want);
    msglog::Clear();
    ASSERT_TRUE(DestroyWindow(top));
    // WM_PARENTNOTIFY is let through although none is expected: a parent that is itself going away
    // is not told about its children.
    std::vector<std::string> destroyed = Only({WM_DESTROY, WM_NCDESTROY, WM_PARENTNOTIFY});
    // The window first, then its children; WM_NCDESTROY once the children are gone.
    std::vector<std::string> want2 = {"top:WM_DESTROY", "child:WM_DESTROY", "child:WM_NCDESTROY", "top:WM_NCDESTROY"};
    EXPECT_EQ(destroyed, want2);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
}

// The reverse of the case above: the parent lives on, so it is told, and before the child sees its
// own WM_DESTROY.
TEST_F(WindowsTest, ChildDestroyedAloneNotifiesItsParent) {
    HWND top = Make("top");
    HWND child = Make("child", WS_CHILD, top, 9);
    msglog::Clear();
    DestroyWindow(child);
    auto v = Only({WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY});
    std::vector<std::string> want = {"top:WM_PARENTNOTIFY", "child:WM_DESTROY", "child:WM_NCDESTROY"};
    EXPECT_EQ(v, want);
    ASSERT_FALSE(msglog::Log().empty());
    // The low word carries the event and the high word the child's id, the 9 given to Make.
    // Reading front() works because the log was cleared after the creation and the notification is
    // the first message of any kind that follows.
    EXPECT_EQ(LOWORD(msglog::Log().front().wp), WM_DESTROY);
    EXPECT_EQ(HIWORD(msglog::Log().front().wp), 9);
    EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
}

TEST_F(WindowsTest, WmCreateAnsweringMinusOneFailsTheCreation) {
    // The property is set on the window by WM_NCCREATE's handler of a subclass.
    struct Local {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
            // The property has to be in place before WM_CREATE, where LoggingProc looks for it;
            // WM_NCCREATE is the earlier message that makes this possible.
            if (m == WM_NCCREATE) SetPropW(h, u"FailCreate", (HANDLE)1);
            return LoggingProc(h, m, wp, lp);
        }
    };
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Local::Proc;
    wc.lpszClassName = u"QtFail";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND h = CreateWindowExW(0, u"QtFail", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, (void*)"f");
    EXPECT_EQ(h, nullptr);
    // By WM_CREATE the window already exists, so the refusal takes it down with the usual pair of
    // destruction messages before CreateWindowExW answers null.
    auto v = Only({WM_CREATE, WM_DESTROY, WM_NCDESTROY});
    std::vector<std::string> want = {"f:WM_CREATE", "f:WM_DESTROY", "f:WM_NCDESTROY"};
    EXPECT_EQ(v, want);
}

// The steps build on each other: the class has to survive the refused second registration, then
// hold a window, then go, so that the last creation of a "QtLog" window finds no class.
TEST_F(WindowsTest, CreationErrors) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
    // WS_CHILD without a parent is refused, although the class itself is known.
    EXPECT_EQ(CreateWindowExW(0, u"QtLog", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TLW_WITH_WSCHILD);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = u"qtlog";  // the same name in another case
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
    // A class goes only when no window of it is left.
    HWND h = CreateWindowExW(0, u"QtLog", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"QtLog", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(h);
    // Class names are matched without regard to case here too, so "qtlog" removes "QtLog".
    EXPECT_TRUE(UnregisterClassW(u"qtlog", nullptr));
    EXPECT_EQ(CreateWindowExW(0, u"QtLog", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(UnregisterClassW(u"Button", nullptr)) << "the system's classes stay";
}

TEST_F(WindowsTest, StaleHandleNamesNoWindowAndAnswersZero) {
    HWND h = Make("a", WS_POPUP);
    ASSERT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    // Zero is also a valid text length, so only the last error tells a dead handle from an empty
    // window; it is cleared first to make that certain.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(h));
    // The slot is reused, under a new generation: the old handle stays dead.
    for (int i = 0; i < 50; ++i) {
        HWND n = Make("n", WS_POPUP);
        // Each window is destroyed at once, so its slot is free again for the next pass.
        EXPECT_NE(n, h);
        DestroyWindow(n);
    }
    EXPECT_FALSE(IsWindow(h));
}

// A child whose parent destroys it while the child is still inside its own
// message; the child goes on afterwards, as controls do after a
// notification, and the window system must not touch freed memory for it.
int g_afterNotify = 0;

LRESULT CALLBACK SelfNotifyingChild(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) {
        // SendMessageW returns only after the parent's procedure has run, and that procedure
        // destroys h. Everything below therefore runs with a dead handle, inside a procedure that
        // has not returned yet.
        SendMessageW(GetParent(h), WM_COMMAND, MAKELONG(GetDlgCtrlID(h), 0), (LPARAM)h);
        ++g_afterNotify;
        EXPECT_FALSE(IsWindow(h));
        // From here each call must answer zero or FALSE for the dead window, the default procedure
        // included.
        EXPECT_EQ(GetWindowLongPtrW(h, 0), 0);
        EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 1), 0);
        EXPECT_EQ(DefWindowProcW(h, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(DestroyWindow(h));
        // The count is the answer, so the sender can see that the result still comes through after
        // the window is gone.
        return g_afterNotify;
    }
    return DefWindowProcW(h, m, wp, lp);
}

TEST_F(WindowsTest, WindowDestroyedInsideItsOwnMessageIsNotTouchedAfterwards) {
    struct Parent {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
            // The child passes its own handle in lp, so the parent needs no lookup by id.
            if (m == WM_COMMAND) DestroyWindow((HWND)lp);
            return DefWindowProcW(h, m, wp, lp);
        }
    };
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Parent::Proc;
    wc.lpszClassName = u"QtParent";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    wc.lpfnWndProc = SelfNotifyingChild;
    // Eight extra bytes make index 0 a valid one for the class, which is the index the child reads
    // after its destruction.
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"QtSelf";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND p = CreateWindowExW(0, u"QtParent", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND c = CreateWindowExW(0, u"QtSelf", u"", WS_CHILD, 0, 0, 10, 10, p, (HMENU)5, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(SendMessageW(c, WM_USER, 0, 0), 1);
    EXPECT_FALSE(IsWindow(c));
    // Had the procedure run again, the answer would be 2; 0 shows that the message never reached
    // it.
    EXPECT_EQ(SendMessageW(c, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetWindow(p, GW_CHILD), nullptr);
}

TEST_F(WindowsTest, LongValuesAndSubclassing) {
    HWND h = Make("h", WS_POPUP);
    // The setter answers the previous value, which is 0 on a new window.
    EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0x1234);
    // A non-negative index is a byte offset into the extra bytes: 8 + 8 = 16 just fits.
    EXPECT_EQ(SetWindowLongPtrW(h, 8, -5), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, 8), -5);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(h, 9), 0);  // 9 + 8 > 16 extra bytes
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
    // A 4-byte read at 12 also ends at 16. The value -5 is 0xFFFFFFFFFFFFFFFB, so its upper half
    // is all ones, which is -1.
    EXPECT_EQ(GetWindowLongW(h, 12), -1);  // the upper half of the value at 8

    // Static, because a member function of a local struct cannot use the ordinary locals of the
    // test.
    static WNDPROC s_prev;
    struct Sub {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_USER + 1) return 77;
            return CallWindowProcW(s_prev, h, m, wp, lp);
        }
    };
    s_prev = (WNDPROC)SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)Sub::Proc);
    EXPECT_EQ(s_prev, (WNDPROC)LoggingProc);
    EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 77);
    msglog::Clear();
    SetWindowTextW(h, u"Title");  // reaches the class procedure through the subclass
    EXPECT_EQ(Only({WM_SETTEXT}), std::vector<std::string>{"h:WM_SETTEXT"});
    WCHAR buf[3];
    // Three characters of buffer hold two of text and the terminator, which the answer does not
    // count. The length asked for below is still that of the whole title.
    EXPECT_EQ(GetWindowTextW(h, buf, 3), 2);
    EXPECT_EQ(std::u16string(buf), u"Ti");
    EXPECT_EQ(GetWindowTextLengthW(h), 5);
    // A style change is announced before and after.
    msglog::Clear();
    SetWindowLongPtrW(h, GWL_STYLE, WS_POPUP | WS_BORDER);
    EXPECT_EQ(Only({WM_STYLECHANGING, WM_STYLECHANGED}),
              (std::vector<std::string>{"h:WM_STYLECHANGING", "h:WM_STYLECHANGED"}));
}

TEST_F(WindowsTest, QueueKeepsPostOrderFiltersAndEndsWithQuit) {
    HWND a = Make("a", WS_POPUP);
    HWND b = Make("b", WS_POPUP);
    PostMessageW(a, WM_USER + 1, 1, 0);
    PostMessageW(b, WM_USER + 2, 2, 0);
    PostMessageW(a, WM_USER + 3, 3, 0);
    // Posted while three messages still wait, so that the end of the test can show it being held
    // back.
    PostQuitMessage(9);
    MSG m;
    // PM_NOREMOVE leaves the message in place, and the same one is fetched again further down.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    // Filtered by window, then by range.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 2);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    EXPECT_EQ(m.hwnd, a);
    // WM_QUIT comes once the queue is empty.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 9u);
    // Nothing left and no timer: GetMessageW answers FALSE instead of waiting.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    // WM_QUIT is delivered once; a second look does not find it again.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowsTest, TimersFireOnTheTestClock) {
    QuillSetTestClock(132000000000000000ull, 0);
    // All the ticks expected below count from this 1000.
    QuillSetTestTickCount(1000);
    HWND h = Make("t", WS_POPUP);
    ASSERT_EQ(SetTimer(h, 1, 100, nullptr), 1u);
    ASSERT_NE(SetTimer(h, 2, 250, nullptr), 0u);
    std::vector<std::pair<UINT_PTR, DWORD>> fired;
    MSG m;
    // Nothing here moves the clock, so the expected ticks require GetMessageW to go on to the next
    // due timer by itself. The timers repeat without end, and the limit of five is what stops the
    // loop.
    while (fired.size() < 5 && GetMessageW(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER) fired.push_back({m.wParam, GetTickCount()});
        DispatchMessageW(&m);
    }
    // Timer 1 is due every 100 ticks and timer 2 after 250, so 1250 falls between 1200 and 1300.
    // The second turn of timer 2, at 1500, lies beyond the five collected.
    std::vector<std::pair<UINT_PTR, DWORD>> want = {{1, 1100}, {1, 1200}, {2, 1250}, {1, 1300}, {1, 1400}};
    EXPECT_EQ(fired, want);
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_TRUE(KillTimer(h, 2));
    EXPECT_FALSE(KillTimer(h, 2));
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));  // no timer left: nothing to wait for
    // Later tests should not inherit the clock set here.
    QuillClearTestClock();
}

TEST_F(WindowsTest, FocusMessagesNameTheOtherWindow) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE);
    HWND a = Make("a", WS_CHILD | WS_VISIBLE, top, 1);
    HWND b = Make("b", WS_CHILD | WS_VISIBLE, top, 2);
    SetFocus(a);
    msglog::Clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Only({WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<std::string>{"a:WM_KILLFOCUS", "b:WM_SETFOCUS"}));
    // Log() is not filtered, so the indices hold only if the two focus messages are the first
    // logged after the clear. WM_KILLFOCUS names the window that gains the focus, WM_SETFOCUS the
    // one that lost it.
    EXPECT_EQ((HWND)msglog::Log()[0].wp, b);
    EXPECT_EQ((HWND)msglog::Log()[1].wp, a);
    EXPECT_EQ(GetFocus(), b);
    // A disabled window cannot take the focus; disabling the focus loses it.
    EnableWindow(a, FALSE);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), b);
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    // A disabled b would refuse the focus, and the last step needs it there.
    EnableWindow(b, TRUE);
    SetFocus(b);
    // Destroying the focused child gives the focus to its parent.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowsTest, CoordinatesThroughFramesAndChildren) {
    // A popup with a 1-pixel border at (100, 50), a child at (10, 20) inside it.
    HWND top = Make("top", WS_POPUP | WS_BORDER, nullptr, 0, RECT{100, 50, 300, 250});
    HWND c = Make("c", WS_CHILD, top, 1, RECT{10, 20, 60, 50});
    RECT cr;
    GetClientRect(top, &cr);
    // The border takes one pixel on each side: 200 - 2 = 198.
    EXPECT_EQ(cr.right, 198);
    EXPECT_EQ(cr.bottom, 198);
    POINT p{0, 0};
    ClientToScreen(c, &p);
    // Window origin, border and child offset add up: 100 + 1 + 10 = 111, and 50 + 1 + 20 = 71.
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 71);
    POINT q[2] = {{0, 0}, {5, 5}};
    // Both points are relative to client areas, so the border plays no part: (5, 5) in the child
    // becomes (15, 25) in top.
    MapWindowPoints(c, top, q, 2);
    EXPECT_EQ(q[0].x, 10);
    EXPECT_EQ(q[1].y, 25);
    RECT wr;
    GetWindowRect(c, &wr);
    EXPECT_EQ(wr.left, 111);
    // The child is 50 - 20 = 30 high, so it ends at 71 + 30 = 101.
    EXPECT_EQ(wr.bottom, 101);
    // Both were created hidden, and WindowFromPoint passes over hidden windows.
    ShowWindow(top, SW_SHOW);
    ShowWindow(c, SW_SHOW);
    // On the screen the child covers 111 to 161 across and 71 to 101 down. (120, 80) is inside it,
    // while (105, 60) lies left of and above it and so belongs to top.
    EXPECT_EQ(WindowFromPoint(POINT{120, 80}), c);
    EXPECT_EQ(WindowFromPoint(POINT{105, 60}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{12, 22}), c);
}

}  // namespace
