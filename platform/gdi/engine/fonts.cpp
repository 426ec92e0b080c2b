// Font and string objects: TrueType fonts realised with FreeType from the
// installed font files (IFIMETRICS from the file's tables, 1-bit glyph images
// for FONTOBJ_cGetGlyphs, the file itself, the glyph set of its character
// map), device fonts of the driver (glyphs through DrvQueryFontData), STROBJ
// enumeration, and EngTextOut. TrueType glyph handles are the font's glyph
// indices.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <list>
#include <map>

#include "gdi/engine/engine_internal.h"
#include "kernel/text.h"

namespace eng {

// One opened font file; FreeType calls on it are serialised.
struct FontFace {
    std::mutex mu;
    // FreeType reads from this buffer for as long as the face is open, because a memory face does
    // not copy its data. The destructor's body closes the face before the members go, so the bytes
    // outlive it. Faces of one file can share the buffer.
    std::shared_ptr<std::vector<BYTE>> file;
    FT_Face face = nullptr;
    ~FontFace();
};

namespace {

// A plain, non-recursive mutex over the library and its faces. The destructor of FontFace takes it
// too, so the last reference to a face must not be dropped while this lock is held.
std::mutex g_ftMu;
FT_Library g_ft = nullptr;

// Creates the library on first use. The caller holds g_ftMu, since nothing here guards the test
// and the creation against a second thread.
FT_Library Library() {
    if (!g_ft) FT_Init_FreeType(&g_ft);
    return g_ft;
}

// A font file's bytes, read in one piece.
std::shared_ptr<std::vector<BYTE>> ReadFontFile(const std::string& path) {
    // Opened at the end so that tellg gives the size at once. A missing, empty or partly read file
    // gives null.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size <= 0) return nullptr;
    auto data = std::make_shared<std::vector<BYTE>>((size_t)size);
    in.seekg(0);
    if (!in.read((char*)data->data(), size)) return nullptr;
    return data;
}

// Faces opened lately, kept for the process: at most kFaceCacheFaces of them
// and, beyond the newest, kFaceCacheBytes of files; the least recently used
// go first. A face stays open while a font uses it.
const size_t kFaceCacheFaces = 8;
// The size is counted per cached face, not per file: two faces that share one 40 MiB buffer count
// as 80 MiB against this limit of 96 MiB.
const size_t kFaceCacheBytes = 96u << 20;

struct CachedFace {
    std::string path;
    int index = 0;
    std::shared_ptr<FontFace> face;
};

// Held for the whole of AcquireFace, including reading and opening the file, so two threads asking
// for the same face do not open it twice. The lock order is this one first, then g_ftMu.
std::mutex g_faceCacheMu;
std::list<CachedFace>& FaceCache() {
    static auto* c = new std::list<CachedFace>();  // newest first; never destroyed (fonts may outlive statics)
    return *c;
}

}  // namespace

// The face of a font file (path, face index), from the cache or opened now.
static std::shared_ptr<FontFace> AcquireFace(const std::string& path, int faceIndex) {
    std::lock_guard<std::mutex> g(g_faceCacheMu);
    std::list<CachedFace>& cache = FaceCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->path == path && it->index == faceIndex) {
            // Moves the hit to the front without copying the entry; the order of the list is the
            // record of how recently faces were used.
            cache.splice(cache.begin(), cache, it);
            return cache.front().face;
        }
    }
    // A file with several faces is read once.
    std::shared_ptr<std::vector<BYTE>> file;
    for (const CachedFace& c : cache)
        if (c.path == path) file = c.face->file;
    if (!file) file = ReadFontFile(path);
    if (!file) return nullptr;
    auto ff = std::make_shared<FontFace>();
    ff->file = file;
    {
        // This lock lives in its own block so that it is released before ff can be destroyed on
        // the failing return, and before the trimming below drops old faces. Both may run the
        // FontFace destructor, which locks g_ftMu itself.
        std::lock_guard<std::mutex> ft(g_ftMu);
        if (FT_New_Memory_Face(Library(), file->data(), (FT_Long)file->size(), faceIndex, &ff->face)) {
            ff->face = nullptr;
            return nullptr;
        }
    }
    cache.push_front(CachedFace{path, faceIndex, ff});
    size_t bytes = 0;
    size_t kept = 0;
    // Walks from newest to oldest. Erased entries stay in both totals, so once a limit is passed
    // everything older goes as well: with files of 50, 60 and 10 MiB the second brings the sum to
    // 110 and is dropped, and the third, at 120, follows it. The first entry stays even if it
    // alone is over the limit.
    for (auto it = cache.begin(); it != cache.end();) {
        bytes += it->face->file->size();
        ++kept;
        if (kept > 1 && (kept > kFaceCacheFaces || bytes > kFaceCacheBytes))
            it = cache.erase(it);
        else
            ++it;
    }
    return ff;
}

namespace {

// Starts at 1 because an iUniq of 0 in the constructors' arguments means that a number is to be
// drawn from here.
std::atomic<ULONG> g_fontUniq{1};

}  // namespace

// Runs when both the cache and the last font have let go of the face. A face that failed to open
// is null here and is skipped.
FontFace::~FontFace() {
    std::lock_guard<std::mutex> g(g_ftMu);
    if (face) FT_Done_Face(face);
}

Registry<EngFont>& Fonts() {
    static Registry<EngFont> r;
    return r;
}
Registry<EngString>& Strings() {
    static Registry<EngString> r;
    return r;
}
// Turns a DDI pointer back into the engine's object. The registry is asked first, so a pointer it
// does not hold becomes null instead of being read. The cast relies on fo lying at the very start
// of EngFont, as so does StringOf's on EngString.
EngFont* FontOf(FONTOBJ* pfo) { return Fonts().Has(pfo) ? (EngFont*)pfo : nullptr; }
EngString* StringOf(STROBJ* pstro) { return Strings().Has(pstro) ? (EngString*)pstro : nullptr; }

