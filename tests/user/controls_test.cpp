// The standard controls through their program messages: GetDlgItemInt's
// reading of a number, a multi-line edit's lines, a sorted list box and its
// searches, a password edit that shows stars and gives its text.
#include <gtest/gtest.h>

#include <quillctl/user.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "system_root.h"

namespace {

// Gives each test a fresh visible popup as parent of the control under test. A test drives the
// control with messages, as a program would, or with the QuillUser calls, as a person at the
// keyboard or mouse would, then reads back its state, its notifications or its pixels. Tests of
// notifications put CodesProc in place of the parent's window procedure, which gathers WM_COMMAND
// codes in g_codes; that vector outlives a test, so it is cleared just before the step to be
// measured. Tests of drawing capture the parent first, then read single pixels through a device
// context.
class ControlsTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        m_top = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
        // A fatal failure here keeps the test body from running, so the tests can use m_top
        // unchecked.
        ASSERT_NE(m_top, nullptr);
    }
    void TearDown() override {
        // Takes the child controls with it, so most tests leave theirs alone; it must come before
        // the base class ends the system root.
        DestroyWindow(m_top);
        SystemRootTest::TearDown();
    }
    // For a child window the menu parameter carries the control id, which is how GetDlgItemInt
    // finds the control again.
    HWND Make(LPCWSTR cls, DWORD style, int id, LPCWSTR text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 100, m_top,
                               (HMENU)(UINT_PTR)id, nullptr, nullptr);
    }
    HWND m_top = nullptr;
};

TEST_F(ControlsTest, GetDlgItemIntReadsOnlyWholeNumbersInRange) {
    HWND e = Make(u"Edit", 0, 10);
    struct Row {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // The rows sit on both sides of each limit: 4294967295 is the largest UINT and one more fails;
    // 2147483648 is one too many for a signed read, while -2147483648 just fits. A failed read
    // gives the value 0, so only the flag tells it from a real zero.
    const Row rows[] = {
        {u" 12 ", FALSE, 12, TRUE},       {u"-5", TRUE, (UINT)-5, TRUE},   {u"-5", FALSE, 0, FALSE},
        {u"12a", FALSE, 0, FALSE},        {u"", FALSE, 0, FALSE},          {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE}, {u"2147483648", TRUE, 0, FALSE}, {u"-2147483648", TRUE, (UINT)INT_MIN, TRUE},
    };
    int i = 0;
    for (const Row& r : rows) {
        SetWindowTextW(e, r.text);
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the row.
        BOOL ok = !r.ok;
        EXPECT_EQ(GetDlgItemInt(m_top, 10, &ok, r.isSigned), r.value) << "row " << i;
        EXPECT_EQ(ok, r.ok) << "row " << i;
        ++i;
    }
    // (UINT)-42 is 4294967254; the TRUE makes it be written as a signed number.
    EXPECT_TRUE(SetDlgItemInt(m_top, 10, (UINT)-42, TRUE));
    WCHAR t[16];
    GetWindowTextW(e, t, 16);
    EXPECT_EQ(std::u16string(t), u"-42");
}

TEST_F(ControlsTest, MultiLineEditAnswersByLine) {
    HWND e = Make(u"Edit", ES_MULTILINE, 11, u"first\r\nsecond line\r\nthird");
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
    WCHAR buf[32] = {0};
    *(WORD*)buf = 31;
    // EM_GETLINE takes the buffer's size from its first WORD, and the copied text overwrites that
    // WORD, so it is set again before the next call. Lines count from 0 and no terminator is
    // promised, hence the string built from n.
    LRESULT n = SendMessageW(e, EM_GETLINE, 1, (LPARAM)buf);
    EXPECT_EQ(std::u16string(buf, n), u"second line");
    // The line is named by a character index: "first" is 0 to 4, its CR and LF are 5 and 6, and
    // "second line" is 7 to 17.
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 9, 0), 11);  // index 9 is in "second line"
    *(WORD*)buf = 31;
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 7, (LPARAM)buf), 0);
    // A person's Enter makes a new line.
    SetFocus(e);
    // Puts the caret after "first" and before its line break, so Enter leaves an empty line there
    // and 3 lines become 4.
    SendMessageW(e, EM_SETSEL, 5, 5);
    QuillUserKey(VK_RETURN, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 4);
}

