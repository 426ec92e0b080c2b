// Host tool: draws the pictures of the document pages of the printer-interface
// module (the preview's sheets, page layouts, duplex turns, finishing marks and
// indicators; the pages' icons) and writes them as .bmp and .ico files with a
// resource script that lists them. Every picture is made here from plain
// shapes, so what each one shows can be read in this file.
//
// usage: ui_pictures_gen OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An alpha of 0 marks a pixel as not drawn: Blit skips it, BmpBytes replaces it with the preview's
// background, and IcoBytes sets its mask bit. The palette below uses only 0 and 255.
struct Rgb {
    uint8_t r, g, b, a;
};
constexpr Rgb kClear = {0, 0, 0, 0};
constexpr Rgb kBlack = {0, 0, 0, 255};
constexpr Rgb kWhite = {255, 255, 255, 255};
constexpr Rgb kBack = {0x99, 0x99, 0x99, 255};  // the preview's background
constexpr Rgb kShadow = {0x66, 0x66, 0x66, 255};
constexpr Rgb kLine = {0xB0, 0xB0, 0xB0, 255};   // text lines on a page
constexpr Rgb kCell = {0x70, 0x70, 0x70, 255};   // the edge of a page on a sheet
constexpr Rgb kBlue = {0x20, 0x40, 0xA0, 255};
constexpr Rgb kRed = {0xC0, 0x20, 0x20, 255};
constexpr Rgb kYellow = {0xF0, 0xC0, 0x20, 255};
constexpr Rgb kGreen = {0x20, 0x80, 0x40, 255};
constexpr Rgb kLight = {0xE0, 0xE0, 0xE0, 255};
constexpr Rgb kCover = {0x50, 0x80, 0xC0, 255};

// Pixels are stored row by row from the top left, with y growing downwards. Set drops anything
// outside the canvas, so shapes may overhang the edge. Get does not test its arguments, so callers
// must keep them in range.
struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Canvas(int w_, int h_, Rgb fill) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
    }
    Rgb Get(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    void Fill(int x, int y, int cx, int cy, Rgb c) {
        for (int j = y; j < y + cy; ++j)
            for (int i = x; i < x + cx; ++i) Set(i, j, c);
    }
    // The edge lies inside the rectangle: the last column is x + cx - 1 and the last row y + cy -
    // 1, so a frame covers the border of a Fill with the same arguments.
    void Frame(int x, int y, int cx, int cy, Rgb c) {
        for (int i = x; i < x + cx; ++i) {
            Set(i, y, c);
            Set(i, y + cy - 1, c);
        }
        for (int j = y; j < y + cy; ++j) {
            Set(x, j, c);
            Set(x + cx - 1, j, c);
        }
    }
    // Bresenham's line for all directions: err holds the balance between the two axes, with dy
    // kept negative. From (0,0) to (2,1), err starts at 1, both axes step to (1,1), then only x
    // steps to (2,1).
    void Line(int x0, int y0, int x1, int y1, Rgb c, int width = 1) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            // The brush is a width x width square. Width 1 paints the point itself, 2 also the
            // pixel before it on each axis, and 3 is centred on it.
            for (int a = 0; a < width; ++a)
                for (int b = 0; b < width; ++b) Set(x0 + a - width / 2, y0 + b - width / 2, c);
            // The test comes after the brush, so the end point is painted and a line of zero
            // length still leaves one dot.
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // A pixel counts by its centre, at +0.5. A centre of 16.0 therefore lies between pixels 15 and
    // 16, which makes size / 2.0 the exact middle of an even canvas. The box is one pixel wider
    // than the radius because the casts cut off fractions.
    void Disc(double cx, double cy, double r, Rgb c) {
        for (int j = static_cast<int>(cy - r - 1); j <= static_cast<int>(cy + r + 1); ++j)
            for (int i = static_cast<int>(cx - r - 1); i <= static_cast<int>(cx + r + 1); ++i)
                if ((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy) <= r * r) Set(i, j, c);
    }
    // r is the outer radius and the thickness t grows inwards, so a ring of r = 14 and t = 3
    // covers distances 11 to 14.
    void Ring(double cx, double cy, double r, double t, Rgb c) {
        for (int j = static_cast<int>(cy - r - 1); j <= static_cast<int>(cy + r + 1); ++j)
            for (int i = static_cast<int>(cx - r - 1); i <= static_cast<int>(cx + r + 1); ++i) {
                const double d = std::sqrt((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy));
                if (d <= r && d >= r - t) Set(i, j, c);
            }
    }
    // Copies without blending: a source pixel whose alpha is not 0 replaces the target pixel
    // whole, and one with alpha 0 leaves it as it was.
    void Blit(const Canvas& s, int x, int y) {
        for (int j = 0; j < s.h; ++j)
            for (int i = 0; i < s.w; ++i)
                if (s.Get(i, j).a != 0) Set(x + i, y + j, s.Get(i, j));
    }
    // Parts of the area that lie outside this canvas come out as kBack. Pixels inside are copied
    // with their alpha, so clear ones stay clear.
    Canvas Crop(int x, int y, int cx, int cy) const {
        Canvas c(cx, cy, kBack);
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i)
                if (x + i >= 0 && y + j >= 0 && x + i < w && y + j < h) c.Set(i, j, Get(x + i, y + j));
        return c;
    }
    // A half turn keeps width and height, so the result fits wherever the original did. Pixel (i,
    // j) moves to (w - 1 - i, h - 1 - j).
    Canvas Rotated180() const {
        Canvas c(w, h, kClear);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) c.Set(w - 1 - i, h - 1 - j, Get(i, j));
        return c;
    }
};