// ---------------------------------------------------------------- IFIMETRICS of a TrueType file

static void AppendString(std::vector<BYTE>& blk, PTRDIFF* field, const std::u16string& s) {
    // Strings start at an even offset because they are read as 16-bit characters. The offset
    // counts from the start of the block, where the IFIMETRICS itself lies. The text is written
    // low byte first with a two-byte terminator, so "Ab" takes six bytes: 41 00 62 00 00 00.
    if (blk.size() & 1) blk.push_back(0);
    *field = (PTRDIFF)blk.size();
    for (char16_t c : s) {
        blk.push_back((BYTE)(c & 0xFF));
        blk.push_back((BYTE)(c >> 8));
    }
    blk.push_back(0);
    blk.push_back(0);
}

// Builds one block, the IFIMETRICS followed by its four strings. Tables the file lacks come back
// null from FreeType, so each value taken from one has a fallback from the face's general metrics
// or a constant.
static std::vector<BYTE> BuildIfi(FT_Face face, const TrueTypeFontSetup& st) {
    IFIMETRICS ifi{};
    const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    const TT_Postscript* post = (const TT_Postscript*)FT_Get_Sfnt_Table(face, FT_SFNT_POST);
    const TT_HoriHeader* hhea = (const TT_HoriHeader*)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
    const TT_Header* head = (const TT_Header*)FT_Get_Sfnt_Table(face, FT_SFNT_HEAD);
    // A font counts as bold when it is simulated or when its own weight is 700 or more; a weight
    // of 600 is still reported as regular unless the face is italic.
    bool bold = (st.flSim & FO_SIM_BOLD) || (os2 && os2->usWeightClass >= 700);
    bool italic = (st.flSim & FO_SIM_ITALIC) || (face->style_flags & FT_STYLE_FLAG_ITALIC);
    bool fixed = post && post->isFixedPitch;
    ifi.jWinCharSet = st.charSet;
    ifi.jWinPitchAndFamily = (BYTE)((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (fixed ? FF_MODERN : FF_ROMAN));
    ifi.usWinWeight = (USHORT)((st.flSim & FO_SIM_BOLD) ? 700 : (os2 ? os2->usWeightClass : 400));
    ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
                 FM_INFO_1BPP | FM_INFO_RIGHT_HANDED | (st.charSet == 128 ? FM_INFO_DBCS_FIXED_PITCH : 0) |
                 (fixed ? FM_INFO_OPTICALLY_FIXED_PITCH : 0);
    ifi.fsSelection =
        (USHORT)((bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0) | (!bold && !italic ? FM_SEL_REGULAR : 0));
    // Keeps bits 1 to 3, the embedding permissions; a table value of 0x0108 is reported as 0x0008.
    ifi.fsType = os2 ? (USHORT)(os2->fsType & 0x000E) : 0;
    ifi.fwdUnitsPerEm = (FWORD)face->units_per_EM;
    ifi.fwdLowestPPEm = head ? (FWORD)head->Lowest_Rec_PPEM : 8;
    ifi.fwdWinAscender = os2 ? (FWORD)os2->usWinAscent : (FWORD)face->ascender;
    // FreeType's descender is negative below the baseline while the Windows one is a positive
    // distance, hence the sign change. The Mac and typographic descenders below keep their
    // negative sign.
    ifi.fwdWinDescender = os2 ? (FWORD)os2->usWinDescent : (FWORD)-face->descender;
    ifi.fwdMacAscender = hhea ? hhea->Ascender : face->ascender;
    ifi.fwdMacDescender = hhea ? hhea->Descender : face->descender;
    ifi.fwdMacLineGap = hhea ? hhea->Line_Gap : 0;
    ifi.fwdTypoAscender = os2 ? os2->sTypoAscender : face->ascender;
    ifi.fwdTypoDescender = os2 ? os2->sTypoDescender : face->descender;
    ifi.fwdTypoLineGap = os2 ? os2->sTypoLineGap : 0;
    ifi.fwdAveCharWidth = os2 ? os2->xAvgCharWidth : (FWORD)(face->units_per_EM / 2);
    ifi.fwdMaxCharInc = (FWORD)face->max_advance_width;
    // The OS/2 table has cap height and x-height only from version 2 on. For older tables they are
    // estimated from the ascender: 880 units give a cap height of 616 and an x-height of 440.
    ifi.fwdCapHeight = os2 && os2->version >= 2 ? os2->sCapHeight : (FWORD)(face->ascender * 7 / 10);
    ifi.fwdXHeight = os2 && os2->version >= 2 ? os2->sxHeight : (FWORD)(face->ascender / 2);
    if (os2) {
        ifi.fwdSubscriptXSize = os2->ySubscriptXSize;
        ifi.fwdSubscriptYSize = os2->ySubscriptYSize;
        ifi.fwdSubscriptXOffset = os2->ySubscriptXOffset;
        ifi.fwdSubscriptYOffset = os2->ySubscriptYOffset;
        ifi.fwdSuperscriptXSize = os2->ySuperscriptXSize;
        ifi.fwdSuperscriptYSize = os2->ySuperscriptYSize;
        ifi.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
        ifi.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
        ifi.fwdStrikeoutSize = os2->yStrikeoutSize;
        ifi.fwdStrikeoutPosition = os2->yStrikeoutPosition;
        memcpy(ifi.achVendId, os2->achVendID, 4);
        memcpy(&ifi.panose, os2->panose, sizeof(PANOSE));
    }
    ifi.fwdUnderscoreSize = post ? post->underlineThickness : (FWORD)(face->units_per_EM / 20);
    ifi.fwdUnderscorePosition = post ? post->underlinePosition : (FWORD) - (face->units_per_EM / 10);
    ifi.chFirstChar = 0x20;
    ifi.chLastChar = 0xFF;
    ifi.chDefaultChar = '?';
    ifi.chBreakChar = ' ';
    FT_UInt gi = 0;
    FT_ULong first = FT_Get_First_Char(face, &gi), last = first;
    // Characters come in ascending order and a glyph index of 0 ends the walk, so last ends up as
    // the highest character that fits a WCHAR. Characters above 0xFFFF are passed over.
    for (FT_ULong c = first; gi != 0; c = FT_Get_Next_Char(face, c, &gi))
        if (c <= 0xFFFF) last = c;
    ifi.wcFirstChar = (WCHAR)std::min<FT_ULong>(first, 0xFFFF);
    ifi.wcLastChar = (WCHAR)last;
    ifi.wcDefaultChar = (WCHAR)(os2 && os2->usDefaultChar ? os2->usDefaultChar : 0x20);
    ifi.wcBreakChar = 0x20;
    ifi.ptlBaseline = POINTL{1, 0};
    ifi.ptlAspect = POINTL{st.logResPpi.cx > 0 ? st.logResPpi.cx : 1, st.logResPpi.cy > 0 ? st.logResPpi.cy : 1};
    ifi.ptlCaret = POINTL{0, 1};
    // The box is in notional units with y upwards, so top holds the larger value, yMax, and bottom
    // holds yMin.
    ifi.rclFontBox = RECTL{(LONG)face->bbox.xMin, (LONG)face->bbox.yMax, (LONG)face->bbox.xMax, (LONG)face->bbox.yMin};
    ifi.ulPanoseCulture = FM_PANOSE_CULTURE_LATIN;

    std::u16string family =
        st.familyName ? std::u16string(st.familyName) : QuillUtf8ToUtf16(face->family_name ? face->family_name : "");
    std::u16string faceName = st.faceName ? std::u16string(st.faceName) : family;
    std::u16string style = QuillUtf8ToUtf16(face->style_name ? face->style_name : "Regular");
    if (bold && italic)
        style = u"Bold Italic";
    else if (bold)
        style = u"Bold";
    else if (italic)
        style = u"Italic";
    std::u16string unique = faceName + u" " + style;

    // The block begins with room for the structure, which is copied in last: AppendString puts the
    // string offsets into the local ifi, and cjThis is known only after the padding to a multiple
    // of 8.
    std::vector<BYTE> blk(sizeof(IFIMETRICS));
    AppendString(blk, &ifi.dpwszFamilyName, family);
    AppendString(blk, &ifi.dpwszStyleName, style);
    AppendString(blk, &ifi.dpwszFaceName, faceName);
    AppendString(blk, &ifi.dpwszUniqueName, unique);
    while (blk.size() % 8) blk.push_back(0);
    ifi.cjThis = (ULONG)blk.size();
    memcpy(blk.data(), &ifi, sizeof(IFIMETRICS));
    return blk;
}

// ---------------------------------------------------------------- glyph images

// Sets the face's size and transform for the font's notional -> device matrix.
static void PrepareFace(EngFont* f) {
    // A cached face can serve several fonts with different matrices, so size and transform must be
    // set again before each glyph is loaded. The caller holds g_ftMu from here until it has copied
    // the image.
    FT_Face face = f->face->face;
    const XFORML& m = f->xform->m;
    double upem = face->units_per_EM ? face->units_per_EM : 1000;
    // The nominal size is the device length of one em along the y axis; the
    // rest of the matrix goes into FreeType's transform (which works y-up).
    double ppem = std::hypot(m.eM21, m.eM22) * upem;
    // The clamp does not change the glyph's final size, because k below makes up the difference:
    // an em of 5000 pixels is set at 4000 and the matrix then scales it by 1.25.
    if (ppem < 1) ppem = 1;
    if (ppem > 4000) ppem = 4000;
    // At 72 dpi a point is a pixel, so the size is pixels per em in 26.6 fixed point. A width of 0
    // means the same as the height.
    FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(ppem * 64), 72, 72);
    double k = upem / ppem;
    // k removes the scale already given through the nominal size. With 1000 units per em and 0.1
    // pixels per unit, ppem is 100, k is 10 and the matrix is the identity; half that width gives
    // xx = 0.5. The off-diagonal terms change sign because device y runs down and FreeType's runs
    // up.
    double xx = m.eM11 * k, xy = -m.eM21 * k, yx = -m.eM12 * k, yy = m.eM22 * k;
    if (f->flSim & FO_SIM_ITALIC) xy += 0.2 * yy;  // the usual 12-degree slant
    FT_Matrix mat{(FT_Fixed)std::lround(xx * 65536), (FT_Fixed)std::lround(xy * 65536),
                  (FT_Fixed)std::lround(yx * 65536), (FT_Fixed)std::lround(yy * 65536)};
    bool identity = mat.xx == 65536 && mat.yy == 65536 && mat.xy == 0 && mat.yx == 0;
    FT_Set_Transform(face, identity ? nullptr : &mat, nullptr);
}

