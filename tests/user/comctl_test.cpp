// The common controls driven as a person drives them: an up-down with its
// buddy edit, a trackbar and a tree view with icons, each through clicks
// and keys of the scripted user, with what the parent hears in order, and
// what a program's own calls do not send.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <quillctl/kernel.h>
#include <quillctl/user.h>
#include <windows.h>

#include <string>
#include <vector>

#include "system_root.h"

namespace {

// Puts up-down, trackbar, tree view and list view controls into one host window and checks what
// the host hears. HostProc turns notifications, scroll messages and EN_CHANGE into short strings
// and appends them to g_heard in the order they arrive. A test clears that log, acts through the
// scripted user or by messages, and compares the log with the expected strings, so an extra or
// misplaced message fails too. The log and g_refuseDelta are globals because the window procedure
// has no fixture object; SetUp resets both for each test.
std::vector<std::string> g_heard;
// HostProc's answer to UDN_DELTAPOS: zero lets the step happen, any other value refuses it.
LRESULT g_refuseDelta = 0;

// Names the notifications the tests compare. A code not listed gives an empty string, which keeps
// it out of the log.
std::string Code(UINT code) {
    switch (code) {
    case UDN_DELTAPOS: return "UDN_DELTAPOS";
    case TVN_SELCHANGINGW: return "TVN_SELCHANGING";
    case TVN_SELCHANGEDW: return "TVN_SELCHANGED";
    case TVN_ITEMEXPANDINGW: return "TVN_ITEMEXPANDING";
    case TVN_ITEMEXPANDEDW: return "TVN_ITEMEXPANDED";
    case NM_CLICK: return "NM_CLICK";
    case NM_DBLCLK: return "NM_DBLCLK";
    case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    }
    return "";
}

std::string Text(HTREEITEM item, HWND tree) {
    // No item is written as "-", as for the old item when nothing was selected before.
    if (!item) return "-";
    WCHAR buf[32] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 32;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&it);
    // Narrows each UTF-16 unit to a char, which is enough for the ASCII labels used here.
    return std::string(buf, buf + std::char_traits<char16_t>::length(buf));
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_NOTIFY: {
        auto* hdr = (NMHDR*)lp;
        std::string c = Code(hdr->code);
        // Leaves the switch, so a notification without a name gets the default handling.
        if (c.empty()) break;
        if (hdr->code == UDN_DELTAPOS) {
            auto* nm = (NMUPDOWN*)lp;
            // iPos is the position before the step: "(3,1)" is a step from 3 to 4.
            g_heard.push_back(c + "(" + std::to_string(nm->iPos) + "," + std::to_string(nm->iDelta) + ")");
            return g_refuseDelta;
        }
        if (hdr->code == TVN_SELCHANGINGW || hdr->code == TVN_SELCHANGEDW) {
            auto* nm = (NMTREEVIEWW*)lp;
            // The action is the cause of the selection change: 0 unknown, 1 mouse, 2 keyboard.
            g_heard.push_back(c + "(" + std::to_string(nm->action) + "," + Text(nm->itemOld.hItem, hdr->hwndFrom) +
                              "," + Text(nm->itemNew.hItem, hdr->hwndFrom) + "," +
                              std::to_string(nm->itemNew.lParam) + ")");
            // Zero also permits the change: any other answer to TVN_SELCHANGING would stop the
            // selection.
            return 0;
        }
        if (hdr->code == LVN_ITEMCHANGED) {
            auto* nm = (NMLISTVIEW*)lp;
            // The states are bit sums of focused (1) and selected (2), so "0->3" is a row that
            // gains both.
            g_heard.push_back(c + "(" + std::to_string(nm->iItem) + "," + std::to_string(nm->uOldState) + "->" +
                              std::to_string(nm->uNewState) + "," + std::to_string(nm->lParam) + ")");
            return 0;
        }
        if (hdr->code == TVN_ITEMEXPANDINGW || hdr->code == TVN_ITEMEXPANDEDW) {
            auto* nm = (NMTREEVIEWW*)lp;
            // Here the action is not a cause but a direction: 1 collapses, 2 expands. The zero
            // returned below lets it go ahead.
            g_heard.push_back(c + "(" + std::to_string(nm->action) + "," + Text(nm->itemNew.hItem, hdr->hwndFrom) +
                              ")");
            return 0;
        }
        g_heard.push_back(c);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // Written as code and position. For both scroll messages 4 is the final position and 8 the
        // end of the action; 5 is a thumb being dragged.
        g_heard.push_back(std::string(m == WM_VSCROLL ? "V" : "H") + "(" + std::to_string(LOWORD(wp)) + "," +
                          std::to_string(HIWORD(wp)) + ")");
        return 0;
    case WM_COMMAND:
        if (HIWORD(wp) == EN_CHANGE) g_heard.push_back("EN_CHANGE");
        return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

class CommonControlsTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        g_heard.clear();
        g_refuseDelta = 0;
        // The control classes have to be registered before Child can create windows of them.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HostProc;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = u"QtCcHost";
        // The result is not checked, because an earlier test in the same process may have
        // registered the class already. The window created next is what has to succeed.
        RegisterClassExW(&wc);
        m_top = CreateWindowExW(0, u"QtCcHost", u"Controls", WS_POPUP | WS_VISIBLE, 50, 50, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(m_top, nullptr);
    }
    void TearDown() override {
        // Destroys the child controls along with the host, before the base fixture is taken down.
        DestroyWindow(m_top);
        SystemRootTest::TearDown();
    }
    HWND Child(LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id) {
        // For a child window the menu argument carries the control's ID.
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, m_top,
                               (HMENU)(INT_PTR)id, nullptr, nullptr);
    }
    static std::u16string TextOf(HWND h) {
        WCHAR buf[64] = {};
        GetWindowTextW(h, buf, 64);
        return buf;
    }
    HWND m_top = nullptr;
};

