// The test dialog's procedure and fixture (dialog_fixture.h).
#include "dialog_fixture.h"

#include <cstdlib>

// Runs the options dialog for the tests: it logs chosen messages, fills the controls at
// WM_INITDIALOG, paints the owner-drawn ones, and stores in Seen() what a control answered at the
// very moment of its notification. The record is one static shared by all dialogs using this
// procedure, so SetUp resets it along with the log before loading the module that holds the
// template. Open makes the dialog modeless; a test may also hand the procedure to a modal call,
// which OK or Cancel then ends.
INT_PTR CALLBACK OptionsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND || m == WM_INITDIALOG || m == WM_MEASUREITEM || m == WM_HELP || m == WM_CONTEXTMENU ||
        m == WM_HSCROLL || m == WM_DRAWITEM) {
        msglog::Tag(h, "dlg");
        // Logged before handling, so messages caused by the handler come later in the log, and one
        // whose handler destroys its control is still there.
        msglog::Add(h, m, wp, lp);
    }
    DialogSeen& s = Seen();
    switch (m) {
    case WM_MEASUREITEM: {
        auto* mis = (MEASUREITEMSTRUCT*)lp;
        // Owner-drawn controls of fixed height ask for it while they are being created, before
        // WM_INITDIALOG sets initDone.
        if (!s.initDone) ++s.measuredBeforeInit;
        mis->itemHeight = 18;
        return TRUE;
    }
    case WM_INITDIALOG: {
        s.initDone = true;
        HWND paper = GetDlgItem(h, IDC_PAPER);
        for (const char16_t* p : {u"A4", u"Letter", u"Legal", u"はがき"})
            SendMessageW(paper, CB_ADDSTRING, 0, (LPARAM)p);
        SendMessageW(paper, CB_SETCURSEL, 0, 0);
        HWND trays = GetDlgItem(h, IDC_TRAYS);
        for (const char16_t* t : {u"Auto", u"Tray 1", u"Tray 2"}) SendMessageW(trays, LB_ADDSTRING, 0, (LPARAM)t);
        SendMessageW(trays, LB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(h, IDC_NAME, EM_LIMITTEXT, 8, 0);
        SetDlgItemInt(h, IDC_COPIES, 1, FALSE);
        CheckRadioButton(h, IDC_PORTRAIT, IDC_LANDSCAPE, IDC_PORTRAIT);
        // With range 0 to 100 and page 10, the thumb's last position is 100 - 10 + 1 = 91.
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
        SetScrollInfo(GetDlgItem(h, IDC_ZOOM), SB_CTL, &si, FALSE);
        // TRUE lets the dialog manager put the focus on the first tab stop.
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* dis = (DRAWITEMSTRUCT*)lp;
        if (dis->CtlType == ODT_LISTBOX) {
            WCHAR text[64] = {0};
            // LB_GETTEXT is given no buffer size, so item texts must stay under 64 characters.
            SendMessageW(dis->hwndItem, LB_GETTEXT, dis->itemID, (LPARAM)text);
            bool sel = (dis->itemState & ODS_SELECTED) != 0;
            HBRUSH b = GetSysColorBrush(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            FillRect(dis->hDC, &dis->rcItem, b);
            SetBkMode(dis->hDC, TRANSPARENT);
            SetTextColor(dis->hDC, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT r = dis->rcItem;
            r.left += 4;
            DrawTextW(dis->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
        } else if (dis->CtlType == ODT_STATIC) {
            HBRUSH b = CreateSolidBrush(RGB(40, 120, 40));
            FillRect(dis->hDC, &dis->rcItem, b);
            DeleteObject(b);
        }
        return TRUE;
    }
    case WM_HELP: {
        auto* hi = (HELPINFO*)lp;
        s.helpItem = (HWND)hi->hItemHandle;
        s.helpId = hi->iCtrlId;
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        s.contextFrom = (HWND)wp;
        // A popup cannot be loaded on its own, so the first submenu is shown; the choice comes
        // back as WM_COMMAND with code 0.
        if (s.contextMenu) TrackPopupMenu(GetSubMenu(s.contextMenu, 0), TPM_RIGHTBUTTON, 0, 0, 0, h, nullptr);
        return TRUE;
    }
    case WM_HSCROLL:
        s.scrollCodes.push_back(LOWORD(wp));
        // The position travels in 16 bits, and the cast keeps its sign. Both vectors grow
        // together, so equal indexes belong to one message.
        s.scrollPos.push_back((SHORT)HIWORD(wp));
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        // An automatic check box changes before it sends BN_CLICKED, so this reads the new state.
        if (id == IDC_COLLATE && code == BN_CLICKED) s.collateAtClick = IsDlgButtonChecked(h, IDC_COLLATE);
        if (id == IDC_PAPER && code == CBN_SELCHANGE)
            s.paperAtSelChange = (int)SendMessageW((HWND)lp, CB_GETCURSEL, 0, 0);
        if (id == IDC_PAPER && code == CBN_SELCHANGE && s.refillPaperAtSelChange) {
            // The same entries again, the choice kept and scrolled to the top.
            HWND combo = (HWND)lp;
            // The texts are copied out first because CB_RESETCONTENT discards them and the
            // selection. CB_SETCURSEL sends no CBN_SELCHANGE, so choosing again does not re-enter
            // this branch.
            std::vector<std::u16string> texts;
            for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
                WCHAR t[64] = {};
                SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)t);
                texts.push_back(t);
            }
            SendMessageW(combo, CB_RESETCONTENT, 0, 0);
            for (const auto& t : texts) SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)t.c_str());
            SendMessageW(combo, CB_SETCURSEL, s.paperAtSelChange, 0);
            SendMessageW(combo, CB_SETTOPINDEX, s.paperAtSelChange, 0);
        }
        // lp is the button's own handle: it is destroyed while still sending its click.
        if (id == IDC_REMOVE && code == BN_CLICKED) DestroyWindow((HWND)lp);
        if (id == IDC_ASK && code == BN_CLICKED) {
            // Runs a nested modal loop, during which a test may end this dialog; the answer is
            // stored once the box returns.
            s.messageBoxAnswer = MessageBoxW(h, u"Remove the settings?", u"Print Options", MB_YESNO | MB_ICONQUESTION);
        }
        // EndDialog only marks the dialog as ended; the id becomes the result of the modal call
        // after this procedure returns.
        if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) EndDialog(h, id);
        return TRUE;
    }
    }
    return FALSE;
}

void DialogTest::SetUp() {
    SystemRootTest::SetUp();
    msglog::Clear();
    msglog::Tags().clear();
    Seen() = DialogSeen{};
    m_mod = LoadLibraryW(u"qtuserdlg");
    ASSERT_NE(m_mod, nullptr);
}

void DialogTest::TearDown() {
    // A test may have destroyed the dialog already. It goes before the menu and the module it was
    // made from.
    if (m_dlg && IsWindow(m_dlg)) DestroyWindow(m_dlg);
    if (Seen().contextMenu) DestroyMenu(Seen().contextMenu);
    EXPECT_EQ(QuillUserPendingActions(), 0) << "queued scripted actions were never run";
    if (m_mod) FreeLibrary(m_mod);
    SystemRootTest::TearDown();
}

HWND DialogTest::Open() {
    // Returns null on failure, which callers must check; m_dlg is kept for Item and TearDown.
    m_dlg = CreateDialogParamW(m_mod, MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, OptionsProc, 0);
    if (m_dlg) ShowWindow(m_dlg, SW_SHOW);
    return m_dlg;
}
