// Image lists: a row of equal-sized images kept as icons (colour and mask),
// drawn with DrawIconEx. Icons added are copied, so the caller may destroy
// its own; bitmaps added are cut into images of the list's width.
#include <commctrl.h>

#include <vector>

// An image list is a heap object whose address is the HIMAGELIST handle. It owns the icons in
// images and destroys them itself. A slot may be null after ImageList_SetImageCount has grown the
// list, so an index in range does not promise an icon.
struct _IMAGELIST {
    DWORD magic = 0x4C4D4951;  // "QIML"
    int cx = 16, cy = 16;
    UINT flags = 0;
    std::vector<HICON> images;
    COLORREF bk = CLR_NONE;
    // Holds image index plus one, so that the zero fill means no overlay. Slots 1 to 15 are used,
    // the range that ImageList_SetOverlayImage accepts.
    int overlay[16] = {};
};

namespace {

// Reads magic through the pointer, so a handle that is not null must point at readable memory.
bool Valid(HIMAGELIST h) { return h && h->magic == 0x4C4D4951; }

// A copy of an icon; DrawIconEx scales it to the list's size when drawn.
HICON Fitted(HIMAGELIST, HICON icon) { return CopyIcon(icon); }

// Slices of a bitmap as icons; mask bits set where the image is clear.
int AddSlices(HIMAGELIST h, HBITMAP image, HBITMAP maskBm, bool byColor, COLORREF key) {
    BITMAP bm{};
    // Nothing has been created yet at this point, so returning needs no cleanup. A bitmap narrower
    // than one image is refused, not padded.
    if (!Valid(h) || !image || !GetObjectW(image, sizeof(bm), &bm) || bm.bmWidth < h->cx) return -1;
    int first = (int)h->images.size();
    HDC screen = GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen);
    HDC msrc = CreateCompatibleDC(screen);
    HDC dst = CreateCompatibleDC(screen);
    HGDIOBJ os = SelectObject(src, image);
    HGDIOBJ om = maskBm ? SelectObject(msrc, maskBm) : nullptr;
    // A remainder narrower than cx is dropped: a bitmap 70 wide in a list 16 wide gives images at
    // x 0, 16, 32 and 48, and the last 6 columns are ignored.
    for (int x = 0; x + h->cx <= bm.bmWidth; x += h->cx) {
        HBITMAP color = CreateCompatibleBitmap(screen, h->cx, h->cy);
        HBITMAP mask = CreateBitmap(h->cx, h->cy, 1, 1, nullptr);
        // od is the bitmap the DC was born with. Keep this first result, because the later
        // selection of the mask returns the colour bitmap instead.
        HGDIOBJ od = SelectObject(dst, color);
        BitBlt(dst, 0, 0, h->cx, h->cy, src, x, 0, SRCCOPY);
        SelectObject(dst, mask);
        // CreateBitmap with no bits leaves the contents undefined. Black, or 0, means opaque, so
        // without a mask or a key colour the whole image is drawn.
        PatBlt(dst, 0, 0, h->cx, h->cy, BLACKNESS);
        if (maskBm) {
            BitBlt(dst, 0, 0, h->cx, h->cy, msrc, x, 0, SRCCOPY);
        } else if (byColor) {
            for (int y = 0; y < h->cy; ++y)
                for (int i = 0; i < h->cx; ++i)
                    if (GetPixel(src, x + i, y) == key) SetPixelV(dst, i, y, RGB(255, 255, 255));
        }
        // Takes the mask out of the DC, since GDI does not delete a bitmap that is still selected
        // into one.
        SelectObject(dst, od);
        ICONINFO ii{};
        ii.fIcon = TRUE;
        ii.hbmColor = color;
        ii.hbmMask = mask;
        // CreateIconIndirect makes its own copies of both bitmaps, so the two made for this slice
        // are deleted right after it.
        h->images.push_back(CreateIconIndirect(&ii));
        DeleteObject(color);
        DeleteObject(mask);
    }
    SelectObject(src, os);
    if (maskBm) SelectObject(msrc, om);
    DeleteDC(src);
    DeleteDC(msrc);
    DeleteDC(dst);
    ReleaseDC(nullptr, screen);
    // The new images follow this index in order: four slices added to a list of 3 return 3 and
    // fill 3 to 6.
    return first;
}

}  // namespace

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    (void)cGrow;
    if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return nullptr;
    auto* h = new _IMAGELIST;
    h->cx = cx;
    h->cy = cy;
    h->flags = flags;
    // cInitial only reserves room; the list still starts with no images. A value outside 1 to 4095
    // is ignored, not treated as an error.
    if (cInitial > 0 && cInitial < 4096) h->images.reserve((size_t)cInitial);
    return h;
}

WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST h) {
    if (!Valid(h)) return FALSE;
    for (HICON i : h->images) DestroyIcon(i);
    h->magic = 0;
    delete h;
    return TRUE;
}

WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST h) { return Valid(h) ? (int)h->images.size() : 0; }

// Shrinking destroys icons from the end. Growing adds null slots, which ImageList_Draw skips,
// ImageList_GetIcon answers with null, and ImageList_ReplaceIcon can fill later.
WINBASEAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST h, UINT n) {
    if (!Valid(h) || n > 65536) return FALSE;
    while (h->images.size() > n) {
        DestroyIcon(h->images.back());
        h->images.pop_back();
    }
    while (h->images.size() < n) h->images.push_back(nullptr);
    return TRUE;
}

WINBASEAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) {
    if (!Valid(h) || !icon || i < -1 || i >= (int)h->images.size()) return -1;
    // The copy is made before the old icon is touched, so a failed copy leaves the list as it was.
    HICON copy = Fitted(h, icon);
    if (!copy) return -1;
    // An index of -1 appends: with 3 images the new one gets index 3, which is also the answer.
    if (i == -1) {
        h->images.push_back(copy);
        return (int)h->images.size() - 1;
    }
    if (h->images[(size_t)i]) DestroyIcon(h->images[(size_t)i]);
    h->images[(size_t)i] = copy;
    return i;
}

WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
    return AddSlices(h, image, mask, false, 0);
}

WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF key) {
    return AddSlices(h, image, nullptr, true, key);
}

// An index of -1 empties the list. Otherwise the later images move down by one, so indexes a
// caller has kept for them change: after removing 1 of 4 images, the old 2 and 3 are 1 and 2.
WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST h, int i) {
    if (!Valid(h) || i < -1 || i >= (int)h->images.size()) return FALSE;
    if (i == -1) {
        for (HICON icon : h->images) DestroyIcon(icon);
        h->images.clear();
        return TRUE;
    }
    DestroyIcon(h->images[(size_t)i]);
    h->images.erase(h->images.begin() + i);
    return TRUE;
}

// Answers the previous colour. CLR_NONE stands both for no background and for an invalid handle.
WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST h, COLORREF bk) {
    if (!Valid(h)) return CLR_NONE;
    COLORREF old = h->bk;
    h->bk = bk;
    return old;
}

WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST h) { return Valid(h) ? h->bk : CLR_NONE; }

WINBASEAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST h, int image, int overlay) {
    if (!Valid(h) || overlay < 1 || overlay > 15 || image < -1 || image >= (int)h->images.size()) return FALSE;
    // An image of -1 stores 0 and so clears the slot; image 4 is stored as 5.
    h->overlay[overlay] = image + 1;  // 0: none
    return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST h, int i, HDC hdc, int x, int y, UINT style) {
    if (!Valid(h) || i < 0 || i >= (int)h->images.size() || !hdc) return FALSE;
    // The background is filled only if the list has a colour and the caller did not ask for
    // transparency. It must come before the icon, which would otherwise be painted over.
    if (h->bk != CLR_NONE && !(style & ILD_TRANSPARENT)) {
        HBRUSH b = CreateSolidBrush(h->bk);
        RECT rc{x, y, x + h->cx, y + h->cy};
        FillRect(hdc, &rc, b);
        DeleteObject(b);
    }
    if (h->images[(size_t)i]) DrawIconEx(hdc, x, y, h->images[(size_t)i], h->cx, h->cy, 0, nullptr, DI_NORMAL);
    // The overlay slot sits in bits 8 to 11 of the style: 0x0200 gives slot 2, and if that slot
    // holds 6, image 5 is drawn over the base image at the same place.
    int ov = (int)((style & ILD_OVERLAYMASK) >> 8);
    if (ov > 0 && h->overlay[ov] > 0 && h->images[(size_t)h->overlay[ov] - 1])
        DrawIconEx(hdc, x, y, h->images[(size_t)h->overlay[ov] - 1], h->cx, h->cy, 0, nullptr, DI_NORMAL);
    return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
    if (!Valid(h) || !cx || !cy) return FALSE;
    *cx = h->cx;
    *cy = h->cy;
    return TRUE;
}

// Gives out a copy, which the caller must destroy; the list keeps its own icon.
WINBASEAPI HICON WINAPI ImageList_GetIcon(HIMAGELIST h, int i, UINT flags) {
    (void)flags;
    if (!Valid(h) || i < 0 || i >= (int)h->images.size() || !h->images[(size_t)i]) return nullptr;
    return CopyIcon(h->images[(size_t)i]);
}