// A 5 x 7 font for the few characters the pictures show.
struct Glyph {
    // Each row must have five characters, since Text reads that many; '#' is a set pixel and
    // everything else is left undrawn.
    char c;
    const char* rows[7];
};
const Glyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
};

// Draws text with its top left at (x, y), each pixel scale x scale.
void Text(Canvas& cv, int x, int y, const std::string& s, Rgb c, int scale = 1) {
    for (char ch : s) {
        // A character that is not in the font draws nothing but still takes its width, so new
        // labels need their glyphs added to kFont first.
        for (const Glyph& g : kFont) {
            if (g.c != ch) continue;
            for (int j = 0; j < 7; ++j)
                for (int i = 0; i < 5; ++i)
                    if (g.rows[j][i] == '#') cv.Fill(x + i * scale, y + j * scale, scale, scale, c);
        }
        // Five columns of glyph and one blank column make the advance.
        x += 6 * scale;
    }
}
// The blank column after the last character is taken off so that centred text is not shifted left:
// "16" at scale 1 is 2 * 6 - 1 = 11 wide. An empty string would give -scale.
int TextWidth(const std::string& s, int scale = 1) { return static_cast<int>(s.size()) * 6 * scale - scale; }

// ---- files

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    // Low byte first, the byte order of .bmp and .ico files whatever the host's own order is.
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// BITMAPINFOHEADER and 24-bit rows bottom-up; height doubled for an icon's
// colour-and-mask image.
void InfoHeader(std::vector<uint8_t>& v, int w, int h, int bpp, uint32_t image) {
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(w));
    // A positive height is what tells readers that the rows run from the bottom up, so the
    // writers' row loops must count y downwards.
    Put32(v, static_cast<uint32_t>(h));
    Put16(v, 1);
    Put16(v, static_cast<uint32_t>(bpp));
    // Compression 0 means plain pixels, and the image size follows it.
    Put32(v, 0);
    Put32(v, image);
    // 2835 pixels per metre is about 72 dpi, given for both axes.
    Put32(v, 2835);
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);
}

// Succeeds only when every byte was written and the close succeeded too, since buffered data may
// fail only at that point. fclose stands first in the test so that the file is closed after a
// short write as well. The directory must already exist.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> BmpBytes(const Canvas& c) {
    // Bitmap rows are padded to a multiple of 4 bytes. A 57-pixel row has 171 bytes and becomes
    // 172, so one zero byte follows it.
    const int stride = (c.w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> v = {'B', 'M'};
    const uint32_t image = static_cast<uint32_t>(stride * c.h);
    // File size, a reserved field, then the offset of the pixels: the 14-byte file header and the
    // 40-byte info header come before them.
    Put32(v, 14 + 40 + image);
    Put32(v, 0);
    Put32(v, 14 + 40);
    InfoHeader(v, c.w, c.h, 24, image);
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) {
            Rgb p = c.Get(x, y);
            // 24-bit pixels have no alpha, so a clear pixel takes the colour it would be seen
            // against.
            if (p.a == 0) p = kBack;
            // The format stores blue first, then green and red.
            v.push_back(p.b);
            v.push_back(p.g);
            v.push_back(p.r);
        }
        for (int k = c.w * 3; k < stride; ++k) v.push_back(0);
    }
    return v;
}

