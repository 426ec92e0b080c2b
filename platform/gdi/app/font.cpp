// FreeType side of the GDI fonts: the face-name mapping, the font files kept
// in memory once per process, realisation of a LOGFONTW at a device size with
// the metrics GetTextMetricsW reports, and glyph images and outlines.
#include "gdi/app/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gdi/app/draw_ops.h"
#include "kernel/text.h"

namespace gdi {

namespace {

// Open and the destructor take this lock, and Library and LoadFile rely on Open already holding
// it, so a new caller of either must take it too.
std::mutex g_ftMutex;  // guards the library and face creation
FT_Library g_ft = nullptr;

// Creates the library on first use; every later face shares it. The test and the creation are two
// steps, hence the need for the caller's lock.
FT_Library Library() {
    if (!g_ft) FT_Init_FreeType(&g_ft);
    return g_ft;
}

// Folders searched for the IPA fonts: QUILL_FONT_PATH (colon-separated)
// first, then Debian's places.
std::string FindFontFile(const char* name) {
    // Order matters: the first folder in which the file opens wins, so the environment's folders
    // go in ahead of the fixed ones.
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("QUILL_FONT_PATH")) {
        std::string s = env;
        size_t pos = 0;
        // Empty entries are skipped, so "a::b" gives a and b. The last entry sets c to the
        // string's size, which leaves pos one past it and ends the loop.
        while (pos <= s.size()) {
            size_t c = s.find(':', pos);
            if (c == std::string::npos) c = s.size();
            if (c > pos) dirs.push_back(s.substr(pos, c - pos));
            pos = c + 1;
        }
    }
    dirs.push_back("/usr/share/fonts/opentype/ipafont-gothic");
    dirs.push_back("/usr/share/fonts/opentype/ipafont-mincho");
    dirs.push_back("/usr/share/fonts/truetype/ipafont-gothic");
    dirs.push_back("/usr/share/fonts/truetype/ipafont-mincho");
    for (const std::string& d : dirs) {
        std::string p = d + "/" + name;
        std::ifstream f(p, std::ios::binary);
        if (f) return p;
    }
    // Nothing was found, yet a path is still returned. If it cannot be opened, LoadFile answers
    // null, Open answers false and Realize gives a null font.
    return std::string("/usr/share/fonts/opentype/") + name;
}

// Fonts of the same file share one buffer. Null means that the file could not be opened or read;
// an empty file gives an empty buffer, which Open refuses.
std::shared_ptr<std::vector<unsigned char>> LoadFile(const std::string& path) {
    static std::map<std::string, std::shared_ptr<std::vector<unsigned char>>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    // Read in one piece.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return nullptr;
    // The stream was opened at its end, so the position is the file's size; the seek back to 0
    // must come before the read.
    const std::streamoff size = f.tellg();
    if (size < 0) return nullptr;
    auto data = std::make_shared<std::vector<unsigned char>>((size_t)size);
    f.seekg(0);
    if (size > 0 && !f.read((char*)data->data(), size)) return nullptr;
    // Only a successful read is kept, so a failed path is tried again on the next request.
    cache[path] = data;
    return data;
}

bool Contains(const std::u16string& s, const char16_t* part) { return s.find(part) != std::u16string::npos; }

// Brings spelling variants to one form for ChooseFace's searches: U+FF50 less 0xFEE0 is 0x70, 'p',
// which then becomes 'P'. Kana and kanji pass through unchanged.
std::u16string Folded(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) {
        // Full-width Latin letters fold onto ASCII, then everything to upper case.
        if (c >= 0xFF01 && c <= 0xFF5E) c = (char16_t)(c - 0xFEE0);
        if (c >= u'a' && c <= u'z') c = (char16_t)(c - 32);
        // The ideographic space lies outside the full-width range folded above, and the search for
        // " P" needs a plain space.
        if (c == u'　') c = u' ';
        out.push_back(c);
    }
    return out;
}

}  // namespace