using Heard = std::vector<std::string>;

TEST_F(CommonControlsTest, UpDownStepsItsBuddyOnClicksAndKeys) {
    // The edit has to be created before the up-down, since UDS_AUTOBUDDY takes the window that
    // precedes it.
    HWND edit = Child(u"Edit", ES_NUMBER | WS_BORDER, 10, 10, 60, 20, 10);
    HWND ud = Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY, 0, 0, 16, 20, 11);
    ASSERT_EQ((HWND)SendMessageW(ud, UDM_GETBUDDY, 0, 0), edit) << "the auto buddy is the window before it";
    RECT er, ur;
    GetWindowRect(edit, &er);
    GetWindowRect(ud, &ur);
    // The up-down is 16 wide but ends 14 beyond the edit, so it overlaps the edit's right edge by
    // 2.
    EXPECT_EQ(ur.right, er.right + 14) << "placed at the buddy's right edge";
    EXPECT_EQ(ur.top, er.top);

    // A program's calls: the buddy is rewritten (the edit's own EN_CHANGE), no step is announced.
    SendMessageW(ud, UDM_SETRANGE32, 1, 5);
    SendMessageW(ud, UDM_SETPOS32, 0, 3);
    EXPECT_EQ(g_heard, (Heard{"EN_CHANGE"}));
    EXPECT_EQ(TextOf(edit), u"3");

    // The rows depend on their order, as each starts from the position the last one left: 3, 4, 5,
    // 5, 4, 5. A step that changes the value gives a V(4,n) with the new position and then V(8,n).
    // At the top the step is still announced, but the text does not change and only V(8,5)
    // follows.
    struct Case {
        const char* what;
        bool clickUp;  // else a key
        UINT vk;
        const char16_t* after;
        Heard heard;
    } cases[] = {
        {"click up", true, 0, u"4", {"UDN_DELTAPOS(3,1)", "EN_CHANGE", "V(4,4)", "V(8,4)"}},
        {"click up to the top", true, 0, u"5", {"UDN_DELTAPOS(4,1)", "EN_CHANGE", "V(4,5)", "V(8,5)"}},
        {"click up at the top", true, 0, u"5", {"UDN_DELTAPOS(5,1)", "V(8,5)"}},
        {"down arrow in the edit", false, VK_DOWN, u"4", {"UDN_DELTAPOS(5,-1)", "EN_CHANGE", "V(4,4)", "V(8,4)"}},
        {"up arrow in the edit", false, VK_UP, u"5", {"UDN_DELTAPOS(4,1)", "EN_CHANGE", "V(4,5)", "V(8,5)"}},
    };
    for (const Case& c : cases) {
        g_heard.clear();
        // A click at y = 4 is in the upper half of the 20-high control, the up arrow; y = 16
        // further down is the down arrow.
        if (c.clickUp) ASSERT_TRUE(QuillUserClickAt(ud, 8, 4));
        else ASSERT_TRUE(QuillUserKey(c.vk, 0));
        EXPECT_EQ(g_heard, c.heard) << c.what;
        EXPECT_EQ(TextOf(edit), c.after) << c.what;
        // Clicking the arrows puts the focus in the buddy. The key rows rely on this, because keys
        // go to the window with the focus.
        EXPECT_EQ(GetFocus(), edit) << c.what;
    }

    // The position is read back from what the person typed into the buddy.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    QuillUserType(u"2");
    // Cleared after the typing, so its EN_CHANGE is not counted with the click's messages.
    g_heard.clear();
    QuillUserClickAt(ud, 8, 16);  // the down arrow
    // The step starts from the typed 2 and not from 5, the last position the control had set, and
    // ends at 1.
    EXPECT_EQ(g_heard, (Heard{"UDN_DELTAPOS(2,-1)", "EN_CHANGE", "V(4,1)", "V(8,1)"}));
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 1);

    // A parent that refuses the step keeps the value.
    g_refuseDelta = 1;
    g_heard.clear();
    QuillUserClickAt(ud, 8, 4);
    // The refused step leaves out EN_CHANGE and V(4,...), but the end of the action is still sent.
    EXPECT_EQ(g_heard, (Heard{"UDN_DELTAPOS(1,1)", "V(8,1)"}));
    EXPECT_EQ(TextOf(edit), u"1");

    // Text that is no number is reported by UDM_GETPOS32.
    SetWindowTextW(edit, u"x");
    // Starts as FALSE, so the TRUE expected below has to come from the control.
    BOOL bad = FALSE;
    SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&bad);
    EXPECT_TRUE(bad);
}

