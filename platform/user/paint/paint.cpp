// Painting: each top-level window owns a 32-bpp surface the size of the
// window; a window's DC is a memory DC over its root's surface, placed at
// the window's client area and kept within it and its ancestors' clients.
// WM_PAINT, WM_ERASEBKGND and WM_NCPAINT are sent when a window is drawn:
// by UpdateWindow and RedrawWindow, and for a picture (PaintWindowTree).
#include <algorithm>

#include "gdi/app/dc.h"
#include "gdi/app/png_writer.h"
#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {

// Keeps each root window's pixels in a bitmap and drives the messages that fill it. SurfaceOf
// makes the bitmap on demand, WindowDc wraps it in a fresh clipped DC, and GetDC, BeginPaint and
// the frame drawing hand out or use such DCs, which must be deleted afterwards. What needs
// painting is held in three fields of the window, invalid, erase and update, read and written
// under the lock. InvalidateRect sets them, BeginPaint takes and clears them, and Paint walks the
// tree parent first. An empty update rectangle on an invalid window stands for the whole client
// area.
Wnd::~Wnd() {
    if (control && freeControl) freeControl(control);
    if (surface) DeleteObject(surface);
}

namespace {

// The root's surface, made or remade at the window's size.
HBITMAP SurfaceOf(HWND root) {
    WndPtr w = Get(root);
    if (!w) return nullptr;
    RECT r = ScreenRect(root);
    // A bitmap cannot have a zero side, so an empty window gets a surface of at least one pixel
    // each way.
    LONG cx = std::max<LONG>(1, r.right - r.left), cy = std::max<LONG>(1, r.bottom - r.top);
    Guard g(Lock());
    if (w->surface) {
        BITMAP bm{};
        GetObjectW(w->surface, sizeof(bm), &bm);
        if (bm.bmWidth == cx && bm.bmHeight == cy) return w->surface;
        DeleteObject(w->surface);
        w->surface = nullptr;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cx;
    // A negative height makes the rows run top down, matching window coordinates.
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // On failure null is stored, which callers test for, and the next call tries again.
    w->surface = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    return w->surface;
}

// A DC for a window: its client area (or, for the frame, the whole window)
// on the root's surface, limited to what its ancestors show.
HDC WindowDc(HWND hwnd, bool wholeWindow, const RECT* limit) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    HBITMAP surface = SurfaceOf(root);
    if (!surface) return nullptr;
    HDC hdc = gdi::NewMemoryDc(96);
    SelectObject(hdc, surface);
    RECT rootRect = ScreenRect(root);
    POINT origin;
    RECT visible;
    if (wholeWindow) {
        RECT wr = ScreenRect(hwnd);
        origin = POINT{wr.left - rootRect.left, wr.top - rootRect.top};
        visible = RECT{origin.x, origin.y, origin.x + (wr.right - wr.left), origin.y + (wr.bottom - wr.top)};
    } else {
        origin = SurfaceOrigin(hwnd);
        RECT cr;
        GetClientRect(hwnd, &cr);
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        visible = RECT{origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom};
    }
    if (limit) {
        RECT l = *limit;
        // The limit comes in the window's own coordinates and is moved onto the surface before it
        // is intersected.
        OffsetRect(&l, origin.x, origin.y);
        IntersectRect(&visible, &visible, &l);
    }
    // A child may reach outside its parent, so the area is cut down by the client area of each
    // ancestor in turn. If nothing is left, the region is empty and drawing has no effect.
    for (HWND p = GetAncestor(hwnd, GA_PARENT); p; p = GetAncestor(p, GA_PARENT)) {
        POINT po = SurfaceOrigin(p);
        RECT pc;
        GetClientRect(p, &pc);
        OffsetRect(&pc, po.x, po.y);
        IntersectRect(&visible, &visible, &pc);
    }
    gdi::Region rgn(visible);
    gdi::SetDcWindow(hdc, origin, &rgn);
    return hdc;
}

// Draws the frame, then the client area, then the children, so each child lands on top of its
// parent. A hidden window ends the walk for its whole subtree.
void Paint(HWND hwnd, bool all) {
    WndPtr w = Get(hwnd);
    if (!w || !IsWindowVisible(hwnd)) return;
    Send(hwnd, WM_NCPAINT, 1, 0);
    bool needs;
    {
        Guard g(Lock());
        if (all) {
            w->invalid = w->erase = true;
            // An empty rectangle makes BeginPaint use the whole client area.
            w->update = RECT{0, 0, 0, 0};
        }
        // The flag is copied under the lock, and the messages are sent after it is released.
        needs = w->invalid;
    }
    if (needs) {
        Send(hwnd, WM_PAINT, 0, 0);
        Guard g(Lock());
        w->invalid = w->erase =
            false;  // a procedure that did not paint validates nothing on Windows either; it would loop
    }
    std::vector<HWND> kids;
    {
        Guard g(Lock());
        // A copy, because the handlers run below may create or destroy children while the list is
        // being walked.
        kids = w->children;
    }
    // Bottom of the z-order first, so the top child is drawn last.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) Paint(*it, all);
}

}  // namespace