// Picks one of four files from two answers, Mincho or not and proportional or not. "Arial" is no
// Japanese name, so it gets ipagp.ttf, "Courier New" gets ipag.ttf, and "MS UI Gothic" gets
// ipagp.ttf through its "UI ". A null name is treated as an empty one.
FaceChoice ChooseFace(const char16_t* faceName, BYTE pitch) {
    FaceChoice fc;
    std::u16string name = faceName ? std::u16string(faceName) : std::u16string();
    // Taken before the "@" is removed, so the name handed back is the one asked for.
    fc.windowsName = name;
    if (!name.empty() && name[0] == u'@') name = name.substr(1);
    std::u16string f = Folded(name);
    fc.mincho = Contains(name, u"明朝") || Contains(f, u"MINCHO") || Contains(f, u"MINCHOU") || Contains(f, u"IPAM") ||
                Contains(f, u"IPAPM");
    bool japanese = Contains(name, u"ゴシック") || Contains(name, u"明朝") || Contains(f, u"GOTHIC") ||
                    Contains(f, u"MINCHO") || Contains(f, u"IPA");
    if (japanese) {
        // "ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic": the proportional forms.
        fc.proportional = Contains(f, u" P") || Contains(f, u"PGOTHIC") || Contains(f, u"PMINCHO") ||
                          Contains(f, u"IPAP") || Contains(f, u"UI ");
    } else {
        // Latin faces and unknown names: proportional unless fixed pitch is asked
        // for or the face is a known fixed one.
        bool fixed = (pitch & 0x03) == FIXED_PITCH || Contains(f, u"COURIER") || Contains(f, u"TERMINAL") ||
                     Contains(f, u"FIXEDSYS");
        fc.proportional = !fixed;
    }
    const char* file =
        fc.mincho ? (fc.proportional ? "ipamp.ttf" : "ipam.ttf") : (fc.proportional ? "ipagp.ttf" : "ipag.ttf");
    fc.file = FindFontFile(file);
    return fc;
}

// Half-width katakana (U+FF61 to U+FF9F) falls between two of the ranges and so does not count as
// wide.
bool IsWideCharacter(uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Needs *i < n on entry and moves *i on by one or two units. D842 DFB7 gives 0x10000 + (0x42 <<
// 10) + 0x3B7 = 0x20BB7. A surrogate without its partner is returned as it stands.
uint32_t NextCodePoint(const char16_t* s, size_t n, size_t* i) {
    char16_t c = s[(*i)++];
    if (c >= 0xD800 && c <= 0xDBFF && *i < n && s[*i] >= 0xDC00 && s[*i] <= 0xDFFF) {
        char16_t d = s[(*i)++];
        return 0x10000 + (((uint32_t)c - 0xD800) << 10) + ((uint32_t)d - 0xDC00);
    }
    return c;
}

RealFont::~RealFont() {
    if (m_face_) {
        // Closing a face changes the library's own list of faces, so it takes the same lock as
        // opening one. The members, the file buffer among them, are destroyed only after this
        // body, as the face still needs them here.
        std::lock_guard<std::mutex> lock(g_ftMutex);
        FT_Done_Face((FT_Face)m_face_);
    }
}

bool RealFont::Open() {
    std::lock_guard<std::mutex> lock(g_ftMutex);
    // FT_New_Memory_Face does not copy the data. Holding the buffer in the object keeps it alive
    // as long as the face that reads from it.
    m_fileData = LoadFile(m_face.file);
    if (!m_fileData || m_fileData->empty()) return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Library(), m_fileData->data(), (FT_Long)m_fileData->size(), 0, &face) != 0) return false;
    m_face_ = face;
    return true;
}

