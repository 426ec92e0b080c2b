// Outline faces for the printer's resident fonts in the renderer: a glyph of
// a resident-font character as a 1-bit image at a size and angle.
#pragma once

#include <cstdint>
#include <vector>

struct QrixResidentFont {
    int fontWord = 0;         // the CA or CB word that selected the font
    bool doubleByte = false;  // selected with CB (Shift-JIS codes)
    bool bold = false;
    bool italic = false;
};

// A glyph image: pixel (x, y) of `ink` lies at (origin.x + left + x,
// origin.y + top + y), origin being the glyph's point on its baseline.
struct QrixGlyphImage {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<uint8_t> ink;  // 1 = ink, rows of `width`
};

// The glyph of a printer code at an em of `em` pixels, turned `angle` degrees
// counterclockwise on the page; false when no face or glyph is at hand (the
// printer's extended glyphs, a missing font file).
bool QrixResidentGlyph(const QrixResidentFont& font, uint32_t code, double em, double angle, QrixGlyphImage* out);
