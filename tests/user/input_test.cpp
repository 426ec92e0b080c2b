// Input as a person gives it: a drag with the mouse captured (moves
// outside the window still reach it), the cursor a window sets in
// WM_SETCURSOR, a double click, input to a window a modal dialog disabled,
// and timers while the scripted user waits.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>
#include <quillctl/user.h>
#include <windows.h>

#include "message_log.h"
#include "system_root.h"

namespace {

// Scripted input goes through the quillctl user calls to a child window inside a popup, and the
// tests then compare what the window procedure recorded. CanvasProc writes everything into the
// global g_drag, which SetUp resets before it creates the windows, so counts do not carry over
// from one test to the next. The keyboard test swaps in KeysProc instead, which records into two
// globals that the test clears itself.
struct Drag {
    bool down = false;
    std::vector<POINT> moves;
    POINT up{-1, -1};
    int dblclicks = 0;
    int timers = 0;
};
Drag g_drag;

LRESULT CALLBACK CanvasProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // The halves of lp are signed: a captured drag one pixel left of the window arrives as 0xFFFF,
    // which has to read as -1, not 65535.
    POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
    switch (m) {
    case WM_LBUTTONDOWN:
        g_drag.down = true;
        SetCapture(h);
        return 0;
    case WM_MOUSEMOVE:
        if (g_drag.down) g_drag.moves.push_back(p);
        return 0;
    case WM_LBUTTONUP:
        if (g_drag.down) g_drag.up = p;
        g_drag.down = false;
        ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: ++g_drag.dblclicks; return 0;
    case WM_SETCURSOR:
        // The low word of lp is the hit-test code here, not a coordinate. Outside the client area
        // the default procedure picks the cursor.
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            return TRUE;
        }
        break;
    case WM_TIMER: ++g_drag.timers; return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

class InputTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        g_drag = Drag{};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // Without this style the second press would arrive as another WM_LBUTTONDOWN and dblclicks
        // would stay 0.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = CanvasProc;
        wc.lpszClassName = u"QtCanvas";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        m_top = CreateWindowExW(0, u"QtCanvas", u"Top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        // For a child window the menu argument carries the control id, here 5.
        m_canvas = CreateWindowExW(0, u"QtCanvas", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, m_top, (HMENU)5,
                                   nullptr, nullptr);
        ASSERT_NE(m_canvas, nullptr);
    }
    void TearDown() override {
        // This destroys m_canvas too, as its child.
        DestroyWindow(m_top);
        SystemRootTest::TearDown();
    }
    HWND m_top = nullptr, m_canvas = nullptr;
};

TEST_F(InputTest, DragKeepsTheMouseWithTheWindowThatCapturedIt) {
    // From (20, 20) in the canvas to (150, 120): outside it, yet still its.
    ASSERT_TRUE(QuillUserDrag(m_canvas, 20, 20, 150, 120));
    ASSERT_EQ(g_drag.moves.size(), 4u);
    EXPECT_EQ(g_drag.moves.back().x, 150);
    EXPECT_EQ(g_drag.moves.back().y, 120);
    EXPECT_EQ(g_drag.up.x, 150);
    EXPECT_EQ(g_drag.up.y, 120);
    EXPECT_EQ(GetCapture(), nullptr);
    // Over the canvas the cursor is the one its WM_SETCURSOR chose.
    QuillUserHover(m_canvas, 5, 5);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEALL));
}

TEST_F(InputTest, DoubleClickComesAsDoubleClickToClassesThatAskForIt) {
    QuillUserDoubleClick(m_canvas);
    EXPECT_EQ(g_drag.dblclicks, 1);
}

TEST_F(InputTest, InputToADisabledWindowIsDropped) {
    EnableWindow(m_top, FALSE);
    // The canvas itself stays enabled; disabling its top-level parent is enough to block the
    // click.
    EXPECT_FALSE(QuillUserClick(m_canvas));
    EXPECT_FALSE(g_drag.down);
    EnableWindow(m_top, TRUE);
    EXPECT_TRUE(QuillUserClick(m_canvas));
}

TEST_F(InputTest, TimersRunWhileThePersonWaits) {
    QuillSetTestClock(132000000000000000ull, 0);
    SetTimer(m_canvas, 3, 100, nullptr);
    // A 100 ms timer falls due at 100, 200 and 300 within 350 ms, hence three ticks.
    QuillUserWait(350);
    EXPECT_EQ(g_drag.timers, 3);
    KillTimer(m_canvas, 3);
    // Were the timer still alive, the ticks at 400 and 500 would raise the count to 5.
    QuillUserWait(200);
    EXPECT_EQ(g_drag.timers, 3);
    QuillClearTestClock();
}

bool s_shiftSeen = false;
std::u16string s_chars;
LRESULT CALLBACK KeysProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // Shift is sampled while the key message is handled, because it is up again once QuillUserKey
    // returns. The high bit means down.
    if (m == WM_KEYDOWN && wp == 'A') s_shiftSeen = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (m == WM_CHAR) s_chars += (char16_t)wp;
    return DefWindowProcW(h, m, wp, lp);
}

TEST_F(InputTest, KeysGoToTheFocusAndSetTheKeyState) {
    s_shiftSeen = false;
    s_chars.clear();
    SetWindowLongPtrW(m_canvas, GWLP_WNDPROC, (LONG_PTR)KeysProc);
    SetFocus(m_canvas);
    QuillUserKey('A', QUILL_SHIFT);
    EXPECT_TRUE(s_shiftSeen);
    QuillUserKey('B', 0);
    QuillUserType(u"日本");
    // A with Shift gives a capital, B without it a small letter, and the typed text follows
    // unchanged.
    EXPECT_EQ(s_chars, u"Ab日本");
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

}  // namespace
