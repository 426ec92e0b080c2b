// Test helpers of the GDI engine tests: bitmaps with pixel access, and a
// device whose only hooked call is a DrvCopyBits that records what the engine
// hands it (the source bits as 0/1 rows, the rectangles, the translation).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/engine/engine_objects.h"
#include "winddi.h"

namespace engtest {

// A locked engine bitmap; deleted with the holder.
struct Bitmap {
    HSURF hsurf = nullptr;
    SURFOBJ* pso = nullptr;
    Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN) {
        hsurf = (HSURF)EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr);
        pso = hsurf ? EngLockSurface(hsurf) : nullptr;
    }
    ~Bitmap() {
        if (pso) EngUnlockSurface(pso);
        if (hsurf) EngDeleteSurface(hsurf);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    ULONG Get(LONG x, LONG y) const;
    void Set(LONG x, LONG y, ULONG v);
    // Rows of a 1-bpp bitmap as '#' (1) and '.' (0).
    std::string Rows() const;
    void SetRows(const std::vector<std::string>& rows);  // '#' = 1
};

struct CopyBitsCall {
    RECTL dest{};
    POINTL srcOrigin{};
    ULONG srcFormat = 0;
    SIZEL srcSize{};
    std::vector<std::string> rows;  // the source as '#' (1) / '.' (0), 1-bpp sources only
    FLONG xlateFlags = 0;
    std::vector<ULONG> xlate;       // pulXlate
    std::vector<ULONG> srcPalette;  // XLATEOBJ_cGetPalette(XO_SRCPALETTE)
    BYTE clipComplexity = 0xFF;     // 0xFF: no clip object
};

// A device surface of a recording driver: PAL_RGB palette (vector-mode
// printers) unless mono, halftone pattern size as given.
class RecordingDevice {
public:
    RecordingDevice(LONG cx, LONG cy, ULONG htPatternSize = HT_PATSIZE_4x4, bool mono = false);
    ~RecordingDevice();
    SURFOBJ* Surface() const { return m_pso; }
    HDEV Hdev() const { return m_hdev; }
    HPALETTE Palette() const { return m_pal; }
    static std::vector<CopyBitsCall>& Calls();

private:
    HDEV m_hdev = nullptr;
    HSURF m_hsurf = nullptr;
    SURFOBJ* m_pso = nullptr;
    HPALETTE m_pal = nullptr;
};

}  // namespace engtest