// A one-image .ico: 32-bit colour with alpha and the AND mask.
std::vector<uint8_t> IcoBytes(const Canvas& c) {
    // The mask has one bit per pixel and its rows are padded to 32 bits: 16 or 32 pixels need 4
    // bytes, and the 90 of the banner need 12.
    const int maskStride = (c.w + 31) / 32 * 4;
    // Size of the header, colour rows and mask rows together. For 32 x 32 that is 40 + 4096 + 128
    // = 4264.
    const uint32_t image = static_cast<uint32_t>(40 + c.w * c.h * 4 + maskStride * c.h);
    std::vector<uint8_t> v;
    // The icon directory: a reserved zero, type 1 for icons, and one entry.
    Put16(v, 0);
    Put16(v, 1);
    Put16(v, 1);
    // Width and height have one byte each in the entry, and 0 stands for 256.
    v.push_back(static_cast<uint8_t>(c.w >= 256 ? 0 : c.w));
    v.push_back(static_cast<uint8_t>(c.h >= 256 ? 0 : c.h));
    v.push_back(0);
    v.push_back(0);
    Put16(v, 1);
    Put16(v, 32);
    Put32(v, image);
    // The image starts at byte 22, after the 6-byte directory and its single 16-byte entry.
    Put32(v, 22);
    // The height is doubled to count the mask's rows, while the size passed here covers the colour
    // rows alone.
    InfoHeader(v, c.w, c.h * 2, 32, static_cast<uint32_t>(c.w * c.h * 4));
    for (int y = c.h - 1; y >= 0; --y)
        for (int x = 0; x < c.w; ++x) {
            const Rgb p = c.Get(x, y);
            v.push_back(p.b);
            v.push_back(p.g);
            v.push_back(p.r);
            v.push_back(p.a);
        }
    for (int y = c.h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < c.w; ++x)
            if (c.Get(x, y).a == 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

// State shared by Bitmap, Icon and main. main sets g_out and the script's heading before the first
// picture; each picture then appends its line to g_script, and g_ok stays false once a write has
// failed.
std::string g_out;
std::string g_script;
bool g_ok = true;

void Bitmap(int id, const Canvas& c) {
    const std::string name = "bmp" + std::to_string(id) + ".bmp";
    // WriteFile stands before && so that it runs even after an earlier failure; with the operands
    // swapped, the first error would stop all later files from being written.
    g_ok = WriteFile(g_out + "/" + name, BmpBytes(c)) && g_ok;
    // The script names the file without the directory, because the script itself is written beside
    // the pictures.
    g_script += std::to_string(id) + " BITMAP \"" + name + "\"\n";
}
void Icon(int id, const Canvas& c) {
    const std::string name = "ico" + std::to_string(id) + ".ico";
    g_ok = WriteFile(g_out + "/" + name, IcoBytes(c)) && g_ok;
    g_script += std::to_string(id) + " ICON \"" + name + "\"\n";
}

// ---- sheets and page layouts

constexpr int kPortraitW = 57, kPortraitH = 79;  // the page image on a portrait sheet
constexpr int kFrameLong = 99, kFrameShort = 75;

// The sheet: white with a black edge and a shadow to the right and below.
Canvas SheetFrame(bool landscape) {
    // The outer size includes the two-pixel shadow, so the white sheet with its edge is 73 x 97 on
    // a portrait frame.
    const int w = landscape ? kFrameLong : kFrameShort, h = landscape ? kFrameShort : kFrameLong;
    Canvas c(w, h, kBack);
    // The shadow goes first and the sheet covers most of it. Starting at 3 keeps the top right and
    // bottom left corners free, which makes the shadow look offset.
    c.Fill(3, 3, w - 3, h - 3, kShadow);
    c.Fill(0, 0, w - 2, h - 2, kWhite);
    c.Frame(0, 0, w - 2, h - 2, kBlack);
    return c;
}

// One page of a document in a cell: its edge, a heading and text lines, and
// its number (or a large letter for a single page).
void DrawPage(Canvas& c, int x, int y, int w, int h, const std::string& label, bool single) {
    c.Frame(x, y, w, h, kCell);
    const int inset = std::max(2, w / 8);
    // The step follows the cell height but never falls below 3, so that the lines stay apart in
    // the smallest cells.
    for (int ly = y + inset + 1; ly < y + h - inset; ly += std::max(3, h / 12)) {
        c.Fill(x + inset, ly, w - 2 * inset, 1, kLine);
    }
    // The number is doubled only where the cell has room. Four pages on a portrait sheet give 26 x
    // 37 cells and scale 2; sixteen give 12 x 17 and scale 1, where "16" is 11 wide.
    const int scale = single ? 4 : (w >= 24 && h >= 30 ? 2 : 1);
    const int tw = TextWidth(label, scale), th = 7 * scale;
    const int tx = x + (w - tw) / 2, ty = y + (h - th) / 2;
    // Clears the text lines behind the label, with a margin of one pixel, so it must come after
    // them and before the text.
    c.Fill(tx - 1, ty - 1, tw + 2, th + 2, kWhite);
    Text(c, tx, ty, label, single ? kBlack : kBlue, scale);
}

// The cell of page k (0-based) for the order, as the printer lays them out:
// 0 rows left to right, 1 columns top to bottom, 2 rows right to left,
// 3 columns from the right; two pages per sheet: 0 in reading order, 1 reversed.
void CellOf(int k, int order, int cols, int rows, bool twoUp, int* pc, int* pr) {
    // Two pages form a single row or column, so only the order 1 differs here: it swaps cells 0
    // and 1. The grid decides whether the pages run across or down.
    if (twoUp) {
        const int i = order == 1 ? 1 - k : k;
        *pc = cols == 2 ? i : 0;
        *pr = cols == 2 ? 0 : i;
        return;
    }
    // k must be below cols * rows. With 3 columns and 2 rows, page k = 3 lands at (column, row)
    // (0,1) for order 0, (1,1) for 1, (2,1) for 2 and (1,1) for 3.
    switch (order) {
    case 0: *pc = k % cols; *pr = k / cols; break;
    case 1: *pc = k / rows; *pr = k % rows; break;
    case 2: *pc = cols - 1 - k % cols; *pr = k / cols; break;
    default: *pc = cols - 1 - k / rows; *pr = k % rows; break;
    }
}

// Columns and rows of the layout on the sheet as the preview shows it.
void GridOf(int nUp, bool sheetLandscape, int* cols, int* rows) {
    int a = 1, b = 1;  // a: along the long side, b: along the short side
    // Counts not listed keep a 1 x 1 grid. Six pages give 3 columns by 2 rows on a landscape sheet
    // and 2 by 3 on a portrait one.
    switch (nUp) {
    case 2: a = 2; b = 1; break;
    case 4: a = 2; b = 2; break;
    case 6: a = 3; b = 2; break;
    case 8: a = 4; b = 2; break;
    case 9: a = 3; b = 3; break;
    case 16: a = 4; b = 4; break;
    }
    *cols = sheetLandscape ? a : b;
    *rows = sheetLandscape ? b : a;
}

// The page image: nUp pages in their order on a sheet of the orientation
// landscapeContent (after the sheet turn of 2, 6 and 8 pages), turned 180
// degrees when rotated.
Canvas PageImage(int nUp, int order, bool landscape, bool rotated) {
    // These counts have twice as many cells along the long side, or 3 against 2, so the sheet is
    // turned to keep each cell in the page's own orientation: two portrait pages become 39 x 57
    // cells on a 79 x 57 sheet. GridIcon and LayoutPictures repeat this test and must agree with
    // it.
    const bool turned = nUp == 2 || nUp == 6 || nUp == 8;
    const bool sheetLandscape = turned ? !landscape : landscape;
    const int w = sheetLandscape ? kPortraitH : kPortraitW, h = sheetLandscape ? kPortraitW : kPortraitH;
    Canvas c(w, h, kWhite);
    int cols = 1, rows = 1;
    GridOf(nUp, sheetLandscape, &cols, &rows);
    // Whole-pixel cells leave the remainder white at the right and bottom: 79 / 3 = 26 leaves one
    // column.
    const int cw = w / cols, ch = h / rows;
    for (int k = 0; k < nUp; ++k) {
        int col = 0, row = 0;
        CellOf(k, order, cols, rows, nUp == 2, &col, &row);
        // Drawing one pixel inside the cell on each side leaves a two-pixel gap between
        // neighbours.
        DrawPage(c, col * cw + 1, row * ch + 1, cw - 2, ch - 2, nUp == 1 ? std::string("A") : std::to_string(k + 1),
                 nUp == 1);
    }
    return rotated ? c.Rotated180() : c;
}

// The key of one layout picture. order is 0 for one page, 0 to 1 for two and 0 to 3 for the
// others; landscape is the orientation of the pages, not of the sheet.
struct Variant {
    int nUp, order;
    bool landscape, rotated;
};

// The picture ids of a layout variant: the page image and the long-edge turn
// (the short-edge turn is 100 lower).
void IdsOf(const Variant& v, int* image, int* turn) {
    // Each group runs through the orders for portrait, landscape, rotated portrait and rotated
    // landscape; some formulas count up from the first id and others down from the last. Four
    // pages, order 2, landscape, not rotated: image 1026 + 2 - 8 = 1020, turn 1218. The images
    // fill 1002 to 1093 and the turns 1200 to 1291, or 1100 to 1191 after the subtraction, so no
    // two pictures share an id.
    const int o = v.order, L = v.landscape ? 1 : 0, P = 1 - L, r = v.rotated ? 1 : 0;
    switch (v.nUp) {
    case 1: *image = (r ? 1004 : 1002) + L; *turn = (r ? 1202 : 1200) + L; break;
    case 2: *image = 1006 + o + 2 * L + 4 * r; *turn = 1204 + o + 2 * L + 4 * r; break;
    case 4: *image = 1026 + o - 4 * P - 8 * (1 - r); *turn = 1224 + o - 4 * P - 8 * (1 - r); break;
    case 6: *image = 1042 + o - 4 * P - 8 * (1 - r); *turn = 1228 + o + 4 * L + 8 * r; break;
    case 8: *image = 1058 + o - 4 * P - 8 * (1 - r); *turn = 1244 + o + 4 * L + 8 * r; break;
    case 9: *image = 1074 + o - 4 * P - 8 * (1 - r); *turn = 1272 + o - 4 * P - 8 * (1 - r); break;
    default: *image = 1090 + o - 4 * P - 8 * (1 - r); *turn = 1276 + o + 4 * L + 8 * r; break;
    }
}

// An arrow along a quarter circle from angle a0 to a1 (degrees, y down).
void ArcArrow(Canvas& c, double cx, double cy, double rad, double a0, double a1, Rgb col) {
    const double pi = 3.14159265358979;
    const int steps = 40;
    double px = 0, py = 0, qx = 0, qy = 0;
    for (int s = 0; s <= steps; ++s) {
        // With y pointing down, growing angles run clockwise on the screen and 270 degrees is
        // straight up. 41 overlapping discs make the stroke look continuous.
        const double a = (a0 + (a1 - a0) * s / steps) * pi / 180;
        const double x = cx + rad * std::cos(a), y = cy + rad * std::sin(a);
        c.Disc(x, y, 1.3, col);
        // The last two points are kept because their difference gives the direction of the arrow's
        // head.
        qx = px;
        qy = py;
        px = x;
        py = y;
    }
    // The head: two strokes back from the end, across the direction of travel.
    const double dx = px - qx, dy = py - qy, len = std::sqrt(dx * dx + dy * dy);
    // Equal angles or a zero radius leave no direction, and the division below needs a length.
    if (len <= 0) return;
    const double ux = dx / len, uy = dy / len;
    for (int side : {-1, 1}) {
        // (-uy, ux) is the direction turned by a right angle, so each stroke ends 6 pixels back
        // and 4 to one side.
        const double hx = px - 6 * ux + side * 4 * -uy, hy = py - 6 * uy + side * 4 * ux;
        c.Line(static_cast<int>(px), static_cast<int>(py), static_cast<int>(hx), static_cast<int>(hy), col, 2);
    }
}

// The turn pictures cover part of the sheet as the preview draws it: the
// scene is composed, the area cut out, and the turn drawn on it: the far part
// of the sheet lifted (its corner folded back) and an arrow round the edge the
// sheet turns on.
Canvas TurnPicture(const Canvas& scene, int x, int y, int w, int h, bool turnUp) {
    // Cutting comes first: the fold and the arrow are placed in the picture's own coordinates,
    // measured from its edges.
    Canvas c = scene.Crop(x, y, w, h);
    if (turnUp) {
        // The lower part turns up over the top edge: fold the bottom corner.
        const int fold = 12;
        const int fx = w - 10, fy = h - 8;
        // The rows shrink from 12 pixels to 1 while their right end stays at fx, which fills a
        // triangle in the bottom right corner; the black line then closes its slanted side.
        for (int j = 0; j < fold; ++j) c.Fill(fx - fold + j, fy - j, fold - j, 1, kLight);
        c.Line(fx - fold, fy, fx, fy - fold, kBlack);
        // The centre lies 6 pixels below the picture, and the angles 200 to 330 keep to the part
        // of the circle above it. The arrow passes over the top from left to right.
        ArcArrow(c, w / 2.0, h + 6.0, h * 0.75, 200, 330, kBlue);
    } else {
        // The right part turns over the left edge: fold the right corner.
        const int fold = 12;
        const int fx = w - 10, fy = 8;
        for (int j = 0; j < fold; ++j) c.Fill(fx - fold + j, fy + j, fold - j, 1, kLight);
        c.Line(fx - fold, fy, fx, fy + fold, kBlack);
        // Here the centre lies left of the picture, and going from 60 down to -60 makes the arrow
        // bulge to the right and run upwards.
        ArcArrow(c, -6.0, h / 2.0, w * 0.8, 60, -60, kBlue);
    }
    return c;
}

void LayoutPictures() {
    Bitmap(1000, SheetFrame(false));
    Bitmap(1001, SheetFrame(true));
    const int ups[] = {1, 2, 4, 6, 8, 9, 16};
    for (int nUp : ups) {
        // The number of orders must match what CellOf tells apart. It gives 1 + 2 + 5 * 4 = 23
        // cases, times 4 for orientation and rotation: 92 variants with three bitmaps each.
        const int orders = nUp == 1 ? 1 : nUp == 2 ? 2 : 4;
        for (int o = 0; o < orders; ++o)
            for (int L = 0; L < 2; ++L)
                for (int r = 0; r < 2; ++r) {
                    const Variant v = {nUp, o, L == 1, r == 1};
                    int image = 0, turn = 0;
                    IdsOf(v, &image, &turn);
                    const Canvas page = PageImage(nUp, o, v.landscape, v.rotated);
                    Bitmap(image, page);
                    // The scene as the preview composes it, in list coordinates.
                    const bool turned = nUp == 2 || nUp == 6 || nUp == 8;
                    const bool frameLandscape = turned ? !v.landscape : v.landscape;
                    // The frame's place in the scene differs by orientation, and the cut-outs
                    // below are measured from it. They all lie within the 220 x 140 scene, so Crop
                    // has nothing to fill in.
                    const int g = frameLandscape ? 87 : 95, h = frameLandscape ? 27 : 15;
                    Canvas scene(220, 140, kBack);
                    scene.Blit(SheetFrame(frameLandscape), g, h);
                    // The page goes on after the frame, since it covers part of the sheet's white.
                    scene.Blit(page, g + 9, h + 9);
                    if (frameLandscape) {
                        // On a landscape frame the long edge is at the top, so the long-edge turn
                        // goes up and the short-edge turn goes over the left edge. On a portrait
                        // frame it is the other way round.
                        Bitmap(turn, TurnPicture(scene, g - 6, h + 34, 105, 47, true));
                        Bitmap(turn - 100, TurnPicture(scene, g + 49, h - 11, 50, 86, false));
                    } else {
                        Bitmap(turn, TurnPicture(scene, g + 34, h - 6, 49, 105, false));
                        Bitmap(turn - 100, TurnPicture(scene, g - 7, h + 54, 82, 45, true));
                    }
                }
    }
}

// ---- finishing marks (drawn on the white of the sheet)

// One staple: a short slanted bar at a corner (0 bottom left, 1 bottom
// right, 2 top left, 3 top right).
Canvas CornerStaple(int corner) {
    Canvas c(6, 6, kWhite);
    // Opposite corners share a slant, so corners 0 and 3 give the same picture, as do 1 and 2.
    const bool slash = corner == 0 || corner == 3;
    if (slash) c.Line(0, 5, 5, 0, kBlack, 2);
    else c.Line(0, 0, 5, 5, kBlack, 2);
    return c;
}
// Two staples along an edge: length along it, 3 pixels across.
Canvas EdgeStaples(int length, bool vertical) {
    Canvas c(vertical ? 3 : length, vertical ? length : 3, kWhite);
    // Each staple is seven pixels long, centred at a quarter and at three quarters of the length:
    // 14 and 44 for a length of 59.
    for (int k : {length / 4, length * 3 / 4}) {
        if (vertical) c.Fill(1, k - 3, 1, 7, kBlack);
        else c.Fill(k - 3, 1, 7, 1, kBlack);
    }
    return c;
}
// Two punch holes along an edge: length along it, 4 across.
Canvas PunchHoles(int length, bool vertical) {
    Canvas c(vertical ? 4 : length, vertical ? length : 4, kWhite);
    for (int k : {length / 4, length * 3 / 4}) {
        // k + 0.5 centres the hole on pixel k along the edge, while 2 is the middle of the 4
        // pixels across.
        if (vertical) c.Disc(2, k + 0.5, 1.8, kBlack);
        else c.Disc(k + 0.5, 2, 1.8, kBlack);
    }
    return c;
}

void FinishingMarks() {
    Bitmap(967, PunchHoles(21, true));
    Bitmap(968, PunchHoles(29, false));
    Bitmap(969, PunchHoles(29, true));
    Bitmap(970, PunchHoles(21, false));
    // Ids 971 to 974 follow the corner numbers of CornerStaple, so renumbering the corners would
    // change which id shows which staple.
    for (int k = 0; k < 4; ++k) Bitmap(971 + k, CornerStaple(k));
    Bitmap(975, EdgeStaples(59, false));
    Bitmap(976, EdgeStaples(43, true));
    Bitmap(977, EdgeStaples(43, true));
    Bitmap(978, EdgeStaples(59, false));
    Bitmap(979, EdgeStaples(43, false));
    Bitmap(980, EdgeStaples(59, true));
    Bitmap(981, EdgeStaples(59, true));
    Bitmap(982, EdgeStaples(43, false));
}

// ---- indicators (32 x 32 on the preview's background)

void SmallSheet(Canvas& c, int x, int y, int w, int h, Rgb fill = kWhite) {
    // The fill must precede the frame, which lies inside the same w x h.
    c.Fill(x, y, w, h, fill);
    c.Frame(x, y, w, h, kBlack);
}

Canvas Stack(const char* labels) {
    Canvas c(32, 32, kBack);
    // labels needs at least three characters. Later sheets cover earlier ones, so the last label
    // is on the front sheet: "321" shows page 1 in front.
    for (int k = 0; k < 3; ++k) {
        const int x = 2 + k * 5, y = 2 + k * 4;
        SmallSheet(c, x, y, 15, 20);
        Text(c, x + 5, y + 7, std::string(1, labels[k]), kBlue);
    }
    return c;
}

Canvas Markings(bool stamp, bool label, bool overlay) {
    Canvas c(32, 32, kBack);
    SmallSheet(c, 6, 2, 21, 28);
    // The overlay is drawn first so that the stamp and the label stay visible on top of it.
    if (overlay) {
        for (int y = 6; y < 26; y += 5) c.Fill(9, y, 15, 1, kGreen);
        c.Fill(16, 6, 1, 16, kGreen);
    }
    if (stamp) c.Ring(14, 12, 6, 2, kRed);
    if (label) c.Fill(9, 25, 15, 3, kBlue);
    return c;
}

void Indicators() {
    Bitmap(860, Stack("321"));
    Bitmap(861, Stack("111"));
    {
        Canvas c(32, 32, kBack);
        for (int k = 0; k < 3; ++k) SmallSheet(c, 4 + k * 4, 10 - k * 3, 20, 16);
        // Placed exactly over the last white sheet, at 4 + 2 * 4 = 12 and 10 - 2 * 3 = 4, so the
        // cover replaces it and two white sheets show behind.
        SmallSheet(c, 12, 4, 20, 16, kCover);
        Bitmap(862, c);
    }
    {
        Canvas c(32, 32, kBack);
        SmallSheet(c, 4, 12, 20, 16);
        SmallSheet(c, 8, 8, 22, 16, kCover);
        SmallSheet(c, 12, 4, 18, 16);
        Bitmap(863, c);
    }
    {
        Canvas c(32, 32, kBack);
        for (int k = 0; k < 4; ++k) {
            SmallSheet(c, 4 + k * 4, 14 - k * 3, 18, 14);
            // Every second sheet is hatched. This happens inside the loop so that the next sheet
            // covers the hatching behind it.
            if (k % 2 == 1)
                for (int d = 0; d < 18; d += 3) c.Line(4 + k * 4 + d, 14 - k * 3 + 13, 4 + k * 4 + d + 3, 14 - k * 3 + 1, kShadow);
        }
        Bitmap(864, c);
    }
    // Ids 865 to 871 hold the seven combinations with at least one mark. They do not follow a
    // plain binary count: 869 is label with overlay, 870 stamp with overlay.
    Bitmap(865, Markings(true, false, false));
    Bitmap(866, Markings(false, true, false));
    Bitmap(867, Markings(true, true, false));
    Bitmap(868, Markings(false, false, true));
    Bitmap(869, Markings(false, true, true));
    Bitmap(870, Markings(true, false, true));
    Bitmap(871, Markings(true, true, true));
}

// ---- icons (transparent background)

Canvas PageIcon(int size, bool landscape, bool rotated) {
    Canvas c(size, size, kClear);
    const int s = size;
    // The sheet is a pixel clear of the canvas on its long side: at size 32 a portrait sheet is 24
    // x 30 and starts at (4, 1).
    const int w = landscape ? s - 2 : s * 3 / 4, h = landscape ? s * 3 / 4 : s - 2;
    const int x = (s - w) / 2, y = (s - h) / 2;
    SmallSheet(c, x, y, w, h);
    // The letter gets a clear canvas of its own, so that it can be turned by itself and Blit
    // leaves the sheet visible around it.
    Canvas a(w, h, kClear);
    const int scale = s >= 32 ? 2 : 1;
    Text(a, (w - TextWidth("A", scale)) / 2, (h - 7 * scale) / 2, "A", kBlack, scale);
    c.Blit(rotated ? a.Rotated180() : a, x, y);
    return c;
}

Canvas Symbol(int size, Rgb back, const char* ch, bool triangle) {
    Canvas c(size, size, kClear);
    if (triangle) {
        for (int j = 1; j < size - 1; ++j) {
            // The half width grows by one every two rows. At size 32 the triangle starts 2 pixels
            // wide in row 1 and reaches the full 32 in row 30.
            const int half = j / 2 + 1;
            c.Fill(size / 2 - half, j, 2 * half, 1, back);
        }
    } else {
        c.Disc(size / 2.0, size / 2.0, size / 2.0 - 1, back);
    }
    const int scale = size >= 32 ? 3 : 1;
    // In a triangle the character sits one font pixel lower, where there is more width around it.
    Text(c, (size - TextWidth(ch, scale)) / 2, (size - 7 * scale) / 2 + (triangle ? scale : 0), ch,
         triangle ? kBlack : kWhite, scale);
    return c;
}

Canvas GridIcon(int nUp, bool landscape) {
    Canvas c(32, 32, kClear);
    const bool turned = nUp == 2 || nUp == 6 || nUp == 8;
    const bool sheetLandscape = turned ? !landscape : landscape;
    const int w = sheetLandscape ? 30 : 22, h = sheetLandscape ? 22 : 30;
    const int x = (32 - w) / 2, y = (32 - h) / 2;
    SmallSheet(c, x, y, w, h);
    int cols = 1, rows = 1;
    GridOf(nUp, sheetLandscape, &cols, &rows);
    // The cells share the area inside the sheet's black edge, so a division that does not come out
    // even leaves a strip at the right or bottom: 28 / 3 = 9 leaves one column.
    const int cw = (w - 2) / cols, ch = (h - 2) / rows;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) c.Frame(x + 1 + i * cw, y + 1 + j * ch, cw, ch, kBlue);
    return c;
}

Canvas OrderIcon(int order, bool twoUp, bool vertical) {
    Canvas c(32, 32, kClear);
    SmallSheet(c, 2, 2, 28, 28);
    // Made for level or upright arrows only. The head's strokes run back against the direction:
    // from x = 7 to 25, dx is -4 and they end at 21, three pixels above and below.
    auto arrow = [&](int x0, int y0, int x1, int y1) {
        c.Line(x0, y0, x1, y1, kBlue, 2);
        const int dx = x1 > x0 ? -4 : x1 < x0 ? 4 : 0, dy = y1 > y0 ? -4 : y1 < y0 ? 4 : 0;
        if (dx != 0) {
            c.Line(x1, y1, x1 + dx, y1 - 3, kBlue, 2);
            c.Line(x1, y1, x1 + dx, y1 + 3, kBlue, 2);
        } else {
            c.Line(x1, y1, x1 - 3, y1 + dy, kBlue, 2);
            c.Line(x1, y1, x1 + 3, y1 + dy, kBlue, 2);
        }
    };
    if (twoUp) {
        const bool reverse = order == 1;
        // vertical matters only for two pages; with four orders the direction follows from the
        // order alone.
        if (vertical) arrow(16, reverse ? 25 : 7, 16, reverse ? 7 : 25);
        else arrow(reverse ? 25 : 7, 16, reverse ? 7 : 25, 16);
        return c;
    }
    switch (order) {
    case 0: arrow(7, 10, 25, 10); arrow(7, 22, 25, 22); break;
    case 1: arrow(10, 7, 10, 25); arrow(22, 7, 22, 25); break;
    case 2: arrow(25, 10, 7, 10); arrow(25, 22, 7, 22); break;
    default: arrow(22, 7, 22, 25); arrow(10, 7, 10, 25); break;
    }
    return c;
}

Canvas DuplexIcon(int kind, bool landscape) {
    Canvas c(32, 32, kClear);
    const int w = landscape ? 24 : 18, h = landscape ? 18 : 24;
    // Kind 0 is a single sheet in the middle, with no second sheet and no marked edge.
    if (kind == 0) {
        SmallSheet(c, (32 - w) / 2, (32 - h) / 2, w, h);
        return c;
    }
    SmallSheet(c, 6, 8, w, h, kLight);
    SmallSheet(c, 2, 4, w, h);
    // kind 1 short edge, 2 long edge: the edge the sheet turns on is marked.
    const bool alongTop = (kind == 1) != landscape;
    if (alongTop) c.Fill(2, 4, w, 2, kRed);
    else c.Fill(2, 4, 2, h, kRed);
    return c;
}

Canvas Banner() {
    Canvas c(90, 30, kClear);
    c.Fill(0, 0, 90, 30, kBlue);
    // The text is 4 * 18 - 3 = 69 wide at scale 3, so it starts at x = 10.
    Text(c, (90 - TextWidth("QRIX", 3)) / 2, 4, "QRIX", kWhite, 3);
    return c;
}

Canvas Lock(int size) {
    Canvas c(size, size, kClear);
    // The measures are for a 32-pixel icon, and s scales them to the size asked for.
    const double s = size / 32.0;
    // The ring comes first so that the body covers its lower half and leaves only the bow standing
    // out.
    c.Ring(16 * s, 13 * s, 8 * s, 3 * s, kShadow);
    c.Fill(static_cast<int>(6 * s), static_cast<int>(14 * s), static_cast<int>(20 * s), static_cast<int>(16 * s),
           kYellow);
    c.Frame(static_cast<int>(6 * s), static_cast<int>(14 * s), static_cast<int>(20 * s), static_cast<int>(16 * s),
            kBlack);
    c.Disc(16 * s, 21 * s, 2 * s, kBlack);
    return c;
}

Canvas NotAvailable() {
    Canvas c(32, 32, kClear);
    c.Ring(16, 16, 14, 3, kRed);
    c.Line(7, 7, 25, 25, kRed, 3);
    return c;
}

Canvas Magnifier(int size) {
    Canvas c(size, size, kClear);
    const double s = size / 16.0;
    c.Ring(6.5 * s, 6.5 * s, 5 * s, 1.5 * s, kBlack);
    // The handle starts where the ring ends on the diagonal: 6.5 + 5 * 0.707 is about 10 in units
    // of a 16-pixel icon.
    c.Line(static_cast<int>(10 * s), static_cast<int>(10 * s), size - 2, size - 2, kBlack, 2);
    return c;
}

Canvas Star(int size) {
    Canvas c(size, size, kClear);
    const double pi = 3.14159265358979, cx = size / 2.0, cy = size / 2.0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
            // atan2 gives -pi / 2 straight up, so adding pi / 2 puts angle 0, and with it the
            // first point of the star, at the top.
            const double a = std::atan2(dy, dx) + pi / 2, r = std::sqrt(dx * dx + dy * dy);
            // The limit swings five times round the circle. At size 16 it runs from 7.5 at a point
            // down to 0.75 between points; the core of radius 3.2 tested next keeps the middle
            // solid.
            const double lim = (size / 2.0 - 0.5) * (0.55 + 0.45 * std::cos(5 * a));
            if (r <= lim || r < size / 5.0) c.Set(i, j, kYellow);
        }
    return c;
}

