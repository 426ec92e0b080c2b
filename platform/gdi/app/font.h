// TrueType fonts of the GDI service, drawn with FreeType from the IPA fonts.
// The Windows face names the driver and the pages ask for are mapped onto
// them: Mincho names onto IPA Mincho / P Mincho, every other name onto IPA
// Gothic / P Gothic (fixed pitch for the non-proportional Japanese names).
// A RealFont is one LOGFONTW realised at one device size.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windef.h"
#include "wingdi.h"

namespace gdi {

// Where the face of a LOGFONTW comes from.
struct FaceChoice {
    std::string file;  // the font file
    bool mincho = false;
    bool proportional = false;
    std::u16string windowsName;  // the name as asked for (GetTextFaceW answers it)
};

// Maps a face name (with the rules above; "@" marks a vertical font and is
// set aside) to a font file. pitch is lfPitchAndFamily.
FaceChoice ChooseFace(const char16_t* faceName, BYTE pitch);

// A rendered glyph: left and top of the image relative to the glyph origin on
// the baseline (top counted upwards, as FreeType does), and its bits: 1 bit
// per pixel (rows of pitch bytes, MSB first) or 8-bit coverage.
struct GlyphImage {
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
    LONG pitch = 0;
    bool gray = false;
    std::vector<BYTE> bits;
    // Advance in device 26.6 units, already turned by the escapement (y down).
    LONG advX = 0;
    LONG advY = 0;
};

class RealFont {
public:
    ~RealFont();
    // lf is in logical units; scale is device pixels per logical unit (y),
    // dpi the device's vertical resolution (for the default height).
    static std::shared_ptr<RealFont> Realize(const LOGFONTW& lf, double scale, LONG dpi);

    const LOGFONTW& LogFont() const { return m_lf; }
    const TEXTMETRICW& Metrics() const { return m_tm; }  // device pixels
    const FaceChoice& Face() const { return m_face; }
    double EmHeight() const { return m_emY; }  // device pixels
    double EmWidth() const { return m_emX; }
    LONG Escapement() const { return m_lf.lfEscapement; }  // tenths of a degree
    LONG UnderlinePos() const { return m_ulPos; }          // below the baseline, pixels
    LONG UnderlineSize() const { return m_ulSize; }
    LONG StrikeoutPos() const { return m_soPos; }  // above the baseline
    LONG StrikeoutSize() const { return m_soSize; }
    bool Gray() const { return m_gray; }
    UINT UnitsPerEm() const { return m_unitsPerEm; }

    // Glyph index for a code point (0: the missing glyph).
    UINT GlyphIndex(uint32_t codepoint);
    // The glyph, rendered once and kept. A turned glyph is a wide character of
    // a vertical ("@") face, drawn a quarter turn counter-clockwise in its cell
    // so that text run down the page shows it upright.
    const GlyphImage* Glyph(UINT glyph, bool turned = false);
    bool Vertical() const { return m_vertical; }
    // Outline of a glyph in device 28.4 units relative to the origin (y down),
    // as closed figures of PT_ types (for drivers that ask for paths).
    bool GlyphOutline(UINT glyph, std::vector<POINT>* pts, std::vector<BYTE>* types);

private:
    RealFont() = default;
    bool Open();

    LOGFONTW m_lf{};
    FaceChoice m_face;
    TEXTMETRICW m_tm{};
    double m_emX = 0, m_emY = 0;
    LONG m_ulPos = 0, m_ulSize = 1, m_soPos = 0, m_soSize = 1;
    bool m_gray = false;
    bool m_vertical = false;
    LONG m_ascentPx = 0, m_descentPx = 0;
    UINT m_unitsPerEm = 1000;
    std::shared_ptr<std::vector<unsigned char>> m_fileData;
    void* m_face_ = nullptr;  // FT_Face
    std::mutex m_mu;
    std::map<UINT, std::unique_ptr<GlyphImage>> m_glyphs;
};

// Whether a character is set sideways in a vertical face (the wide CJK ranges).
bool IsWideCharacter(uint32_t cp);

// Decodes the next code point of UTF-16 text (surrogate pairs joined).
uint32_t NextCodePoint(const char16_t* s, size_t n, size_t* i);

}  // namespace gdi