TEST_F(ControlsTest, SortedListBoxAndItsSearches) {
    HWND lb = Make(u"ListBox", LBS_SORT | LBS_NOTIFY, 12);
    for (const char16_t* s : {u"Tray 2", u"Auto", u"tray 1", u"Manual"}) SendMessageW(lb, LB_ADDSTRING, 0, (LPARAM)s);
    WCHAR t[32];
    SendMessageW(lb, LB_GETTEXT, 0, (LPARAM)t);
    EXPECT_EQ(std::u16string(t), u"Auto");
    EXPECT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), 4);
    // Searches ignore case; a prefix search starts after the index given and wraps.
    LRESULT tray1 = SendMessageW(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"TRAY 1");
    ASSERT_NE(tray1, LB_ERR);
    EXPECT_EQ(tray1, 2);  // Auto, Manual, tray 1, Tray 2: sorted without regard to case
    // From 2 the search begins at 3 and finds "Tray 2"; from 3, the last item, it wraps to the top
    // and finds "tray 1" at 2.
    EXPECT_EQ(SendMessageW(lb, LB_FINDSTRING, (WPARAM)tray1, (LPARAM)u"tr"), 3);
    EXPECT_EQ(SendMessageW(lb, LB_FINDSTRING, 3, (LPARAM)u"tr"), 2);
    EXPECT_EQ(SendMessageW(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"Tray"), LB_ERR);
    // Index 9 is past the last item, 3, so the call fails and there is still no selection.
    EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessageW(lb, LB_SETITEMDATA, 1, 77);
    EXPECT_EQ(SendMessageW(lb, LB_GETITEMDATA, 1, 0), 77);
    // Returns the count left. "Manual" moves from 1 to 0, and its 77 must move with it.
    EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageW(lb, LB_GETITEMDATA, 0, 0), 77);
    // A person's pick by text, then a double click.
    EXPECT_TRUE(QuillUserPick(lb, u"Manual"));
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0),
              SendMessageW(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"Manual"));
}

TEST_F(ControlsTest, PasswordEditShowsStarsAndGivesItsText) {
    HWND e = Make(u"Edit", ES_PASSWORD, 13);
    // Typed keys go to the window with the focus, so this comes before the typing.
    SetFocus(e);
    QuillUserType(u"s3cret");
    WCHAR t[16];
    GetWindowTextW(e, t, 16);
    EXPECT_EQ(std::u16string(t), u"s3cret");
    EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessageW(e, EM_SETPASSWORDCHAR, u'#', 0);
    EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'#');
    // Undo brings back the text before the last change.
    QuillUserKey(VK_BACK, 0);
    EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
    GetWindowTextW(e, t, 16);
    EXPECT_EQ(std::u16string(t), u"s3cret");
}

}  // namespace

namespace {

TEST_F(ControlsTest, IconButtonShowsItsImage) {
    HWND b = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_ICON, 20, 20, 40, 40, m_top,
                             (HMENU)14, nullptr, nullptr);
    HICON icon = LoadIconW(nullptr, IDI_ERROR);
    // BM_SETIMAGE returns the image it replaces, and the button had none yet.
    EXPECT_EQ(SendMessageW(b, BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon), 0);
    EXPECT_EQ((HICON)SendMessageW(b, BM_GETIMAGE, IMAGE_ICON, 0), icon);
    std::string path = RootPath() + "/button.png";
    ASSERT_TRUE(QuillUserCapture(m_top, path.c_str()));
    HDC dc = GetDC(b);
    // The 32 x 32 icon centred in 40 x 40: its red ring at (6, 24) of the icon.
    EXPECT_EQ(GetPixel(dc, 4 + 6, 4 + 24), RGB(200, 30, 30));
    ReleaseDC(b, dc);
}