// Opens the face, works out the em size from lfHeight and lfWidth, then scales the font's design
// units by em / upm into pixel metrics. Answers null if the font file cannot be opened. No lock on
// m_mu is needed, since nobody else has the object yet.
std::shared_ptr<RealFont> RealFont::Realize(const LOGFONTW& lf, double scale, LONG dpi) {
    std::shared_ptr<RealFont> rf(new RealFont());
    rf->m_lf = lf;
    rf->m_face = ChooseFace(lf.lfFaceName, lf.lfPitchAndFamily);
    if (!rf->Open()) return nullptr;
    FT_Face face = (FT_Face)rf->m_face_;
    rf->m_unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
    double upm = rf->m_unitsPerEm;
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    double winAsc = os2 ? os2->usWinAscent : face->ascender;
    double winDesc = os2 ? os2->usWinDescent : -face->descender;
    // The cell height divides the em size below, so a font without usable values gets a cell of
    // exactly one em.
    if (winAsc + winDesc <= 0) winAsc = upm * 0.88, winDesc = upm * 0.12;

    double s = scale > 0 ? scale : 1.0;
    double em;
    // A negative height gives the em, a positive one the whole cell. With 1000 units per em, a
    // cell of 1100 units and scale 1, -20 and 22 both give an em of 20 pixels. Zero asks for a
    // 12-point cell, 16 pixels at 96 dpi.
    if (lf.lfHeight < 0)
        em = -lf.lfHeight * s;
    else if (lf.lfHeight > 0)
        em = lf.lfHeight * s * upm / (winAsc + winDesc);
    else
        em = 12.0 * (dpi > 0 ? dpi : 96) / 72.0 * upm / (winAsc + winDesc);  // 12-point cell
    if (em < 1) em = 1;
    rf->m_emY = em;
    // Half an em stands in when the font gives no average width.
    double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upm / 2;
    rf->m_emX = em;
    // Stretches only the horizontal em so that the average character gets the width asked for.
    // With an em of 20 and an average of 500 units in 1000, the natural width is 10 pixels;
    // lfWidth 8 at scale 1 makes m_emX 16.
    if (lf.lfWidth != 0) {
        double wantAvg = std::abs(lf.lfWidth) * s;
        double natural = avgUnits * em / upm;
        if (natural > 0) rf->m_emX = em * wantAvg / natural;
    }
    // At 72 dpi a point is a pixel, so the 26.6 sizes are pixels times 64: an em of 20 is passed
    // as 1280.
    FT_Set_Char_Size(face, (FT_F26Dot6)std::lround(rf->m_emX * 64), (FT_F26Dot6)std::lround(rf->m_emY * 64), 72, 72);
    rf->m_gray = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
    rf->m_vertical = lf.lfFaceName[0] == u'@';

    TEXTMETRICW& tm = rf->m_tm;
    tm.tmAscent = (LONG)std::lround(winAsc * em / upm);
    tm.tmDescent = (LONG)std::lround(winDesc * em / upm);
    // Summed from the two rounded parts, so that ascent and descent add up to the height exactly.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    rf->m_ascentPx = tm.tmAscent;
    rf->m_descentPx = tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - (LONG)std::lround(em);
    if (tm.tmInternalLeading < 0) tm.tmInternalLeading = 0;
    TT_HoriHeader* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
    if (hhea) {
        // The part of the line gap already taken up by the taller Windows cell is subtracted. A
        // gap of 200 with a cell of 1100 against 1000 in hhea leaves 100 units, 2 pixels at an em
        // of 20 and 1000 units per em. Descender is negative below the baseline, hence the
        // subtraction.
        double gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
        tm.tmExternalLeading = gap > 0 ? (LONG)std::lround(gap * em / upm) : 0;
    }
    tm.tmAveCharWidth = (LONG)std::lround(avgUnits * rf->m_emX / upm);
    tm.tmMaxCharWidth = (LONG)std::lround(face->max_advance_width * rf->m_emX / upm);
    tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = dpi > 0 ? dpi : 96;
    tm.tmDigitizedAspectY = dpi > 0 ? dpi : 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x30FB;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 0xFF : 0;
    tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
    // TMPF_FIXED_PITCH set means a variable-pitch font.
    tm.tmPitchAndFamily = (BYTE)(TMPF_TRUETYPE | TMPF_VECTOR | (rf->m_face.proportional ? TMPF_FIXED_PITCH : 0) |
                                 (rf->m_face.mincho ? FF_ROMAN : FF_MODERN));
    // The mask keeps the pitch bits and drops the family set just above.
    if (rf->m_face.proportional && !rf->m_face.mincho)
        tm.tmPitchAndFamily = (BYTE)((tm.tmPitchAndFamily & 0x0F) | FF_SWISS);
    tm.tmCharSet = lf.lfCharSet == ANSI_CHARSET ? ANSI_CHARSET : SHIFTJIS_CHARSET;

    // FreeType gives positions below the baseline as negative; m_ulPos counts downwards, so the
    // sign is turned.
    double ulPos = face->underline_position ? -face->underline_position : upm / 10.0;
    double ulSize = face->underline_thickness ? face->underline_thickness : upm / 20.0;
    rf->m_ulPos = (LONG)std::lround(ulPos * em / upm);
    // Thin lines of small fonts would round to 0 and vanish, so at least one pixel is kept.
    rf->m_ulSize = std::max<LONG>(1, (LONG)std::lround(ulSize * em / upm));
    double soPos = os2 && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : upm * 0.3;
    double soSize = os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : ulSize;
    rf->m_soPos = (LONG)std::lround(soPos * em / upm);
    rf->m_soSize = std::max<LONG>(1, (LONG)std::lround(soSize * em / upm));
    return rf;
}

