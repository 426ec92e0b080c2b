// The static class: text (left, centred, right, without word wrap),
// icons and bitmaps (from a template's ordinal or STM_SETIMAGE), owner
// drawing, rectangles and frames. Without SS_NOTIFY it is transparent to
// the mouse; with it, a click sends STN_CLICKED.
#include "user/user_class.h"

namespace {

// Draws and answers for the static control, whose style's type value decides whether it shows
// text, an image, a plain shape or what its parent draws. An image named at creation is loaded in
// WM_NCCREATE, and WM_CREATE then fits the window to it; STM_SETIMAGE and STM_SETICON repeat that
// fitting later. Paint reads the font and image handles from the state. Both are borrowed: this
// code deletes neither, so they must outlive their use here.
struct Static {
    HFONT font = nullptr;
    HANDLE image = nullptr;  // an icon or a bitmap, by the type
};

// The type is a number, not a set of flags: SS_CENTER is 1, SS_RIGHT 2 and SS_ICON 3, so it has to
// be compared whole.
DWORD Type(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE) & SS_TYPEMASK; }

// The icon's own size in pixels; false for a handle that is no icon.
bool IconSize(HICON icon, int* cx, int* cy) {
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii)) return false;
    BITMAP bm{};
    // An icon without a colour bitmap keeps two masks stacked in one, so its height is halved: a
    // 32 x 64 mask means a 32 x 32 icon.
    GetObjectW(ii.hbmMask, sizeof(bm), &bm);
    *cx = bm.bmWidth;
    *cy = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    // GetIconInfo makes new bitmaps that belong to the caller; without these deletes each paint of
    // an icon would leak them.
    DeleteObject(ii.hbmMask);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    return true;
}