// Returns the font's cached glyph, rendering it on first request. Entries are held by pointer, so
// their addresses stay put while the map grows; CreateString and the glyph services hand those
// addresses out, which therefore last only as long as the font.
GlyphCacheEntry* FontGlyph(EngFont* f, HGLYPH hg) {
    auto it = f->glyphs.find(hg);
    if (it != f->glyphs.end()) return it->second->ok ? it->second.get() : nullptr;
    auto e = std::make_unique<GlyphCacheEntry>();
    GlyphCacheEntry* out = e.get();
    // Stored before any work is done, so a failure is remembered too: later requests find an entry
    // whose ok is not set and get null without trying again.
    f->glyphs[hg] = std::move(e);
    if (!f->trueType || !f->face) return nullptr;
    // Held to the end of the function, since the glyph slot belongs to the face and the next load
    // by any font on it would overwrite the image.
    std::lock_guard<std::mutex> g(g_ftMu);
    FT_Face face = f->face->face;
    if (hg >= (HGLYPH)face->num_glyphs) return nullptr;
    PrepareFace(f);
    // Embedded bitmaps are refused so that there is an outline for the transform and the
    // emboldening to work on. The mono target selects hinting suited to 1-bit output.
    if (FT_Load_Glyph(face, hg, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO)) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // Must come before rendering, which replaces the outline by a bitmap. The strength is a 24th
    // of the em in 26.6 units but at least one pixel: 100 pixels per em give 266, about 4.2
    // pixels, and sizes up to 24 give 64.
    if ((f->flSim & FO_SIM_BOLD) && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(64, face->size->metrics.y_ppem * 64 / 24));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) return nullptr;
    const FT_Bitmap& bm = slot->bitmap;
    LONG cx = (LONG)bm.width, cy = (LONG)bm.rows;
    bool blank = cx == 0 || cy == 0;
    // A glyph without ink is a 1 x 1 blank bitmap, as GDI gives it.
    LONG ocx = blank ? 1 : cx, ocy = blank ? 1 : cy;
    // Rows are packed to whole bytes: 10 pixels take 2 bytes. FreeType's own rows may be longer,
    // so the copy below steps by its pitch but takes just rowBytes from each.
    LONG rowBytes = (ocx + 7) / 8;
    out->block.assign(offsetof(GLYPHBITS, aj) + (size_t)rowBytes * ocy + 4, 0);
    GLYPHBITS* gb = (GLYPHBITS*)out->block.data();
    // bitmap_top is the height of the top row above the baseline, while the origin is in device
    // space with y down. A top of 20 becomes -20, so a glyph placed at y = 100 starts in row 80.
    gb->ptlOrigin = blank ? POINTL{0, 0} : POINTL{slot->bitmap_left, -slot->bitmap_top};
    gb->sizlBitmap = SIZEL{ocx, ocy};
    if (!blank) {
        for (LONG y = 0; y < cy; ++y) {
            const BYTE* src = bm.buffer + (ptrdiff_t)y * bm.pitch;
            memcpy(gb->aj + (size_t)y * rowBytes, src, (size_t)rowBytes);
        }
    }
    out->def.pgb = gb;
    GLYPHDATA& gd = out->data;
    gd.gdf.pgb = gb;
    gd.hg = hg;
    // The advance is in 26.6 and has already gone through the transform, so for rotated text it
    // has both an x and a y part. fxD is its length in 28.4: 12.5 pixels give 200.
    double ax = slot->advance.x / 64.0, ay = -slot->advance.y / 64.0;  // device, y down
    gd.fxD = (FIX)std::lround(std::hypot(ax, ay) * 16);
    gd.fxA = (FIX)(gb->ptlOrigin.x * 16);
    gd.fxAB = (FIX)((gb->ptlOrigin.x + (blank ? 0 : cx)) * 16);
    gd.rclInk =
        RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + (blank ? 0 : cx), gb->ptlOrigin.y + (blank ? 0 : cy)};
    // These are distances upwards from the baseline, so the sign turns again: an ink top of -20
    // pixels becomes 320 in 28.4.
    gd.fxInkTop = (FIX)(-gd.rclInk.top * 16);
    gd.fxInkBottom = (FIX)(-gd.rclInk.bottom * 16);
    gd.ptqD.x.QuadPart = (LONGLONG)std::llround(ax * 4294967296.0);
    gd.ptqD.y.QuadPart = (LONGLONG)std::llround(ay * 4294967296.0);
    // Set last, so an entry counts as usable only when every step before it has succeeded.
    out->ok = true;
    return out;
}

