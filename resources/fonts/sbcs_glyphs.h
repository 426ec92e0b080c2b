// The 226 glyphs of the printer's single-byte resident fonts, in the order of
// their width tables: the printer's one-byte code of each and the glyph's
// standard PostScript name. Shared by the table writer (afm_table) and the
// metrics generator (fontmetrics_gen), both host tools of the build.
#pragma once

#include <cstdint>

namespace fontgen {

struct SbcsGlyph {
    uint8_t code;      // the printer's code byte
    const char* name;  // PostScript glyph name
};

constexpr int kSbcsGlyphs = 226;
constexpr int kAsciiGlyphs = 95;  // entries 0..94 are the codes 0x20..0x7E

// Entries 0..94 are named as the fonts' own encoding names the codes 0x20 to
// 0x7E (0x27 is the closing quote and 0x60 the opening quote there; the
// straight quote and the grave accent come again later with the same codes).
// The rest are the printer's extended glyphs in the order of its tables.
inline constexpr SbcsGlyph kSbcsGlyphTable[kSbcsGlyphs] = {
    {0x20, "space"}, {0x21, "exclam"}, {0x22, "quotedbl"}, {0x23, "numbersign"}, {0x24, "dollar"},
    {0x25, "percent"}, {0x26, "ampersand"}, {0x27, "quoteright"}, {0x28, "parenleft"}, {0x29, "parenright"},
    {0x2A, "asterisk"}, {0x2B, "plus"}, {0x2C, "comma"}, {0x2D, "hyphen"}, {0x2E, "period"},
    {0x2F, "slash"}, {0x30, "zero"}, {0x31, "one"}, {0x32, "two"}, {0x33, "three"},
    {0x34, "four"}, {0x35, "five"}, {0x36, "six"}, {0x37, "seven"}, {0x38, "eight"},
    {0x39, "nine"}, {0x3A, "colon"}, {0x3B, "semicolon"}, {0x3C, "less"}, {0x3D, "equal"},
    {0x3E, "greater"}, {0x3F, "question"}, {0x40, "at"}, {0x41, "A"}, {0x42, "B"},
    {0x43, "C"}, {0x44, "D"}, {0x45, "E"}, {0x46, "F"}, {0x47, "G"},
    {0x48, "H"}, {0x49, "I"}, {0x4A, "J"}, {0x4B, "K"}, {0x4C, "\x4C"} /* the letter by its code */,
    {0x4D, "M"}, {0x4E, "N"}, {0x4F, "O"}, {0x50, "P"}, {0x51, "Q"},
    {0x52, "R"}, {0x53, "S"}, {0x54, "T"}, {0x55, "U"}, {0x56, "V"},
    {0x57, "W"}, {0x58, "X"}, {0x59, "Y"}, {0x5A, "Z"}, {0x5B, "bracketleft"},
    {0x5C, "backslash"}, {0x5D, "bracketright"}, {0x5E, "asciicircum"}, {0x5F, "underscore"}, {0x60, "quoteleft"},
    {0x61, "a"}, {0x62, "b"}, {0x63, "c"}, {0x64, "d"}, {0x65, "e"},
    {0x66, "f"}, {0x67, "g"}, {0x68, "h"}, {0x69, "i"}, {0x6A, "j"},
    {0x6B, "k"}, {0x6C, "l"}, {0x6D, "m"}, {0x6E, "n"}, {0x6F, "o"},
    {0x70, "p"}, {0x71, "q"}, {0x72, "r"}, {0x73, "s"}, {0x74, "t"},
    {0x75, "u"}, {0x76, "v"}, {0x77, "w"}, {0x78, "x"}, {0x79, "y"},
    {0x7A, "z"}, {0x7B, "braceleft"}, {0x7C, "bar"}, {0x7D, "braceright"}, {0x7E, "asciitilde"},
    // extended glyphs
    {0xA1, "exclamdown"}, {0xA2, "cent"}, {0xA3, "sterling"}, {0x80, "fraction"}, {0xA5, "yen"},
    {0x81, "florin"}, {0xA7, "section"}, {0xA4, "currency"}, {0x27, "quotesingle"}, {0x82, "quotedblleft"},
    {0xAB, "guillemotleft"}, {0x84, "guilsinglleft"}, {0x85, "guilsinglright"}, {0x88, "fi"}, {0x8A, "fl"},
    {0x8B, "endash"}, {0xB7, "periodcentered"}, {0xB6, "paragraph"}, {0x8C, "bullet"}, {0x8D, "quotesinglbase"},
    {0x8E, "quotedblbase"}, {0x83, "quotedblright"}, {0xBB, "guillemotright"}, {0x90, "ellipsis"}, {0x91, "perthousand"},
    {0xBF, "questiondown"}, {0x60, "grave"}, {0x01, "acute"}, {0x02, "circumflex"}, {0x03, "tilde"},
    {0x04, "macron"}, {0x05, "breve"}, {0x0A, "dotaccent"}, {0x0B, "dieresis"}, {0x06, "ring"},
    {0x07, "cedilla"}, {0x0D, "hungarumlaut"}, {0x08, "ogonek"}, {0x09, "caron"}, {0x89, "emdash"},
    {0xC6, "AE"}, {0xAA, "ordfeminine"}, {0x92, "Lslash"}, {0xD8, "Oslash"}, {0x93, "OE"},
    {0xBA, "ordmasculine"}, {0xE6, "ae"}, {0x0C, "dotlessi"}, {0x9B, "lslash"}, {0xF8, "oslash"},
    {0x94, "oe"}, {0xDF, "germandbls"}, {0xC1, "Aacute"}, {0xC2, "Acircumflex"}, {0xC4, "Adieresis"},
    {0xC0, "Agrave"}, {0xC5, "Aring"}, {0xC3, "Atilde"}, {0xC7, "Ccedilla"}, {0xC9, "Eacute"},
    {0xCA, "Ecircumflex"}, {0xCB, "Edieresis"}, {0xC8, "Egrave"}, {0xD0, "Eth"}, {0xCD, "Iacute"},
    {0xCE, "Icircumflex"}, {0xCF, "Idieresis"}, {0xCC, "Igrave"}, {0xD1, "Ntilde"}, {0xD3, "Oacute"},
    {0xD4, "Ocircumflex"}, {0xD6, "Odieresis"}, {0xD2, "Ograve"}, {0xD5, "Otilde"}, {0x95, "Scaron"},
    {0xDE, "Thorn"}, {0xDA, "Uacute"}, {0xDB, "Ucircumflex"}, {0xDC, "Udieresis"}, {0xD9, "Ugrave"},
    {0xDD, "Yacute"}, {0x9C, "Ydieresis"}, {0x98, "Zcaron"}, {0xE1, "aacute"}, {0xE2, "acircumflex"},
    {0xE4, "adieresis"}, {0xE0, "agrave"}, {0xE5, "aring"}, {0xE3, "atilde"}, {0xA6, "brokenbar"},
    {0xE7, "ccedilla"}, {0xA9, "copyright"}, {0xB0, "degree"}, {0xF7, "divide"}, {0xE9, "eacute"},
    {0xEA, "ecircumflex"}, {0xEB, "edieresis"}, {0xE8, "egrave"}, {0xF0, "eth"}, {0xED, "iacute"},
    {0xEE, "icircumflex"}, {0xEF, "idieresis"}, {0xEC, "igrave"}, {0xAC, "logicalnot"}, {0x9A, "minus"},
    {0xB5, "mu"}, {0xD7, "multiply"}, {0xF1, "ntilde"}, {0xF3, "oacute"}, {0xF4, "ocircumflex"},
    {0xF6, "odieresis"}, {0xF2, "ograve"}, {0xBD, "onehalf"}, {0xBC, "onequarter"}, {0xB9, "onesuperior"},
    {0xF5, "otilde"}, {0xB1, "plusminus"}, {0xAE, "registered"}, {0x96, "scaron"}, {0xFE, "thorn"},
    {0xBE, "threequarters"}, {0xB3, "threesuperior"}, {0x97, "trademark"}, {0xB2, "twosuperior"}, {0xFA, "uacute"},
    {0xFB, "ucircumflex"}, {0xFC, "udieresis"}, {0xF9, "ugrave"}, {0xFD, "yacute"}, {0xFF, "ydieresis"},
    {0x99, "zcaron"},
};

}  // namespace fontgen