TEST_F(CommonControlsTest, UpDownRepeatsWhileHeldFasterAsTimeGoesOn) {
    QuillSetTestClock(132000000000000000ull, 0);
    HWND edit = Child(u"Edit", 0, 10, 10, 60, 20, 10);
    HWND ud = Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 80, 10, 16, 20, 11);
    // Without UDS_AUTOBUDDY the buddy has to be set by hand, and before the position, so that its
    // text is written.
    SendMessageW(ud, UDM_SETBUDDY, (WPARAM)edit, 0);
    SendMessageW(ud, UDM_SETRANGE32, 0, 1000);
    SendMessageW(ud, UDM_SETPOS32, 0, 0);
    // The button pressed and held (no scripted action holds a button).
    SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(8, 4));
    EXPECT_EQ(TextOf(edit), u"1") << "the press steps at once";
    QuillUserWait(1000);  // repeats at 500, 600 ... 1000 ms
    // One step from the press and six from the repeats at 500, 600, 700, 800, 900 and 1000 ms make
    // 7.
    EXPECT_EQ(TextOf(edit), u"7");
    QuillUserWait(1000);  // ... 1900 ms by one, from 2 s by five
    // Nine steps of one from 1100 to 1900 ms lead from 7 to 16; the repeat at 2000 ms adds five
    // and gives 21.
    EXPECT_EQ(TextOf(edit), u"21");
    g_heard.clear();
    SendMessageW(ud, WM_LBUTTONUP, 0, MAKELONG(8, 4));
    // Letting go sends the end of the action with the last position and makes no further step.
    EXPECT_EQ(g_heard, (Heard{"V(8,21)"}));
    QuillUserWait(1000);
    EXPECT_EQ(TextOf(edit), u"21") << "no repeat once let go";
    UDACCEL accel[4] = {};
    // The answer is the number of entries the control has, 3, although the array has room for 4.
    // The second entry is the change to steps of five that was seen at 2 s.
    EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 4, (LPARAM)accel), 3);
    EXPECT_EQ(accel[1].nSec, 2u);
    EXPECT_EQ(accel[1].nInc, 5u);
}

