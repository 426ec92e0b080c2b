// The opcodes of the QRIX binary commands the rendering module writes, in one
// place. Operands follow the opcode, numbers big-endian; the comment after a
// code gives a command's layout. (The stream decoder in tools/ keeps its own
// table, so it stays an independent check of these.)
#pragma once

// Patterns, brushes and raster operations.
#define QRX_DEFINE_PATTERN 0xA0      // A0 res 01 00, then the pattern rows
#define QRX_PATTERN_SET_GRAY 0xA2    // A2 rop 00 gray: the pattern's set bits
#define QRX_PATTERN_CLEAR_GRAY 0xA3  // A3 rop 00 gray: the pattern's clear bits
#define QRX_SELECT_PATTERN 0xA4      // A4 00 id 01
#define QRX_BRUSH 0xA5               // A5 kind fore back (kind 1: solid gray)
#define QRX_RASTER_OP 0xA6           // A6 00 fore back

// Pens.
#define QRX_DASH_PATTERN 0xAB  // AB 10 n 00, then n dash lengths
#define QRX_LINE_STYLE 0xAC    // AC style a b
#define QRX_PEN_GRAY 0xAD      // AD 00 gray back
#define QRX_LINE_WIDTH 0xAF    // AF 00 w16
#define QRX_JOIN_CAP 0xB0      // B0 joincap miter16

// Clipping and moves.
#define QRX_CLIP_RECT 0xB1       // B1 h8 w16
#define QRX_CLIP_RECT_LONG 0xB2  // B2 00 h16 w16 ...
#define QRX_CLIP_PATH 0xB5       // B5 02 (set) or B5 04 (points follow)
#define QRX_MOVE_X8 0xB6         // B6 x8 y16
#define QRX_MOVE_Y8 0xB7         // B7 y8 x16
#define QRX_MOVE_LONG 0xB8       // B8 00 x16 y32

// Memory and text.
#define QRX_RESET_DOWNLOAD 0xBC      // BC 21 00 00
#define QRX_TEXT_GRAY 0xBD           // BD 00 g 00
#define QRX_DEFINE_GLYPH_FIRST 0xC0  // first glyph since the download font changed
#define QRX_DEFINE_GLYPH_NEXT 0xC1
#define QRX_TEXT_MODE 0xC2        // C2 00 00 m
#define QRX_SB_HEIGHT 0xC3        // C3 00 h16
#define QRX_SB_WIDTH 0xC4         // C4 00 w16
#define QRX_DB_SIZE1 0xC5         // C5 00 v16: height word (horizontal), width word (vertical)
#define QRX_DB_SIZE2 0xC6         // C6 00 v16
#define QRX_TEXT_ANGLE 0xC7       // C7 00 a16
#define QRX_CHAR_ATTRIBUTES 0xC8  // C8 00 attr16
#define QRX_SELECT_SB_FONT 0xCA   // CA 00 id16
#define QRX_SELECT_DB_FONT 0xCB   // CB 00 id16 (also download fonts)
#define QRX_CHAR 0xCC             // CC 00 code
#define QRX_CHAR_RUN 0xCD         // CD n8 codes
#define QRX_POSITIONED_RUN 0xCE   // CE 00 n16 (code dx8 dy8)...

// Rectangles, lines, polygons and paths.
#define QRX_FILL_RECT 0xDB  // DB then 16-bit corners
#define QRX_FILL_OUTLINE_RECT 0xDC
#define QRX_FILL_RECT_LONG 0xDD  // DD then corners with 32-bit parts
#define QRX_FILL_OUTLINE_RECT_LONG 0xDE
#define QRX_POLYLINE 0xE0
#define QRX_FILL_POLYGON 0xE8
#define QRX_FILL_OUTLINE_POLYGON 0xE9
#define QRX_PATH 0xEA  // EA mode (bit 7: points follow)

// Images.
#define QRX_IMAGE 0xF2         // image at its natural size
#define QRX_IMAGE_SCALED 0xF4  // image scaled to a destination size