Canvas TwoSheets(int size) {
    Canvas c(size, size, kClear);
    // The light sheet is drawn first so that the white one lies in front of it.
    SmallSheet(c, size / 4, 0, size * 5 / 8, size * 3 / 4, kLight);
    SmallSheet(c, 1, size / 4, size * 5 / 8, size * 3 / 4);
    return c;
}

Canvas Grid(int size) {
    Canvas c(size, size, kClear);
    SmallSheet(c, 1, 1, size - 2, size - 2);
    c.Fill(size / 2, 1, 1, size - 2, kBlue);
    c.Fill(1, size / 2, size - 2, 1, kBlue);
    return c;
}

Canvas ListIcon(int size) {
    Canvas c(size, size, kClear);
    SmallSheet(c, 1, 1, size - 2, size - 2);
    // The bound keeps the lines off the sheet's lower edge: at size 16 they fall on rows 4, 7 and
    // 10.
    for (int y = 4; y < size - 3; y += 3) c.Fill(4, y, size - 8, 1, kBlue);
    return c;
}

void Icons() {
    Icon(734, PageIcon(32, false, false));
    Icon(735, PageIcon(32, true, false));
    Icon(783, PageIcon(32, false, true));
    Icon(784, PageIcon(32, true, true));
    Icon(774, Symbol(32, kShadow, "i", false));
    Icon(775, Symbol(32, kYellow, "!", true));
    Icon(776, Symbol(32, kRed, "X", false));
    Icon(777, Symbol(32, kBlue, "?", false));
    Icon(778, Symbol(32, kBlue, "i", false));
    Icon(731, PageIcon(16, false, false));
    Icon(732, TwoSheets(16));
    Icon(772, Magnifier(16));
    Icon(733, PageIcon(16, true, false));
    Icon(736, TwoSheets(16));
    Icon(737, Grid(16));
    // The crop has the size of the whole stack, so it is a plain copy. Its background is opaque,
    // and no mask bit is set for this icon.
    Icon(738, Stack("321").Crop(0, 0, 32, 32));
    Icon(779, Star(16));
    Icon(797, Lock(16));
    Icon(782, Banner());
    const int ups[] = {1, 2, 4, 6, 8, 9, 16};
    // One page has a single icon; the other counts have a portrait and a landscape one. The pairs
    // start at 911 and 912 for two pages (k = 1) and end at 921 and 922 for sixteen (k = 6).
    Icon(910, GridIcon(1, false));
    for (int k = 1; k < 7; ++k) {
        Icon(909 + 2 * k, GridIcon(ups[k], false));
        Icon(910 + 2 * k, GridIcon(ups[k], true));
    }
    Icon(930, OrderIcon(0, true, false));
    Icon(931, OrderIcon(1, true, false));
    Icon(932, OrderIcon(0, true, true));
    Icon(933, OrderIcon(1, true, true));
    for (int o = 0; o < 4; ++o) Icon(934 + o, OrderIcon(o, false, false));
    for (int k = 0; k < 3; ++k) {
        // Even ids are portrait and odd ones landscape: kind 0 has 940 and 941, kind 2 has 944 and
        // 945.
        Icon(940 + 2 * k, DuplexIcon(k, false));
        Icon(941 + 2 * k, DuplexIcon(k, true));
    }
    Icon(951, ListIcon(16));
    Icon(958, NotAvailable());
}

}  // namespace

int main(int argc, char** argv) {
    // The exit status tells the caller what went wrong: 2 for wrong arguments, 1 when some file
    // could not be written, 0 for success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_pictures_gen OUTDIR\n");
        return 2;
    }
    g_out = argv[1];
    g_script =
        "// Written by ui_pictures_gen: the document pages' pictures of the\n"
        "// printer-interface module.\n";
    LayoutPictures();
    FinishingMarks();
    Indicators();
    Icons();
    // The script goes last because each picture adds its line while it is written. It is saved
    // even if a picture failed, and the exit status then reports the failure.
    g_ok = WriteFile(g_out + "/ui_pictures.rc", std::vector<uint8_t>(g_script.begin(), g_script.end())) && g_ok;
    if (!g_ok) {
        std::fprintf(stderr, "ui_pictures_gen: cannot write into %s\n", g_out.c_str());
        return 1;
    }
    return 0;
}
