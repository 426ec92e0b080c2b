// Layout of a text string in device space: glyph indexes and their pen
// positions along the baseline (turned by the font's escapement), shared by
// the text functions of memory and printer DCs.
#pragma once

#include <vector>

#include "windef.h"

namespace gdi {

struct DcObject;
class RealFont;

struct LaidGlyph {
    UINT glyph;
    char16_t ch;
    double x;  // pen position from the string's start, device pixels
    double y;
    bool turned;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<double> advances;  // device pixels, one per glyph
    double width = 0;              // length of the run along the baseline
    double endX = 0, endY = 0;     // pen position after the last glyph
    double dirX = 1, dirY = 0;     // unit vector along the baseline (y down)
};

// dx: the caller's spacing (logical units; pairs with pdy); glyphIndexes: s
// holds glyph indexes (ETO_GLYPH_INDEX).
TextLayout LayoutText(DcObject& dc, RealFont& font, const char16_t* s, UINT n, const INT* dx, bool pdy,
                      bool glyphIndexes);

}  // namespace gdi