UINT RealFont::GlyphIndex(uint32_t codepoint) {
    // The face is shared with Glyph and GlyphOutline, which change its transform and its glyph
    // slot, so all three take m_mu.
    std::lock_guard<std::mutex> lock(m_mu);
    return FT_Get_Char_Index((FT_Face)m_face_, codepoint);
}

namespace {

// Sets the escapement and italic shear on the face before a glyph is loaded;
// a turned glyph goes a further quarter turn and back into its cell.
void SetTransform(FT_Face face, const LOGFONTW& lf, bool turned = false, LONG ascent = 0, LONG descent = 0) {
    // The transform stays on the face until it is replaced, so it is set before every load.
    // Upright italic text gives xx = yy = 65536, yx = 0 and xy = 13107, which leans the top to the
    // right.
    double a = lf.lfEscapement / 10.0 * M_PI / 180.0 + (turned ? M_PI / 2 : 0);
    double shear = lf.lfItalic ? 0.2 : 0.0;
    // Rotation * shear, in FreeType's y-up space.
    double c = std::cos(a), s = std::sin(a);
    FT_Matrix m;
    m.xx = (FT_Fixed)std::lround(c * 65536);
    m.xy = (FT_Fixed)std::lround((c * shear - s) * 65536);
    m.yx = (FT_Fixed)std::lround(s * 65536);
    m.yy = (FT_Fixed)std::lround((s * shear + c) * 65536);
    if (!turned) {
        FT_Set_Transform(face, &m, nullptr);
        return;
    }
    // The cell turned about the origin lies left of it and above the
    // baseline; move it right by the ascent and down by the descent, turned
    // by the escapement as the rest of the run is.
    double e = lf.lfEscapement / 10.0 * M_PI / 180.0, ce = std::cos(e), se = std::sin(e);
    double dx = ascent, dy = -descent;
    FT_Vector delta{(FT_Pos)std::lround((dx * ce - dy * se) * 64), (FT_Pos)std::lround((dx * se + dy * ce) * 64)};
    FT_Set_Transform(face, &m, &delta);
}

bool Bold(const LOGFONTW& lf) { return lf.lfWeight >= FW_SEMIBOLD; }

}  // namespace

// The image belongs to m_glyphs, from which nothing is removed, so the pointer holds as long as
// the RealFont does. A glyph that fails to load is kept too, as an empty image with no advance.
const GlyphImage* RealFont::Glyph(UINT glyph, bool turned) {
    std::lock_guard<std::mutex> lock(m_mu);
    // Settled before the key is made, so that a face without "@" does not keep the same image
    // twice.
    turned = turned && m_vertical;
    // Even keys are plain glyphs and odd ones turned: glyph 5 has keys 10 and 11.
    UINT key = glyph * 2 + (turned ? 1 : 0);
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end()) return it->second.get();
    FT_Face face = (FT_Face)m_face_;
    SetTransform(face, m_lf, turned, m_ascentPx, m_descentPx);
    auto img = std::make_unique<GlyphImage>();
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (m_gray ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, glyph, flags) == 0) {
        FT_GlyphSlot slot = face->glyph;
        FT_Pos extra = 0;
        // Must come before rendering, which replaces the outline in the slot with a bitmap.
        if (Bold(m_lf) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            extra = (FT_Pos)std::lround(m_emY * 64 / 24);
            FT_Outline_Embolden(&slot->outline, extra);
        }
        // The added weight is rounded to whole pixels: an em of 20 gives an extra of 53, and (53 +
        // 32) & ~63 is 64, one pixel.
        img->advX = (LONG)(slot->advance.x + (extra ? ((extra + 32) & ~63) : 0));
        // FreeType's y points up and the device's down, hence the minus.
        img->advY = (LONG)-slot->advance.y;
        if (turned) {
            // A turned glyph advances by its cell height along the run.
            double e = m_lf.lfEscapement / 10.0 * M_PI / 180.0, len = (m_ascentPx + m_descentPx) * 64.0;
            img->advX = (LONG)std::lround(len * std::cos(e));
            img->advY = (LONG)std::lround(-len * std::sin(e));
        }
        // If rendering fails, the image stays empty but keeps its advance, so the text after it
        // still lands in place.
        if (FT_Render_Glyph(slot, m_gray ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            img->left = slot->bitmap_left;
            img->top = slot->bitmap_top;
            img->width = (LONG)bm.width;
            img->height = (LONG)bm.rows;
            img->gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
            // Rows are repacked without FreeType's padding: a 10-pixel row takes 2 bytes at one
            // bit per pixel and 10 in gray.
            img->pitch = img->gray ? img->width : (img->width + 7) / 8;
            img->bits.assign((size_t)img->pitch * img->height, 0);
            for (LONG y = 0; y < img->height; ++y) {
                const unsigned char* src = bm.buffer + (ptrdiff_t)y * bm.pitch;
                std::memcpy(img->bits.data() + (size_t)y * img->pitch, src, (size_t)img->pitch);
            }
        }
    }
    const GlyphImage* out = img.get();
    m_glyphs[key] = std::move(img);
    return out;
}