TEST_F(CommonControlsTest, UpDownWritesThousandsUnlessToldNotTo) {
    struct {
        DWORD style;
        int pos;
        const char16_t* text;
    } cases[] = {{0, 1234, u"1,234"}, {UDS_NOTHOUSANDS, 1234, u"1234"}, {0, -20000, u"-20,000"}, {0, 999, u"999"}};
    for (const auto& c : cases) {
        // Each row gets a new pair, since the style is given at creation.
        HWND edit = Child(u"Edit", 0, 10, 40, 60, 20, 20);
        HWND ud = Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | c.style, 80, 40, 16, 20, 21);
        SendMessageW(ud, UDM_SETBUDDY, (WPARAM)edit, 0);
        // The range has to be set before the position, or a value such as 1234 or -20000 could be
        // held to the control's default range.
        SendMessageW(ud, UDM_SETRANGE32, (WPARAM)-30000, 30000);
        SendMessageW(ud, UDM_SETPOS32, 0, c.pos);
        EXPECT_EQ(TextOf(edit), c.text);
        // Starts as TRUE, so the control has to clear it. This shows that text with separators,
        // such as "1,234", is read back as a number.
        BOOL bad = TRUE;
        EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&bad), c.pos);
        EXPECT_FALSE(bad);
        DestroyWindow(ud);
        DestroyWindow(edit);
    }
}

TEST_F(CommonControlsTest, TrackbarMovesByKeysAndClicks) {
    // The range 0 to 100 over 200 px makes 2 px a unit, with position 0 at x = 8. The click and
    // the drag below are worked out from this.
    HWND tb = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 216, 30, 30);  // 200 px of channel
    SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    SendMessageW(tb, TBM_SETPOS, TRUE, 10);
    EXPECT_EQ(g_heard, Heard{}) << "a program's calls send nothing";
    EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 20) << "a fifth of the range";
    SetFocus(tb);

    // The rows run in order from position 10. Line keys move by 1 and page keys by 20, so VK_NEXT
    // goes from 11 to 31 and VK_PRIOR back. VK_RIGHT at 100 moves nothing but is still announced.
    struct {
        UINT vk;
        int code;
        int pos;
    } keys[] = {{VK_RIGHT, TB_LINEDOWN, 11}, {VK_DOWN, TB_LINEDOWN, 12}, {VK_LEFT, TB_LINEUP, 11},
                {VK_NEXT, TB_PAGEDOWN, 31},  {VK_PRIOR, TB_PAGEUP, 11},  {VK_END, TB_BOTTOM, 100},
                {VK_RIGHT, TB_LINEDOWN, 100}, {VK_HOME, TB_TOP, 0}};
    for (const auto& k : keys) {
        g_heard.clear();
        QuillUserKey(k.vk, 0);
        // A key sends its own code and then 8, the end of the action, both with 0 in place of the
        // position.
        EXPECT_EQ(g_heard, (Heard{"H(" + std::to_string(k.code) + ",0)", "H(8,0)"})) << k.vk;
        EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), k.pos) << k.vk;
    }

    // A click in the channel beyond the thumb: a page toward it.
    g_heard.clear();
    // VK_HOME left the thumb at 0. x = 150 stands for (150 - 8) / 2 = 71, but the thumb moves one
    // page, to 20, and not to the clicked place.
    QuillUserClickAt(tb, 150, 15);
    EXPECT_EQ(g_heard, (Heard{"H(3,0)", "H(8,0)"}));
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 20);

    // Dragging the thumb from 20 (x = 8 + 40) to the far end.
    g_heard.clear();
    // From 8 + 20 * 2 = 48 to 8 + 100 * 2 = 208.
    ASSERT_TRUE(QuillUserDrag(tb, 48, 15, 208, 15));
    // Has to stop the test when it fails: with fewer than three entries the index size() - 3 below
    // would wrap round.
    ASSERT_GE(g_heard.size(), 3u);
    // How many tracking messages come in between is left open. What is fixed is that a drag begins
    // with 5 and ends with 5 and 4 at position 100, then 8.
    EXPECT_EQ(g_heard[0].substr(0, 4), "H(5,");
    EXPECT_EQ(g_heard[g_heard.size() - 3], "H(5,100)");
    EXPECT_EQ(g_heard[g_heard.size() - 2], "H(4,100)");
    EXPECT_EQ(g_heard.back(), "H(8,0)");
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100);
}