void PaintWindowTree(HWND hwnd) { Paint(hwnd, true); }

// Takes the picture of the root even when hwnd is a child. The surface is filled first, then the
// whole tree is painted again over it.
bool CaptureWindowPng(HWND hwnd, const std::string& path, std::string* error) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (!root) {
        if (error) *error = "no such window";
        return false;
    }
    HBITMAP surface = SurfaceOf(root);
    if (!surface) {
        if (error) *error = "no surface";
        return false;
    }
    {
        HDC hdc = gdi::NewMemoryDc(96);
        HGDIOBJ old = SelectObject(hdc, surface);
        RECT r = ScreenRect(root);
        RECT all{0, 0, r.right - r.left, r.bottom - r.top};
        // Covers what is left of earlier drawing, so areas no window paints come out in one known
        // colour.
        FillRect(hdc, &all, GetSysColorBrush(COLOR_APPWORKSPACE));
        SelectObject(hdc, old);
        DeleteDC(hdc);
    }
    bool visible = IsWindowVisible(root);
    if (!visible) {
        // A picture shows the window as it would look shown.
        WndPtr w = Get(root);
        Guard g(Lock());
        // The bit is set directly in the style, without showing the window or telling it, because
        // Paint skips hidden windows.
        w->style |= WS_VISIBLE;
    }
    Paint(root, true);
    if (!visible) {
        // Looked up again, since a handler run during painting may have destroyed the window.
        WndPtr w = Get(root);
        if (w) {
            Guard g(Lock());
            w->style &= ~WS_VISIBLE;
        }
    }
    return gdi::WriteBitmapPng(surface, path, error);
}

HBITMAP SurfaceBitmap(HWND root) { return SurfaceOf(root); }

// The frame and caption of a window, and the borders of a child.
void DrawNonClient(HWND hwnd) {
    WndPtr w = Get(hwnd);
    if (!w) return;
    DWORD style, ex;
    std::u16string text;
    bool active;
    {
        Guard g(Lock());
        // The fields are copied under the lock so that the drawing below can run without it.
        style = w->style;
        ex = w->exStyle;
        text = w->text;
    }
    active = GetActiveWindow() == GetAncestor(hwnd, GA_ROOT);
    RECT in = FrameInsets(style, ex);
    // Without insets there is no frame, and the client area covers the window.
    if (in.left == 0 && in.top == 0) return;
    HDC hdc = WindowDc(hwnd, true, nullptr);
    if (!hdc) return;
    RECT wr = ScreenRect(hwnd);
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    bool child = (style & WS_CHILD) != 0;
    if (!child) {
        FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
        DrawFlatFrame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a bare
        // border is not a caption.
        if ((style & WS_CAPTION) == WS_CAPTION) {
            // The side border's width also serves as the border above the caption. With insets of
            // 3 left and right and 22 on top, a window 200 wide gets a caption from (3, 3) to
            // (197, 22).
            RECT cap{in.left, in.left, r.right - in.right, in.top};
            FillSolid(hdc, cap, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
            LOGFONTW lf{};
            lf.lfHeight = -12;
            lf.lfWeight = FW_BOLD;
            lf.lfCharSet = SHIFTJIS_CHARSET;
            const char16_t face[] = u"ＭＳ Ｐゴシック";
            // The array's end includes the terminating zero, so the face name is closed.
            std::copy(std::begin(face), std::end(face), lf.lfFaceName);
            HFONT f = CreateFontIndirectW(&lf);
            SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
            SetBkMode(hdc, TRANSPARENT);
            RECT tr = cap;
            tr.left += 6;
            HGDIOBJ of = SelectObject(hdc, f);
            // DT_NOPREFIX keeps an '&' in a window title as it is.
            DrawTextW(hdc, text.c_str(), (int)text.size(), &tr,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            SelectObject(hdc, of);
            DeleteObject(f);
            if (style & WS_SYSMENU) {
                // The close box: a cross.
                int s = cap.bottom - cap.top - 6;
                RECT b{cap.right - s - 3, cap.top + 3, cap.right - 3, cap.top + 3 + s};
                FillSolid(hdc, b, GetSysColor(COLOR_BTNFACE));
                HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
                HGDIOBJ op = SelectObject(hdc, pen);
                MoveToEx(hdc, b.left + 4, b.top + 4, nullptr);
                LineTo(hdc, b.right - 4, b.bottom - 4);
                MoveToEx(hdc, b.right - 5, b.top + 4, nullptr);
                LineTo(hdc, b.left + 3, b.bottom - 4);
                SelectObject(hdc, op);
                DeleteObject(pen);
            }
        }
    } else {
        COLORREF c = GetSysColor((ex & WS_EX_CLIENTEDGE) ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME);
        // One ring for each pixel of border width: the outermost takes the edge colour, and those
        // inside it take the window colour.
        for (int i = 0; i < in.left; ++i) {
            RECT f{i, i, r.right - i, r.bottom - i};
            DrawFlatFrame(hdc, f, i == 0 ? c : GetSysColor(COLOR_WINDOW));
        }
    }
    DeleteDC(hdc);
}

}  // namespace user

using namespace user;

WINBASEAPI HDC WINAPI GetDC(HWND hWnd) {
    if (!hWnd || !IsWindow(hWnd)) {
        if (hWnd) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The screen: a memory DC of its own size would be large; one pixel
        // serves what callers ask of a screen DC (its caps and fonts).
        return CreateCompatibleDC(nullptr);
    }
    return WindowDc(hWnd, false, nullptr);
}

WINBASEAPI HDC WINAPI GetWindowDC(HWND hWnd) {
    // GetDC sorts out both cases: null gives the screen DC, a dead handle sets the error.
    if (!IsWindow(hWnd)) return GetDC(hWnd);
    return WindowDc(hWnd, true, nullptr);
}

// Each GetDC or GetWindowDC call makes a new DC, so releasing it deletes it and nothing selected
// in it carries over.
WINBASEAPI int WINAPI ReleaseDC(HWND, HDC hDC) { return DeleteDC(hDC) ? 1 : 0; }

WINBASEAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    WndPtr w = Get(hWnd);
    if (!w || !ps) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    RECT cr;
    GetClientRect(hWnd, &cr);
    bool erase;
    RECT update;
    {
        Guard g(Lock());
        erase = w->erase || w->invalid;
        update = IsRectEmpty(&w->update) ? cr : w->update;
        // Cleared before WM_ERASEBKGND goes out, so an invalidation made by that handler is
        // recorded anew.
        w->invalid = w->erase = false;
        w->update = RECT{0, 0, 0, 0};
    }
    // The update rectangle was stored as given and may reach outside the client area.
    IntersectRect(&update, &update, &cr);
    HDC hdc = WindowDc(hWnd, false, &update);
    ps->hdc = hdc;
    ps->rcPaint = update;
    ps->fErase = TRUE;
    // A nonzero answer means the background was drawn, so fErase turns FALSE; zero leaves the
    // erasing to the painter.
    if (erase && hdc && IsWindow(hWnd)) ps->fErase = Send(hWnd, WM_ERASEBKGND, (WPARAM)hdc, 0) ? FALSE : TRUE;
    return hdc;
}