// A device font's glyph: the driver's DrvQueryFontData.
static GlyphCacheEntry* DeviceGlyph(EngFont* f, HGLYPH hg) {
    auto it = f->glyphs.find(hg);
    if (it != f->glyphs.end()) return it->second->ok ? it->second.get() : nullptr;
    auto e = std::make_unique<GlyphCacheEntry>();
    GlyphCacheEntry* out = e.get();
    // As in FontGlyph, the entry goes in first, so the driver is not asked again for a glyph it
    // failed to deliver.
    f->glyphs[hg] = std::move(e);
    EngDevice* d = FindDevice(f->hdev);
    auto query = DrvFn<PFN_DrvQueryFontData>(d, INDEX_DrvQueryFontData);
    if (!query) return nullptr;
    GLYPHDATA gd{};
    // The driver is asked twice: without a buffer for the size, then with one for the image. An
    // error, a negative size or one above 16 MiB is refused before anything is allocated.
    LONG cj = query(d->dhpdev, &f->fo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0);
    if (cj == (LONG)FD_ERROR || cj < 0 || cj > (1 << 24)) return nullptr;
    // The zeroed extra room of one GLYPHBITS means the header can be read even if the driver
    // reports very few bytes.
    out->block.assign((size_t)cj + sizeof(GLYPHBITS), 0);
    if (cj > 0 && query(d->dhpdev, &f->fo, QFD_GLYPHANDBITMAP, hg, &gd, out->block.data(), (ULONG)cj) == (LONG)FD_ERROR)
        return nullptr;
    out->data = gd;
    // The image pointer is set to the engine's own copy, in def and in the data alike. A size of 0
    // leaves it null and the glyph counts as not available.
    out->def.pgb = cj > 0 ? (GLYPHBITS*)out->block.data() : nullptr;
    out->data.gdf = out->def;
    out->ok = out->def.pgb != nullptr;
    return out->ok ? out : nullptr;
}