struct TreeFixture {
    HWND tree;
    HIMAGELIST images;
    HTREEITEM paper, a4, letter, finishing;
};

HTREEITEM Add(HWND tree, HTREEITEM parent, const char16_t* text, int image, LPARAM data) {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    // Appending keeps siblings in the order of the calls, which the child and sibling checks rely
    // on.
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    is.item.pszText = const_cast<LPWSTR>(text);
    // Both images are the same, so an item's icon does not change when it is selected.
    is.item.iImage = is.item.iSelectedImage = image;
    is.item.lParam = data;
    return (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&is);
}

TEST_F(CommonControlsTest, TreeViewWithIconsSelectsAndExpandsByClicksAndKeys) {
    TreeFixture f{};
    f.tree = Child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER, 10,
                   10, 200, 150, 40);
    f.images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR4, 4, 0);
    // The index returned is the image number that Add is given below, so the order of these two
    // calls matters: 0 is the information icon, 1 the warning.
    ASSERT_EQ(ImageList_AddIcon(f.images, LoadIconW(nullptr, IDI_INFORMATION)), 0);
    ASSERT_EQ(ImageList_AddIcon(f.images, LoadIconW(nullptr, IDI_WARNING)), 1);
    EXPECT_EQ(ImageList_GetImageCount(f.images), 2);
    SendMessageW(f.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)f.images);
    f.paper = Add(f.tree, TVI_ROOT, u"Paper", 0, 100);
    f.a4 = Add(f.tree, f.paper, u"A4", 1, 101);
    f.letter = Add(f.tree, f.paper, u"Letter", 1, 102);
    f.finishing = Add(f.tree, TVI_ROOT, u"Finishing", 0, 200);
    EXPECT_EQ(SendMessageW(f.tree, TVM_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(TreeView_GetChild(f.tree, f.paper), f.a4);
    EXPECT_EQ(TreeView_GetNextSibling(f.tree, f.paper), f.finishing);

    // A program's expand says nothing; its selection is announced as of unknown cause.
    ASSERT_TRUE(TreeView_Expand(f.tree, f.paper, TVE_EXPAND));
    EXPECT_EQ(g_heard, Heard{});
    ASSERT_TRUE(TreeView_SelectItem(f.tree, f.paper));
    EXPECT_EQ(g_heard, (Heard{"TVN_SELCHANGING(0,-,Paper,100)", "TVN_SELCHANGED(0,-,Paper,100)"}));
    // Folds Paper up again so that the steps start from a closed branch. Paper is selected itself,
    // so the selection does not have to move.
    EXPECT_TRUE(TreeView_Expand(f.tree, f.paper, TVE_COLLAPSE));

    // The steps depend on their order, since each starts from the selection and the open or closed
    // branch the last one left. Right opens a closed item and, on an open one, goes to its first
    // child; left goes from a child to its parent and then closes the parent. At the end Paper is
    // closed, which is why A4 cannot be picked below.
    struct Step {
        const char* what;
        UINT vk;                   // a key, or 0 for a pick by text
        const char16_t* pick;
        Heard heard;
        const char* selected;
    } steps[] = {
        {"pick Finishing", 0, u"Finishing",
         {"TVN_SELCHANGING(1,Paper,Finishing,200)", "TVN_SELCHANGED(1,Paper,Finishing,200)", "NM_CLICK"},
         "Finishing"},
        {"up", VK_UP, nullptr, {"TVN_SELCHANGING(2,Finishing,Paper,100)", "TVN_SELCHANGED(2,Finishing,Paper,100)"},
         "Paper"},
        {"right opens", VK_RIGHT, nullptr, {"TVN_ITEMEXPANDING(2,Paper)", "TVN_ITEMEXPANDED(2,Paper)"}, "Paper"},
        {"right again enters", VK_RIGHT, nullptr, {"TVN_SELCHANGING(2,Paper,A4,101)", "TVN_SELCHANGED(2,Paper,A4,101)"},
         "A4"},
        {"pick Letter", 0, u"Letter",
         {"TVN_SELCHANGING(1,A4,Letter,102)", "TVN_SELCHANGED(1,A4,Letter,102)", "NM_CLICK"}, "Letter"},
        {"left goes up", VK_LEFT, nullptr,
         {"TVN_SELCHANGING(2,Letter,Paper,100)", "TVN_SELCHANGED(2,Letter,Paper,100)"}, "Paper"},
        {"left closes", VK_LEFT, nullptr, {"TVN_ITEMEXPANDING(1,Paper)", "TVN_ITEMEXPANDED(1,Paper)"}, "Paper"},
    };
    for (const Step& s : steps) {
        g_heard.clear();
        if (s.vk) ASSERT_TRUE(QuillUserKey(s.vk, 0)) << s.what;
        else ASSERT_TRUE(QuillUserPick(f.tree, s.pick)) << s.what;
        EXPECT_EQ(g_heard, s.heard) << s.what;
        EXPECT_EQ(Text(TreeView_GetSelection(f.tree), f.tree), s.selected) << s.what;
    }
    EXPECT_FALSE(QuillUserPick(f.tree, u"A4")) << "a hidden item cannot be clicked";

    // A double click on an item opens it; the +/- button too.
    g_heard.clear();
    // TVM_GETITEMRECT reads the item's handle from the start of the RECT it then fills, so the
    // handle is stored there before the call. TRUE asks for the rectangle of the label alone,
    // without icon and button.
    RECT rc;
    *(HTREEITEM*)&rc = f.paper;
    ASSERT_TRUE(SendMessageW(f.tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rc));
    QuillUserDoubleClick(f.tree);  // the centre is below the rows: nothing happens
    EXPECT_EQ(TreeView_GetChild(f.tree, f.paper), f.a4);
    // Paper must still be closed here, or the click on its button below would close it and not
    // open it.
    EXPECT_FALSE(SendMessageW(f.tree, TVM_GETITEMSTATE, (WPARAM)f.paper, TVIS_EXPANDED));
    g_heard.clear();
    // Counts back from the label: 16 for the icon, a gap of 3 and half of the 19 wide button
    // column (9 in whole numbers), so 28 px left of the text.
    QuillUserClickAt(f.tree, rc.left - 16 - 3 - 19 / 2, (rc.top + rc.bottom) / 2);  // the button
    // The button opens the item without selecting it: neither a selection change nor NM_CLICK is
    // heard.
    EXPECT_EQ(g_heard, (Heard{"TVN_ITEMEXPANDING(2,Paper)", "TVN_ITEMEXPANDED(2,Paper)"}));

    // The icons are drawn: the row of Paper holds colour where its image stands.
    std::string png = RootPath() + "/tree.png";
    ASSERT_TRUE(QuillUserCapture(f.tree, png.c_str()));
    HDC dc = GetDC(f.tree);
    int coloured = 0;
    // Scans the 16 columns of the icon, from 19 to 3 px left of the label. A pixel counts as
    // coloured when its red, green and blue are not all equal, so black, white and grey do not
    // count.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left - 19; x < rc.left - 3; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            if (GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c)) ++coloured;
        }
    ReleaseDC(f.tree, dc);
    EXPECT_GT(coloured, 20) << "no icon drawn beside the label";
    // The tree does not own a list set as TVSIL_NORMAL, so the test destroys it.
    ImageList_Destroy(f.images);
}