// Frees the DC made by BeginPaint; the update state was already cleared there.
WINBASEAPI BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) DeleteDC(ps->hdc);
    return TRUE;
}

// Only records what is to be drawn; no message is sent from here. A null rectangle means the whole
// client area.
WINBASEAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* r, BOOL erase) {
    if (!hWnd) return TRUE;  // the whole screen
    WndPtr w = Get(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT cr;
    GetClientRect(hWnd, &cr);
    Guard g(Lock());
    RECT add = r ? *r : cr;
    // Updates are kept as one bounding box: (0,0)-(10,10) and (20,20)-(30,30) become
    // (0,0)-(30,30). When the window was valid, the stored rectangle is stale and is replaced.
    if (w->invalid)
        UnionRect(&w->update, &w->update, &add);
    else
        w->update = add;
    w->invalid = true;
    // Once asked for, erasing stays asked for, even if later calls pass FALSE.
    if (erase) w->erase = true;
    return TRUE;
}

WINBASEAPI BOOL WINAPI ValidateRect(HWND hWnd, const RECT*) {
    WndPtr w = Get(hWnd);
    if (!w) return FALSE;
    Guard g(Lock());
    w->invalid = w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    return TRUE;
}

// r may be null when the caller needs just the answer. The state is left as it was, so asking does
// not validate.
WINBASEAPI BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT r, BOOL) {
    WndPtr w = Get(hWnd);
    if (!w) return FALSE;
    Guard g(Lock());
    if (r) {
        if (!w->invalid)
            *r = RECT{0, 0, 0, 0};
        else if (IsRectEmpty(&w->update))
            GetClientRect(hWnd, r);
        else
            *r = w->update;
    }
    return w->invalid ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI UpdateWindow(HWND hWnd) {
    WndPtr w = Get(hWnd);
    if (!w) return FALSE;
    bool invalid;
    {
        Guard g(Lock());
        invalid = w->invalid;
    }
    // WM_PAINT goes to this window alone, not to its frame or children, and a hidden one stays
    // invalid for later.
    if (invalid && IsWindowVisible(hWnd)) Send(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

WINBASEAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* r, HRGN, UINT flags) {
    if (!IsWindow(hWnd)) return FALSE;
    if (flags & RDW_INVALIDATE) InvalidateRect(hWnd, r, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW) {
        // The walk redraws frames too, but sends WM_PAINT only to windows whose own invalid flag
        // is set.
        if (flags & RDW_ALLCHILDREN)
            Paint(hWnd, false);
        else
            UpdateWindow(hWnd);
    }
    return TRUE;
}