void FitToImage(HWND h, HANDLE image, DWORD type) {
    DWORD style = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    // With either style the control keeps its size and the image is centred or stretched in it.
    // Without an image there is nothing to fit.
    if (!image || (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) return;
    int cx = 0, cy = 0;
    if (type == SS_ICON) {
        if (!IconSize((HICON)image, &cx, &cy)) return;
    } else {
        BITMAP bm{};
        // A handle that is no bitmap leaves the control's size alone.
        if (!GetObjectW(image, sizeof(bm), &bm)) return;
        cx = bm.bmWidth;
        cy = bm.bmHeight;
    }
    SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND h, Static* s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    // Past this point every case leaves through the end of the switch, so EndPaint is reached.
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    DWORD t = style & SS_TYPEMASK;
    bool enabled = IsWindowEnabled(h);
    switch (t) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = enabled ? 0 : ODS_DISABLED;
        dis.hwndItem = h;
        dis.hDC = hdc;
        dis.rcItem = rc;
        // Sent, so the structure on the stack and the DC stay valid while the parent draws.
        SendMessageW(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        break;
    }
    case SS_BLACKRECT: user::FillSolid(hdc, rc, GetSysColor(COLOR_3DDKSHADOW)); break;
    case SS_GRAYRECT: user::FillSolid(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: user::FillSolid(hdc, rc, GetSysColor(COLOR_BTNHIGHLIGHT)); break;
    case SS_BLACKFRAME: user::DrawFlatFrame(hdc, rc, GetSysColor(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: user::DrawFlatFrame(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: user::DrawFlatFrame(hdc, rc, GetSysColor(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDHORZ:
        // A line one pixel high at the top edge, however tall the control is.
        user::FillSolid(hdc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, GetSysColor(COLOR_BTNSHADOW));
        break;
    case SS_ETCHEDVERT:
        user::FillSolid(hdc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, GetSysColor(COLOR_BTNSHADOW));
        break;
    case SS_ETCHEDFRAME: user::DrawFlatFrame(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_ICON:
    case SS_BITMAP: {
        HBRUSH bg = user::ControlColor(h, hdc, WM_CTLCOLORSTATIC);
        // Filled before the image is looked at, so a control whose image was removed is cleared
        // too.
        FillRect(hdc, &rc, bg);
        if (!s->image) break;
        if (t == SS_ICON) {
            // The icon at its own size (a 16 x 16 or a wide one stays so);
            // SS_REALSIZECONTROL stretches it over the control instead.
            int cx = 0, cy = 0;
            if (!IconSize((HICON)s->image, &cx, &cy)) break;
            int x = 0, y = 0;
            if (style & SS_REALSIZECONTROL) {
                cx = rc.right;
                cy = rc.bottom;
            } else if (style & SS_CENTERIMAGE) {
                // A 32 x 32 icon in a 100 x 40 control lands at 34, 4. A larger icon gets a
                // negative start and is cut evenly on both sides.
                x = (rc.right - cx) / 2;
                y = (rc.bottom - cy) / 2;
            }
            DrawIconEx(hdc, x, y, (HICON)s->image, cx, cy, 0, nullptr, DI_NORMAL);
        } else {
            BITMAP bm{};
            GetObjectW(s->image, sizeof(bm), &bm);
            HDC mem = CreateCompatibleDC(hdc);
            HGDIOBJ old = SelectObject(mem, s->image);
            int x = (style & SS_CENTERIMAGE) ? (rc.right - bm.bmWidth) / 2 : 0;
            int y = (style & SS_CENTERIMAGE) ? (rc.bottom - bm.bmHeight) / 2 : 0;
            BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            // The bitmap must leave the memory DC before that is deleted, because a bitmap can be
            // selected into just one DC at a time.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        break;
    }
    default: {
        HBRUSH bg = user::ControlColor(h, hdc, WM_CTLCOLORSTATIC);
        FillRect(hdc, &rc, bg);
        // Text beyond 1023 characters is not drawn.
        WCHAR text[1024];
        GetWindowTextW(h, text, 1024);
        UINT fmt = DT_WORDBREAK;
        if (t == SS_CENTER) fmt |= DT_CENTER;
        if (t == SS_RIGHT) fmt |= DT_RIGHT;
        // Replaces the flags instead of adding to them, which drops the word break; these two
        // types are left aligned.
        if (t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP) fmt = DT_SINGLELINE;
        // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred text gives up
        // wrapping. This has to come after the type's flags are chosen.
        if (style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
        if (style & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
        // The colours ControlColor's exchange left in the DC, grey when disabled.
        HGDIOBJ of = SelectObject(hdc, s->font ? (HGDIOBJ)s->font : (HGDIOBJ)user::DefaultFont());
        // Keeps the text from painting boxes over the background just filled.
        SetBkMode(hdc, TRANSPARENT);
        // Set after ControlColor, so that grey wins over a text colour chosen by the parent.
        if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(hdc, text, -1, &rc, fmt);
        SelectObject(hdc, of);
    }
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Static* s = user::State<Static>(h);
    if (m == WM_NCCREATE) {
        s = user::MakeState<Static>(h);
        auto* cs = (CREATESTRUCTW*)lp;
        // Taken from the creation data, which also holds the name that may refer to an image.
        DWORD t = (DWORD)cs->style & SS_TYPEMASK;
        LPCWSTR name = cs->lpszName;
        if (t == SS_ICON || t == SS_BITMAP) {
            // The template names the image: 0xFFFF and an ordinal, or a name.
            LPCWSTR res = nullptr;
            if (name && name[0] == 0xFFFF)
                res = MAKEINTRESOURCEW(name[1]);
            else if (name && name[0])
                res = name;
            if (res)
                s->image =
                    t == SS_ICON ? (HANDLE)LoadIconW(cs->hInstance, res) : (HANDLE)LoadBitmapW(cs->hInstance, res);
            // For these types the name refers to an image and is not text to show. A copy with
            // that field replaced goes to the default procedure, and the caller's structure stays
            // unchanged.
            CREATESTRUCTW copy = *cs;
            copy.lpszName = u"";
            return DefWindowProcW(h, m, wp, (LPARAM)&copy);
        }
        return DefWindowProcW(h, m, wp, lp);
    }
    if (!s) return DefWindowProcW(h, m, wp, lp);
    DWORD style = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    switch (m) {
    case WM_CREATE: {
        DWORD t = Type(h);
        // The image was loaded in WM_NCCREATE; the resize waits until here, when the window has
        // been set up.
        if (t == SS_ICON || t == SS_BITMAP) FitToImage(h, s->image, t);
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    // HTTRANSPARENT passes the mouse on to the window beneath, so the click cases below are
    // normally reached just with SS_NOTIFY.
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_SETFONT:
        // The handle is stored, not the font, so the caller must keep it alive. Null makes Paint
        // use the default font.
        s->font = (HFONT)wp;
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    case STM_SETICON:
    case STM_SETIMAGE: {
        // The earlier handle goes back to the caller, who decides whether to destroy it.
        HANDLE old = s->image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. How it is read depends
        // on the control's style, not on the type given with the message.
        s->image = (HANDLE)(m == STM_SETICON ? wp : lp);
        DWORD t = Type(h);
        if (t == SS_ICON || t == SS_BITMAP) FitToImage(h, s->image, t);
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)old;
    }
    case STM_GETICON:
    case STM_GETIMAGE: return (LRESULT)s->image;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY) user::NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY) user::NotifyParent(h, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        if (style & SS_NOTIFY) user::NotifyParent(h, wp ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_SETTEXT: return user::SetTextAndRedraw(h, wp, lp);
    // The text and image cases of Paint fill the background themselves with the brush from the
    // parent.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() { user::RegisterControlClass(u"Static", StaticProc); }
user::ClassRegistrar s_reg(Register);

}  // namespace
