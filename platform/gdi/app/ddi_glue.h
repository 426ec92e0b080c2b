// The DDI objects the application side hands a driver, built from its
// device-space operations with the engine's constructors (engine_objects.h):
// clips from regions, paths, brushes translated to the device's colours,
// colour translations for sources, fonts and strings. Each holder frees its
// object when it goes.
#pragma once

#include <memory>
#include <vector>

#include "gdi/app/draw_ops.h"
#include "gdi/app/region.h"
#include "gdi/engine/engine_objects.h"
#include "winddi.h"

namespace gdi {

class RealFont;
struct Xform;

namespace ddi {

struct ClipDel {
    void operator()(CLIPOBJ* p) const { eng::DeleteClip(p); }
};
struct PathDel {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
struct BrushDel {
    void operator()(BRUSHOBJ* p) const { eng::DeleteBrush(p); }
};
struct XlateDel {
    void operator()(XLATEOBJ* p) const { eng::DeleteXlate(p); }
};
struct XformDel {
    void operator()(XFORMOBJ* p) const { eng::DeleteXform(p); }
};
struct FontDel {
    void operator()(FONTOBJ* p) const { eng::DeleteFont(p); }
};
struct StringDel {
    void operator()(STROBJ* p) const { eng::DeleteString(p); }
};

using Clip = std::unique_ptr<CLIPOBJ, ClipDel>;
using Path = std::unique_ptr<PATHOBJ, PathDel>;
using Brush = std::unique_ptr<BRUSHOBJ, BrushDel>;
using Xlate = std::unique_ptr<XLATEOBJ, XlateDel>;
using XformObj = std::unique_ptr<XFORMOBJ, XformDel>;
using Font = std::unique_ptr<FONTOBJ, FontDel>;
using String = std::unique_ptr<STROBJ, StringDel>;

// A bitmap surface over pixels kept by the holder (a top-down copy when the
// source is stored bottom-up or in a format the DDI lacks).
class Surface {
public:
    Surface() = default;
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    Surface(Surface&& o) noexcept : m_pso(o.m_pso), m_copy(std::move(o.m_copy)), m_colors(std::move(o.m_colors)) {
        o.m_pso = nullptr;
    }
    Surface& operator=(Surface&& o) noexcept {
        if (this != &o) {
            if (m_pso) eng::DeleteBitmapSurface(m_pso);
            m_pso = o.m_pso;
            m_copy = std::move(o.m_copy);
            m_colors = std::move(o.m_colors);
            o.m_pso = nullptr;
        }
        return *this;
    }
    SURFOBJ* get() const { return m_pso; }
    explicit operator bool() const { return m_pso != nullptr; }
    // The colours of the surface's pixel values (palette formats).
    const std::vector<COLORREF>& Colors() const { return m_colors; }
    bool Rgb() const { return m_colors.empty(); }

    static Surface Make(const PixelBuffer& px);

private:
    SURFOBJ* m_pso = nullptr;
    std::shared_ptr<PixelBuffer> m_copy;
    std::vector<COLORREF> m_colors;
};

template <class T, class D>
T* Get(const std::unique_ptr<T, D>& p) {
    return p.get();
}
inline SURFOBJ* Get(const Surface& s) { return s.get(); }

// The clip of an operation on a surface of the given size: DC_TRIVIAL when the
// region covers the surface, else the region's rectangles. Null when nothing
// is left to draw.
Clip MakeClip(const Region& rgn, SIZEL surface);
// A path in 28.4 device units; Béziers are kept unless flatten.
Path MakePath(const DevPath& path, bool flatten);
// The colour index of a colour on a device with palette hpal.
ULONG DeviceColor(HPALETTE hpal, COLORREF color);
Brush MakeSolidBrush(COLORREF color, HPALETTE hpal);
// Any brush of the application side: hatches and patterns are realised by the
// engine (through the driver's DrvRealizeBrush when it asks). A hatch leaves
// its gaps alone when transparentGaps (shape fills in TRANSPARENT mode).
Brush MakeBrush(const BrushDesc& brush, const DrawState& st, HPALETTE hpal, HDEV hdev, SURFOBJ* target,
                bool transparentGaps);
// Translation of a source surface's pixels to the device palette. A one-bit
// source without colours of its own takes (text, background) for 0 and 1.
Xlate MakeXlate(const Surface& src, bool monoTakesDcColors, COLORREF textColor, COLORREF bkColor, HPALETTE hpal);
XformObj MakeXform(const Xform& m);
// The TrueType font of a realised font; the device font iFace of a driver.
Font MakeTrueTypeFont(const RealFont& font, ULONG uniq, SIZE logResPpi);
Font MakeDeviceFont(HDEV hdev, ULONG iFace, const IFIMETRICS* ifi, double emHeight, double emWidth, LONG escapement,
                    ULONG uniq, SIZE logResPpi);

}  // namespace ddi
}  // namespace gdi
