// Dialogs and the standard controls driven only through the scripted
// user: the template's controls in dialog units, the WM_INITDIALOG focus,
// what program calls do and do not send, the notification orders of a
// check box click, a combo pick, typing into a limited edit, Tab and the
// arrows through a group, Enter, Esc and mnemonics, F1 and the context
// menu, the scroll bar, a button destroyed by its own click, nested modal
// loops, and a picture of the dialog.
#include <filesystem>
#include <functional>
#include <thread>

#include "dialog_fixture.h"

namespace {

TEST_F(DialogTest, TemplateMakesTheControlsInDialogUnits) {
    ASSERT_NE(Open(), nullptr);
    WCHAR caption[64];
    GetWindowTextW(m_dlg, caption, 64);
    EXPECT_EQ(std::u16string(caption), u"Print Options");
    // The copies edit at (50, 7) size (40, 12) in dialog units.
    RECT want{50, 7, 90, 19};
    ASSERT_TRUE(MapDialogRect(m_dlg, &want));
    RECT got;
    GetWindowRect(Item(IDC_COPIES), &got);
    MapWindowPoints(nullptr, m_dlg, (POINT*)&got, 2);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // The dialog's font reached every control.
    HFONT font = (HFONT)SendMessageW(m_dlg, WM_GETFONT, 0, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ((HFONT)SendMessageW(Item(IDC_NAME), WM_GETFONT, 0, 0), font);
    // The owner-drawn list was measured while it was made, before WM_INITDIALOG.
    EXPECT_EQ(Seen().measuredBeforeInit, 1);
    EXPECT_EQ(SendMessageW(Item(IDC_TRAYS), LB_GETITEMHEIGHT, 0, 0), 18);
    // WM_INITDIALOG answered TRUE: the focus is on the first tab stop, its text selected.
    EXPECT_EQ(GetFocus(), Item(IDC_COPIES));
    DWORD a = 0, b = 0;
    SendMessageW(Item(IDC_COPIES), EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    // The icon came from the module and sized the static to it.
    EXPECT_NE(SendMessageW(Item(IDC_INFO), STM_GETICON, 0, 0), 0);
    RECT ir;
    GetClientRect(Item(IDC_INFO), &ir);
    EXPECT_EQ(ir.right, 32);
    EXPECT_EQ(LOWORD(SendMessageW(m_dlg, DM_GETDEFID, 0, 0)), IDOK);
}

TEST_F(DialogTest, ProgramCallsSendNoNotificationsButTextChangesDo) {
    ASSERT_NE(Open(), nullptr);
    struct Row {
        const char* what;
        std::function<void(HWND)> call;
        std::vector<std::string> sent;
    };
    const std::vector<Row> rows = {
        {"CheckDlgButton", [](HWND d) { CheckDlgButton(d, IDC_COLLATE, BST_CHECKED); }, {}},
        {"BM_SETCHECK", [](HWND d) { SendDlgItemMessageW(d, IDC_COLLATE, BM_SETCHECK, BST_UNCHECKED, 0); }, {}},
        {"CheckRadioButton", [](HWND d) { CheckRadioButton(d, IDC_PORTRAIT, IDC_LANDSCAPE, IDC_LANDSCAPE); }, {}},
        {"CB_SETCURSEL", [](HWND d) { SendDlgItemMessageW(d, IDC_PAPER, CB_SETCURSEL, 2, 0); }, {}},
        {"CB_SELECTSTRING", [](HWND d) { SendDlgItemMessageW(d, IDC_PAPER, CB_SELECTSTRING, -1, (LPARAM)u"Let"); }, {}},
        {"CB_ADDSTRING", [](HWND d) { SendDlgItemMessageW(d, IDC_PAPER, CB_ADDSTRING, 0, (LPARAM)u"B5"); }, {}},
        {"LB_SETCURSEL", [](HWND d) { SendDlgItemMessageW(d, IDC_TRAYS, LB_SETCURSEL, 2, 0); }, {}},
        {"EM_LIMITTEXT", [](HWND d) { SendDlgItemMessageW(d, IDC_NAME, EM_LIMITTEXT, 4, 0); }, {}},
        {"EM_SETSEL", [](HWND d) { SendDlgItemMessageW(d, IDC_NAME, EM_SETSEL, 0, -1); }, {}},
        {"EnableWindow", [](HWND d) { EnableWindow(GetDlgItem(d, IDC_ASK), FALSE); }, {}},
        {"SBM_SETPOS", [](HWND d) { SendDlgItemMessageW(d, IDC_ZOOM, SBM_SETPOS, 20, TRUE); }, {}},
        {"SetDlgItemTextW on an edit",
         [](HWND d) { SetDlgItemTextW(d, IDC_NAME, u"Longer than the limit"); },
         {Cmd(IDC_NAME, EN_UPDATE), Cmd(IDC_NAME, EN_CHANGE)}},
        {"SetDlgItemInt",
         [](HWND d) { SetDlgItemInt(d, IDC_COPIES, 3, FALSE); },
         {Cmd(IDC_COPIES, EN_UPDATE), Cmd(IDC_COPIES, EN_CHANGE)}},
        {"EM_REPLACESEL",
         [](HWND d) { SendDlgItemMessageW(d, IDC_COPIES, EM_REPLACESEL, 0, (LPARAM)u"7"); },
         {Cmd(IDC_COPIES, EN_UPDATE), Cmd(IDC_COPIES, EN_CHANGE)}},
    };
    for (const Row& r : rows) {
        msglog::Clear();
        r.call(m_dlg);
        EXPECT_EQ(Commands(), r.sent) << r.what;
    }
    // The results are there all the same.
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_LANDSCAPE), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_PORTRAIT), (UINT)BST_UNCHECKED);
    EXPECT_EQ(SendDlgItemMessageW(m_dlg, IDC_PAPER, CB_GETCURSEL, 0, 0), 1);
    // EM_LIMITTEXT limits typing only: the text set is kept whole.
    WCHAR name[64];
    GetDlgItemTextW(m_dlg, IDC_NAME, name, 64);
    EXPECT_EQ(std::u16string(name), u"Longer than the limit");
    BOOL ok = FALSE;
    // WM_SETTEXT left the caret at the start, where EM_REPLACESEL inserted.
    EXPECT_EQ(GetDlgItemInt(m_dlg, IDC_COPIES, &ok, FALSE), 73u);
    EXPECT_TRUE(ok);
}