static GlyphCacheEntry* AnyGlyph(EngFont* f, HGLYPH hg) { return f->trueType ? FontGlyph(f, hg) : DeviceGlyph(f, hg); }

// ---------------------------------------------------------------- constructors

static XFORML UprightMatrix(const TrueTypeFontSetup& st, double upem) {
    // Pixels per notional unit: an em height of 100 on 1000 units gives 0.1. The escapement is in
    // tenths of a degree, so 900 becomes a quarter turn, with eM11 and eM22 about 0, eM12 = -sx
    // and eM21 = sy: the baseline then runs up the page.
    double sy = st.emHeight / upem, sx = (st.emWidth ? st.emWidth : st.emHeight) / upem;
    double a = st.escapement * M_PI / 1800.0, c = std::cos(a), s = std::sin(a);
    // Notional x along the baseline, notional y down, both rotated
    // counter-clockwise on the page.
    return XFORML{(FLOATL)(sx * c), (FLOATL)(-sx * s), (FLOATL)(sy * s), (FLOATL)(sy * c), 0, 0};
}

FONTOBJ* CreateTrueTypeFont(const TrueTypeFontSetup& st) {
    // The height is needed only to build a matrix, so it may be 0 when a transform is given.
    if (!st.fontFile || (!st.xform && st.emHeight <= 0)) return nullptr;
    std::shared_ptr<FontFace> ff = AcquireFace(st.fontFile, (int)st.faceIndex);
    if (!ff) return nullptr;
    auto* f = new EngFont;
    f->trueType = true;
    // The font's own reference keeps the face and its file bytes alive after the cache has dropped
    // them.
    f->face = ff;
    f->hdev = st.hdev;
    f->flSim = st.flSim & (FO_SIM_BOLD | FO_SIM_ITALIC);
    f->vertical = st.vertical;
    double upem = ff->face->units_per_EM ? ff->face->units_per_EM : 1000;
    // The transform belongs to the font; DeleteFont unregisters and frees it.
    f->xform = NewXform(st.xform ? *st.xform : UprightMatrix(st, upem));
    f->ifi = BuildIfi(ff->face, st);
    FONTOBJ& fo = f->fo;
    fo.iUniq = st.iUniq ? st.iUniq : g_fontUniq++;
    fo.iFace = 0;
    fo.flFontType =
        FO_TYPE_TRUETYPE | f->flSim | (st.charSet == 128 ? FO_DBCS_FONT : 0) | (st.vertical ? FO_VERT_FACE : 0);
    // Made from path and face index alone, so fonts of one face at different sizes share the
    // number, while two faces in one file are told apart.
    fo.iFile = st.iFile
                   ? st.iFile
                   : (ULONG_PTR)std::hash<std::string>()(std::string(st.fontFile) + "#" + std::to_string(st.faceIndex));
    fo.iTTUniq = fo.iFile;
    fo.sizLogResPpi = st.logResPpi;
    fo.ulStyleSize = 0;
    // The length of one notional unit along the baseline, which also holds for rotated text. An
    // advance of 2000 units at 0.05 pixels gives 100, and one more pixel covers rounding.
    double scale = std::hypot(f->xform->m.eM11, f->xform->m.eM12);
    fo.cxMax = (ULONG)std::lround(ff->face->max_advance_width * scale) + 1;
    Fonts().Add(f);
    return &f->fo;
}

FONTOBJ* CreateDeviceFont(HDEV hdev, ULONG iFace, const IFIMETRICS* ifi, const XFORML& xform, ULONG iUniq,
                          SIZE logResPpi) {
    // cjThis decides how much is copied, so it must cover at least the structure and is limited to
    // 1 MiB. The strings are found by offsets from the start of the block, so they stay valid in
    // the copy.
    if (!ifi || ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > (1u << 20)) return nullptr;
    auto* f = new EngFont;
    f->hdev = hdev;
    f->ifi.assign((const BYTE*)ifi, (const BYTE*)ifi + ifi->cjThis);
    f->xform = NewXform(xform);
    FONTOBJ& fo = f->fo;
    fo.iUniq = iUniq ? iUniq : g_fontUniq++;
    fo.iFace = iFace;
    fo.flFontType = FO_TYPE_DEVICE | (ifi->jWinCharSet == 128 ? FO_DBCS_FONT : 0);
    fo.sizLogResPpi = logResPpi;
    double scale = std::hypot(xform.eM11, xform.eM12);
    fo.cxMax = (ULONG)std::lround(ifi->fwdMaxCharInc * scale) + 1;
    Fonts().Add(f);
    return &f->fo;
}

void DeleteFont(FONTOBJ* pfo) {
    EngFont* f = FontOf(pfo);
    if (!f) return;
    // The driver is told while the font is still registered, so FONTOBJ services called from its
    // DrvDestroyFont still recognise the pointer.
    if (f->fo.pvConsumer || f->fo.pvProducer) {
        if (auto destroy = DrvFn<PFN_DrvDestroyFont>(FindDevice(f->hdev), INDEX_DrvDestroyFont)) destroy(&f->fo);
    }
    Fonts().Remove(f);
    if (f->xform) {
        Xforms().Remove(f->xform);
        delete f->xform;
    }
    delete f;
}

HGLYPH FontGlyphHandle(FONTOBJ* pfo, char32_t ch) {
    EngFont* f = FontOf(pfo);
    if (!f || !f->trueType) return 0;
    std::lock_guard<std::mutex> g(g_ftMu);
    return (HGLYPH)FT_Get_Char_Index(f->face->face, ch);
}

