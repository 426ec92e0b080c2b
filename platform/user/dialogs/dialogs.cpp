// Dialog boxes: creation from a template (dialog units from the dialog's
// font, the controls in template order, WM_SETFONT, WM_INITDIALOG and its
// focus rule), the dialog class and DefDlgProcW, the modal loop that ends
// at EndDialog, and the dialog item functions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <quillctl/user.h>

#include "user/dialogs/dialog_template.h"
#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {

namespace {

// Creates dialogs, runs the modal ones and supplies their default message handling. The exported
// creation functions parse a template into a DialogDesc, from which CreateDialogFrom makes the
// window and its controls; Modal also disables the owner and enters RunModal. The state is kept in
// the window object: EndDialog only records a flag and a result there, and the modal loop picks
// them up and destroys the window. DefDlgProcW offers each message to the dialog procedure first
// and then handles what is left. Messages are sent with the lock released, as their handlers can
// change or destroy windows.
int g_stuckLoops = 0;

LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(h, m, w, l); }

void RegisterDialogClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    // Reserves the window bytes in which DWLP_DLGPROC and DWLP_MSGRESULT are stored; DefDlgProcW
    // depends on them.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"#32770";
    RegisterSystemClass(wc);
}
ClassRegistrar s_dialogClass(RegisterDialogClass);

// Measures one dialog base unit: the average letter width and the height of the font, or of the
// system font when null.
SIZE BaseUnitsOf(HFONT font) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    const char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz{0, 0};
    GetTextExtentPoint32W(hdc, letters, 52, &sz);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // The font must leave the DC before the DC goes, because its owner deletes it later and a
    // selected font cannot be deleted properly.
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // Dividing the width of 52 letters by 26 gives twice the average, and adding 1 before halving
    // rounds it: 338 / 26 = 13, (13 + 1) / 2 = 7.
    SIZE r{(sz.cx / 26 + 1) / 2, tm.tmHeight};
    // A failed measurement falls back to 8 by 16, so that the dialog does not collapse to nothing.
    if (r.cx <= 0) r.cx = 8;
    if (r.cy <= 0) r.cy = 16;
    return r;
}

// Horizontal units are quarters of the base width (div 4), vertical ones eighths of the height
// (div 8). MulDiv rounds to nearest: 50 units at base 7 give 350 / 4 = 87.5, so 88 pixels.
int Dlu(int v, int base, int div) { return MulDiv(v, base, div); }

}  // namespace

int StuckLoops() { return g_stuckLoops; }

void ReportStuckLoop(HWND hwnd) {
    ++g_stuckLoops;
    WCHAR caption[128] = {0};
    GetWindowTextW(hwnd, caption, 128);
    std::string s;
    // Characters outside ASCII become '?', as the message goes out as plain bytes.
    for (WCHAR* p = caption; *p; ++p) s += *p < 0x80 ? (char)*p : '?';
    fprintf(stderr, "quill: the modal loop of \"%s\" had nothing left to do and ended\n", s.c_str());
}
void ResetDialogState() { g_stuckLoops = 0; }