TEST_F(DialogTest, CheckBoxClickMovesTheFocusThenReportsTheNewState) {
    ASSERT_NE(Open(), nullptr);
    msglog::Clear();
    ASSERT_TRUE(QuillUserClick(Item(IDC_COLLATE)));
    // The edit that had the focus hears of its loss first; the click comes
    // after the check box has changed.
    std::vector<std::string> want = {Cmd(IDC_COPIES, EN_KILLFOCUS), Cmd(IDC_COLLATE, BN_CLICKED)};
    EXPECT_EQ(Commands(), want);
    EXPECT_EQ(Seen().collateAtClick, (UINT)BST_CHECKED);
    EXPECT_EQ(GetFocus(), Item(IDC_COLLATE));
    // The space bar clicks it again; QuillUserCheck clicks until the state holds.
    msglog::Clear();
    QuillUserKey(VK_SPACE, 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{Cmd(IDC_COLLATE, BN_CLICKED)});
    EXPECT_EQ(Seen().collateAtClick, (UINT)BST_UNCHECKED);
    EXPECT_TRUE(QuillUserCheck(Item(IDC_COLLATE), BST_CHECKED));
    // A disabled check box takes no click at all.
    EnableWindow(Item(IDC_COLLATE), FALSE);
    msglog::Clear();
    QuillUserClick(Item(IDC_COLLATE));
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_COLLATE), (UINT)BST_CHECKED);
}

