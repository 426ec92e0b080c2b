// The QRIX print-stream decoder: turns the bytes a job sends to the printer into a
// list of commands with their operands, and lays the commands out on sheets for
// `quill dump`, `quill render` and every test that checks a print stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------
// What the decoder reads
//
// A stream is PJL text and QRIX data. It starts in PJL mode when its first byte is
// '@' or ESC '%', else in QRIX mode (so fragments of QRIX data decode directly).
// The universal exit ESC "%-12345X" enters PJL mode; the PJL line
// "@PJL ENTER LANGUAGE=..." enters QRIX mode. Multi-byte numbers are big-endian.
//
// Nothing is guessed: a byte that starts no known command is reported as an
// Unknown error with its offset (a run of such bytes is one error); a command whose
// length field or fixed size reaches past the end of the data is reported as
// Truncated and decoding stops there; a command whose length is sound but whose
// contents do not decode (raster data, packed points, sub-path structure, a text
// command without its terminator) is reported as Malformed, kept in the list with
// its `error` set, and decoding goes on after it.
//
// Command names. Commands whose meaning the driver's formats state get a short
// CamelCase name; those whose meaning is not stated are named by their bytes
// ("FS U", "ESC /"). `kind` tells the family, `opcode` the byte after the lead byte
// (for binary commands the opcode itself). Operands (`ints` unless said otherwise):
//
// PJL mode (kind Pjl):
//   UniversalExit   ESC "%-12345X"                      -
//   PJL             one "@PJL ..." line                  text = the line without CR LF
//
// Control bytes in QRIX mode (kind Control):
//   FormFeed        0D 0C (CR FF): the end of a sheet   -
//   OverlayMissing  the text "NOT Create" written in place of a form overlay's body
//
// ESC commands (kind Escape, opcode = the letter):
//   Reset           ESC 'c' x                            text = "1" (reset) or "8", ints {x - '0'}
//   (line spacing)  ESC, the letter 0x4C and 3 bytes     text = the 3 bytes
//   "ESC /"         ESC '/' and 3 bytes                  text = the 3 bytes
//   "ESC T"         ESC 'T' and 2 bytes                  text = the 2 bytes
//   "ESC E", "ESC Q", "ESC H"                            -
//
// FS commands (kind Fs, opcode = the letter; text = the bytes after FS and the
// letter, without the final '.'):
//   EnterCommandMode FS 'Z'                              -
//   LeaveCommandMode FS 'Y'                              -
//   CloseSubMode     FS 'R'                              -
//   "FS U"           FS 'U'                              -
//   Resolution       FS '&' digits '.'                   {dpi}
//   Units            FS 'd' digits '.'                   {value} (the job sends 240)
//   PaperSelect      FS 'f' ... '.'                      see QrixPaperSelect; ints {width, length}
//                                                        in 0.1 mm for a sized paper, else empty
//   OneSided         FS "'S."                            -
//   Duplex           FS "'B,F,3,0." and its kin          text = "B,F,3,0"
//   "FS u"           FS 'u' ... '.'                      text, e.g. "1,1", "2,1,S", "2,1,E"
//   "FS <"           FS '<' ... '.'                      text, e.g. "1/240,i"
//   "FS c"           FS 'c' ... '.'                      text, e.g. ",,0,1,3"
//   "FS p"           FS 'p' ... '.'                      text
//   "FS nn"          FS, two digits nn, then nn bytes    text = the nn bytes (e.g. "F1-001",
//                                                        "F2-02", "S2-abcd"); ints {nn}
//
// Binary commands (kind Binary, opcode = first byte). Gray operands are the level
// plus 16 (16 black .. 79 white). "pen" below is the printer's current position:
// Move and the rectangles set it, every command that carries points (paths, clip
// paths, MA, PR, BR) leaves it at its last point, ClipRect and Image keep it, and
// characters make it unknown (the printer advances by their widths).
//   RasterOp         A6 00 f b                           {f, b}
//   SolidBrush       A5 01 g 00                          {g}
//   HatchBrush       A5 k f b (k = 2..7)                 {k, f, b}
//   DefinePattern    A0 r 01 00 + 8 bytes                {r}; bytes = the 8 pattern rows
//                    A0 03 01 01 + 72 bytes              {3}; bytes = 24 rows of 3 bytes (24 x 24)
//   SelectPattern    A4 00 01 00 / A4 00 01 01           {} for the 8 x 8 pattern, {1} for the 24 x 24 one
//   PatternSetGray   A2 r g16                            {r, g}
//   PatternClearGray A3 r g16                            {r, g}
//   PenGray          AD 00 g b                           {g, b} (b is 0x4F)
//   LineWidth        AF 00 w16                           {w}
//   JoinCap          B0 j m16                            {j, m}
//   LineStyle        AC s a b                            {s, a, b}
//   DashPattern      AB 10 n 00 + n x 32-bit             {len...} (n values)
//   Move             B6 x8 y16 / B7 y8 x16 / B8 00 x16 y32   {x, y}; points {(x, y)}
//   ClipRect         B1 h8 w16 / B2 00 h16 w16 00 00     {h, w}; points {pen} (its top-left)
//   ClipPath         B5 02 (plain) / B5 04 (packed)      {N}; subpaths (kind 0)
//   FillRect         DB h8 w16 x16 y16 / DD 00 h16 w16 x16 y16 00 00      {h, w, x, y}
//   FillOutlineRect  DC ... / DE 00 ... (as FillRect)    {h, w, x, y}
//   Polyline         E0 00 n16 + points (from the pen; subpaths[0] holds the pen first
//                    when it was known) / E0 04 N16 len32 packed (one sub-path)   {N}
//   FillPolygon      E8 rule ...                          {rule, N}; subpaths (kind 0)
//   FillOutlinePolygon E9 rule ...                        {rule, N}; subpaths (kind 0)
//   Path             EA mode N16 ... (mode + 0x80: packed)   {mode without 0x80, N};
//                    subpaths with kind 0 (polyline) or 1 (cubic run)
//   ResetDownload    BC 21 00 00                         -
//   TextGray         BD 00 g 00                          {g}
//   TextMode         C2 00 00 m                          {m}
//   SbCharHeight     C3 00 v16                           {v}
//   SbCharWidth      C4 00 v16                           {v}
//   DbCharHeight     C5 00 v16                           {v} (the width word for vertical fonts)
//   DbCharWidth      C6 00 v16                           {v}
//   TextAngle        C7 00 a16                           {a}
//   CharAttributes   C8 00 attr16                        {attr}
//   SelectSbFont     CA 00 id16                          {id}: character codes are 1 byte after it
//   SelectDbFont     CB 00 id16                          {id}: character codes are 2 bytes after it
//   Char             CC 00 code                          chars {code}; text = the code bytes
//   CharRun          CD n8 codes                         chars; text = the code bytes
//   PositionedRun    CE 00 n16 (code dx8 dy8)...         chars with dx, dy; text = the code bytes
//   DefineGlyph      C0 (first of a download font) / C1 00 id16 00 01 00 00 w16 h16 00x6 L16 data
//                                                        {id, w, h, L}; bitmap = the glyph
//   Image            F2 00 00 t w16 h16 len32 data  /  F4 00 00 t w16 h16 dw16 dh16 len32 data
//                                                        {t, w, h, dw, dh} (dw, dh = w, h for F2);
//                                                        bitmap = the decoded rows (1 = black);
//                                                        t 0x00 raw, 0x20 delta-row, 0x10 column
//
// Mnemonic vector dialect (kind Mnemonic; name = the two letters; ints = the numbers):
//   SU, IP (set-up), NP, MA {x, y}, PR {dx, dy, ...}, BR {six per cubic}, CP, EP, ST,
//   FL {} or {1}, EF {} or {1}. text = the whole command as sent.
//
// Errors (kind Error, name "Unknown", "Truncated"): also listed in QrixStream::errors.
// ---------------------------------------------------------------------------------

