// The edit class, single-line (and plain multi-line without scrolling):
// typing, the caret and selection, ES_NUMBER, ES_PASSWORD, upper and lower
// case, read-only. EM_LIMITTEXT limits what a person types (EN_MAXTEXT when
// a character does not fit), never WM_SETTEXT; every change of the text,
// typed or set, sends EN_UPDATE then EN_CHANGE.
#include <algorithm>
#include <string>

#include "user/user_class.h"

namespace {

// Implements the window procedure of the edit control and the per-window state behind it. EditProc
// creates that state in WM_NCCREATE and later messages look it up again. Typed characters,
// Backspace, Delete and EM_REPLACESEL go through Replace, which applies casing and limits, saves
// the undo text and reports through Changed; WM_SETTEXT and EM_UNDO write the text themselves and
// then call Changed. Painting, hit testing and scrolling share the same masked text and measuring
// helpers, so a character index means the same place in each. Anchor and caret must stay within
// the text, since they are used directly as substring positions.
struct Edit {
    std::u16string text;
    // The text before the last Replace. There is a single level, and undo counts as available
    // whenever this differs from text.
    std::u16string undo;
    // Counted in UTF-16 units. WM_NCCREATE raises it for multi-line edits and EM_LIMITTEXT
    // replaces it.
    size_t limit = 30000;
    size_t anchor = 0, caret = 0;  // the selection runs between them
    bool modified = false;
    bool focused = false;
    bool captured = false;
    // Zero means no character was set; an edit with ES_PASSWORD then still masks with '*'.
    WCHAR password = 0;
    HFONT font = nullptr;
};

// Read afresh at each use, so a style changed while the window lives, as EM_SETREADONLY does,
// takes effect at once.
DWORD Style(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE); }

// The line around a character index ("\r\n" ends a line).
size_t LineStart(const std::u16string& t, size_t at) {
    size_t nl = at ? t.rfind(u'\n', at - 1) : std::u16string::npos;
    return nl == std::u16string::npos ? 0 : nl + 1;
}
size_t LineEnd(const std::u16string& t, size_t at) {
    size_t nl = t.find(u'\n', at);
    size_t end = nl == std::u16string::npos ? t.size() : nl;
    // Leaves the '\r' out of the line, but never moves the end before the index asked about. In
    // "ab\r\ncd", index 0 gives 2.
    if (end > at && end > 0 && t[end - 1] == u'\r') --end;
    return end;
}

size_t SelStart(const Edit* e) { return std::min(e->anchor, e->caret); }
size_t SelEnd(const Edit* e) { return std::max(e->anchor, e->caret); }

void Changed(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    user::NotifyParent(h, EN_UPDATE);
    // The parent may destroy the edit while it handles EN_UPDATE, so the window is checked before
    // the second notice.
    if (IsWindow(h)) user::NotifyParent(h, EN_CHANGE);
}