TEST_F(CommonControlsTest, TreeViewScrollsToAPickedItemAndWidensBoldLabels) {
    HWND tree = Child(WC_TREEVIEWW, TVS_HASBUTTONS | WS_BORDER, 10, 10, 200, 100, 41);
    EXPECT_NE(SendMessageW(tree, WM_GETFONT, 0, 0), 0) << "a tree answers the font it draws with";
    HTREEITEM last = nullptr;
    for (int i = 0; i < 20; ++i) {
        // Names run from "Item A" to "Item T", the twentieth.
        std::u16string name = u"Item " + std::u16string(1, (char16_t)(u'A' + i));
        last = Add(tree, TVI_ROOT, name.c_str(), 0, i);
    }
    RECT rc;
    *(HTREEITEM*)&rc = last;
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rc);
    EXPECT_GT(rc.top, 100) << "the last item starts below the window";
    ASSERT_TRUE(QuillUserPick(tree, u"Item T"));
    EXPECT_EQ(TreeView_GetSelection(tree), last);
    // The click is reported last, after the selection it caused.
    EXPECT_EQ(g_heard.back(), "NM_CLICK");
    ASSERT_TRUE(QuillUserPick(tree, u"Item A")) << "scrolled back up";
    EXPECT_EQ(Text(TreeView_GetSelection(tree), tree), "Item A");

    HTREEITEM first = TreeView_GetRoot(tree);
    *(HTREEITEM*)&rc = first;
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rc);
    TVITEMW it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = first;
    // The mask names the bold bit alone, so the item's other states stay as they are.
    it.state = it.stateMask = TVIS_BOLD;
    ASSERT_TRUE(TreeView_SetItem(tree, &it));
    RECT bold;
    *(HTREEITEM*)&bold = first;
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&bold);
    // rc was measured before the item became bold, with the same text, so the font alone makes the
    // difference.
    EXPECT_GT(bold.right - bold.left, rc.right - rc.left) << "a bold label is wider";
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)first, TVIS_BOLD), TVIS_BOLD);
}