enum class QrixKind { Pjl, Control, Escape, Fs, Binary, Mnemonic, Error };

enum class QrixErrorKind { Unknown, Truncated, Malformed };

struct QrixPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const QrixPoint&) const = default;
};

// One sub-path of a path or clip path. kind 0: a polyline or polygon; kind 1: a
// cubic run (first point, then three points per cubic).
struct QrixSubpath {
    int kind = 0;
    std::vector<QrixPoint> points;
};

// A 1-bit picture, rows of `stride` bytes, most significant bit leftmost, 1 = black.
struct QrixBitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bits;

    bool Get(int x, int y) const;  // false outside the picture
    int CountInk() const;          // black pixels
    std::string Row(int y) const;  // the row as '#' and '.', for test messages
};

// One character of Char, CharRun or PositionedRun.
struct QrixChar {
    uint32_t code = 0;
    int dx = 0;  // PositionedRun only: offset added to the font's own advance
    int dy = 0;
};

struct QrixCommand {
    QrixKind kind = QrixKind::Error;
    std::string name;  // see the table above
    uint8_t opcode = 0;
    size_t offset = 0;  // of the lead byte in the stream
    size_t length = 0;  // bytes of the whole command
    std::vector<int64_t> ints;
    std::vector<QrixPoint> points;  // every point of the command in order (sub-paths flattened)
    std::vector<QrixSubpath> subpaths;
    std::vector<QrixChar> chars;
    std::vector<uint8_t> bytes;  // payload bytes (pattern rows, raw data of an image)
    std::string text;
    bool packed = false;  // points in the nibble-packed coding
    bool hasBitmap = false;
    QrixBitmap bitmap;
    QrixPoint pen;          // printer's current position before the command
    bool penValid = false;  // false until a command set it (and after text)
    std::string error;      // non-empty: the command is malformed (see errors)

