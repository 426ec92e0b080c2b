// The printer's resident fonts for the renderer: each font-select word and
// attribute pair is drawn with a metric-compatible outline face (the URW
// faces the device-font metrics come from, the IPA faces for Minchou and
// Gothic), so resident-font characters show as text on the sheet's picture.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <iconv.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qrix_fonts.h"

namespace {

std::mutex g_mu;
FT_Library g_lib = nullptr;

struct Face {
    std::vector<unsigned char> data;
    FT_Face face = nullptr;
};

// Folders searched for the outline files; QUILL_FONT_PATH comes first.
std::string FindFile(const char* name) {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("QUILL_FONT_PATH")) {
        std::string s = env;
        size_t pos = 0;
        while (pos <= s.size()) {
            size_t c = s.find(':', pos);
            if (c == std::string::npos) c = s.size();
            if (c > pos) dirs.push_back(s.substr(pos, c - pos));
            pos = c + 1;
        }
    }
    for (const char* d : {"/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/ipafont-mincho",
                          "/usr/share/fonts/opentype/ipafont-gothic", "/usr/share/fonts/truetype/ipafont-mincho",
                          "/usr/share/fonts/truetype/ipafont-gothic"})
        dirs.push_back(d);
    for (const std::string& d : dirs) {
        std::string p = d + "/" + name;
        std::ifstream f(p, std::ios::binary);
        if (f) return p;
    }
    return {};
}

// The outline file of a resident font: family by the select word, style by
// the attribute bits (bold, italic).
std::string FileFor(const QrixResidentFont& f) {
    static const char* const kStyle[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    const int st = (f.bold ? 1 : 0) | (f.italic ? 2 : 0);
    std::string base;
    if (f.doubleByte) {
        // Gothic is 0x2510, Minchou 0x0310.
        return f.fontWord == 0x2510 ? "ipag.ttf" : "ipam.ttf";
    }
    switch (f.fontWord) {
    case 0x0030: base = "NimbusSans-"; break;   // Helv
    case 0x0000: base = "NimbusRoman-"; break;  // TmsRmn
    default: base = "NimbusMonoPS-"; break;     // Courier, OCR-B
    }
    return base + kStyle[st] + ".otf";
}

FT_Face OpenFace(const std::string& file) {
    static std::map<std::string, std::unique_ptr<Face>> faces;
    auto it = faces.find(file);
    if (it != faces.end()) return it->second ? it->second->face : nullptr;
    std::unique_ptr<Face>& slot = faces[file];
    std::string path = FindFile(file.c_str());
    if (path.empty()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto f = std::make_unique<Face>();
    f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!g_lib && FT_Init_FreeType(&g_lib) != 0) return nullptr;
    if (f->data.empty() ||
        FT_New_Memory_Face(g_lib, f->data.data(), static_cast<FT_Long>(f->data.size()), 0, &f->face) != 0)
        return nullptr;
    slot = std::move(f);
    return slot->face;
}

// Unicode of a printer code: ASCII and Shift-JIS (half-width katakana included).
uint32_t ToUnicode(const QrixResidentFont& f, uint32_t code) {
    if (code < 0x80) return code >= 0x20 ? code : 0;
    if (!f.doubleByte) return 0;  // the printer's extended glyphs have no face here
    if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
    if (code < 0x100) return 0;
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    unsigned char out[4] = {};
    char* pin = in;
    char* pout = reinterpret_cast<char*>(out);
    size_t nin = 2, nout = 4;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &nin, &pout, &nout) == static_cast<size_t>(-1) || nout != 0) return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

}  // namespace

bool QrixResidentGlyph(const QrixResidentFont& f, uint32_t code, double em, double angle, QrixGlyphImage* out) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (em < 1 || em > 2000) return false;  // larger characters are drawn as boxes
    const uint32_t u = ToUnicode(f, code);
    if (u == 0) return false;
    FT_Face face = OpenFace(FileFor(f));
    if (face == nullptr) return false;
    const FT_UInt gi = FT_Get_Char_Index(face, u);
    if (gi == 0) return false;
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
    const double r = angle * M_PI / 180.0;
    FT_Matrix m{static_cast<FT_Fixed>(std::lround(std::cos(r) * 65536)),
                static_cast<FT_Fixed>(std::lround(-std::sin(r) * 65536)),
                static_cast<FT_Fixed>(std::lround(std::sin(r) * 65536)),
                static_cast<FT_Fixed>(std::lround(std::cos(r) * 65536))};
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out->width = static_cast<int>(bm.width);
    out->height = static_cast<int>(bm.rows);
    out->left = face->glyph->bitmap_left;
    out->top = -face->glyph->bitmap_top;
    out->ink.assign(static_cast<size_t>(out->width) * out->height, 0);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            out->ink[static_cast<size_t>(y) * out->width + x] =
                (bm.buffer[static_cast<size_t>(y) * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
    return true;
}