POINTFIX FontGlyphAdvance(FONTOBJ* pfo, HGLYPH hg) {
    EngFont* f = FontOf(pfo);
    GlyphCacheEntry* e = f ? AnyGlyph(f, hg) : nullptr;
    if (!e) return POINTFIX{0, 0};
    // From 32.32 to 28.4 is a shift by 28: 12.5 pixels are 12.5 * 2^32 and come out as 200.
    // Negative values round down.
    return POINTFIX{(FIX)(e->data.ptqD.x.QuadPart >> 28), (FIX)(e->data.ptqD.y.QuadPart >> 28)};
}

STROBJ* CreateString(FONTOBJ* pfo, const HGLYPH* glyphs, const POINTL* origins, const char16_t* text, ULONG count,
                     const RECTL& background, FLONG flAccel, ULONG ulCharInc) {
    // Null arrays are accepted for an empty string only.
    if ((!glyphs || !origins) && count) return nullptr;
    auto* s = new EngString;
    s->font = FontOf(pfo);
    for (ULONG i = 0; i < count; ++i) {
        GLYPHPOS gp{};
        gp.hg = glyphs[i];
        gp.ptl = origins[i];
        // The positions point into the font's glyph cache, so the font must outlive the string.
        // For a device font pgdf stays null and the image is fetched when it is needed, as in
        // EngTextOut.
        if (s->font && s->font->trueType)
            if (GlyphCacheEntry* e = FontGlyph(s->font, glyphs[i])) gp.pgdf = &e->def;
        s->pos.push_back(gp);
    }
    if (text) s->text.assign(text, text + count);
    s->so.cGlyphs = count;
    s->so.flAccel = flAccel;
    s->so.ulCharInc = ulCharInc;
    s->so.rclBkGround = background;
    // Taken after the loop, because adding positions can move the vector's storage.
    s->so.pgp = s->pos.empty() ? nullptr : s->pos.data();
    s->so.pwszOrg = text ? (LPWSTR)s->text.data() : nullptr;
    // With the batch as long as the string, one STROBJ_bEnum call delivers every glyph.
    s->batch = count;
    Strings().Add(s);
    return &s->so;
}

void DeleteString(STROBJ* pstro) {
    if (EngString* s = StringOf(pstro)) {
        Strings().Remove(s);
        delete s;
    }
}

}  // namespace eng

using namespace eng;

// ================================================================ DDI services

ENGAPI XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    EngFont* f = FontOf(pfo);
    return f && f->xform ? &f->xform->xo : nullptr;
}

ENGAPI IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
    EngFont* f = FontOf(pfo);
    return f && f->ifi.size() >= sizeof(IFIMETRICS) ? (IFIMETRICS*)f->ifi.data() : nullptr;
}

ENGAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    EngFont* f = FontOf(pfo);
    // However many handles are passed, one glyph is delivered per call, the first; the caller
    // learns this from the return value of 1. What it gets is a pointer into the font's cache, not
    // a copy.
    if (!f || !phg || !ppvGlyph || cGlyph == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (iMode != FO_GLYPHBITS) {
        SetLastError(ERROR_NOT_SUPPORTED);  // outlines are not offered
        return 0;
    }
    GlyphCacheEntry* e = AnyGlyph(f, phg[0]);
    if (!e) return 0;
    *ppvGlyph = &e->data;
    return 1;
}

ENGAPI ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
    EngFont* f = FontOf(pfo);
    if (!f || !f->trueType) return 0;
    // A null phg just asks for the count. Handles are glyph indices, so the list is simply 0 to n
    // - 1.
    ULONG n = (ULONG)f->face->face->num_glyphs;
    if (phg)
        for (ULONG i = 0; i < n; ++i) phg[i] = i;
    return n;
}

ENGAPI PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    EngFont* f = FontOf(pfo);
    if (!f || !f->trueType || !f->face->file) {
        if (pcjFile) *pcjFile = 0;
        return nullptr;
    }
    if (pcjFile) *pcjFile = (ULONG)f->face->file->size();
    // The shared file buffer itself, valid while the font lives. For a file with several faces it
    // is the whole file.
    return f->face->file->data();
}

ENGAPI FD_GLYPHSET* APIENTRY FONTOBJ_pfdg(FONTOBJ* pfo) {
    EngFont* f = FontOf(pfo);
    if (!f || !f->trueType) return nullptr;
    // Built once and kept in the font. The runs hold pointers into this same block, so it must not
    // be resized after they are set.
    if (!f->glyphSet.empty()) return (FD_GLYPHSET*)f->glyphSet.data();
    std::vector<std::pair<WCHAR, HGLYPH>> map;
    {
        std::lock_guard<std::mutex> g(g_ftMu);
        FT_UInt gi = 0;
        for (FT_ULong c = FT_Get_First_Char(f->face->face, &gi); gi != 0; c = FT_Get_Next_Char(f->face->face, c, &gi))
            if (c <= 0xFFFF) map.push_back({(WCHAR)c, (HGLYPH)gi});
    }
    std::vector<std::pair<WCHAR, USHORT>> runs;
    for (size_t i = 0; i < map.size(); ++i) {
        // Extends the last run when the character follows it directly: 0x20, 0x21, 0x22, 0x41
        // become a run of 3 from 0x20 and a run of 1 from 0x41. The limit keeps the count within a
        // USHORT.
        if (!runs.empty() && runs.back().first + runs.back().second == map[i].first && runs.back().second < 0xFFFF)
            ++runs.back().second;
        else
            runs.push_back({map[i].first, 1});
    }
    // Layout: header, runs, then the handles of all runs in one array. cjThis covers the header
    // and runs without the handles.
    size_t head = offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN);
    f->glyphSet.assign(head + map.size() * sizeof(HGLYPH), 0);
    FD_GLYPHSET* gs = (FD_GLYPHSET*)f->glyphSet.data();
    gs->cjThis = (ULONG)head;
    gs->flAccel = 0;
    gs->cGlyphsSupported = (ULONG)map.size();
    gs->cRuns = (ULONG)runs.size();
    HGLYPH* hg = (HGLYPH*)(f->glyphSet.data() + head);
    size_t k = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        gs->awcrun[r].wcLow = runs[r].first;
        gs->awcrun[r].cGlyphs = runs[r].second;
        gs->awcrun[r].phg = hg + k;
        // k carries on from run to run, so each run's phg starts where the one before it ended.
        for (USHORT j = 0; j < runs[r].second; ++j, ++k) hg[k] = map[k].second;
    }
    return gs;
}