    bool Is(std::string_view n) const { return name == n; }
    int64_t Int(size_t i, int64_t fallback = -1) const { return i < ints.size() ? ints[i] : fallback; }
};

struct QrixError {
    size_t offset = 0;
    size_t length = 0;
    QrixErrorKind kind = QrixErrorKind::Unknown;
    std::string message;  // one line naming the command and what is wrong
};

struct QrixStream {
    std::vector<uint8_t> data;  // a copy of the decoded bytes
    std::vector<QrixCommand> commands;
    std::vector<QrixError> errors;

    bool ok() const { return errors.empty(); }
    // All errors as lines "offset N: message", for test messages.
    std::string ErrorText() const;

    // The first command named `name` at index `from` or later; null when none.
    const QrixCommand* Find(std::string_view name, size_t from = 0) const;
    // Index of the first such command, or npos.
    size_t IndexOf(std::string_view name, size_t from = 0) const;
    std::vector<const QrixCommand*> FindAll(std::string_view name) const;
    size_t Count(std::string_view name) const;
    // Names of all commands in order (handy for EXPECT_EQ on a short stream).
    std::vector<std::string> Names() const;
    // The stream bytes of a command.
    std::vector<uint8_t> Raw(const QrixCommand& c) const;

    // Every PJL line in order, without CR LF ("@PJL SET COPIES=1").
    std::vector<std::string> PjlLines() const;
    // The value of the first "@PJL SET key=value" line (key compared exactly), or none.
    std::optional<std::string> PjlSet(std::string_view key) const;
    // The value of the first `@PJL SET JOBATTR="key=value"` line, e.g. JobAttr("@APSP").
    std::optional<std::string> JobAttr(std::string_view key) const;
    // The value of the first "@PJL COMMENT key=value" line.
    std::optional<std::string> PjlComment(std::string_view key) const;
};

struct QrixDecodeOptions {
    // Width of character codes (1 or 2) before any SelectSbFont/SelectDbFont; 0: a
    // character command before a font selection is reported (Malformed) and read
    // with 1-byte codes. Tests of text fragments set it.
    int codeWidth = 0;
    // False: an image's data is stepped over, not decoded, and its bitmap left
    // empty; enough for what the stream's commands and sheets are, and much
    // quicker on a long raster job.
    bool imageData = true;
};

QrixStream QrixDecode(const uint8_t* data, size_t size, const QrixDecodeOptions& options = {});
QrixStream QrixDecode(const std::vector<uint8_t>& data, const QrixDecodeOptions& options = {});
// Reads a regular file of at most maxBytes whole; false with a one-line
// reason in *error for anything else (a folder, a device, a pipe, too large).
bool QrixReadInputFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, std::string* error);
// The largest print stream the tools read.
constexpr size_t kQrixMaxStreamBytes = size_t{1} << 30;
// Reads a file; false with a one-line reason in *error when it cannot be read.
bool QrixDecodeFile(const std::string& path, QrixStream* out, std::string* error,
                    const QrixDecodeOptions& options = {});

// ---------------------------------------------------------------------------------
// Pieces of the decoder that tests may call directly
// ---------------------------------------------------------------------------------

// The fields of a PaperSelect command ("fPC1A4." gives portrait, "C1", "A4").
struct QrixPaperSelect {
    char orientation = 0;        // kQrixPortrait or kQrixLandscape
    std::string tray;            // "C0".."C5", "M0", "MP", "GA", "GB" or empty
    bool undefinedSize = false;  // "UNDF"
    std::string paper;           // "A4", "A3A4", "UPPC", ... or "," for a sized paper, or empty
    int width = 0, length = 0;   // 0.1 mm, sized papers only
};
// Parses the text of a PaperSelect command; false when it does not follow the format.
bool QrixParsePaperSelect(std::string_view text, QrixPaperSelect* out);

// Largest decoded picture, in bytes. The driver's images are at most an inch of
// rows (under 2 MB at 1200 dpi); a header that claims more is reported.
constexpr uint64_t kQrixMaxBitmapBytes = 64u << 20;

