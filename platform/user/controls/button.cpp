// The button class: push and default push buttons, check boxes (plain,
// automatic, three-state), radio buttons, group boxes and owner-drawn
// buttons. A click or the space bar sends BN_CLICKED after an automatic
// button has changed its state; BM_SETCHECK and BM_SETSTATE send nothing.
#include <algorithm>

#include "user/user_class.h"

namespace {

// Draws and runs the button kinds from one window procedure, with the style's type bits read
// afresh on each message to choose the behaviour. Mouse and space bar first set pushed, which is
// just the look; the release leads to Clicked, which changes automatic buttons and then tells the
// parent. Check changes pass through SetCheckState, whether from a click or from BM_SETCHECK, so
// the limits on states and the radio tab stop hold for both. The parent's handler may destroy the
// button, so telling it is the last step of a click.
struct Button {
    UINT check = BST_UNCHECKED;
    bool pushed = false;  // held down by the mouse or the space bar
    bool focused = false;
    bool captured = false;
    bool spaceDown = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
    WPARAM imageType = IMAGE_BITMAP;
};

// An icon or bitmap centred in rc (BS_ICON, BS_BITMAP).
void PaintImage(HDC hdc, Button* b, RECT rc) {
    // Both branches centre the picture by its own size and do not scale it; one larger than rc
    // spills over evenly on both sides.
    int cx, cy;
    if (b->imageType == IMAGE_ICON) {
        ICONINFO ii{};
        if (!GetIconInfo((HICON)b->image, &ii)) return;
        BITMAP bm{};
        GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof(bm), &bm);
        cx = bm.bmWidth;
        cy = bm.bmHeight;
        // GetIconInfo makes new bitmaps that belong to the caller, so they have to be deleted on
        // each paint. The icon itself stays with whoever set it.
        DeleteObject(ii.hbmMask);
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        DrawIconEx(hdc, (rc.left + rc.right - cx) / 2, (rc.top + rc.bottom - cy) / 2, (HICON)b->image, cx, cy, 0,
                   nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    // Fails when the handle is not a bitmap, and then nothing is drawn.
    if (!GetObjectW(b->image, sizeof(bm), &bm)) return;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, b->image);
    BitBlt(hdc, (rc.left + rc.right - bm.bmWidth) / 2, (rc.top + rc.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
           mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before the DC is deleted, and a bitmap still selected
    // there could not be selected at the next paint.
    SelectObject(mem, old);
    DeleteDC(mem);
}

DWORD Type(HWND h) { return (DWORD)GetWindowLongPtrW(h, GWL_STYLE) & BS_TYPEMASK; }

bool IsCheck(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

void SetCheckState(HWND h, Button* b, UINT state) {
    DWORD t = Type(h);
    // Push buttons, group boxes and owner-drawn buttons have no check state, so the request is
    // ignored.
    if (!IsCheck(t) && !IsRadio(t)) return;
    // A two-state button asked for the third state becomes checked. Values above the third state
    // become unchecked.
    if (state == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) state = BST_CHECKED;
    if (state > BST_INDETERMINATE) state = BST_UNCHECKED;
    b->check = state;
    // A checked radio button is the group's tab stop.
    if (IsRadio(t)) {
        LONG_PTR st = GetWindowLongPtrW(h, GWL_STYLE);
        // Tab thus enters a radio group at its checked button; clearing the check takes the tab
        // stop away again.
        LONG_PTR ns = state ? (st | WS_TABSTOP) : (st & ~(LONG_PTR)WS_TABSTOP);
        if (ns != st) SetWindowLongPtrW(h, GWL_STYLE, ns);
    }
    InvalidateRect(h, nullptr, FALSE);
}

// What a completed click does: automatic buttons change first, then the
// parent hears BN_CLICKED.
void Clicked(HWND h, Button* b) {
    DWORD t = Type(h);
    if (t == BS_AUTOCHECKBOX) SetCheckState(h, b, b->check ? BST_UNCHECKED : BST_CHECKED);
    // Runs unchecked, checked, indeterminate and back: 0, 1, 2, 0.
    if (t == BS_AUTO3STATE) SetCheckState(h, b, (b->check + 1) % 3);
    if (t == BS_AUTORADIOBUTTON) {
        SetCheckState(h, b, BST_CHECKED);
        HWND parent = GetParent(h);
        // The search goes round the group and comes back to h, which ends the loop. Clearing the
        // others by message lets each one drop its own tab stop and repaint.
        for (HWND o = GetNextDlgGroupItem(parent, h, FALSE); o && o != h; o = GetNextDlgGroupItem(parent, o, FALSE)) {
            if (Type(o) == BS_AUTORADIOBUTTON) SendMessageW(o, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        // The messages above ran other windows' procedures, so the button may be gone by now.
        if (!IsWindow(h)) return;
    }
    // Also reached by the non-automatic kinds, whose check state has not changed; their parent has
    // to set it with BM_SETCHECK.
    user::NotifyParent(h, BN_CLICKED);
}

// Tells the dialog manager what kind of button this is, which it needs to move the default button
// and to step through radio groups. Check boxes get the plain DLGC_BUTTON.
UINT DlgCode(DWORD t) {
    switch (t) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW:
    case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    }
    return DLGC_BUTTON;
}

void PaintCheckMark(HDC hdc, const RECT& box, UINT state) {
    COLORREF ink = state == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    HPEN pen = CreatePen(PS_SOLID, 2, ink);
    HGDIOBJ op = SelectObject(hdc, pen);
    // Offsets inside the 13-pixel box that Paint draws; a different box size needs new points
    // here.
    MoveToEx(hdc, box.left + 3, box.top + 6, nullptr);
    LineTo(hdc, box.left + 5, box.top + 9);
    LineTo(hdc, box.left + 10, box.top + 3);
    SelectObject(hdc, op);
    DeleteObject(pen);
}

void Paint(HWND h, Button* b) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    DWORD t = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(h);
    WCHAR text[512];
    GetWindowTextW(h, text, 512);
    HFONT font = b->font ? b->font : user::DefaultFont();
    // The parent draws everything, told of the pushed, focused and disabled states through
    // itemState. EndPaint still has to run before the early return.
    if (t == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = hdc;
        dis.rcItem = rc;
        SendMessageW(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        EndPaint(h, &ps);
        return;
    }
    // BS_PUSHLIKE gives a check box or radio button the look of a push button; its type, and so
    // its clicking, stays the same.
    bool push = t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || (style & BS_PUSHLIKE);
    // The parent chooses the brush and may set colours on the DC. The brush is not created here,
    // so it is not deleted below.
    HBRUSH bg = user::ControlColor(h, hdc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    SetBkMode(hdc, TRANSPARENT);
    if (push) {
        user::FillSolid(hdc, rc, GetSysColor(COLOR_BTNFACE));
        bool def = t == BS_DEFPUSHBUTTON;
        user::DrawFlatFrame(hdc, rc, GetSysColor(def ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
        if (def) {
            RECT in = rc;
            InflateRect(&in, -1, -1);
            user::DrawFlatFrame(hdc, in, GetSysColor(COLOR_HIGHLIGHT));
        }
        RECT tr = rc;
        // A push-like check box stays sunken while checked. The label moves one pixel right and
        // down to go with the sunken face.
        if (b->pushed || (b->check && (style & BS_PUSHLIKE))) {
            RECT in = rc;
            InflateRect(&in, -2, -2);
            user::FillSolid(hdc, in, GetSysColor(COLOR_3DLIGHT));
            OffsetRect(&tr, 1, 1);
        }
        // The picture needs both the handle and the style bit; with either one lacking the text is
        // drawn.
        if (b->image && (style & (BS_ICON | BS_BITMAP)))
            PaintImage(hdc, b, tr);
        else
            user::DrawLabel(hdc, font, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
        if (b->focused) {
            RECT f = rc;
            InflateRect(&f, -3, -3);
            DrawFocusRect(hdc, &f);
        }
    } else if (t == BS_GROUPBOX) {
        HGDIOBJ of = SelectObject(hdc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(hdc, &tm);
        SelectObject(hdc, of);
        RECT frame = rc;
        // The frame starts half a text line down, so the caption sits across its top edge: with a
        // 16-pixel font the line is at 8.
        frame.top += tm.tmHeight / 2;
        user::DrawFlatFrame(hdc, frame, GetSysColor(COLOR_BTNSHADOW));
        if (text[0]) {
            RECT tr{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
            RECT calc = tr;
            HGDIOBJ of2 = SelectObject(hdc, font);
            DrawTextW(hdc, text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
            SelectObject(hdc, of2);
            // Wipes the frame line behind the caption, 2 pixels wider on each side but no further
            // than the text area. This has to come after the frame and before the label.
            RECT behind{calc.left - 2, calc.top, std::min(calc.right + 2, tr.right), calc.bottom};
            FillRect(hdc, &behind, bg);
            user::DrawLabel(hdc, font, text, tr, DT_SINGLELINE, enabled);
        }
    } else {
        FillRect(hdc, &rc, bg);
        const int box = 13;
        bool leftText = (style & BS_LEFTTEXT) != 0;
        // Centres the box in the height: a button 21 high puts it 4 pixels down.
        int top = rc.top + ((rc.bottom - rc.top) - box) / 2;
        RECT br =
            leftText ? RECT{rc.right - box, top, rc.right, top + box} : RECT{rc.left, top, rc.left + box, top + box};
        COLORREF frameColor = GetSysColor(enabled ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
        if (IsRadio(t)) {
            HBRUSH white = CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
            HPEN pen = CreatePen(PS_SOLID, 1, frameColor);
            HGDIOBJ ob = SelectObject(hdc, white), op = SelectObject(hdc, pen);
            Ellipse(hdc, br.left, br.top, br.right, br.bottom);
            if (b->check) {
                HBRUSH dot = CreateSolidBrush(RGB(0, 0, 0));
                SelectObject(hdc, dot);
                // Four pixels in on each side of the 13-pixel circle leaves a dot of 5.
                Ellipse(hdc, br.left + 4, br.top + 4, br.right - 4, br.bottom - 4);
                // The dot brush has to be out of the DC before it can be deleted.
                SelectObject(hdc, white);
                DeleteObject(dot);
            }
            SelectObject(hdc, ob);
            SelectObject(hdc, op);
            DeleteObject(white);
            DeleteObject(pen);
        } else {
            user::FillSolid(hdc, br, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
            user::DrawFlatFrame(hdc, br, frameColor);
            if (b->check) PaintCheckMark(hdc, br, b->check);
        }
        RECT tr =
            leftText ? RECT{rc.left, rc.top, br.left - 4, rc.bottom} : RECT{br.right + 4, rc.top, rc.right, rc.bottom};
        UINT fmt = (style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
        user::DrawLabel(hdc, font, text, tr, fmt, enabled);
        if (b->focused && text[0]) {
            RECT calc = tr;
            HGDIOBJ of = SelectObject(hdc, font);
            DrawTextW(hdc, text, -1, &calc, fmt | DT_CALCRECT);
            SelectObject(hdc, of);
            // The measured rectangle gives the text's size, while the label is centred in tr, so
            // the focus rectangle is moved down by half the spare height. Multi-line text starts
            // at the top and needs no shift.
            int dy = (fmt & DT_VCENTER) ? ((tr.bottom - tr.top) - (calc.bottom - calc.top)) / 2 : 0;
            RECT f{calc.left - 1, tr.top + dy - 1, calc.right + 1, tr.top + dy + (calc.bottom - calc.top) + 1};
            DrawFocusRect(hdc, &f);
        }
    }
    EndPaint(h, &ps);
}

bool Inside(HWND h, LPARAM lp) {
    RECT rc;
    GetClientRect(h, &rc);
    // The casts keep the sign: with the mouse captured, a pointer one pixel left of the button
    // arrives as 65535 and has to be read as -1.
    POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
    return PtInRect(&rc, p);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Button* b = user::State<Button>(h);
    if (m == WM_NCCREATE) b = user::MakeState<Button>(h);
    if (!b) return DefWindowProcW(h, m, wp, lp);
    DWORD t = Type(h);
    switch (m) {
    case WM_GETDLGCODE: return DlgCode(t);
    case WM_SETFONT:
        b->font = (HFONT)wp;
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)b->font;
    case WM_NCHITTEST:
        // Lets the mouse through to whatever lies beneath the frame, such as the controls it
        // surrounds.
        if (t == BS_GROUPBOX) return HTTRANSPARENT;
        break;
    case BM_GETCHECK: return (IsCheck(t) || IsRadio(t)) ? b->check : 0;
    case BM_SETCHECK: SetCheckState(h, b, (UINT)wp); return 0;
    case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        b->pushed = wp != 0;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR st = GetWindowLongPtrW(h, GWL_STYLE);
        // Replaces the type bits alone; flags such as BS_NOTIFY or BS_LEFTTEXT in wp are ignored
        // and the present ones are kept.
        SetWindowLongPtrW(h, GWL_STYLE, (st & ~(LONG_PTR)BS_TYPEMASK) | (wp & BS_TYPEMASK));
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case BM_SETIMAGE: {
        // The old picture goes back to the sender and is not deleted here, so the sender has to
        // free it when it is no longer needed.
        HANDLE old = b->image;
        b->image = (HANDLE)lp;
        b->imageType = wp;
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)old;
    }
    case BM_GETIMAGE: return (LRESULT)b->image;
    case BM_CLICK: {
        // As a person's click: down and up inside the button.
        RECT rc;
        GetClientRect(h, &rc);
        LPARAM at = MAKELONG(rc.right / 2, rc.bottom / 2);
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (IsWindow(h)) SendMessageW(h, WM_LBUTTONUP, 0, at);
        return 0;
    }
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN.
    // Falling through makes it a press too, so quick clicking loses no clicks.
    case WM_LBUTTONDBLCLK:
        if (IsRadio(t) || t == BS_OWNERDRAW || (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY)) {
            user::NotifyParent(h, BN_DOUBLECLICKED);
            if (!IsWindow(h)) return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (t == BS_GROUPBOX) return 0;
        if (GetFocus() != h) SetFocus(h);
        if (!IsWindow(h)) return 0;
        // Capture brings the moves and the release here even when the pointer has left the button.
        SetCapture(h);
        b->captured = true;
        b->pushed = true;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (b->captured) {
            bool in = Inside(h, lp);
            // The button springs up when the pointer slides off and goes down again when it
            // returns. Comparing first avoids a repaint for each move.
            if (in != b->pushed) {
                b->pushed = in;
                InvalidateRect(h, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press that began here is not a click.
        if (!b->captured) return 0;
        bool in = Inside(h, lp);
        b->captured = false;
        b->pushed = false;
        ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        // Letting go outside the button cancels the click.
        if (in && IsWindow(h)) Clicked(h, b);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Clears the press when another window takes the capture, so that a later release does
        // nothing. lp is the window gaining it.
        if ((HWND)lp != h) {
            b->captured = false;
            b->pushed = false;
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && t != BS_GROUPBOX) {
            b->spaceDown = true;
            b->pushed = true;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_KEYUP:
        // The space bar has to have gone down here as well: if the focus arrived while it was
        // held, letting it go does not click.
        if (wp == VK_SPACE && b->spaceDown) {
            b->spaceDown = false;
            b->pushed = false;
            InvalidateRect(h, nullptr, FALSE);
            Clicked(h, b);
            return 0;
        }
        break;
    case WM_CHAR:
        // The key down and up have already dealt with the space bar, so its character goes no
        // further.
        if (wp == u' ') return 0;
        break;
    case WM_SETFOCUS:
        b->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY) user::NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focused = false;
        // Losing the focus calls off a space bar press that has not been let go.
        b->spaceDown = false;
        // WM_CAPTURECHANGED then clears captured, which calls off a mouse press in the same way.
        if (b->captured) ReleaseCapture();
        b->pushed = false;
        InvalidateRect(h, nullptr, FALSE);
        if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY) user::NotifyParent(h, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETTEXT: return user::SetTextAndRedraw(h, wp, lp);
    // Paint covers what it needs with its own brushes, so the background is reported as already
    // erased to avoid flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, b); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() { user::RegisterControlClass(u"Button", ButtonProc); }
user::ClassRegistrar s_reg(Register);

}  // namespace