TEST_F(DialogTest, ComboPickSendsSelChangeOnlyForANewChoice) {
    ASSERT_NE(Open(), nullptr);
    HWND paper = Item(IDC_PAPER);
    msglog::Clear();
    ASSERT_TRUE(QuillUserPick(paper, u"Letter"));
    std::vector<std::string> want = {Cmd(IDC_COPIES, EN_KILLFOCUS), Cmd(IDC_PAPER, CBN_SETFOCUS),
                                     Cmd(IDC_PAPER, CBN_DROPDOWN),  Cmd(IDC_PAPER, CBN_SELCHANGE),
                                     Cmd(IDC_PAPER, CBN_SELENDOK),  Cmd(IDC_PAPER, CBN_CLOSEUP)};
    EXPECT_EQ(Commands(), want);
    EXPECT_EQ(Seen().paperAtSelChange, 1);
    EXPECT_FALSE(SendMessageW(paper, CB_GETDROPPEDSTATE, 0, 0));
    WCHAR text[32];
    GetWindowTextW(paper, text, 32);
    EXPECT_EQ(std::u16string(text), u"Letter");
    // Picking the item already chosen changes nothing.
    msglog::Clear();
    ASSERT_TRUE(QuillUserPick(paper, u"Letter"));
    want = {Cmd(IDC_PAPER, CBN_DROPDOWN), Cmd(IDC_PAPER, CBN_SELENDOK), Cmd(IDC_PAPER, CBN_CLOSEUP)};
    EXPECT_EQ(Commands(), want);
    // The arrow keys on the closed field choose too, and say so.
    msglog::Clear();
    QuillUserKey(VK_DOWN, 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{Cmd(IDC_PAPER, CBN_SELCHANGE)});
    EXPECT_EQ(SendMessageW(paper, CB_GETCURSEL, 0, 0), 2);
    // A text that is not there is refused.
    EXPECT_FALSE(QuillUserPick(paper, u"A3"));
}

// A page refills its list while it handles the pick; the list still closes
// when the button is let go, with the new choice.
TEST_F(DialogTest, AComboRefilledWhileItsPickIsHandledStillCloses) {
    Seen().refillPaperAtSelChange = true;
    ASSERT_NE(Open(), nullptr);
    HWND paper = Item(IDC_PAPER);
    const LRESULT last = SendMessageW(paper, CB_GETCOUNT, 0, 0) - 1;
    ASSERT_GT(last, 0);
    WCHAR want[64] = {};
    SendMessageW(paper, CB_GETLBTEXT, last, (LPARAM)want);
    ASSERT_TRUE(QuillUserPick(paper, want));
    EXPECT_FALSE(SendMessageW(paper, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(paper, CB_GETCURSEL, 0, 0), last);
    Seen().refillPaperAtSelChange = false;
}

TEST_F(DialogTest, TypingIntoALimitedEditStopsAtTheLimit) {
    ASSERT_NE(Open(), nullptr);
    HWND name = Item(IDC_NAME);
    QuillUserClick(name);
    msglog::Clear();
    QuillUserType(u"ABCDEFGHIJ");
    std::vector<std::string> want;
    for (int i = 0; i < 8; ++i) {
        want.push_back(Cmd(IDC_NAME, EN_UPDATE));
        want.push_back(Cmd(IDC_NAME, EN_CHANGE));
    }
    want.push_back(Cmd(IDC_NAME, EN_MAXTEXT));
    want.push_back(Cmd(IDC_NAME, EN_MAXTEXT));
    EXPECT_EQ(Commands(), want);
    WCHAR text[32];
    GetWindowTextW(name, text, 32);
    EXPECT_EQ(std::u16string(text), u"ABCDEFGH");
    // Backspace makes room again.
    QuillUserKey(VK_BACK, 0);
    QuillUserType(u"ZY");
    GetWindowTextW(name, text, 32);
    EXPECT_EQ(std::u16string(text), u"ABCDEFGZ");
    // The number edit takes digits only; Tab into it selects its text, which typing replaces.
    QuillUserKey(VK_TAB, QUILL_SHIFT);
    for (int i = 0; i < 20 && GetFocus() != Item(IDC_COPIES); ++i) QuillUserKey(VK_TAB, QUILL_SHIFT);
    ASSERT_EQ(GetFocus(), Item(IDC_COPIES));
    QuillUserType(u"1a2");
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(m_dlg, IDC_COPIES, &ok, FALSE), 12u);
    EXPECT_TRUE(ok);
}