TEST_F(CommonControlsTest, ListViewReportRowsChosenByClicksKeysAndCalls) {
    HWND lv = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER, 10, 10, 240, 120, 50);
    const char16_t* names[] = {u"Letter", u"A4", u"Legal"};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 120;
    col.pszText = const_cast<LPWSTR>(u"Paper");
    ASSERT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 0, (LPARAM)&col), 0);
    col.pszText = const_cast<LPWSTR>(u"Size");
    ASSERT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 1, (LPARAM)&col), 1);
    for (int i = 0; i < 3; ++i) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = const_cast<LPWSTR>(names[i]);
        // The data is the row number plus 10, so the log shows row and data apart: row 1 carries
        // 11.
        it.lParam = 10 + i;
        ASSERT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it), i);
        // Inserting a row sets its first column; the second needs a call of its own with iSubItem
        // 1.
        it.iSubItem = 1;
        it.pszText = const_cast<LPWSTR>(u"-");
        SendMessageW(lv, LVM_SETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
    }
    LVFINDINFOW fi{};
    fi.flags = LVFI_PARAM;
    fi.lParam = 12;
    // A start of -1 searches from the first row; the data 12 belongs to row 2.
    EXPECT_EQ(SendMessageW(lv, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&fi), 2);

    // A program's state change is announced as well.
    g_heard.clear();
    LVITEMW st{};
    st.state = st.stateMask = LVIS_SELECTED;
    // Selects row 1 without giving it the focus, hence "0->2" and not "0->3".
    SendMessageW(lv, LVM_SETITEMSTATE, 1, (LPARAM)&st);
    EXPECT_EQ(g_heard, (Heard{"LVN_ITEMCHANGED(1,0->2,11)"}));

    // A click on the third row (below the header row of 19 and two rows of 17).
    g_heard.clear();
    // y = 19 + 34 + 8 = 61, the middle of the third row.
    QuillUserClickAt(lv, 50, 19 + 2 * 17 + 8);
    // With LVS_SINGLESEL the old row is reported first, as it loses its selection. The clicked row
    // gains focus and selection together, 1 + 2 = 3.
    EXPECT_EQ(g_heard, (Heard{"LVN_ITEMCHANGED(1,2->0,11)", "LVN_ITEMCHANGED(2,0->3,12)", "NM_CLICK"}));
    g_heard.clear();
    QuillUserKey(VK_UP, 0);
    // The key moves both bits from row 2 to row 1. Unlike the click it sends no NM_CLICK.
    EXPECT_EQ(g_heard, (Heard{"LVN_ITEMCHANGED(2,3->0,12)", "LVN_ITEMCHANGED(1,0->3,11)"}));
    EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    WCHAR text[16] = {};
    LVITEMW get{};
    get.iSubItem = 0;
    get.pszText = text;
    get.cchTextMax = 16;
    SendMessageW(lv, LVM_GETITEMTEXTW, 1, (LPARAM)&get);
    EXPECT_EQ(std::u16string(text), u"A4");
}

