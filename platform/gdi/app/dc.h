// Device contexts of the application side: the attributes SaveDC keeps, the
// coordinate transform from logical to device space, the path bracket, and the
// target that carries out the drawing (the selected bitmap of a memory DC, the
// driver's surface of a printer DC).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "gdi/app/draw_ops.h"
#include "gdi/app/objects.h"

namespace gdi {

struct PrinterDevice;
class RealFont;

// Logical-to-device transform: device = logical * M (row vector), as XFORM.
struct Xform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    void Apply(double x, double y, double* ox, double* oy) const {
        *ox = x * m11 + y * m21 + dx;
        *oy = x * m12 + y * m22 + dy;
    }
    Xform Then(const Xform& b) const;  // this, then b
    bool Invert(Xform* out) const;
    bool IsScaleOnly() const { return m12 == 0 && m21 == 0; }
};

struct DcAttrs {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    Xform world;
    POINT brushOrg{0, 0};
    POINT curPos{0, 0};          // logical
    std::optional<Region> clip;  // device pixels; none: the whole surface
};

enum class DcKind { Memory, Printer, Info };

struct DcObject : GdiObject {
    explicit DcObject(DcKind k) : GdiObject(k == DcKind::Memory ? OBJ_MEMDC : OBJ_DC), kind(k) {}
    ~DcObject() override;

    std::recursive_mutex mu;
    DcKind kind;
    DcAttrs a;
    std::vector<DcAttrs> saved;

    // Path bracket: open between BeginPath and EndPath; a closed path waits for
    // FillPath / StrokePath / SelectClipPath.
    bool pathOpen = false;
    bool pathReady = false;
    DevPath path;

    // Memory DC: the selected bitmap (kept alive while selected).
    std::shared_ptr<BitmapObject> surface;
    // Printer or information DC.
    std::shared_ptr<PrinterDevice> printer;
    LONG logPixelsY = 96;
    // Realised font of the selected font for the current transform.
    std::shared_ptr<RealFont> realFont;
    HGDIOBJ realFontOf = nullptr;
    Xform realFontXform;

    // A window's DC (the window system's): device coordinates are the
    // window's, placed at winOrigin on the surface, and drawing stays within
    // winVisible (surface pixels).
    POINT winOrigin{0, 0};
    std::optional<Region> winVisible;

    // Logical to surface pixels; WindowTransform stops at the window's own
    // device coordinates (what LPtoDP and the clip functions speak).
    Xform Transform() const;
    Xform WindowTransform() const;
    // The clip in surface pixels (none: the whole surface).
    std::optional<Region> SurfaceClip() const;
    double ScaleX() const;  // device units per logical unit along x
    double ScaleY() const;
    SIZE SurfaceSize() const;
    int SurfaceBpp() const;
    Target* DrawTarget();  // null for an information DC or a DC with nothing to draw on
    std::unique_ptr<Target> memTarget;
};

// Locks and answers a DC (memory DCs answer for any type; null for a bad handle).
std::shared_ptr<DcObject> LookupDc(HDC hdc);

// The opening of a DC call on `hdc`: a bad handle sets ERROR_INVALID_HANDLE
// and returns `ret`; otherwise `dc` is the DC, locked to the end of the call.
#define DC_OR(ret)                          \
    auto dcp = ::gdi::LookupDc(hdc);        \
    if (!dcp) {                             \
        SetLastError(ERROR_INVALID_HANDLE); \
        return ret;                         \
    }                                       \
    ::gdi::DcObject& dc = *dcp;             \
    std::lock_guard<std::recursive_mutex> dcLock(dc.mu)

// Adjusts the selection counts of the objects an attribute set holds.
void RefAttrs(const DcAttrs& a, int delta);

// The attributes of an operation, from the DC (pen and brush in device units).
DrawState MakeDrawState(DcObject& dc, bool withPen, bool withBrush);
BrushDesc BrushOf(DcObject& dc, HGDIOBJ brush);
PenDesc PenOf(DcObject& dc);

// The DC's font realised for its transform (DEFAULT: the system font).
std::shared_ptr<RealFont> CurrentFont(DcObject& dc);

// The memory target over a bitmap.
std::unique_ptr<Target> MakeMemoryTarget(std::shared_ptr<BitmapObject> bitmap);

// Makes a memory DC; used by CreateCompatibleDC and by services that need a
// DC over a bitmap of their own (the window system's painting).
HDC NewMemoryDc(LONG logPixelsY);
// Makes a memory DC a window's DC: its device origin at origin on the
// selected bitmap, drawing kept within visible (surface pixels; null: no
// limit). The application's own clip and viewport stay its own.
bool SetDcWindow(HDC hdc, POINT origin, const Region* visible);

}  // namespace gdi