HWND CreateDialogFrom(HINSTANCE inst, const DialogDesc& d, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
    EnsureSystemClasses();
    HFONT font = nullptr;
    bool ownsFont = false;
    if (d.hasFont) {
        LOGFONTW lf{};
        // 0x7FFF asks for the system's message-box font.
        WORD pt = d.pointSize == 0x7FFF ? 9 : d.pointSize;
        // Converts points to pixels at 96 dpi; 8 points give 11. The negative sign asks for a
        // character height rather than a cell height.
        lf.lfHeight = -MulDiv(pt, 96, 72);
        lf.lfWeight = d.weight;
        lf.lfItalic = d.italic;
        lf.lfCharSet = d.charset;
        // Cutting the name one short of the array keeps the terminating zero that the initialiser
        // put there.
        size_t n = std::min<size_t>(d.face.size(), LF_FACESIZE - 1);
        memcpy(lf.lfFaceName, d.face.data(), n * sizeof(WCHAR));
        font = CreateFontIndirectW(&lf);
        ownsFont = font != nullptr;
    }
    SIZE base = BaseUnitsOf(font);
    DWORD style = d.style;
    if (modal) style = (style & ~WS_CHILD) | WS_POPUP;
    bool child = (style & WS_CHILD) != 0;
    // The template gives the size of the client area; AdjustWindowRectEx adds the frame and
    // caption around it.
    RECT rc{0, 0, Dlu(d.cx, base.cx, 4), Dlu(d.cy, base.cy, 8)};
    AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, FALSE, d.exStyle);
    int x = Dlu(d.x, base.cx, 4), y = Dlu(d.y, base.cy, 8);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (!child) {
        HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        // DS_CENTER centres over the owner, or over the screen without one. A dialog with neither
        // owner nor DS_ABSALIGN is centred too. Over an owner at (100, 50) sized 800 by 600, a
        // dialog of 300 by 200 lands at x = 100 + 500 / 2 = 350, y = 50 + 400 / 2 = 250.
        if (style & DS_CENTER || !owner) {
            RECT area{0, 0, 1920, 1080};
            if (owner) GetWindowRect(owner, &area);
            if (style & DS_CENTER || !(style & DS_ABSALIGN)) {
                x = area.left + ((area.right - area.left) - cx) / 2;
                y = area.top + ((area.bottom - area.top) - cy) / 2;
                if (!(style & DS_CENTER) && owner) {
                    x = area.left + Dlu(d.x, base.cx, 4);
                    y = area.top + Dlu(d.y, base.cy, 8);
                }
            }
        } else if (!(style & DS_ABSALIGN)) {
            // Otherwise the template's position counts from the owner's client corner, while
            // DS_ABSALIGN leaves it in screen coordinates.
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        }
        // Keeps the top left corner on the screen when the owner lies partly outside or the dialog
        // is larger than the area.
        x = std::max(0, x);
        y = std::max(0, y);
    }
    LPCWSTR cls = u"#32770";
    // Declared outside the block because cls points into it until the window has been created.
    std::u16string clsName;
    if (d.cls.present) {
        if (d.cls.isOrdinal)
            cls = MAKEINTATOM(d.cls.ordinal);
        else
            cls = (clsName = d.cls.text).c_str();
    }
    HMENU menu = nullptr;
    // For a child window the menu argument of CreateWindowExW is the control id, so no menu is
    // loaded for one.
    if (!child && d.menu.present)
        menu = LoadMenuW(inst, d.menu.isOrdinal ? MAKEINTRESOURCEW(d.menu.ordinal) : d.menu.text.c_str());
    DWORD exStyle = d.exStyle | ((style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    // Created hidden even when the template says visible, so that it appears only once the
    // controls exist and WM_INITDIALOG has run.
    HWND h = CreateWindowExW(exStyle, cls, d.title.c_str(), style & ~WS_VISIBLE, x, y, cx, cy, parent, menu, inst,
                             (LPVOID)param);
    if (!h) {
        // The window never took the font over, so it is released here.
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    {
        // From here the font belongs to the window, and WM_NCDESTROY releases it; the later
        // failure returns therefore must not delete it.
        WndPtr w = Get(h);
        Guard g(Lock());
        w->isDialog = true;
        w->dialogFont = font;
        w->ownsDialogFont = ownsFont;
        w->baseUnits = base;
    }
    // Set only after creation, so DefDlgProcW finds no procedure during messages such as WM_CREATE
    // and goes straight to its defaults.
    SetWindowLongPtrW(h, DWLP_DLGPROC, (LONG_PTR)proc);
    if (font) Send(h, WM_SETFONT, (WPARAM)font, FALSE);
    for (const DialogItem& it : d.items) {
        // Creating a control or sending it a message can run code that destroys the dialog, so the
        // handle is tested before each further step.
        if (!IsWindow(h)) return nullptr;
        LPCWSTR icls = nullptr;
        std::u16string itemCls;
        if (it.cls.isOrdinal)
            icls = PredefinedClassName(it.cls.ordinal);
        else
            icls = (itemCls = it.cls.text).c_str();
        // An ordinal title (an icon or bitmap of a static) reaches the
        // control as 0xFFFF and the ordinal, as the dialog manager gives it.
        WCHAR ordTitle[3] = {0xFFFF, it.title.ordinal, 0};
        LPCWSTR title = it.title.isOrdinal ? ordTitle : it.title.text.c_str();
        // A null class, from an ordinal that PredefinedClassName does not know, counts as a
        // control that could not be made.
        HWND c = icls ? CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, icls, title, it.style | WS_CHILD,
                                        Dlu(it.x, base.cx, 4), Dlu(it.y, base.cy, 8), Dlu(it.cx, base.cx, 4),
                                        Dlu(it.cy, base.cy, 8), h, (HMENU)(UINT_PTR)it.id, inst,
                                        it.data.empty() ? nullptr : (LPVOID)it.data.data())
                      : nullptr;
        if (!c) {
            // Without DS_NOFAILCREATE one missing control gives up the whole dialog; with it the
            // control is left out and the rest go on.
            if (!(d.style & DS_NOFAILCREATE)) {
                DestroyWindow(h);
                return nullptr;
            }
            continue;
        }
        if (font) Send(c, WM_SETFONT, (WPARAM)font, FALSE);
    }
    if (!IsWindow(h)) return nullptr;
    HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
    // The dialog procedure answers TRUE to have the focus set to wParam's
    // control (the first tab stop), FALSE when it set the focus itself.
    LRESULT r = Send(h, WM_INITDIALOG, (WPARAM)first, param);
    if (!IsWindow(h)) return nullptr;
    if (r && first && IsWindow(first)) {
        SetFocus(first);
        // Selects the whole text of an edit control, so that typing replaces it.
        if (Send(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) Send(first, EM_SETSEL, 0, -1);
    }
    if (!IsWindow(h)) return nullptr;
    if (d.style & WS_VISIBLE) ShowWindow(h, SW_SHOWNORMAL);
    return IsWindow(h) ? h : nullptr;
}

namespace {

// The pointer refers to the resource itself, so callers do not free it. The size is written only
// when the resource is found.
const BYTE* FindTemplate(HINSTANCE inst, LPCWSTR name, size_t* size) {
    HRSRC r = FindResourceW(inst, name, RT_DIALOG);
    if (!r) return nullptr;
    *size = SizeofResource(inst, r);
    return (const BYTE*)LockResource(LoadResource(inst, r));
}

}  // namespace

INT_PTR RunModal(HWND hwnd, HWND owner, bool ownerWasEnabled) {
    if (hwnd) {
        WndPtr w = Get(hwnd);
        // EndDialog may already have been called during WM_INITDIALOG; then the dialog is never
        // shown, and the loop returns its result before fetching a message.
        if (w && !w->dialogEnded) ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    INT_PTR result = -1;
    MSG m;
    for (;;) {
        // Looked up anew on each turn, because the last message may have destroyed the window.
        // Destruction without EndDialog gives 0.
        WndPtr w = Get(hwnd);
        if (!w) {
            result = 0;
            break;
        }
        if (w->dialogEnded) {
            result = w->dialogResult;
            break;
        }
        if (!NextMessage(&m, nullptr, 0, 0)) {
            // Nothing can end the dialog any more: no input, no timer, no
            // scripted action. Windows would wait for ever; a test would hang.
            ReportStuckLoop(hwnd);
            result = -1;
            break;
        }
        if (m.message == WM_QUIT) {
            // Posts the quit again, since this loop has consumed it and the outer message loop
            // must still see it.
            PostQuitMessage((int)m.wParam);
            result = 0;
            break;
        }
        // Keyboard navigation such as Tab, Enter and Escape is handled here; a message already
        // handled must not be dispatched a second time.
        if (!IsDialogMessageW(hwnd, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    // The owner is enabled before the dialog is destroyed. A disabled window cannot take the
    // activation, which would otherwise pass to some other window.
    if (owner && ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner) && GetActiveWindow() == hwnd) SetActiveWindow(owner);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return result;
}

}  // namespace user

using namespace user;

WINBASEAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tpl, HWND parent, DLGPROC proc,
                                                  LPARAM param) {
    DialogDesc d;
    // A template in memory carries no size; 1 MB bounds the reading.
    if (!tpl || !ParseDialogTemplate((const BYTE*)tpl, 1u << 20, &d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateDialogFrom(inst, d, parent, proc, param, false);
}

WINBASEAPI HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    size_t size = 0;
    const BYTE* t = FindTemplate(inst, name, &size);
    DialogDesc d;
    if (!t) return nullptr;
    if (!ParseDialogTemplate(t, size, &d)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogFrom(inst, d, parent, proc, param, false);
}

namespace {

INT_PTR Modal(HINSTANCE inst, const DialogDesc& d, HWND parent, DLGPROC proc, LPARAM param) {
    // The parent may be a control; its top-level window is the one to disable and to own the
    // dialog.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    // Remembered so that an owner that was disabled beforehand, as with nested modal dialogs,
    // stays disabled afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    HWND h = CreateDialogFrom(inst, d, owner, proc, param, true);
    if (!h) {
        // RunModal is not reached on this path, so the owner has to be enabled again here.
        if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
        return -1;
    }
    return RunModal(h, owner, ownerWasEnabled);
}

}  // namespace

WINBASEAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    size_t size = 0;
    const BYTE* t = FindTemplate(inst, name, &size);
    if (!t) return -1;
    DialogDesc d;
    if (!ParseDialogTemplate(t, size, &d)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return -1;
    }
    return Modal(inst, d, parent, proc, param);
}

WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tpl, HWND parent, DLGPROC proc,
                                                  LPARAM param) {
    DialogDesc d;
    if (!tpl || !ParseDialogTemplate((const BYTE*)tpl, 1u << 20, &d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return Modal(inst, d, parent, proc, param);
}

QUILL_CTL_API BOOL QuillUserDialogEnded(HWND hwnd) {
    WndPtr w = Get(hwnd);
    // A window that no longer exists counts as ended.
    if (!w) return TRUE;
    Guard g(Lock());
    return w->dialogEnded ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR result) {
    WndPtr w = Get(hDlg);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        // Only marks the dialog, so the calling procedure can go on using the window; RunModal
        // destroys it later. A second call before the loop looks replaces the result.
        Guard g(Lock());
        w->dialogEnded = true;
        w->dialogResult = result;
    }
    // The loop looks at the flag after each message; this one wakes it.
    PostMessageW(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

namespace {

// An id set through DM_SETDEFID wins; otherwise the first child that reports itself as the default
// push button is taken, and IDOK when there is none.
WORD DefaultId(HWND hDlg) {
    WndPtr w = Get(hDlg);
    if (!w) return 0;
    if (w->defIdSet) return w->defId;
    std::vector<HWND> kids;
    {
        Guard g(Lock());
        // Copied under the lock, because the messages sent below run without it and may change the
        // list.
        kids = w->children;
    }
    for (HWND k : kids)
        if ((Send(k, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) return (WORD)GetDlgCtrlID(k);
    return IDOK;
}

void SetDefaultId(HWND hDlg, WORD id) {
    WndPtr w = Get(hDlg);
    if (!w) return;
    // Read before the new id is stored; afterwards DefaultId would return the new one and the old
    // button would keep its default look.
    WORD old = DefaultId(hDlg);
    {
        Guard g(Lock());
        w->defId = id;
        w->defIdSet = true;
    }
    HWND o = GetDlgItem(hDlg, old);
    // Asking for the dialog code first keeps BM_SETSTYLE from reaching controls that are not push
    // buttons. Going from 1 to 5 makes button 1 plain and button 5 the default.
    if (o && old != id && (Send(o, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        Send(o, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    HWND n = GetDlgItem(hDlg, id);
    if (n && (Send(n, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) Send(n, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// For these messages the dialog procedure's return value is itself the answer; for others it only
// says whether the message was handled, and the answer is in DWLP_MSGRESULT.
bool ReturnsValueDirectly(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    }
    return false;
}

void FocusControl(HWND ctl) {
    if (!ctl) return;
    SetFocus(ctl);
    // Tested again after SetFocus, whose notifications can destroy the control.
    if (IsWindow(ctl) && (Send(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) Send(ctl, EM_SETSEL, 0, -1);
}

}  // namespace

namespace user {
void FocusDialogControl(HWND ctl) { FocusControl(ctl); }
WORD DialogDefaultId(HWND hDlg) { return DefaultId(hDlg); }
}  // namespace user

WINBASEAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    WndPtr w = Get(hDlg);
    if (!w) return 0;
    DLGPROC proc = (DLGPROC)GetWindowLongPtrW(hDlg, DWLP_DLGPROC);
    if (proc) {
        // Cleared first, so that a procedure returning TRUE without setting a result answers 0 and
        // not a leftover from an earlier message.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(hDlg, msg, wp, lp);
        if (ReturnsValueDirectly(msg)) {
            // Zero means unhandled and falls through to the defaults, except for WM_INITDIALOG,
            // where FALSE tells CreateDialogFrom to leave the focus alone.
            if (r || msg == WM_INITDIALOG) return r;
        } else if (r) {
            // The procedure may have destroyed the window, and the stored result cannot be read
            // from it then.
            return IsWindow(hDlg) ? GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) : 0;
        }
        if (!IsWindow(hDlg)) return 0;
    }
    switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_ERASEBKGND: {
        // Sent to the dialog itself, so that its procedure can choose the background brush; the
        // button face colour serves when no brush comes back.
        HBRUSH br = (HBRUSH)Send(hDlg, WM_CTLCOLORDLG, wp, (LPARAM)hDlg);
        if (!br) br = GetSysColorBrush(COLOR_BTNFACE);
        RECT rc;
        GetClientRect(hDlg, &rc);
        FillRect((HDC)wp, &rc, br);
        return 1;
    }
    case WM_ACTIVATE:
        // On losing activation the focused control is remembered, and on regaining it the focus
        // returns there unless it is already on a control inside the dialog.
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(hDlg, f)) {
                Guard g(Lock());
                w->focusSaved = f;
            }
        } else {
            HWND f = GetFocus();
            HWND saved = w->focusSaved;
            if ((!f || !IsChild(hDlg, f)) && saved && IsWindow(saved) && IsChild(hDlg, saved)) SetFocus(saved);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND saved = w->focusSaved;
        // The saved control may have been destroyed or moved to another parent since, so it is
        // checked; otherwise the first tab stop gets the focus.
        if (saved && IsWindow(saved) && IsChild(hDlg, saved))
            SetFocus(saved);
        else if (HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE))
            FocusControl(first);
        return 0;
    }
    // Closing does not destroy the dialog: it becomes an IDCANCEL command, and the dialog
    // procedure decides. A disabled Cancel button blocks it with a beep, while a dialog without
    // one still gets the command, with a null control handle.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        Send(hDlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND to;
        // A nonzero low word of lp means that wp is the control's handle; otherwise wp gives the
        // direction, nonzero for the previous tab stop.
        if (LOWORD(lp))
            to = (HWND)wp;
        else
            to = GetNextDlgTabItem(hDlg, GetFocus(), wp ? TRUE : FALSE);
        FocusControl(to);
        return 0;
    }
    case DM_GETDEFID: {
        WORD id = DefaultId(hDlg);
        return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: SetDefaultId(hDlg, (WORD)wp); return TRUE;
    case DM_REPOSITION: return 0;
    case WM_GETFONT: return (LRESULT)w->dialogFont;
    case WM_NCDESTROY: {
        HFONT f = nullptr;
        {
            Guard g(Lock());
            if (w->ownsDialogFont) f = w->dialogFont;
            // Ownership is given up under the lock before the deletion, so the font is deleted at
            // most once.
            w->ownsDialogFont = false;
        }
        if (f) DeleteObject(f);
        return DefWindowProcW(hDlg, msg, wp, lp);
    }
    }
    return DefWindowProcW(hDlg, msg, wp, lp);
}

// Converts in place from dialog units to pixels, with the base units kept at creation. At 6 by 13,
// a right edge of 100 becomes 150 and a bottom of 50 becomes 81 (81.25 rounded).
WINBASEAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT r) {
    WndPtr w = Get(hDlg);
    if (!w || !r || !w->isDialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SIZE b = w->baseUnits;
    r->left = MulDiv(r->left, b.cx, 4);
    r->right = MulDiv(r->right, b.cx, 4);
    r->top = MulDiv(r->top, b.cy, 8);
    r->bottom = MulDiv(r->bottom, b.cy, 8);
    return TRUE;
}

WINBASEAPI LONG WINAPI GetDialogBaseUnits(void) {
    SIZE b = BaseUnitsOf(nullptr);
    return MAKELONG(b.cx, b.cy);
}

// ---------------------------------------------------------------- items

WINBASEAPI HWND WINAPI GetDlgItem(HWND hDlg, int id) {
    WndPtr w = Get(hDlg);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Guard g(Lock());
    // Searches direct children only; when ids repeat, the first in the list is returned.
    for (HWND k : w->children) {
        WndPtr c = Get(k);
        if (c && (int)(UINT)c->id == id) return k;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

WINBASEAPI int WINAPI GetDlgCtrlID(HWND hWnd) {
    WndPtr w = Get(hWnd);
    if (!w) return 0;
    return (w->style & WS_CHILD) ? (int)(UINT)w->id : 0;
}

WINBASEAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? Send(c, msg, wp, lp) : 0;
}

WINBASEAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR s) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SetWindowTextW(c, s) : FALSE;
}

WINBASEAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int n) {
    // Emptied first, so that a missing control leaves an empty string in the caller's buffer.
    if (buf && n > 0) buf[0] = 0;
    HWND c = GetDlgItem(hDlg, id);
    return c ? (UINT)GetWindowTextW(c, buf, n) : 0;
}

WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT v, BOOL isSigned) {
    // The longest text, "-2147483648", takes 11 characters and the terminator, so 16 suffice.
    char16_t buf[16];
    char tmp[16];
    if (isSigned)
        snprintf(tmp, sizeof(tmp), "%d", (int)v);
    else
        snprintf(tmp, sizeof(tmp), "%u", v);
    int i = 0;
    for (; tmp[i]; ++i) buf[i] = (char16_t)tmp[i];
    buf[i] = 0;
    return SetDlgItemTextW(hDlg, id, buf);
}

// Leading and trailing blanks are allowed, a '-' only when signed; any
// other character, no digit at all or a value out of range fails.
WINBASEAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL* ok, BOOL isSigned) {
    // Set to FALSE at the start, so each early return reports failure; the value 0 alone cannot
    // tell failure from a real zero.
    if (ok) *ok = FALSE;
    WCHAR buf[64];
    HWND c = GetDlgItem(hDlg, id);
    if (!c) return 0;
    GetWindowTextW(c, buf, 64);
    const WCHAR* p = buf;
    while (*p == u' ') ++p;
    bool neg = false;
    if (isSigned && *p == u'-') {
        neg = true;
        ++p;
    }
    unsigned long long v = 0;
    int digits = 0;
    while (*p >= u'0' && *p <= u'9') {
        v = v * 10 + (*p - u'0');
        // Checked after each digit, so v stays within 32 bits and the next multiplication cannot
        // overflow its 64: "4294967296" fails at its last digit.
        if (v > 0xFFFFFFFFull) return 0;
        ++p;
        ++digits;
    }
    while (*p == u' ') ++p;
    if (*p || !digits) return 0;
    if (isSigned) {
        // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
        if ((!neg && v > 0x7FFFFFFFull) || (neg && v > 0x80000000ull)) return 0;
        if (ok) *ok = TRUE;
        // Negated in 64 bits and then cut to 32, so "-5" returns 0xFFFFFFFB, which the caller
        // casts back to int.
        return neg ? (UINT)(-(long long)v) : (UINT)v;
    }
    if (ok) *ok = TRUE;
    return (UINT)v;
}

WINBASEAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
    HWND c = GetDlgItem(hDlg, id);
    if (!c) return FALSE;
    Send(c, BM_SETCHECK, check, 0);
    return TRUE;
}

WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? (UINT)Send(c, BM_GETCHECK, 0, 0) : 0;
}

WINBASEAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check) {
    bool any = false;
    // Both ends are included, and ids without a control are skipped. A check id outside the range
    // clears every button found; the result tells only whether there was one.
    for (int id = first; id <= last; ++id) {
        HWND c = GetDlgItem(hDlg, id);
        if (!c) continue;
        any = true;
        Send(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return any ? TRUE : FALSE;
}