TEST_F(DialogTest, TabVisitsTheTabStopsAndArrowsMoveWithinTheGroup) {
    ASSERT_NE(Open(), nullptr);
    std::vector<int> order;
    for (int i = 0; i < 9; ++i) {
        QuillUserKey(VK_TAB, 0);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    // The radio group is one stop: its checked button.
    std::vector<int> want = {IDC_COLLATE, IDC_PAPER, IDC_PORTRAIT, IDC_NAME, IDC_TRAYS,
                             IDC_REMOVE,  IDC_ASK,   IDOK,         IDCANCEL};
    EXPECT_EQ(order, want);
    QuillUserKey(VK_TAB, 0);
    EXPECT_EQ(GetFocus(), Item(IDC_COPIES));  // round again
    // Into the group, then down: the automatic radio button is checked.
    QuillUserKey(VK_TAB, 0);
    QuillUserKey(VK_TAB, 0);
    QuillUserKey(VK_TAB, 0);
    ASSERT_EQ(GetFocus(), Item(IDC_PORTRAIT));
    msglog::Clear();
    QuillUserKey(VK_DOWN, 0);
    EXPECT_EQ(GetFocus(), Item(IDC_LANDSCAPE));
    EXPECT_EQ(Commands(), std::vector<std::string>{Cmd(IDC_LANDSCAPE, BN_CLICKED)});
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_LANDSCAPE), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_PORTRAIT), (UINT)BST_UNCHECKED);
    // Down again wraps within the group; Shift+Tab leaves it backwards.
    QuillUserKey(VK_DOWN, 0);
    EXPECT_EQ(GetFocus(), Item(IDC_PORTRAIT));
    QuillUserKey(VK_TAB, QUILL_SHIFT);
    EXPECT_EQ(GetFocus(), Item(IDC_PAPER));
    // Mnemonics: Alt+N goes to the edit after the "&Name:" label; Alt+L clicks the radio button.
    QuillUserKey('N', QUILL_ALT);
    EXPECT_EQ(GetFocus(), Item(IDC_NAME));
    QuillUserKey(0x4C, QUILL_ALT);  // Alt and the letter L
    EXPECT_EQ(GetFocus(), Item(IDC_LANDSCAPE));
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_LANDSCAPE), (UINT)BST_CHECKED);
}