// Changes ASCII letters only, one for one, so the length stays the same and Replace can check it
// against the limit afterwards.
std::u16string Cased(HWND h, std::u16string s) {
    DWORD st = Style(h);
    for (auto& c : s) {
        if ((st & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = c - u'a' + u'A';
        if ((st & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
    }
    return s;
}

std::u16string Masked(const Edit* e, HWND h, const std::u16string& t) {
    // The mask is as long as the text, so caret and selection indexes fit both strings.
    if (e->password || (Style(h) & ES_PASSWORD)) return std::u16string(t.size(), e->password ? e->password : u'*');
    return t;
}

// The width of a text in the edit's font, in pixels.
int Measure(HWND h, const Edit* e, const std::u16string& s) {
    if (s.empty()) return 0;
    HDC hdc = GetDC(h);
    HGDIOBJ of = SelectObject(hdc, e->font ? (HGDIOBJ)e->font : (HGDIOBJ)user::DefaultFont());
    SIZE sz{0, 0};
    GetTextExtentPoint32W(hdc, s.c_str(), (int)s.size(), &sz);
    // The old font goes back before the DC is released, so the edit's font is not left selected in
    // it.
    SelectObject(hdc, of);
    ReleaseDC(h, hdc);
    return sz.cx;
}

// Replaces the selection; answers false (with EN_MAXTEXT for a person's
// typing) when the result would pass the limit or, in a single-line edit
// without ES_AUTOHSCROLL, would not fit the field's width.
bool Replace(HWND h, Edit* e, const std::u16string& with, bool typed) {
    size_t a = SelStart(e), b = SelEnd(e);
    std::u16string ins = Cased(h, with);
    // Room is what the limit leaves once the selection is gone: limit 5, text 4 and selection 2
    // keep 2 characters and leave 3. When the kept text already reaches the limit the room is 0,
    // because the unsigned subtraction would wrap.
    size_t room = e->limit > e->text.size() - (b - a) ? e->limit - (e->text.size() - (b - a)) : 0;
    if (ins.size() > room) {
        if (typed) {
            user::NotifyParent(h, EN_MAXTEXT);
            return false;
        }
        // Text from a program is cut to the room that is left instead of being refused.
        ins.resize(room);
    }
    // Deletions skip the width test, so a person can still shorten a text that a program set too
    // wide.
    if (typed && !ins.empty() && !(Style(h) & (ES_AUTOHSCROLL | ES_MULTILINE))) {
        std::u16string next = e->text;
        next.replace(a, b - a, ins);
        RECT rc;
        GetClientRect(h, &rc);
        // The 4 pixels are the margins of 2 on each side that TextX and ScrollOf also use.
        if (Measure(h, e, Masked(e, h, next)) > rc.right - 4) {
            user::NotifyParent(h, EN_MAXTEXT);
            return false;
        }
    }
    // Saved only after the checks have passed, so refused typing leaves the undo text alone.
    e->undo = e->text;
    e->text.replace(a, b - a, ins);
    e->anchor = e->caret = a + ins.size();
    e->modified = true;
    Changed(h);
    return true;
}

std::u16string Shown(const Edit* e, HWND h) { return Masked(e, h, e->text); }

// How far a single-line text is scrolled left so that the caret shows.
int ScrollOf(HWND h, Edit* e) {
    if (Style(h) & ES_MULTILINE) return 0;
    RECT rc;
    GetClientRect(h, &rc);
    int x = 2 + Measure(h, e, Shown(e, h).substr(0, e->caret));
    // With a client width of 100 and the caret at x 152, the scroll is 152 - 98 = 54, which puts
    // the caret at 98, just inside the right margin.
    return x > rc.right - 2 ? x - (rc.right - 2) : 0;
}

// The x of a character position in the client area.
int TextX(HWND h, Edit* e, size_t pos) { return 2 + Measure(h, e, Shown(e, h).substr(0, pos)) - ScrollOf(h, e); }

size_t PosFromX(HWND h, Edit* e, int x) {
    for (size_t i = 0; i < e->text.size(); ++i) {
        // A click left of a character's middle lands before it, otherwise after it. For a
        // character from x 10 to 18, x 13 gives its own index and x 14 the next.
        int mid = (TextX(h, e, i) + TextX(h, e, i + 1)) / 2;
        if (x < mid) return i;
    }
    return e->text.size();
}

void Paint(HWND h, Edit* e) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    bool enabled = IsWindowEnabled(h);
    bool ro = (Style(h) & ES_READONLY) != 0;
    HBRUSH bg = user::ControlColor(h, hdc, (ro || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(hdc, &rc, bg);
    HGDIOBJ of = SelectObject(hdc, e->font ? (HGDIOBJ)e->font : (HGDIOBJ)user::DefaultFont());
    // Comes after ControlColor, so the gray of a disabled edit replaces a text color set there.
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    std::u16string s = Shown(e, h);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // A single line is centered: height 20 and font height 16 give y 2. A font taller than the
    // field starts at 0 instead of above it.
    int y = (Style(h) & ES_MULTILINE) ? 1 : std::max<LONG>(0, (rc.bottom - tm.tmHeight) / 2);
    int scroll = ScrollOf(h, e);
    RECT tr{2 - scroll, y, rc.right - 2, rc.bottom};
    UINT fmt = DT_NOPREFIX | ((Style(h) & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
    if (Style(h) & ES_CENTER) fmt |= DT_CENTER;
    if (Style(h) & ES_RIGHT) fmt |= DT_RIGHT;
    DrawTextW(hdc, s.c_str(), (int)s.size(), &tr, fmt);
    if (e->focused && !(Style(h) & ES_MULTILINE)) {
        size_t a = SelStart(e), b = SelEnd(e);
        if (a != b) {
            // The whole text is drawn by now; the selected part is covered with the highlight and
            // drawn once more in its own color.
            int x0 = TextX(h, e, a), x1 = TextX(h, e, b);
            RECT sel{x0, y, x1, y + tm.tmHeight};
            user::FillSolid(hdc, sel, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::u16string part = s.substr(a, b - a);
            TextOutW(hdc, x0, y, part.c_str(), (int)part.size());
        } else {
            int x = TextX(h, e, e->caret);
            // The caret is a painted bar one pixel wide, which is why each caret move must
            // invalidate the window.
            user::FillSolid(hdc, RECT{x, y, x + 1, y + tm.tmHeight}, RGB(0, 0, 0));
        }
    }
    SelectObject(hdc, of);
    EndPaint(h, &ps);
}

LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Edit* e = user::State<Edit>(h);
    if (m == WM_NCCREATE) {
        e = user::MakeState<Edit>(h);
        auto* cs = (CREATESTRUCTW*)lp;
        // The name may be a resource ordinal instead of a pointer, and must not be read then. The
        // text is stored without Changed, so creation sends no notices.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = Cased(h, cs->lpszName);
        if (cs->style & ES_MULTILINE) e->limit = 0xFFFFFFFEu;
        return TRUE;
    }
    if (!e) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        MSG* msg = (MSG*)lp;
        // Asking for the message keeps Return in the edit, where the dialog would otherwise press
        // its default button. The message pointer may be null.
        if ((Style(h) & ES_MULTILINE) && (Style(h) & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN &&
            msg->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETTEXT: {
        // Not limited by EM_LIMITTEXT; a change all the same.
        e->text = Cased(h, lp ? (LPCWSTR)lp : u"");
        e->anchor = e->caret = 0;
        e->modified = false;
        Changed(h);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        // The buffer size includes the terminator: "hello" with a size of 4 copies 3 characters
        // and returns 3. The zero size was turned away above because wp - 1 would wrap.
        size_t n = std::min<size_t>(e->text.size(), wp - 1);
        std::copy(e->text.begin(), e->text.begin() + n, (WCHAR*)lp);
        ((WCHAR*)lp)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)e->text.size();
    case WM_SETFONT:
        // Only the handle is stored and nothing here deletes it, so the font must outlive its use
        // by the edit.
        e->font = (HFONT)wp;
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)e->font;
    // Zero asks for the largest limit. A limit below the present length cuts nothing; Replace just
    // finds no room.
    case EM_LIMITTEXT: e->limit = wp ? (size_t)wp : ((Style(h) & ES_MULTILINE) ? 0xFFFFFFFEu : 0x7FFFFFFEu); return 0;
    case EM_GETLIMITTEXT: return (LRESULT)e->limit;
    case EM_SETSEL: {
        // Narrowing to int first makes -1 read as negative on 64-bit too. A negative start drops
        // the selection at the caret, and 0 with -1 selects everything.
        INT_PTR a = (INT_PTR)(int)wp, b = (INT_PTR)(int)lp;
        size_t n = e->text.size();
        if (a < 0) {
            e->anchor = e->caret;
        } else {
            if (b < 0 || (size_t)b > n) b = (INT_PTR)n;
            e->anchor = std::min<size_t>((size_t)a, n);
            e->caret = (size_t)b;
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case EM_GETSEL: {
        DWORD a = (DWORD)SelStart(e), b = (DWORD)SelEnd(e);
        if (wp) *(DWORD*)wp = a;
        if (lp) *(DWORD*)lp = b;
        return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_REPLACESEL: Replace(h, e, lp ? (LPCWSTR)lp : u"", false); return 0;
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wp != 0; return 0;
    case EM_SETREADONLY: {
        LONG_PTR st = GetWindowLongPtrW(h, GWL_STYLE);
        SetWindowLongPtrW(h, GWL_STYLE, wp ? (st | ES_READONLY) : (st & ~(LONG_PTR)ES_READONLY));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        e->password = (WCHAR)wp;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR: return e->password ? e->password : ((Style(h) & ES_PASSWORD) ? u'*' : 0);
    case EM_GETLINECOUNT: return 1 + std::count(e->text.begin(), e->text.end(), u'\n');
    case EM_LINELENGTH: {
        // wParam is a character index: the length of its line.
        size_t at = (int)wp < 0 ? e->caret : std::min<size_t>((size_t)wp, e->text.size());
        size_t a = LineStart(e->text, at), b = LineEnd(e->text, at);
        return (LRESULT)(b - a);
    }
    case EM_GETLINE: {
        // wParam is a line number; the buffer's first WORD its capacity; no terminator.
        if (!lp) return 0;
        // The capacity must be read before the copy, which overwrites it.
        WORD cap = *(WORD*)lp;
        size_t a = 0;
        for (WPARAM line = 0; line < wp; ++line) {
            size_t nl = e->text.find(u'\n', a);
            if (nl == std::u16string::npos) return 0;
            a = nl + 1;
        }
        size_t b = LineEnd(e->text, a);
        size_t n = std::min<size_t>(cap, b - a);
        std::copy(e->text.begin() + a, e->text.begin() + a + n, (WCHAR*)lp);
        return (LRESULT)n;
    }
    case EM_CANUNDO: return e->undo != e->text;
    case EM_UNDO:
        if (e->undo == e->text) return FALSE;
        // Swapping makes a second EM_UNDO bring the undone text back.
        std::swap(e->undo, e->text);
        e->anchor = e->caret = e->text.size();
        Changed(h);
        return TRUE;
    case EM_EMPTYUNDOBUFFER: e->undo = e->text; return 0;
    case EM_SCROLLCARET: return TRUE;
    case EM_GETRECT: {
        if (lp) {
            GetClientRect(h, (RECT*)lp);
            InflateRect((RECT*)lp, -2, 0);
        }
        return 0;
    }
    case WM_CHAR: {
        WCHAR c = (WCHAR)wp;
        if (Style(h) & ES_READONLY) {
            MessageBeep(0);
            return 0;
        }
        if (c == 8) {
            if (SelStart(e) == SelEnd(e)) {
                if (e->caret == 0) return 0;
                // With nothing selected, the character before the caret becomes the selection, and
                // Replace then deletes it.
                e->anchor = e->caret - 1;
            }
            Replace(h, e, u"", true);
            return 0;
        }
        if (c == u'\r' && (Style(h) & ES_MULTILINE)) {
            Replace(h, e, u"\r\n", true);
            return 0;
        }
        // Drops the remaining control characters, among them Return in a single-line edit.
        if (c < 0x20) return 0;
        // Tested after Backspace and Return, so those keys still work in a number edit.
        if ((Style(h) & ES_NUMBER) && (c < u'0' || c > u'9')) {
            // Windows shows a balloon that only digits are allowed.
            MessageBeep(0);
            return 0;
        }
        Replace(h, e, std::u16string(1, c), true);
        return 0;
    }
    case WM_KEYDOWN: {
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        size_t n = e->text.size();
        size_t to = e->caret;
        switch (wp) {
        case VK_LEFT: to = e->caret ? e->caret - 1 : 0; break;
        case VK_RIGHT: to = std::min(n, e->caret + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n; break;
        case VK_DELETE:
            if (Style(h) & ES_READONLY) return 0;
            if (SelStart(e) == SelEnd(e)) {
                if (e->caret >= n) return 0;
                e->anchor = e->caret + 1;
            }
            Replace(h, e, u"", true);
            return 0;
        default: return DefWindowProcW(h, m, wp, lp);
        }
        e->caret = to;
        // With Shift the anchor stays and the selection grows from it: from caret 3, Shift+Left
        // leaves anchor 3 and caret 2.
        if (!shift) e->anchor = to;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        // SetFocus sends notices that can lead the parent to destroy this window.
        if (!IsWindow(h)) return 0;
        e->anchor = e->caret = PosFromX(h, e, (SHORT)LOWORD(lp));
        e->captured = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->captured) {
            // The signed cast matters while the mouse is captured, since x is negative left of the
            // client area.
            e->caret = PosFromX(h, e, (SHORT)LOWORD(lp));
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->captured) {
            e->captured = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        e->anchor = 0;
        e->caret = e->text.size();
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        e->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        user::NotifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focused = false;
        InvalidateRect(h, nullptr, FALSE);
        user::NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
            return TRUE;
        }
        break;
    // Paint fills the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, e); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() { user::RegisterControlClass(u"Edit", EditProc); }
// A global object, so Register is handed over during static initialization and needs no call from
// elsewhere.
user::ClassRegistrar s_reg(Register);

}  // namespace
