// The dialog manager: IsDialogMessageW's keyboard rules (Tab and Shift+Tab
// through the tab stops, arrows within a group, Enter for the focused or
// default push button, Esc for IDCANCEL, mnemonics) and the tab and group
// order that GetNextDlgTabItem and GetNextDlgGroupItem walk.
#include <algorithm>

#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {
// Turns keyboard messages into focus moves and WM_COMMAND for a dialog. Flatten lists the controls
// in order, and the tab, group and mnemonic searches all walk that list in a circle.
// IsDialogMessageW first lets a key hook see a key press, then asks the receiving control through
// WM_GETDLGCODE which keys it wants, and acts on the rest. What it does not use it translates and
// dispatches itself, so a caller that gets TRUE must not dispatch the message again.
void FocusDialogControl(HWND ctl);
WORD DialogDefaultId(HWND hDlg);
}  // namespace user

using namespace user;

namespace {

// Visible and enabled by its own style: while a dialog is made, before it
// is shown, its controls already count.
bool Usable(HWND h) {
    // Reads the window's own bits, whereas IsWindowVisible would also ask its parents.
    DWORD st = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

DWORD StyleOf(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE); }

// The dialog's controls in z-order, with those of WS_EX_CONTROLPARENT
// children (a page inside a sheet) in place of the child itself.
void Flatten(HWND parent, std::vector<HWND>* out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A, a page holding B and C, then D come out as A, B, C, D. A hidden or disabled page is
        // listed as itself, which keeps its children out of every walk.
        if ((GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(c))
            Flatten(c, out);
        else
            out->push_back(c);
    }
}

bool IsPushButton(HWND h) { return (Send(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The control whose text has this mnemonic, searched after the focus.
HWND FindMnemonic(HWND hDlg, WCHAR ch) {
    // Just a to z are folded to capitals; other characters are compared as they come.
    if (ch >= u'a' && ch <= u'z') ch = ch - u'a' + u'A';
    std::vector<HWND> all;
    Flatten(hDlg, &all);
    HWND focus = GetFocus();
    auto start = std::find(all.begin(), all.end(), focus);
    size_t n = all.size();
    // With the focus outside the list the search begins at index 0, since base + 1 wraps round to
    // it. With the focus at 2 of five controls the order is 3, 4, 0, 1, 2, so pressing a shared
    // mnemonic again goes on to the next control.
    size_t base = start == all.end() ? n - 1 : (size_t)(start - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        HWND c = all[(base + k) % n];
        // A label is considered even when disabled, because it stands for the control after it.
        if (!Usable(c) && !(Send(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) continue;
        WCHAR buf[256];
        GetWindowTextW(c, buf, 256);
        if (MnemonicOf(buf) == ch) return c;
    }
    return nullptr;
}

void Mnemonic(HWND hDlg, HWND c) {
    LRESULT code = Send(c, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
        // A label gives the focus to the next control that takes it.
        std::vector<HWND> all;
        Flatten(hDlg, &all);
        auto it = std::find(all.begin(), all.end(), c);
        // Runs to the end of the list without wrapping: a label with no usable control after it
        // does nothing.
        for (++it; it != all.end(); ++it)
            if (Usable(*it) && !(Send(*it, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
                FocusDialogControl(*it);
                return;
            }
        return;
    }
    if (!IsWindowEnabled(c)) return;
    if (code & DLGC_BUTTON) {
        DWORD type = StyleOf(c) & BS_TYPEMASK;
        if (type == BS_GROUPBOX) return;
        if (IsPushButton(c)) {
            // A push button acts without taking the focus; the dialog hears the click directly.
            Send(hDlg, WM_COMMAND, MAKELONG(GetDlgCtrlID(c), BN_CLICKED), (LPARAM)c);
            return;
        }
        SetFocus(c);
        // Check boxes and radio buttons take the focus first. Handlers of that change may destroy
        // the control, hence the test.
        if (IsWindow(c)) Send(c, BM_CLICK, 0, 0);
        return;
    }
    FocusDialogControl(c);
}

}  // namespace

WINBASEAPI HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL prev) {
    if (!IsWindow(hDlg)) return nullptr;
    std::vector<HWND> all;
    Flatten(hDlg, &all);
    if (all.empty()) return nullptr;
    // Reversing the list lets one forward loop serve both directions.
    if (prev) std::reverse(all.begin(), all.end());
    auto it = hCtl ? std::find(all.begin(), all.end(), hCtl) : all.end();
    size_t n = all.size();
    // No starting control, or one not in the list, means the search begins with the first entry,
    // which is the last control when going backwards.
    size_t base = it == all.end() ? n - 1 : (size_t)(it - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        HWND c = all[(base + k) % n];
        // The starting control is tried last, so it is returned when it is the only tab stop.
        if (Usable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
    }
    return hCtl;
}

WINBASEAPI HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL prev) {
    if (!IsWindow(hDlg)) return nullptr;
    std::vector<HWND> all;
    Flatten(hDlg, &all);
    auto it = std::find(all.begin(), all.end(), hCtl);
    // A control outside the list has no group, so the first tab stop is given.
    if (it == all.end()) return GetNextDlgTabItem(hDlg, nullptr, FALSE);
    // The group runs from the nearest control with WS_GROUP at or before
    // hCtl to the one before the next control with WS_GROUP.
    size_t i = (size_t)(it - all.begin());
    // Stops at index 0 even without WS_GROUP there, so controls before the first mark form a group
    // too.
    size_t first = i;
    while (first > 0 && !(StyleOf(all[first]) & WS_GROUP)) --first;
    // Starts after hCtl, whose own WS_GROUP opens the group and must not end it. With marks on 0
    // and 3 of five controls, hCtl at 1 gives first 0 and last 3, the group 0 to 2.
    size_t last = i + 1;
    while (last < all.size() && !(StyleOf(all[last]) & WS_GROUP)) ++last;
    std::vector<HWND> group(all.begin() + first, all.begin() + last);
    if (prev) std::reverse(group.begin(), group.end());
    size_t n = group.size();
    size_t pos = (size_t)(std::find(group.begin(), group.end(), hCtl) - group.begin());
    // Wraps within the group, and does not ask for WS_TABSTOP: usually just one radio button of a
    // group has it.
    for (size_t k = 1; k <= n; ++k) {
        HWND c = group[(pos + k) % n];
        if (Usable(c)) return c;
    }
    return hCtl;
}

namespace user {
constexpr WCHAR kKeyHookProp[] = u"QuillDialogKeyHook";
// The hook is kept as a window property, so each dialog has at most one; a new one replaces it and
// null removes it.
void SetDialogKeyHook(HWND dlg, DIALOGKEYHOOK hook) {
    if (hook)
        SetPropW(dlg, kKeyHookProp, reinterpret_cast<HANDLE>(hook));
    else
        RemovePropW(dlg, kKeyHookProp);
}
}  // namespace user

WINBASEAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG m) {
    if (!m || !IsWindow(hDlg)) return FALSE;
    // FALSE leaves the message to the caller's own dispatching.
    if (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd)) return FALSE;
    // The hook comes before the control's wishes and the dialog's rules, and TRUE from it ends the
    // handling.
    if (m->message == WM_KEYDOWN)
        if (auto hook = reinterpret_cast<user::DIALOGKEYHOOK>(GetPropW(hDlg, user::kKeyHookProp)))
            if (hook(hDlg, m)) return TRUE;
    switch (m->message) {
    case WM_KEYDOWN: {
        // The message goes along, so a control can answer differently for each key.
        LRESULT code = Send(m->hwnd, WM_GETDLGCODE, m->wParam, (LPARAM)m);
        // Leaves the switch for the dispatch at the end, so the control gets the key itself.
        if (code & DLGC_WANTMESSAGE) break;
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (m->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            FocusDialogControl(GetNextDlgTabItem(hDlg, GetFocus(), shift));
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            HWND focus = GetFocus();
            HWND next = GetNextDlgGroupItem(hDlg, focus, m->wParam == VK_LEFT || m->wParam == VK_UP);
            // In a group of one the search returns the focused control, and nothing is done, but
            // the key is still used up.
            if (next && next != focus) {
                FocusDialogControl(next);
                // Moving onto an automatic radio button checks it.
                LRESULT nc = IsWindow(next) ? Send(next, WM_GETDLGCODE, 0, 0) : 0;
                if ((nc & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    Send(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS) break;
            HWND focus = GetFocus();
            HWND btn;
            WORD id;
            // A focused push button takes Enter ahead of the dialog's default.
            if (focus && IsPushButton(focus) && IsChild(hDlg, focus)) {
                btn = focus;
                id = (WORD)GetDlgCtrlID(focus);
            } else {
                LRESULT def = Send(hDlg, DM_GETDEFID, 0, 0);
                // Without a default reported by the dialog Enter means IDOK, even when no such
                // button exists; the command then carries a null window.
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : (WORD)IDOK;
                btn = GetDlgItem(hDlg, id);
            }
            // A disabled button blocks the command with a beep, while a missing one does not.
            if (btn && !IsWindowEnabled(btn)) {
                MessageBeep(0);
                return TRUE;
            }
            Send(hDlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), (LPARAM)btn);
            return TRUE;
        }
        case VK_ESCAPE: {
            HWND btn = GetDlgItem(hDlg, IDCANCEL);
            if (btn && !IsWindowEnabled(btn)) {
                MessageBeep(0);
                return TRUE;
            }
            // Sent even when the dialog has no cancel button, so Esc still reaches its procedure.
            Send(hDlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), (LPARAM)btn);
            return TRUE;
        }
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = Send(m->hwnd, WM_GETDLGCODE, m->wParam, (LPARAM)m);
        // An edit field asks for characters, so a plain letter is typed there; elsewhere it works
        // as a mnemonic without Alt.
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
        if (m->wParam == u'\t' || m->wParam == u'\r' || m->wParam == 27) return TRUE;
        if (HWND c = FindMnemonic(hDlg, (WCHAR)m->wParam)) {
            Mnemonic(hDlg, c);
            return TRUE;
        }
        break;
    }
    // With Alt held the control is not asked first, so mnemonics work from an edit field as well.
    case WM_SYSCHAR: {
        if (HWND c = FindMnemonic(hDlg, (WCHAR)m->wParam)) {
            Mnemonic(hDlg, c);
            return TRUE;
        }
        MessageBeep(0);
        return TRUE;
    }
    }
    TranslateMessage(m);
    DispatchMessageW(m);
    return TRUE;
}