TEST_F(DialogTest, EnterEscAndButtonsEndTheModalDialog) {
    struct Row {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR result;
        std::string lastCommand;
    };
    const std::vector<Row> rows = {
        {"Enter in an edit presses the default button",
         [](HWND d) {
             QuillUserClick(GetDlgItem(d, IDC_NAME));
             QuillUserType(u"Bob");
             QuillUserKey(VK_RETURN, 0);
         },
         IDOK, Cmd(IDOK, BN_CLICKED)},
        {"Esc presses Cancel", [](HWND) { QuillUserKey(VK_ESCAPE, 0); }, IDCANCEL, Cmd(IDCANCEL, BN_CLICKED)},
        {"Enter on a focused push button presses that one",
         [](HWND d) {
             SendMessageW(d, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(d, IDCANCEL), TRUE);
             QuillUserKey(VK_RETURN, 0);
         },
         IDCANCEL, Cmd(IDCANCEL, BN_CLICKED)},
        {"a click on OK", [](HWND d) { QuillUserClick(GetDlgItem(d, IDOK)); }, IDOK, Cmd(IDOK, BN_CLICKED)},
        {"the close box sends IDCANCEL", [](HWND d) { SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL,
         Cmd(IDCANCEL, BN_CLICKED)},
    };
    for (const Row& r : rows) {
        msglog::Clear();
        QuillUserWhenModal(r.act);
        INT_PTR res = DialogBoxParamW(m_mod, MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, OptionsProc, 0);
        EXPECT_EQ(res, r.result) << r.what;
        // The last click the dialog heard (the focus messages of its end come after).
        std::string lastClick;
        for (auto& e : msglog::Log())
            if (e.msg == WM_COMMAND && HIWORD(e.wp) == BN_CLICKED) lastClick = msglog::Format(e);
        EXPECT_EQ(lastClick, r.lastCommand) << r.what;
        EXPECT_EQ(FindWindowW(nullptr, u"Print Options"), nullptr) << r.what << ": the dialog is gone";
    }
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(DialogTest, ButtonDestroyedByItsOwnClickIsNotTouchedAfterwards) {
    ASSERT_NE(Open(), nullptr);
    HWND remove = Item(IDC_REMOVE);
    ASSERT_TRUE(QuillUserClick(remove));
    EXPECT_FALSE(IsWindow(remove));
    EXPECT_EQ(Item(IDC_REMOVE), nullptr);
    // The stale handle answers nothing and names no new window.
    EXPECT_EQ(SendMessageW(remove, BM_GETSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(remove, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(QuillUserClick(remove));
    // The dialog carries on: the focus went back into it, Tab still works.
    HWND f = GetFocus();
    EXPECT_TRUE(f == m_dlg || IsChild(m_dlg, f));
    QuillUserKey(VK_TAB, 0);
    EXPECT_TRUE(IsChild(m_dlg, GetFocus()));
}

TEST_F(DialogTest, NestedModalLoopsReturnToTheirOwnLoop) {
    // A page (a modeless owner) opens the dialog; the dialog asks with a
    // message box; while the box waits, the outer dialog is ended.
    HWND page = CreateDialogParamW(m_mod, MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, OptionsProc, 0);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    static HWND s_dialog;
    static bool s_pageDisabledInBox;
    s_dialog = nullptr;
    QuillUserWhenModal([](HWND active) {
        s_dialog = active;
        QuillUserClick(GetDlgItem(active, IDC_ASK));
    });
    QuillUserWhenModal([page](HWND box) {
        s_pageDisabledInBox = !IsWindowEnabled(page) && !IsWindowEnabled(s_dialog);
        EXPECT_NE(box, s_dialog);
        EndDialog(s_dialog, 7);  // the outer loop must not stop the inner one
    });
    QuillUserAnswerMessageBox(IDNO);
    INT_PTR r = DialogBoxParamW(m_mod, MAKEINTRESOURCEW(IDD_OPTIONS), page, OptionsProc, 0);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(Seen().messageBoxAnswer, IDNO);
    EXPECT_TRUE(s_pageDisabledInBox);
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_FALSE(IsWindow(s_dialog));
    ASSERT_EQ(QuillUserMessageBoxCount(), 1);
    char16_t text[64], caption[64];
    UINT type = 0;
    ASSERT_TRUE(QuillUserMessageBoxInfo(0, text, 64, caption, 64, &type));
    EXPECT_EQ(std::u16string(text), u"Remove the settings?");
    EXPECT_EQ(type, (UINT)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(QuillUserStuckLoops(), 0);
    DestroyWindow(page);
}

TEST_F(DialogTest, ModalLoopWithNothingLeftToDoEnds) {
    INT_PTR r = DialogBoxParamW(m_mod, MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, OptionsProc, 0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(QuillUserStuckLoops(), 1);
    EXPECT_EQ(FindWindowW(nullptr, u"Print Options"), nullptr);
    // A message box with nobody to answer it answers 0.
    EXPECT_EQ(MessageBoxW(nullptr, u"Nobody reads this", nullptr, MB_OKCANCEL), 0);
    EXPECT_EQ(QuillUserStuckLoops(), 2);
}

TEST_F(DialogTest, F1AndTheRightButtonReachTheDialogForTheirControl) {
    ASSERT_NE(Open(), nullptr);
    QuillUserClick(Item(IDC_COLLATE));
    QuillUserKey(VK_F1, 0);
    EXPECT_EQ(Seen().helpItem, Item(IDC_COLLATE));
    EXPECT_EQ(Seen().helpId, IDC_COLLATE);
    // A right click opens the context menu; the person chooses "What's This?".
    Seen().contextMenu = LoadMenuW(m_mod, MAKEINTRESOURCEW(IDM_CONTEXT));
    ASSERT_NE(Seen().contextMenu, nullptr);
    QuillUserChooseMenuItem(IDM_WHATSTHIS);
    msglog::Clear();
    QuillUserRightClick(Item(IDC_NAME));
    EXPECT_EQ(Seen().contextFrom, Item(IDC_NAME));
    EXPECT_EQ(Commands().back(), Cmd(IDM_WHATSTHIS, 0));
    char16_t menu[128];
    QuillUserLastMenuText(menu, 128);
    EXPECT_EQ(std::u16string(menu), u"&What's This?\n-\nReset (grey)");
    // A grey item cannot be chosen.
    QuillUserChooseMenuItem(IDM_RESET);
    msglog::Clear();
    QuillUserRightClick(Item(IDC_NAME));
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    // A disabled control takes no click: the dialog gets it, and finds the
    // control under the point itself.
    DestroyMenu(Seen().contextMenu);
    Seen().contextMenu = nullptr;
    EnableWindow(Item(IDC_NAME), FALSE);
    QuillUserRightClick(Item(IDC_NAME));
    EXPECT_EQ(Seen().contextFrom, m_dlg);
    POINT at{5, 5};
    MapWindowPoints(Item(IDC_NAME), m_dlg, &at, 1);
    EXPECT_EQ(ChildWindowFromPoint(m_dlg, at), Item(IDC_NAME));
    EXPECT_EQ(ChildWindowFromPointEx(m_dlg, at, CWP_SKIPDISABLED), m_dlg);
}

TEST_F(DialogTest, ScrollBarTellsItsParentAndLeavesTheThumbToIt) {
    ASSERT_NE(Open(), nullptr);
    HWND bar = Item(IDC_ZOOM);
    RECT rc;
    GetClientRect(bar, &rc);
    QuillUserClickAt(bar, rc.right - 3, rc.bottom / 2);  // the right arrow
    EXPECT_EQ(Seen().scrollCodes, (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    Seen().scrollCodes.clear();
    QuillUserClickAt(bar, rc.right / 10 + 17, rc.bottom / 2);  // the shaft left of the thumb
    EXPECT_EQ(Seen().scrollCodes, (std::vector<UINT>{SB_PAGEUP, SB_ENDSCROLL}));
    // Dragging the thumb to the right end.
    Seen().scrollCodes.clear();
    Seen().scrollPos.clear();
    QuillUserDrag(bar, rc.right / 2, rc.bottom / 2, rc.right - 1, rc.bottom / 2);
    ASSERT_GE(Seen().scrollCodes.size(), 3u);
    EXPECT_EQ(Seen().scrollCodes.front(), (UINT)SB_THUMBTRACK);
    EXPECT_EQ(Seen().scrollCodes[Seen().scrollCodes.size() - 2], (UINT)SB_THUMBPOSITION);
    EXPECT_EQ(Seen().scrollCodes.back(), (UINT)SB_ENDSCROLL);
    EXPECT_EQ(Seen().scrollPos[Seen().scrollPos.size() - 2], 91);  // the end: max - page + 1
}

TEST_F(DialogTest, PictureShowsTextsCheckMarksAndTheChoice) {
    ASSERT_NE(Open(), nullptr);
    QuillUserCheck(Item(IDC_COLLATE), BST_CHECKED);
    QuillUserPick(Item(IDC_PAPER), u"はがき");
    QuillUserClick(Item(IDC_NAME));
    QuillUserType(u"Quill");
    std::string path = RootPath() + "/options.png";
    ASSERT_TRUE(QuillUserCapture(m_dlg, path.c_str()));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    if (const char* keep = getenv("QUILL_KEEP_PICTURES"))
        std::filesystem::copy_file(path, std::string(keep) + "/options.png",
                                   std::filesystem::copy_options::overwrite_existing);
    // The pixels behind the picture: the check box's box holds black ink,
    // the combo's field holds the chosen text.
    auto dark = [&](HWND ctl, RECT r) {
        HDC hdc = GetDC(ctl);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                COLORREF c = GetPixel(hdc, x, y);
                if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) ++n;
            }
        ReleaseDC(ctl, hdc);
        return n;
    };
    RECT cb;
    GetClientRect(Item(IDC_COLLATE), &cb);
    int top = (cb.bottom - 13) / 2;
    int checked = dark(Item(IDC_COLLATE), RECT{2, top + 2, 11, top + 11});
    EXPECT_GT(checked, 6) << "the check mark";
    RECT field;
    GetClientRect(Item(IDC_PAPER), &field);
    field.right -= 18;
    EXPECT_GT(dark(Item(IDC_PAPER), RECT{3, 3, field.right, field.bottom - 3}), 10) << "the combo's text";
    QuillUserCheck(Item(IDC_COLLATE), BST_UNCHECKED);
    ASSERT_TRUE(QuillUserCapture(m_dlg, path.c_str()));
    EXPECT_LT(dark(Item(IDC_COLLATE), RECT{2, top + 2, 11, top + 11}), checked / 3);
}

}  // namespace

namespace {

std::vector<std::string> g_small;
HBRUSH g_yellow = nullptr;

INT_PTR CALLBACK SmallProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_MEASUREITEM: {
        auto* mis = (MEASUREITEMSTRUCT*)lp;
        g_small.push_back("measure " + std::to_string((int)mis->itemID));
        mis->itemHeight = (int)mis->itemID == -1 ? 20 : 16;
        return TRUE;
    }
    case WM_INITDIALOG: {
        g_small.push_back("init");
        HWND c = GetDlgItem(h, IDC_SHADES);
        SendMessageW(c, CB_ADDSTRING, 0, (LPARAM)u"Light");
        SendMessageW(c, CB_ADDSTRING, 0, (LPARAM)u"Dark");
        SendMessageW(c, CB_SETCURSEL, 1, 0);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        // The label gets a yellow background; the value is the brush itself.
        if ((HWND)lp == GetDlgItem(h, IDC_LABEL)) {
            SetBkMode((HDC)wp, TRANSPARENT);
            return (INT_PTR)g_yellow;
        }
        return FALSE;
    case WM_DRAWITEM: {
        auto* dis = (DRAWITEMSTRUCT*)lp;
        if (dis->CtlType != ODT_COMBOBOX) return FALSE;
        g_small.push_back(std::string("draw ") + std::to_string((int)dis->itemID) +
                          ((dis->itemState & ODS_COMBOBOXEDIT) ? " field" : " list"));
        HBRUSH b = CreateSolidBrush(dis->itemID == 1 ? RGB(0, 0, 0) : RGB(200, 200, 200));
        FillRect(dis->hDC, &dis->rcItem, b);
        DeleteObject(b);
        return TRUE;
    }
    }
    return FALSE;
}

TEST_F(DialogTest, OwnerDrawnComboColouredLabelAndBitmap) {
    g_small.clear();
    g_yellow = CreateSolidBrush(RGB(255, 255, 0));
    m_dlg = CreateDialogParamW(m_mod, MAKEINTRESOURCEW(IDD_SMALL), nullptr, SmallProc, 0);
    ASSERT_NE(m_dlg, nullptr);
    // A fixed owner-drawn combo box measures its field, then its items,
    // while it is made: before WM_INITDIALOG.
    ASSERT_GE(g_small.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(g_small.begin(), g_small.begin() + 3),
              (std::vector<std::string>{"measure -1", "measure 0", "init"}));
    // The bitmap static took the bitmap's size.
    RECT br;
    GetClientRect(Item(IDC_MARK), &br);
    EXPECT_EQ(br.right, 8);
    EXPECT_EQ(br.bottom, 8);
    g_small.clear();
    std::string path = RootPath() + "/small.png";
    ASSERT_TRUE(QuillUserCapture(m_dlg, path.c_str()));
    EXPECT_EQ(g_small, std::vector<std::string>{"draw 1 field"});
    auto pixel = [](HWND w, int x, int y) {
        HDC dc = GetDC(w);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    };
    EXPECT_EQ(pixel(Item(IDC_LABEL), 1, 1), RGB(255, 255, 0)) << "WM_CTLCOLORSTATIC's brush";
    EXPECT_EQ(pixel(Item(IDC_MARK), 2, 1), RGB(255, 0, 0)) << "the bitmap's top rows";
    EXPECT_EQ(pixel(Item(IDC_MARK), 2, 6), RGB(0, 0, 0)) << "the bitmap's bottom rows";
    COMBOBOXINFO ci{};
    ci.cbSize = sizeof(ci);
    SendMessageW(Item(IDC_SHADES), CB_GETCOMBOBOXINFO, 0, (LPARAM)&ci);
    EXPECT_EQ(pixel(Item(IDC_SHADES), ci.rcItem.left + 3, ci.rcItem.top + 3), RGB(0, 0, 0)) << "the owner-drawn field";
    if (const char* keep = getenv("QUILL_KEEP_PICTURES"))
        std::filesystem::copy_file(path, std::string(keep) + "/small.png",
                                   std::filesystem::copy_options::overwrite_existing);
    DestroyWindow(m_dlg);
    m_dlg = nullptr;
    DeleteObject(g_yellow);
}

}  // namespace

namespace {

INT_PTR CALLBACK ResultProc(HWND h, UINT m, WPARAM, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG: SetWindowLongPtrW(h, DWLP_USER, lp); return TRUE;
    case WM_USER + 5:
        // A value for the sender goes through DWLP_MSGRESULT.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, 1234);
        return TRUE;
    case WM_USER + 6: return 99;  // TRUE-ish but no DWLP_MSGRESULT: the sender gets 0
    case WM_CTLCOLORDLG: return (INT_PTR)GetStockObject(BLACK_BRUSH);  // returned as it is
    }
    return FALSE;
}

TEST_F(DialogTest, DialogProcedureResultsGoThroughDwlpMsgResult) {
    m_dlg = CreateDialogParamW(m_mod, MAKEINTRESOURCEW(IDD_SMALL), nullptr, ResultProc, 0x5151);
    ASSERT_NE(m_dlg, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(m_dlg, DWLP_USER), 0x5151);
    EXPECT_EQ(SendMessageW(m_dlg, WM_USER + 5, 0, 0), 1234);
    EXPECT_EQ(SendMessageW(m_dlg, WM_USER + 6, 0, 0), 0);
    EXPECT_EQ(SendMessageW(m_dlg, WM_CTLCOLORDLG, 0, (LPARAM)m_dlg), (LRESULT)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetWindowLongPtrW(m_dlg, DWLP_DLGPROC), (LONG_PTR)ResultProc);
    // The dialog's background is what WM_CTLCOLORDLG gave.
    std::string path = RootPath() + "/black.png";
    ASSERT_TRUE(QuillUserCapture(m_dlg, path.c_str()));
    HDC dc = GetDC(m_dlg);
    EXPECT_EQ(GetPixel(dc, 150, 50), RGB(0, 0, 0));
    ReleaseDC(m_dlg, dc);
}

}  // namespace

namespace {

TEST_F(DialogTest, ModalDialogOnAWorkerThreadOwnedByAWindowOfTheMainThread) {
    // As a print-time dialog: the owner lives on the main thread, the dialog
    // and its loop on a worker, and the person's Esc reaches the worker's loop.
    ASSERT_NE(Open(), nullptr);
    HWND owner = m_dlg;
    HMODULE mod = m_mod;
    INT_PTR result = 0;
    bool ownerDisabled = false;
    DWORD worker = 0, ranOn = 0;
    QuillUserWhenModal([&](HWND d) {
        ownerDisabled = !IsWindowEnabled(owner);
        ranOn = GetWindowThreadProcessId(d, nullptr);
    });
    QuillUserWhenModal([](HWND) { QuillUserKey(VK_ESCAPE, 0); });
    std::thread t([&] {
        worker = GetCurrentThreadId();
        result = DialogBoxParamW(mod, MAKEINTRESOURCEW(IDD_OPTIONS), owner, OptionsProc, 0);
    });
    t.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(ranOn, worker) << "the dialog is the worker's";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

}  // namespace