ENGAPI PFD_GLYPHATTR APIENTRY FONTOBJ_pQueryGlyphAttrs(FONTOBJ* pfo, ULONG iMode) {
    EngFont* f = FontOf(pfo);
    if (!f || !f->trueType || iMode != FO_ATTR_MODE_ROTATE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (f->attrs.empty()) {
        ULONG n = (ULONG)f->face->face->num_glyphs;
        // One bit per glyph, highest bit first: glyph 10 is bit 0x20 of byte 1. In a font that is
        // not vertical all bits stay 0.
        f->attrs.assign(offsetof(FD_GLYPHATTR, aGlyphAttr) + (n + 7) / 8 + 4, 0);
        FD_GLYPHATTR* a = (FD_GLYPHATTR*)f->attrs.data();
        a->cjThis = (ULONG)f->attrs.size();
        a->cGlyphs = n;
        a->iMode = FO_ATTR_MODE_ROTATE;
        // In a vertical face the full-width (East Asian) glyphs stand upright
        // and so are turned against the run.
        if (f->vertical) {
            std::lock_guard<std::mutex> g(g_ftMu);
            FT_UInt gi = 0;
            // Marks glyphs by the characters that map to them, from 0x1100 up. The half-width
            // katakana, 0xFF61 to 0xFF9F, are left out. A glyph no character maps to keeps its 0
            // bit.
            for (FT_ULong c = FT_Get_First_Char(f->face->face, &gi); gi != 0;
                 c = FT_Get_Next_Char(f->face->face, c, &gi))
                if (c >= 0x1100 && gi < n && !(c >= 0xFF61 && c <= 0xFF9F))
                    a->aGlyphAttr[gi / 8] |= (BYTE)(0x80 >> (gi % 8));
        }
    }
    return (PFD_GLYPHATTR)f->attrs.data();
}

ENGAPI VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi) {
    EngFont* f = FontOf(pfo);
    if (!pfi || cjSize < sizeof(FONTINFO)) return;
    memset(pfi, 0, sizeof(FONTINFO));
    pfi->cjThis = sizeof(FONTINFO);
    // For an unknown font the caller still gets a cleared structure with its size filled in.
    if (!f) return;
    pfi->flCaps = f->trueType ? FO_OUTLINE_CAPABLE : FO_DEVICE_FONT;
    if (f->trueType) {
        FT_Face face = f->face->face;
        pfi->cGlyphsSupported = (ULONG)face->num_glyphs;
        // An upper estimate of one glyph image: the font's bounding box in pixels, plus 2 each
        // way, in byte-packed rows. A width of 102 pixels counts as 13 bytes per row.
        double scale = std::hypot(f->xform->m.eM21, f->xform->m.eM22);
        ULONG cx = (ULONG)std::lround((face->bbox.xMax - face->bbox.xMin) * scale) + 2;
        ULONG cy = (ULONG)std::lround((face->bbox.yMax - face->bbox.yMin) * scale) + 2;
        pfi->cjMaxGlyph1 = (ULONG)(sizeof(GLYPHBITS) + ((cx + 7) / 8) * cy);
    }
}

ENGAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
    if (EngString* s = StringOf(pstro)) s->next = 0;
}

// Hands out the next batch as a pointer into the string's own positions. TRUE means that more
// follows, so the last batch comes with FALSE and *pc must be used even then: 5 glyphs in batches
// of 2 give 2 with TRUE, 2 with TRUE, 1 with FALSE. A batch of 0 means all that is left.
static BOOL EnumString(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    EngString* s = StringOf(pstro);
    if (!pc || !ppgpos) return FALSE;
    *pc = 0;
    *ppgpos = nullptr;
    if (!s || s->next >= s->pos.size()) return FALSE;
    size_t n = std::min(s->batch ? s->batch : s->pos.size(), s->pos.size() - s->next);
    *pc = (ULONG)n;
    *ppgpos = s->pos.data() + s->next;
    s->next += n;
    return s->next < s->pos.size() ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) { return EnumString(pstro, pc, ppgpos); }

ENGAPI BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    return EnumString(pstro, pc, ppgpos);
}

ENGAPI DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
    EngString* s = StringOf(pstro);
    if (s && s->font) {
        const IFIMETRICS* ifi = (const IFIMETRICS*)s->font->ifi.data();
        // Character set 128 is Shift-JIS, whose code page is 932; any other font, or none, gives
        // the system's ANSI code page.
        if (s->font->ifi.size() >= sizeof(IFIMETRICS) && ifi->jWinCharSet == 128) return 932;
    }
    return GetACP();
}

ENGAPI BOOL APIENTRY STROBJ_bGetAdvanceWidths(STROBJ* pso, ULONG iFirst, ULONG c, POINTQF* pptqD) {
    EngString* s = StringOf(pso);
    // The range is tested by subtraction, so a large iFirst plus c cannot wrap around. If a glyph
    // fails midway, the widths before it have already been written.
    if (!s || !s->font || !pptqD || iFirst > s->pos.size() || c > s->pos.size() - iFirst) return FALSE;
    for (ULONG i = 0; i < c; ++i) {
        GlyphCacheEntry* e = AnyGlyph(s->font, s->pos[iFirst + i].hg);
        if (!e) return FALSE;
        pptqD[i] = e->data.ptqD;
    }
    return TRUE;
}