// A solid icon of the colour, every pixel covered.
HICON SolidIcon(int cx, int cy, COLORREF colour) {
    // A COLORREF holds red in its low byte, a 32-bit pixel holds blue there, so the two are
    // swapped: RGB(200, 30, 30) becomes 0x00C81E1E. The alpha byte stays 0, which leaves coverage
    // to the mask.
    std::vector<DWORD> px((size_t)cx * cy,
                          (DWORD)((GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour)));
    // Mask rows are padded to 16 bits: 90 pixels take (90 + 15) / 16 * 2 = 12 bytes. A 0 bit means
    // the icon covers the pixel.
    std::vector<BYTE> covered((size_t)(cx + 15) / 16 * 2 * cy, 0);
    HBITMAP color = CreateBitmap(cx, cy, 1, 32, px.data());
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, covered.data());
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// An icon static shows a small or a wide icon at the icon's own size (the
// control takes that size), centred with SS_CENTERIMAGE, and stretched over
// the control with SS_REALSIZECONTROL.
TEST_F(ControlsTest, IconStaticShowsItsIconAtItsOwnSize) {
    struct Row {
        const char* what;
        int cx, cy;
        DWORD style;
        POINT in, out;  // in the control: a pixel the icon covers, one it leaves
    };
    // Centred, the icon starts at (40 - 16) / 2 = 12, so (12, 12) is its first pixel. Stretched,
    // it covers 0 to 39, and (41, 41) lies outside the control.
    const Row rows[] = {
        {"16 x 16", 16, 16, 0, {15, 15}, {17, 17}},
        {"90 x 30", 90, 30, 0, {89, 29}, {20, 31}},
        {"16 x 16 centred in 40 x 40", 16, 16, SS_CENTERIMAGE, {12, 12}, {2, 2}},
        {"16 x 16 stretched over 40 x 40", 16, 16, SS_REALSIZECONTROL, {38, 38}, {41, 41}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        HWND st = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_ICON | r.style, 20, 20, 40, 40, m_top,
                                  (HMENU)15, nullptr, nullptr);
        HICON icon = SolidIcon(r.cx, r.cy, RGB(200, 30, 30));
        SendMessageW(st, STM_SETICON, (WPARAM)icon, 0);
        std::string path = RootPath() + "/icon_static.png";
        ASSERT_TRUE(QuillUserCapture(m_top, path.c_str()));
        // The parent's context is used, with the control's offset of 20 added, because some points
        // lie beyond the 40 x 40 the control was made with.
        HDC dc = GetDC(m_top);
        EXPECT_EQ(GetPixel(dc, 20 + r.in.x, 20 + r.in.y), RGB(200, 30, 30));
        EXPECT_NE(GetPixel(dc, 20 + r.out.x, 20 + r.out.y), RGB(200, 30, 30));
        ReleaseDC(m_top, dc);
        DestroyWindow(st);
        DestroyIcon(icon);
    }
}

}  // namespace

namespace {

std::vector<WORD> g_codes;
// Keeps the notification code but not the control id. The rest goes to DefDlgProcW because the
// parent is of the dialog class #32770.
LRESULT CALLBACK CodesProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) g_codes.push_back(HIWORD(wp));
    return DefDlgProcW(h, m, wp, lp);
}

TEST_F(ControlsTest, WithoutAutoScrollTypingStopsAtTheFieldsWidth) {
    SetWindowLongPtrW(m_top, GWLP_WNDPROC, (LONG_PTR)CodesProc);
    struct Row {
        DWORD style;
        bool all;
    };
    for (Row r : {Row{0, false}, Row{ES_AUTOHSCROLL, true}}) {
        HWND e = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | r.style, 0, 0, 60, 20, m_top, (HMENU)15,
                                 nullptr, nullptr);
        SetFocus(e);
        g_codes.clear();
        QuillUserType(u"1234567890123456789012345");
        int len = GetWindowTextLengthW(e);
        if (r.all) {
            EXPECT_EQ(len, 25);
            EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), EN_MAXTEXT), 0);
        } else {
            // How many digits fit in 60 pixels depends on the font, so only a range is checked.
            EXPECT_GT(len, 3);
            EXPECT_LT(len, 25);
            EXPECT_EQ(g_codes.back(), EN_MAXTEXT);
            // Text set by the program is not held to the width.
            SetWindowTextW(e, u"1234567890123456789012345");
            EXPECT_EQ(GetWindowTextLengthW(e), 25);
        }
        DestroyWindow(e);
    }
}

}  // namespace

namespace {

TEST_F(ControlsTest, DropDownComboTellsOfThePersonsTypingOnly) {
    SetWindowLongPtrW(m_top, GWLP_WNDPROC, (LONG_PTR)CodesProc);
    HWND c = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 120, 100, m_top,
                             (HMENU)16, nullptr, nullptr);
    SendMessageW(c, CB_ADDSTRING, 0, (LPARAM)u"One");
    g_codes.clear();
    SetWindowTextW(c, u"Two");
    SendMessageW(c, CB_SETCURSEL, 0, 0);
    // Neither the text set by the program nor the selection may reach the parent as a
    // notification.
    EXPECT_EQ(g_codes, std::vector<WORD>{});
    WCHAR t[16];
    GetWindowTextW(c, t, 16);
    EXPECT_EQ(std::u16string(t), u"One");
    COMBOBOXINFO ci{};
    ci.cbSize = sizeof(ci);
    SendMessageW(c, CB_GETCOMBOBOXINFO, 0, (LPARAM)&ci);
    // A CBS_DROPDOWN combo has an edit of its own; typing must go to that child, not to the combo.
    ASSERT_NE(ci.hwndItem, c);
    QuillUserClick(ci.hwndItem);
    // Drops the focus notifications of the click, so only those of the typed letter are compared.
    g_codes.clear();
    QuillUserType(u"x");
    EXPECT_EQ(g_codes, (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
}

}  // namespace