namespace {

// Carries state between the callbacks of one decomposition. The last point stays in 26.6 units
// because ConicToCb needs the start of its curve at full precision.
struct OutlineSink {
    std::vector<POINT>* pts;
    std::vector<BYTE>* types;
    FT_Vector last{0, 0};
    bool open = false;
};

// A point 96 units up, 1.5 pixels, becomes y = -24. The division drops fractions towards zero.
POINT FixOf(const FT_Vector* v) {
    // 26.6 y-up to 28.4 y-down.
    return POINT{(LONG)(v->x / 4), (LONG)(-v->y / 4)};
}

int MoveToCb(const FT_Vector* to, void* user) {
    OutlineSink* s = (OutlineSink*)user;
    // A contour's end shows only when the next one starts, so its last point is marked here and
    // GlyphOutline marks the final one. The open flag keeps the first contour from marking a point
    // that was already in the caller's vector.
    if (s->open && !s->types->empty()) s->types->back() |= PT_CLOSEFIGURE_;
    s->pts->push_back(FixOf(to));
    s->types->push_back(PT_MOVETO_);
    s->last = *to;
    s->open = true;
    return 0;
}
int LineToCb(const FT_Vector* to, void* user) {
    OutlineSink* s = (OutlineSink*)user;
    s->pts->push_back(FixOf(to));
    s->types->push_back(PT_LINETO_);
    s->last = *to;
    return 0;
}
int ConicToCb(const FT_Vector* c, const FT_Vector* to, void* user) {
    OutlineSink* s = (OutlineSink*)user;
    // A quadratic as a cubic: control points two thirds of the way to c.
    FT_Vector c1{s->last.x + 2 * (c->x - s->last.x) / 3, s->last.y + 2 * (c->y - s->last.y) / 3};
    // From (0,0) to (60,0) with c at (30,60), the control points are (20,40) and (40,40).
    FT_Vector c2{to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
    s->pts->push_back(FixOf(&c1));
    s->pts->push_back(FixOf(&c2));
    s->pts->push_back(FixOf(to));
    // One type for each of the three points keeps the two vectors the same length.
    s->types->insert(s->types->end(), 3, PT_BEZIERTO_);
    s->last = *to;
    return 0;
}
int CubicToCb(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineSink* s = (OutlineSink*)user;
    s->pts->push_back(FixOf(c1));
    s->pts->push_back(FixOf(c2));
    s->pts->push_back(FixOf(to));
    s->types->insert(s->types->end(), 3, PT_BEZIERTO_);
    s->last = *to;
    return 0;
}

}  // namespace

// Appends to both vectors without clearing them, so the outlines of several glyphs can be gathered
// in one pair. The quarter turn of vertical faces is not applied here. On failure the vectors may
// already hold part of the glyph.
bool RealFont::GlyphOutline(UINT glyph, std::vector<POINT>* pts, std::vector<BYTE>* types) {
    std::lock_guard<std::mutex> lock(m_mu);
    FT_Face face = (FT_Face)m_face_;
    SetTransform(face, m_lf);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // The same strength as in Glyph, so outlines and images of a bold font match in weight.
    if (Bold(m_lf)) FT_Outline_Embolden(&slot->outline, (FT_Pos)std::lround(m_emY * 64 / 24));
    FT_Outline_Funcs funcs{MoveToCb, LineToCb, ConicToCb, CubicToCb, 0, 0};
    OutlineSink sink{pts, types};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0) return false;
    if (sink.open && !types->empty()) types->back() |= PT_CLOSEFIGURE_;
    return true;
}

}  // namespace gdi