// Gathers the glyph images and the area they cover, opens a canvas on the visible part of it,
// paints the opaque rectangle and then text and extra rectangles together through one mask.
ENGAPI BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    if (!pso || !pstro) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EngFont* f = FontOf(pfo);
    // The glyphs' images at their places.
    struct Placed {
        const GLYPHBITS* gb;
        POINTL at;
    };
    std::vector<Placed> placed;
    RECTL area{0, 0, 0, 0};
    bool any = false;
    // Enlarges area to include a rectangle. Empty ones are ignored, and the first real one
    // replaces the initial zeros, which would otherwise pull the area to the surface's corner.
    auto grow = [&](const RECTL& r) {
        if (r.left >= r.right || r.top >= r.bottom) return;
        if (!any) area = r;
        area.left = std::min(area.left, r.left), area.top = std::min(area.top, r.top);
        area.right = std::max(area.right, r.right), area.bottom = std::max(area.bottom, r.bottom);
        any = true;
    };
    STROBJ_vEnumStart(pstro);
    ULONG c = 0;
    PGLYPHPOS gp = nullptr;
    BOOL more;
    std::vector<GLYPHPOS> all;
    // The enumeration was restarted above, so the whole string is drawn however far the driver had
    // read. A STROBJ the engine did not make is read directly from its pgp array.
    if (StringOf(pstro)) {
        do {
            more = STROBJ_bEnum(pstro, &c, &gp);
            all.insert(all.end(), gp, gp + c);
        } while (more);
    } else if (pstro->pgp) {
        all.assign(pstro->pgp, pstro->pgp + pstro->cGlyphs);
    }
    for (const GLYPHPOS& g : all) {
        const GLYPHBITS* gb = g.pgdf ? g.pgdf->pgb : nullptr;
        if (!gb && f) {
            GlyphCacheEntry* e = AnyGlyph(f, g.hg);
            gb = e ? e->def.pgb : nullptr;
        }
        // A glyph without an image is left out and the rest of the string is still drawn.
        if (!gb) continue;
        POINTL at{g.ptl.x + gb->ptlOrigin.x, g.ptl.y + gb->ptlOrigin.y};
        placed.push_back({gb, at});
        grow(RECTL{at.x, at.y, at.x + gb->sizlBitmap.cx, at.y + gb->sizlBitmap.cy});
    }
    std::vector<RECTL> extras;
    // The list ends with an all-zero rectangle. Reading stops after 65 entries if no such end is
    // found.
    if (prclExtra)
        for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) {
            extras.push_back(*r);
            grow(*r);
            if (extras.size() > 64) break;
        }
    if (prclOpaque) grow(*prclOpaque);
    // Nothing to draw counts as success, as does a canvas that cannot be opened below.
    if (!any) return TRUE;
    RECTL whole{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    RECTL vis{std::max(area.left, whole.left), std::max(area.top, whole.top), std::min(area.right, whole.right),
              std::min(area.bottom, whole.bottom)};
    if (pco && pco->iDComplexity != DC_TRIVIAL)
        vis = RECTL{std::max(vis.left, pco->rclBounds.left), std::max(vis.top, pco->rclBounds.top),
                    std::min(vis.right, pco->rclBounds.right), std::min(vis.bottom, pco->rclBounds.bottom)};
    Canvas cv;
    if (!OpenCanvas(pso, vis, &cv)) return TRUE;
    std::vector<RECTL> clips = ClipRectsWithin(pco, cv.rect);
    // Prepares an empty mask with one entry per pixel of the canvas.
    auto cover = [&](Coverage* cov) {
        cov->area = cv.rect;
        cov->on.assign((size_t)(cv.rect.right - cv.rect.left) * (cv.rect.bottom - cv.rect.top), 0);
    };
    // Painted before the text, which has to lie on top of it, and with a plain copy whatever mix
    // is given.
    if (prclOpaque && pboOpaque) {
        Coverage op;
        cover(&op);
        for (LONG y = std::max(prclOpaque->top, cv.rect.top); y < std::min(prclOpaque->bottom, cv.rect.bottom); ++y)
            for (LONG x = std::max(prclOpaque->left, cv.rect.left); x < std::min(prclOpaque->right, cv.rect.right); ++x)
                op.Set(x, y);
        PaintCoverage(cv, clips, op, pboOpaque, pptlOrg, R2_COPYPEN);
    }
    // Glyphs and extra rectangles share one mask, so a pixel where they overlap is painted once.
    // Painted separately, a mix such as XOR would undo itself there.
    Coverage fg;
    cover(&fg);
    for (const Placed& p : placed) {
        LONG rowBytes = (p.gb->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < p.gb->sizlBitmap.cy; ++y)
            for (LONG x = 0; x < p.gb->sizlBitmap.cx; ++x)
                if (p.gb->aj[(size_t)y * rowBytes + (x >> 3)] & (0x80 >> (x & 7))) fg.Set(p.at.x + x, p.at.y + y);
    }
    for (const RECTL& r : extras)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) fg.Set(x, y);
    // The low byte of the mix is the foreground operation: 0x0D0D gives 0x0D, R2_COPYPEN. A zero
    // byte is taken as a copy as well.
    PaintCoverage(cv, clips, fg, pboFore, pptlOrg, (mix & 0xFF) ? (mix & 0xFF) : R2_COPYPEN);
    return CloseCanvas(&cv, pco) ? TRUE : FALSE;
}