// Decodes delta-row data (data type 0x20) of `rows` rows of `rowBytes` bytes.
// False with a reason naming the row and offset when the data do not decode exactly.
bool QrixDecodeDeltaRows(const uint8_t* p, size_t n, int rowBytes, int rows, std::vector<uint8_t>* out,
                         std::string* why);
// Decodes a column-coded glyph block (data type 0x10) into a bitmap of 16 x c pixels.
bool QrixDecodeColumns(const uint8_t* p, size_t n, QrixBitmap* out, std::string* why);
// Decodes `records` nibble-packed records from p[0..n): each record is (x, y) as
// coded, unchanged (steps are not added up here). False on a bad code or when the
// records do not fill exactly the bytes given (padding must be zero).
bool QrixUnpackRecords(const uint8_t* p, size_t n, size_t records, std::vector<QrixPoint>* out, std::string* why);

// ---------------------------------------------------------------------------------
// Sheets and pictures
// ---------------------------------------------------------------------------------

// A printed side: the commands from the one after the previous FormFeed up to and
// including its own FormFeed. A tail after the last FormFeed counts as a sheet
// (ended = false) only when it draws something.
struct QrixSheet {
    int index = 0;              // 0-based
    size_t first = 0, end = 0;  // command indexes [first, end)
    bool ended = false;         // closed by a FormFeed
    int dpi = 0;                // the Resolution in force (0: none seen)
    QrixPaperSelect paper;      // the last PaperSelect with a paper before the sheet's end
    bool hasPaper = false;
    int widthDots = 0, heightDots = 0;  // the sheet at dpi (portrait size turned for landscape); 0 unknown
};

std::vector<QrixSheet> QrixSheets(const QrixStream& s);

// Size in 0.1 mm of a paper word of PaperSelect ("A4" 2100 x 2970, "A3A4" the A4 it is
// printed on); false for an unknown word.
bool QrixPaperSize(std::string_view paper, int* width, int* length);

// An 8-bit gray picture: 255 white, 0 black.
struct QrixCanvas {
    int width = 0;
    int height = 0;
    int originX = 0;  // where printer position (0, 0) lies on the canvas
    int originY = 0;
    std::vector<uint8_t> gray;

    uint8_t At(int x, int y) const;  // 255 outside
    bool Ink(int x, int y) const { return At(x, y) < 128; }
    int CountInk() const;
};

struct QrixRenderOptions {
    int defaultDpi = 600;  // when the stream declares none
    int canvasWidth = 0;   // non-zero: the canvas size, whatever the paper
    int canvasHeight = 0;
    bool residentGlyphs = true;  // resident-font characters drawn with outline faces of their metrics
    bool textBoxes = true;       // other resident-font characters drawn as outlined boxes
};

// Renders every sheet in order (the printer state runs on from sheet to sheet) and
// hands each picture to `onSheet`; onSheet returning false stops. A canvas of the
// sheet's paper is the whole sheet, and the printer's position (0, 0), the top-left
// of its printable area, lies at QrixPrinterOrigin; a canvas of a given size has
// the printer's (0, 0) at its top-left. Raster images and
// downloaded glyphs are drawn exactly (with the raster operation in force);
// rectangles, polygons, paths, clip rectangles and clip paths as far as the commands
// say; resident-font characters with outline faces (URW faces of the same metrics,
// IPA faces for Minchou and Gothic), as boxes of the character cell where no face
// has the character.
void QrixRender(const QrixStream& s, const QrixRenderOptions& options,
                const std::function<bool(const QrixSheet&, const QrixCanvas&)>& onSheet);
// The printer's origin on a sheet, in dots from the sheet's top-left corner:
// the printable area's top-left, for orientation kQrixPortrait or kQrixLandscape.
void QrixPrinterOrigin(char orientation, int dpi, int* x, int* y);

// The page setup's orientation letters (portrait P, landscape by its code, 0x4C).
constexpr char kQrixPortrait = 0x50;
constexpr char kQrixLandscape = 0x4C;
// The picture of one sheet (empty canvas when there is no such sheet).
QrixCanvas QrixRenderSheet(const QrixStream& s, int sheetIndex, const QrixRenderOptions& options = {});

// Writes an 8-bit gray PNG; false with a one-line reason.
bool QrixWritePng(const QrixCanvas& c, const std::string& path, std::string* error);
// Reads a PNG into a gray canvas (colour turned to gray); false with a reason.
bool QrixReadPng(const std::string& path, QrixCanvas* out, std::string* error);