TEST_F(CommonControlsTest, ListViewScrollsToTheRowTheKeysReachAndClicksWhereItShows) {
    // Room for the header and five whole rows of 17.
    HWND lv = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | WS_BORDER, 10, 10, 240, 19 + 5 * 17 + 4, 52);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 200;
    col.pszText = const_cast<LPWSTR>(u"Row");
    SendMessageW(lv, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    for (int i = 0; i < 20; ++i) {
        std::u16string name = u"row " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = name.data();
        SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it);
    }
    // Searches from before the first row for the selected one; the answer is -1 when there is
    // none.
    auto selected = [lv] { return SendMessageW(lv, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); };
    // Selects the first row and also gives the list the focus that VK_END below needs.
    QuillUserClickAt(lv, 50, 19 + 8);
    EXPECT_EQ(selected(), 0);
    QuillUserKey(VK_END, 0);
    EXPECT_EQ(selected(), 19);
    // The last five rows show now: the first shown row is row 15.
    QuillUserClickAt(lv, 50, 19 + 8);
    // The same point now hits another row: 20 rows less the 5 shown make row 15 the first.
    EXPECT_EQ(selected(), 15);
    // A program asks for row 2 to be shown: it becomes the first shown row.
    EXPECT_TRUE(SendMessageW(lv, LVM_ENSUREVISIBLE, 2, FALSE));
    // One row further down than the clicks before: with row 2 shown first, the second shown row is
    // 3.
    QuillUserClickAt(lv, 50, 19 + 17 + 8);
    EXPECT_EQ(selected(), 3);
    // The rows are numbered 0 to 19, so 20 is the first number past the end.
    EXPECT_FALSE(SendMessageW(lv, LVM_ENSUREVISIBLE, 20, FALSE)) << "no such row";
}

}  // namespace
