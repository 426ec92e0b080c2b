// Draws the printer-interface module's icons and writes each as an .ico file
// (16-colour images at 32 x 32 and 16 x 16) named NNN.ico after its
// resource id. Each icon is a few plain shapes (sheet,
// tray, arrow, mark, lock...) laid out on a 32-unit grid.
//   module_icons_gen OUTDIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The 16 standard colours; every icon keeps to black, greys and white with
// at most one accent colour.
enum Colour : int8_t {
    // Lies outside the palette and marks a pixel that nothing covers. IconImage turns it into a
    // set mask bit, so it must stay negative and apart from the drawing colours.
    kClear = -1,
    // From here on the values are indexes into kPalette and must follow its order: kNavy = 4 picks
    // {0, 0, 128}.
    kBlack = 0,
    kNavy = 4,
    kSilver = 7,
    kGrey = 8,
    kYellow = 11,
    kWhite = 15,
};
// Rows hold red, green, blue. IconImage reverses them when it writes the colour table.
constexpr uint8_t kPalette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The one accent of the pages' pictures.
constexpr Colour kAccent = kNavy;

// A corner for Poly, in design units rather than pixels.
struct Pt {
    double x, y;
};

// A picture of cx x cy pixels drawn in design units (32 to the icon's side).
struct Canvas {
    int cx, cy;
    // Pixels per design unit: 1 for the 32-pixel image, 0.5 for the 16-pixel one.
    double s;
    // Rows from the top down, cx entries to a row, each a palette index or kClear.
    std::vector<int8_t> px;

    Canvas(int w, int h, double scale) : cx(w), cy(h), s(scale), px(static_cast<size_t>(w) * h, kClear) {}

    // Rounds a design coordinate to a pixel edge, halves away from zero: at scale 0.5, 5 becomes 3
    // and 6 also becomes 3. Shapes that share a coordinate therefore share the edge, but a
    // rectangle one unit thick can vanish at the small size.
    int P(double u) const { return static_cast<int>(std::lround(u * s)); }
    // Drops pixels outside the canvas, so shapes may run over the border. Passing kClear erases
    // what was drawn there before.
    void Put(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < cx && y < cy) px[static_cast<size_t>(y) * cx + x] = static_cast<int8_t>(c);
    }
    // Unlike Put, this has no range check; the caller must keep x and y inside the canvas.
    int At(int x, int y) const { return px[static_cast<size_t>(y) * cx + x]; }

    // The right and bottom edges are left out: at scale 1, Fill from 2 to 30 colours columns 2 to
    // 29. Rectangles that touch therefore don't overlap.
    void Fill(double x0, double y0, double x1, double y1, int c) {
        for (int y = P(y0); y < P(y1); ++y)
            for (int x = P(x0); x < P(x1); ++x) Put(x, y, c);
    }
    // A one-pixel border inside the rectangle.
    void Frame(double x0, double y0, double x1, double y1, int c) {
        // Fill stops before its far edges, so the last column and row are one less. The border
        // then lies on the outermost pixels that Fill coloured.
        const int X0 = P(x0), Y0 = P(y0), X1 = P(x1) - 1, Y1 = P(y1) - 1;
        for (int x = X0; x <= X1; ++x) {
            Put(x, Y0, c);
            Put(x, Y1, c);
        }
        for (int y = Y0; y <= Y1; ++y) {
            Put(X0, y, c);
            Put(X1, y, c);
        }
    }
    // The fill must come first, since the frame is drawn over its outer pixels.
    void Box(double x0, double y0, double x1, double y1, int fill, int edge = kBlack) {
        Fill(x0, y0, x1, y1, fill);
        Frame(x0, y0, x1, y1, edge);
    }
    // A straight stroke w units wide (at least one pixel).
    void Line(double x0, double y0, double x1, double y1, int c, double w = 2) {
        // Half the stroke's width in pixels. A width of 1 at scale 0.5 would be half a pixel and
        // could miss the pixel centres, so it is raised to a full one.
        const double half = std::max(1.0, w * s) / 2;
        // The small shift breaks ties. A one-pixel stroke along x = 2 would lie exactly 0.5 from
        // the centres 1.5 and 2.5 and colour both columns; at 2.01 only the column with centre 2.5
        // is within reach.
        const double ax = x0 * s + 0.01, ay = y0 * s + 0.01, bx = x1 * s + 0.01, by = y1 * s + 0.01;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                const double px0 = x + 0.5, py0 = y + 0.5;
                // Where the pixel centre falls along the stroke, 0 at the start and 1 at the end.
                // Clamping it below gives the stroke round ends, and a stroke of no length becomes
                // a dot instead of a division by zero.
                double t = len2 > 0 ? ((px0 - ax) * dx + (py0 - ay) * dy) / len2 : 0;
                t = std::fmax(0, std::fmin(1, t));
                const double ex = ax + t * dx - px0, ey = ay + t * dy - py0;
                // Compares squared distances, which saves a square root for each pixel.
                if (ex * ex + ey * ey <= half * half) Put(x, y, c);
            }
    }
    // A band as wide as the diameter puts Ring's inner radius below zero, so even the centre pixel
    // counts as inside the band.
    void Disc(double x, double y, double r, int c) { Ring(x, y, r, 2 * r, c); }
    // The upper half of a ring.
    void Arch(double x, double y, double r, double w, int c) {
        // Outer and inner radius in pixels. The band is kept at least one pixel wide so that it
        // survives at the small size.
        const double R = r * s, in = R - std::max(1.0, w * s);
        // Stopping at the centre's row is what leaves only the upper half.
        for (int j = 0; j < P(y); ++j)
            for (int i = 0; i < cx; ++i) {
                const double d = std::hypot(i + 0.5 - x * s, j + 0.5 - y * s);
                if (d <= R && d > in) Put(i, j, c);
            }
    }
    // The left half of a disc.
    void HalfDisc(double x, double y, double r, int c) {
        // The column loop ends at the centre, which cuts off the right half; the distance test is
        // that of a full disc.
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < P(x); ++i)
                if (std::hypot(i + 0.5 - x * s, j + 0.5 - y * s) <= r * s) Put(i, j, c);
    }
    // The band w units wide just inside radius r.
    void Ring(double x, double y, double r, double w, int c) {
        // The same radii as in Arch, but here the loops cover the whole canvas and so give the
        // full circle.
        const double R = r * s, in = R - std::max(1.0, w * s);
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i) {
                const double d = std::hypot(i + 0.5 - x * s, j + 0.5 - y * s);
                if (d <= R && d > in) Put(i, j, c);
            }
    }
    void Poly(std::vector<Pt> v, int c) {
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i) {
                // Takes the pixel's centre back to design units, because the corners are not
                // scaled.
                const double x = (i + 0.5) / s, y = (j + 0.5) / s;
                bool in = false;
                // Counts the outline's edges to the right of the point; an odd number means
                // inside. b trails a by one and begins at the last corner, so the outline closes
                // by itself. An edge counts only if its ends lie on different sides of y, which
                // skips level edges and so keeps the division from having a zero divisor.
                for (size_t a = 0, b = v.size() - 1; a < v.size(); b = a++)
                    if ((v[a].y > y) != (v[b].y > y) &&
                        x < (v[b].x - v[a].x) * (y - v[a].y) / (v[b].y - v[a].y) + v[a].x)
                        in = !in;
                if (in) Put(i, j, c);
            }
    }
    // Half-toned fill: every other pixel in a checker.
    void Checker(double x0, double y0, double x1, double y1, int c) {
        // The pattern follows the canvas's own pixel coordinates, not the rectangle's corner, and
        // the skipped pixels keep their colour, so what was filled before shows through.
        for (int y = P(y0); y < P(y1); ++y)
            for (int x = P(x0); x < P(x1); ++x)
                if ((x + y) % 2 == 0) Put(x, y, c);
    }
};

// A 3 x 5 font for the few letters the icons carry.
const char* Glyph(char ch) {
    // Each string is five rows of three, top to bottom, with '1' for ink: the digit 1 reads 010,
    // 110, 010, 010, 111.
    switch (ch) {
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case 'A': return "010101111101101";
    }
    // Other characters come out blank, though Text still leaves their width free.
    return "000000000000000";
}

// Text with each font pixel u x u units, its top left at (x, y).
void Text(Canvas& c, const std::string& t, double x, double y, double u, int col) {
    for (size_t k = 0; k < t.size(); ++k) {
        const char* g = Glyph(t[k]);
        for (int r = 0; r < 5; ++r)
            for (int q = 0; q < 3; ++q) {
                if (g[r * 3 + q] != '1') continue;
                // A letter takes four font pixels across, three for the glyph and one as the gap.
                // With u = 2 the second letter starts 8 units after the first, and a font pixel is
                // still one whole pixel at 16 x 16.
                const double gx = x + (4 * k + q) * u, gy = y + r * u;
                c.Fill(gx, gy, gx + u, gy + u, col);
            }
    }
}

// ---- The shapes the icons are made of -------------------------------------

// A white sheet with a black edge and, when folded, a turned-down corner.
void Sheet(Canvas& c, double x0, double y0, double x1, double y1, bool folded = true, int fill = kWhite) {
    c.Box(x0, y0, x1, y1, fill);
    if (!folded) return;
    // The corner's side in pixels: 6 at 32 x 32 and 3 at 16 x 16.
    const int k = std::max(3, c.P(6));
    // The top left pixel of the corner square, which ends flush with the sheet's right edge.
    const int L = c.P(x1) - k, T = c.P(y0);
    for (int v = 0; v < k; ++v)
        for (int u = 0; u < k; ++u) {
            // u runs right and v down. Pixels beyond the diagonal are cleared, which cuts the
            // corner off and also erases anything drawn there earlier. The diagonal, left column
            // and bottom row form the flap's black outline, with silver inside. With k = 3 the
            // outline takes up the whole flap and no silver is left.
            int col = u > v ? kClear : (u == v || u == 0 || v == k - 1) ? kBlack : kSilver;
            c.Put(L + u, T + v, col);
        }
}

// Grey lines of text across a sheet, one every four units.
void TextLines(Canvas& c, double x0, double y0, double x1, double y1) {
    // 1 / c.s is one pixel in design units, so a line is one pixel high at both sizes. From 10 to
    // 27 the lines start at 10, 14, 18, 22 and 26.
    for (double y = y0; y < y1; y += 4) c.Fill(x0, y, x1, y + 1 / c.s, kGrey);
}

// A sheet standing up (portrait) or lying (landscape) in the icon's middle.
void PortraitSheet(Canvas& c) { Sheet(c, 6, 2, 26, 30); }
void LandscapeSheet(Canvas& c) { Sheet(c, 2, 6, 30, 26); }

// A sheet with a large letter A, upright or turned: what the page looks like.
void OrientedPage(Canvas& c, bool landscape, bool turned) {
    if (landscape) {
        LandscapeSheet(c);
    } else {
        PortraitSheet(c);
    }
    // Turning swaps the letter's point and feet and mirrors the bar between them: 9 + 24 = 33, and
    // 33 - 19 = 14.
    const double top = turned ? 24 : 9, foot = turned ? 9 : 24, bar = turned ? 14 : 19;
    c.Line(10, foot, 16, top, kAccent, 3);
    c.Line(16, top, 22, foot, kAccent, 3);
    c.Line(12.5, bar, 19.5, bar, kAccent, 2);
}

// Sheets piled with a small offset, the top one in front.
void Stack(Canvas& c, int n, double x0, double y0, double x1, double y1, int topFill = kWhite) {
    // The whole offset of the pile, three units for each sheet behind the front one.
    const double span = 3 * (n - 1);
    // Goes from back to front, so that nearer sheets cover those behind.
    for (int i = n - 1; i >= 0; --i) {
        const double d = 3 * i;  // the back sheets sit up and to the right
        // All sheets have the same size, and together they fill the box given. For three sheets in
        // (2, 6, 30, 30), span is 6: the back one is (8, 6, 30, 24) and the front one (2, 12, 24,
        // 30).
        Sheet(c, x0 + d, y0 + span - d, x1 - span + d, y1 - d, false, i == 0 ? topFill : kWhite);
    }
}

// A sheet divided into cols x rows pages.
void Grid(Canvas& c, double x0, double y0, double x1, double y1, int cols, int rows) {
    Sheet(c, x0, y0, x1, y1, false);
    // Size of a cell once one unit is left free along each side of the sheet. A sheet from (6, 1)
    // to (26, 31) with 2 x 2 pages has cells of 9 x 14.
    const double cw = (x1 - x0 - 2) / cols, ch = (y1 - y0 - 2) / rows;
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < cols; ++q) {
            const double px = x0 + 1 + q * cw, py = y0 + 1 + r * ch;
            // Pulling each page in by one unit leaves a gap of two between neighbours.
            c.Box(px + 1, py + 1, px + cw - 1, py + ch - 1, kSilver, kGrey);
        }
}

// A paper tray seen from the front, a sheet's edge showing above it.
void Tray(Canvas& c, double x0, double y0, double x1, double y1) {
    c.Fill(x0 + 3, y0, x1 - 3, y0 + 4, kWhite);
    // The frame reaches one unit below the white fill, into the tray's body. The body is drawn
    // afterwards and, at 32 x 32, hides the frame's lower edge, so the sheet seems to stand
    // inside.
    c.Frame(x0 + 3, y0, x1 - 3, y0 + 5, kBlack);
    c.Box(x0, y0 + 4, x1, y1, kSilver);
    // Measured up from the bottom edge and always 8 x 4 units, so the tray must be tall enough to
    // hold it below its top edge.
    c.Box((x0 + x1) / 2 - 4, y1 - 7, (x0 + x1) / 2 + 4, y1 - 3, kGrey);  // the handle
}

// An arrow from (x0, y0) to (x1, y1) with its head at the end.
void Arrow(Canvas& c, double x0, double y0, double x1, double y1, int col = kAccent, double w = 2) {
    // The two ends must differ, since the length is a divisor below.
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // (ux, uy) is the direction with length one; h is the length of the head.
    const double ux = dx / len, uy = dy / len, h = 6;
    // The shaft stops 3.6 units short of the tip. Its end is round and as wide as the stroke, so
    // it would otherwise blunt the point.
    c.Line(x0, y0, x1 - ux * h * 0.6, y1 - uy * h * 0.6, col, w);
    // The tip, then two corners 6 units back and 3.6 to either side. An arrow from (16, 16) to
    // (16, 6) gets the corners (19.6, 12) and (12.4, 12).
    c.Poly({{x1, y1},
            {x1 - ux * h - uy * h * 0.6, y1 - uy * h + ux * h * 0.6},
            {x1 - ux * h + uy * h * 0.6, y1 - uy * h - ux * h * 0.6}},
           col);
}

// A round-shouldered printer: body, paper slot, output sheet on top.
void Printer(Canvas& c, double x0, double y0, double x1, double y1) {
    const double h = y1 - y0;
    // The sheet reaches down to 45% of the height while the body starts at 35%, so the body, drawn
    // next, covers the sheet's foot. For heights 4 to 28 the sheet ends at 14.8 and the body
    // begins at 12.4.
    Sheet(c, x0 + 7, y0, x1 - 7, y0 + h * 0.45, false);
    c.Box(x0, y0 + h * 0.35, x1, y1, kSilver);
    // 2 / c.s makes the slot two pixels high at both sizes.
    c.Fill(x0 + 4, y0 + h * 0.55, x1 - 4, y0 + h * 0.55 + 2 / c.s, kBlack);
    c.Fill(x1 - 8, y1 - 6, x1 - 4, y1 - 3, kAccent);  // the power lamp
}

// A padlock, shut or open (the shackle lifted out on one side), in the box.
void Lock(Canvas& c, double x0, double y0, double x1, double y1, bool shut = true) {
    const double w = x1 - x0, h = y1 - y0, mx = (x0 + x1) / 2;
    // The shackle's radius follows the width, the body's top the height. Opening the lock raises
    // the shackle by 15% of the height.
    const double r = w * 0.32, body = y0 + h * 0.45, lift = shut ? 0 : h * 0.15;
    // Centre of the shackle's curve, placed so that a shut lock's curve begins one unit below y0.
    // In the box (6, 2, 26, 30) it is at 9.4 when shut and 5.2 when open.
    const double arch = y0 + r + 1 - lift, t = 3;  // t: the shackle's thickness
    c.Arch(mx, arch, r, t, kBlack);
    // Arch draws only the curve, so the legs are added here, from the curve's centre down to the
    // body. The right leg is there in both states and gets longer as the shackle lifts.
    c.Fill(mx + r - t, arch, mx + r, body, kBlack);
    if (shut) c.Fill(mx - r, arch, mx - r + t, body, kBlack);
    c.Box(x0, body, x1, y1, kGrey);
    // The keyhole, from 30% to 75% of the body's height.
    c.Fill(mx - 1, body + (y1 - body) * 0.3, mx + 1, y1 - (y1 - body) * 0.25, kBlack);
}

// A round mark in the colour with a white i.
void InfoMark(Canvas& c, int col) {
    c.Disc(16, 16, 15, col);
    // Drawn after the disc with the same radius, so it recolours the disc's rim instead of adding
    // to its size.
    c.Ring(16, 16, 15, 1, kBlack);
    c.Fill(14, 6, 18, 10, kWhite);
    c.Fill(14, 12, 18, 26, kWhite);
}

// A staple: a short dark bar.
void Staple(Canvas& c, double x0, double y0, double x1, double y1) { c.Line(x0, y0, x1, y1, kAccent, 3); }

// Punched holes down a sheet's left side.
void Holes(Canvas& c, double x, double y0, double y1, int n) {
    // Spreads the holes evenly with both ends included: two holes from 9 to 23 sit at 9 and 23.
    // The max keeps a single hole, placed at y0, from dividing by zero.
    for (int i = 0; i < n; ++i) c.Disc(x, y0 + (y1 - y0) * i / std::max(1, n - 1), 2.5, kAccent);
}

// Builds a five-pointed outline from ten corners and lets Poly fill it. The outline never crosses
// itself, so Poly's odd-even count fills the middle too.
void Star(Canvas& c, double cx, double cy, double r, int col) {
    std::vector<Pt> v;
    for (int i = 0; i < 10; ++i) {
        // Corners are 36 degrees apart, alternately at the full radius and at 45% of it. Since y
        // grows downward, starting at -90 degrees points the first tip up.
        const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        v.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    c.Poly(v, col);
}

// A curved arrow round (cx, cy), from angle a0 to a1 (degrees, clockwise
// from the right); its head at a1.
void TurnArrow(Canvas& c, double cx, double cy, double r, double a0, double a1, int col = kAccent) {
    // The arc is made of this many straight pieces; a sweep of 300 degrees gives steps of 18.75.
    const int steps = 16;
    double px0 = 0, py0 = 0;
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * M_PI / 180;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        // The first round only sets a starting point, and the last piece is left out because the
        // arrow takes its place.
        if (i > 0 && i < steps) c.Line(px0, py0, x, y, col, 2);
        if (i == steps) {
            // Goes 25 degrees back along the arc, whichever way it runs, so that the head follows
            // the curve: an arc ending at 500 takes 475, one from 0 to -32 takes -7.
            const double b = (a1 - (a1 > a0 ? 25 : -25)) * M_PI / 180;
            Arrow(c, cx + r * std::cos(b), cy + r * std::sin(b), x, y, col);
        }
        px0 = x;
        py0 = y;
    }
}

// The figure is 5r high and 4r wide. With top 3 and r 5 the head spans 3 to 13 and the shoulders
// 15 to 28, leaving a small gap as the neck.
void Person(Canvas& c, double cx, double top, double r, int col) {
    c.Disc(cx, top + r, r, col);
    c.Poly({{cx - 2 * r, top + 5 * r},
            {cx - 1.5 * r, top + 2.4 * r},
            {cx + 1.5 * r, top + 2.4 * r},
            {cx + 2 * r, top + 5 * r}},
           col);
}

// ---- The icons -------------------------------------------------------------

struct IconDef {
    // Becomes the file's name, so it must be unique: a second entry with the same id would
    // overwrite the first one's file.
    int id;
    const char* shows;
    // Called once for each image size with a fresh, clear canvas. It has to draw in design units
    // and run after Icons has returned, so it must not hold references to that function's locals.
    std::function<void(Canvas&)> draw;
};

// Looks the page count up in a table written for portrait documents and adapts the row for
// landscape ones. A count that isn't in the table draws nothing and leaves the canvas clear.
void NupSheet(Canvas& c, int pages, bool landscapeDoc) {
    // The sheet is turned so that the pages on it keep the document's form.
    struct Layout {
        int pages, cols, rows;
        // Whether a portrait document needs the sheet lying on its side.
        bool wideSheet;
    };
    static const Layout kLayouts[] = {{1, 1, 1, false}, {2, 2, 1, true},  {4, 2, 2, false}, {6, 3, 2, true},
                                      {8, 4, 2, true},  {9, 3, 3, false}, {16, 4, 4, false}};
    for (const Layout& l : kLayouts) {
        if (l.pages != pages) continue;
        // A landscape document flips the sheet's direction and, below, swaps columns and rows. Two
        // pages of a portrait document lie side by side on a wide sheet; of a landscape one, they
        // stand one above the other on a tall sheet.
        const bool wide = l.wideSheet != landscapeDoc;
        const int cols = landscapeDoc ? l.rows : l.cols, rows = landscapeDoc ? l.cols : l.rows;
        if (wide) {
            Grid(c, 1, 6, 31, 26, cols, rows);
        } else {
            Grid(c, 6, 1, 26, 31, cols, rows);
        }
    }
}

// Two portrait sheets, the back one shifted, bound on the long edge (left)
// or the short edge (top).
void BoundPair(Canvas& c, bool longEdge) {
    // The back sheet goes first, so the front one covers the part they share.
    Sheet(c, 8, 8, 24, 30, false, kSilver);
    Sheet(c, 2, 2, 18, 24, false);
    TextLines(c, 5, 6, 15, 23);
    if (longEdge) {
        c.Fill(2, 2, 5, 24, kAccent);
        c.Fill(8, 8, 11, 30, kAccent);
    } else {
        c.Fill(2, 2, 18, 5, kAccent);
        c.Fill(8, 8, 24, 11, kAccent);
    }
}

std::vector<IconDef> Icons() {
    std::vector<IconDef> v;
    // Takes v by reference, which is fine because add is used only inside this function. The
    // drawing functions themselves are copied into the list.
    auto add = [&](int id, const char* shows, std::function<void(Canvas&)> f) { v.push_back({id, shows, f}); };

    // Large images of the sheet's pages and subjects.
    add(600, "printer", [](Canvas& c) { Printer(c, 1, 4, 31, 28); });
    add(601, "document settings", [](Canvas& c) {
        PortraitSheet(c);
        TextLines(c, 10, 10, 22, 27);
    });
    add(602, "paper", [](Canvas& c) { Tray(c, 2, 10, 30, 28); });
    add(603, "image adjustment", [](Canvas& c) {
        c.Disc(16, 16, 14, kWhite);
        // Blackens the left half of the white disc. The ring comes last so that the outline stays
        // whole around both halves.
        c.HalfDisc(16, 16, 14, kBlack);
        c.Ring(16, 16, 14, 2, kBlack);
    });
    add(604, "layout", [](Canvas& c) {
        PortraitSheet(c);
        c.Frame(10, 8, 22, 26, kAccent);
    });
    add(605, "finishing", [](Canvas& c) {
        PortraitSheet(c);
        Staple(c, 9, 9, 14, 5);
        TextLines(c, 10, 12, 22, 27);
    });
    add(606, "stamp", [](Canvas& c) {
        c.Box(12, 2, 20, 14, kGrey);
        c.Box(5, 14, 27, 22, kSilver);
        c.Fill(4, 25, 28, 29, kAccent);
    });
    add(607, "details", [](Canvas& c) {
        Sheet(c, 4, 2, 28, 30, false);
        // Gives four rows, at 7, 13, 19 and 25: a coloured square with a thin grey line beside it.
        for (double y = 7; y < 26; y += 6) {
            c.Fill(8, y, 11, y + 3, kAccent);
            c.Fill(13, y + 1, 24, y + 2, kGrey);
        }
    });
    add(608, "favorites", [](Canvas& c) { Star(c, 16, 17, 15, kYellow); });
    add(609, "device options", [](Canvas& c) {
        Printer(c, 1, 2, 31, 20);
        c.Box(1, 21, 31, 30, kSilver);
        c.Fill(13, 24, 19, 26, kBlack);
    });
    add(610, "paper trays", [](Canvas& c) {
        Tray(c, 2, 2, 30, 15);
        Tray(c, 2, 15, 30, 30);
    });
    add(611, "network", [](Canvas& c) {
        Printer(c, 1, 2, 23, 20);
        c.Line(12, 20, 12, 27, kBlack);
        c.Line(12, 27, 30, 27, kBlack);
        c.Box(26, 23, 31, 31, kAccent);
    });
    add(612, "held job", [](Canvas& c) {
        Sheet(c, 2, 2, 22, 28);
        TextLines(c, 5, 8, 16, 26);
        // Drawn after the sheet so that the lock covers its lower right part.
        Lock(c, 16, 14, 30, 31);
    });
    add(613, "two-sided printing", [](Canvas& c) { BoundPair(c, true); });
    add(614, "pages per sheet", [](Canvas& c) { Grid(c, 6, 1, 26, 31, 2, 2); });
    add(615, "output tray", [](Canvas& c) {
        c.Box(2, 18, 30, 30, kSilver);
        Sheet(c, 8, 4, 24, 20, false);
        Arrow(c, 16, 16, 16, 6);
    });
    add(616, "envelope", [](Canvas& c) {
        c.Box(1, 7, 31, 25, kWhite);
        c.Line(1, 7, 16, 18, kBlack);
        c.Line(31, 7, 16, 18, kBlack);
    });
    add(617, "postcard", [](Canvas& c) {
        Sheet(c, 8, 2, 24, 30, false);
        c.Frame(17, 4, 22, 10, kAccent);
    });
    add(618, "user", [](Canvas& c) { Person(c, 16, 3, 5, kGrey); });
    add(619, "toner", [](Canvas& c) {
        c.Box(2, 10, 30, 22, kSilver);
        c.Fill(5, 13, 24, 19, kBlack);
        c.Box(24, 12, 30, 20, kGrey);
    });
    // Keeps to the lower left corner and leaves the rest clear, so a picture beneath would show
    // through.
    add(620, "locked (overlay)", [](Canvas& c) { Lock(c, 1, 15, 13, 31); });

    // Marks, pages and settings at 16 x 16 (and system size).
    add(700, "document", [](Canvas& c) {
        PortraitSheet(c);
        TextLines(c, 10, 10, 22, 27);
    });
    add(701, "printer", [](Canvas& c) { Printer(c, 1, 4, 31, 28); });
    add(702, "basic settings", [](Canvas& c) {
        PortraitSheet(c);
        c.Line(10, 17, 14, 22, kAccent, 3);
        c.Line(14, 22, 22, 10, kAccent, 3);
    });
    // Both arrows start at the sheet's centre and point to opposite corners.
    auto paperSize = [](Canvas& c) {
        PortraitSheet(c);
        Arrow(c, 16, 16, 10, 6);
        Arrow(c, 16, 16, 22, 27);
    };
    auto outputSize = [](Canvas& c) {
        Sheet(c, 1, 1, 19, 25, false);
        Sheet(c, 16, 14, 31, 31, false);
        Arrow(c, 7, 8, 24, 24);
    };
    add(703, "paper size", paperSize);
    add(704, "output paper size", outputSize);
    add(705, "portrait", [](Canvas& c) { OrientedPage(c, false, false); });
    add(706, "landscape", [](Canvas& c) { OrientedPage(c, true, false); });
    add(707, "portrait, turned", [](Canvas& c) { OrientedPage(c, false, true); });
    add(708, "landscape, turned", [](Canvas& c) { OrientedPage(c, true, true); });
    auto copies = [](Canvas& c) {
        Sheet(c, 12, 2, 30, 22, false);
        Sheet(c, 7, 6, 25, 26, false);
        Sheet(c, 2, 10, 20, 30, false);
    };
    add(709, "copies", copies);
    add(710, "collate", [](Canvas& c) {
        Sheet(c, 2, 4, 15, 22, false);
        Text(c, "1", 6, 8, 2, kBlack);
        Sheet(c, 17, 10, 30, 28, false);
        Text(c, "2", 21, 14, 2, kBlack);
    });
    add(711, "staple", [](Canvas& c) {
        PortraitSheet(c);
        Staple(c, 9, 9, 14, 5);
        TextLines(c, 10, 14, 22, 27);
    });
    add(712, "punch", [](Canvas& c) {
        PortraitSheet(c);
        Holes(c, 10, 9, 23, 2);
    });
    add(713, "two-sided", [](Canvas& c) { BoundPair(c, true); });
    add(714, "booklet", [](Canvas& c) {
        // Poly has no outline of its own, so the two halves are filled first and their edges drawn
        // over them. They meet at x = 16, where the coloured spine goes on last.
        c.Poly({{2, 6}, {16, 9}, {16, 29}, {2, 26}}, kWhite);
        c.Poly({{30, 6}, {16, 9}, {16, 29}, {30, 26}}, kSilver);
        c.Line(2, 6, 16, 9, kBlack, 1);
        c.Line(16, 9, 30, 6, kBlack, 1);
        c.Line(2, 26, 16, 29, kBlack, 1);
        c.Line(16, 29, 30, 26, kBlack, 1);
        c.Line(2, 6, 2, 26, kBlack, 1);
        c.Line(30, 6, 30, 26, kBlack, 1);
        c.Line(16, 9, 16, 29, kAccent, 2);
    });
    // Runs parallel to kNupNames, and the position is added to 715 for the id. A new count needs
    // an entry in both arrays, a larger loop bound, a row in NupSheet's table and a free id.
    const int kNupPages[] = {1, 2, 4, 6, 8, 9, 16};
    static const char* const kNupNames[] = {"one page per sheet",     "two pages per sheet",   "four pages per sheet",
                                            "six pages per sheet",    "eight pages per sheet", "nine pages per sheet",
                                            "sixteen pages per sheet"};
    for (int i = 0; i < 7; ++i) {
        const int n = kNupPages[i];
        // n is captured by copy, because the function runs long after this loop's variable is
        // gone.
        add(715 + i, kNupNames[i], [n](Canvas& c) { NupSheet(c, n, false); });
    }
    add(722, "page frames", [](Canvas& c) {
        Grid(c, 6, 1, 26, 31, 2, 2);
        // These frames surround the first and last cells of the grid: its boxes there run from (8,
        // 3) to (15, 15) and from (17, 17) to (24, 29).
        c.Frame(8, 3, 16, 16, kAccent);
        c.Frame(16, 16, 24, 29, kAccent);
    });
    add(723, "page order", [](Canvas& c) {
        Grid(c, 6, 1, 26, 31, 2, 2);
        // The arrows go from the first page to the second, then back down to the third, as in
        // reading.
        Arrow(c, 10, 9, 22, 9);
        Arrow(c, 22, 9, 10, 23);
    });
    add(724, "paper tray", [](Canvas& c) { Tray(c, 2, 8, 30, 28); });
    add(725, "bypass tray", [](Canvas& c) {
        c.Poly({{2, 14}, {26, 22}, {26, 28}, {2, 20}}, kSilver);
        c.Line(2, 14, 26, 22, kBlack, 1);
        c.Line(2, 20, 26, 28, kBlack, 1);
        c.Poly({{6, 6}, {24, 12}, {22, 18}, {4, 12}}, kWhite);
        c.Line(6, 6, 24, 12, kBlack, 1);
        c.Line(4, 12, 22, 18, kBlack, 1);
        c.Line(6, 6, 4, 12, kBlack, 1);
        // Comes last so that it covers the right ends of the slanted tray.
        c.Box(26, 14, 31, 30, kGrey);
    });
    add(726, "large-capacity tray", [](Canvas& c) {
        Tray(c, 2, 2, 30, 30);
        c.Fill(5, 10, 27, 11, kGrey);
        c.Fill(5, 14, 27, 15, kGrey);
    });
    add(727, "manual feed", [](Canvas& c) {
        c.Box(16, 12, 31, 30, kSilver);
        c.Fill(16, 18, 18, 22, kBlack);
        Sheet(c, 1, 8, 14, 24, false);
        Arrow(c, 6, 16, 22, 20);
    });
    add(728, "automatic source", [](Canvas& c) {
        Tray(c, 2, 12, 30, 30);
        // With u = 2 the letter is 10 units high, so it ends at 10, above the tray's top at 12.
        Text(c, "A", 12, 0, 2, kAccent);
    });
    add(729, "cover sheet", [](Canvas& c) { Stack(c, 3, 2, 6, 30, 30, kSilver); });
    add(730, "inserted sheet", [](Canvas& c) {
        Sheet(c, 2, 10, 24, 30, false);
        // The middle sheet alone is silver, so it stands out between the white ones behind and
        // before it.
        Sheet(c, 5, 6, 27, 26, false, kSilver);
        Sheet(c, 8, 2, 30, 22, false);
    });
    add(739, "face-up output", [](Canvas& c) {
        c.Box(2, 20, 30, 28, kSilver);
        Sheet(c, 6, 12, 26, 20, false);
    });
    add(740, "stamp", [](Canvas& c) {
        c.Box(12, 2, 20, 14, kGrey);
        c.Box(5, 14, 27, 22, kSilver);
        c.Fill(4, 25, 28, 29, kAccent);
    });
    add(741, "form overlay", [](Canvas& c) {
        Sheet(c, 2, 2, 22, 26, false);
        TextLines(c, 5, 6, 19, 24);
        Sheet(c, 10, 6, 30, 30, false, kSilver);
        c.Frame(13, 10, 27, 16, kAccent);
    });
    add(742, "brightness and contrast", [](Canvas& c) {
        c.Disc(16, 16, 14, kWhite);
        c.HalfDisc(16, 16, 14, kBlack);
        c.Ring(16, 16, 14, 2, kBlack);
    });
    add(743, "resolution", [](Canvas& c) {
        // Five by five squares, at 4, 10, 16, 22 and 28 both ways. The first two rows are black
        // and the three from 16 on are grey.
        for (int y = 4; y < 30; y += 6)
            for (int x = 4; x < 30; x += 6) c.Fill(x, y, x + 3, y + 3, y < 16 ? kBlack : kGrey);
    });
    add(744, "toner save", [](Canvas& c) {
        // The triangle and the disc overlap and share a colour, so they merge into a single drop.
        c.Poly({{16, 2}, {26, 18}, {6, 18}}, kGrey);
        c.Disc(16, 20, 10, kGrey);
        c.Fill(10, 19, 22, 23, kWhite);
    });
    add(745, "fonts", [](Canvas& c) {
        c.Line(6, 28, 16, 4, kBlack, 4);
        c.Line(16, 4, 26, 28, kBlack, 4);
        c.Line(10, 19, 22, 19, kBlack, 3);
    });
    add(746, "graphics", [](Canvas& c) {
        c.Poly({{9, 2}, {17, 16}, {1, 16}}, kGrey);
        c.Disc(23, 10, 8, kAccent);
        c.Box(4, 18, 28, 30, kSilver);
    });
    add(747, "held job", [](Canvas& c) {
        Sheet(c, 2, 2, 22, 28);
        Lock(c, 16, 14, 30, 31);
    });
    add(748, "user", [](Canvas& c) { Person(c, 16, 3, 5, kGrey); });
    add(749, "key", [](Canvas& c) {
        c.Ring(9, 16, 7, 4, kGrey);
        c.Fill(15, 14, 30, 18, kGrey);
        c.Fill(24, 18, 27, 23, kGrey);
        c.Fill(28, 18, 30, 21, kGrey);
    });
    add(750, "job name", [](Canvas& c) {
        c.Poly({{2, 10}, {22, 10}, {30, 16}, {22, 22}, {2, 22}}, kSilver);
        c.Disc(22, 16, 2, kBlack);
        c.Fill(5, 15, 16, 17, kBlack);
    });
    add(751, "favorite", [](Canvas& c) { Star(c, 16, 17, 15, kYellow); });
    add(752, "add favorite", [](Canvas& c) {
        Star(c, 13, 14, 12, kYellow);
        // An upright and a crossbar form a plus sign over the star's lower right.
        c.Fill(24, 18, 28, 31, kBlack);
        c.Fill(19, 22, 32, 27, kBlack);
    });
    // Sweeps 300 degrees clockwise and leaves a gap of 60. Angles above 360 are allowed, and the
    // larger end angle is what tells TurnArrow the direction.
    add(753, "defaults", [](Canvas& c) { TurnArrow(c, 16, 16, 11, 200, 500); });
    add(754, "margins", [](Canvas& c) {
        PortraitSheet(c);
        c.Frame(10, 7, 22, 27, kAccent);
    });
    add(755, "binding margin", [](Canvas& c) {
        PortraitSheet(c);
        c.Fill(7, 3, 11, 29, kAccent);
    });
    add(756, "offset stacking", [](Canvas& c) {
        Sheet(c, 1, 12, 21, 22, false);
        Sheet(c, 11, 6, 31, 16, false);
        Sheet(c, 1, 18, 21, 28, false);
    });
    add(757, "long paper", [](Canvas& c) {
        Sheet(c, 10, 0, 22, 32, false);
        TextLines(c, 13, 4, 19, 30);
    });
    add(758, "envelope", [](Canvas& c) {
        c.Box(1, 7, 31, 25, kWhite);
        c.Line(1, 7, 16, 18, kBlack);
        c.Line(31, 7, 16, 18, kBlack);
    });
    add(759, "postcard", [](Canvas& c) {
        Sheet(c, 8, 2, 24, 30, false);
        c.Frame(17, 4, 22, 10, kAccent);
    });
    add(760, "transparency", [](Canvas& c) { Sheet(c, 6, 2, 26, 30, true, kSilver); });
    add(761, "thick paper", [](Canvas& c) {
        c.Box(2, 8, 30, 14, kWhite);
        c.Box(2, 14, 30, 20, kWhite);
        c.Box(2, 20, 30, 26, kWhite);
    });
    add(762, "paper sort", [](Canvas& c) {
        Stack(c, 2, 1, 6, 17, 30);
        // Starts at 15 while the first pile reaches 17, so this pile lies slightly in front.
        Stack(c, 2, 15, 6, 31, 30);
    });
    add(763, "finisher", [](Canvas& c) {
        c.Box(2, 8, 22, 30, kSilver);
        c.Box(22, 14, 31, 30, kGrey);
        Sheet(c, 20, 4, 30, 14, false);
    });
    add(764, "hard disk", [](Canvas& c) {
        c.Box(2, 8, 30, 24, kSilver);
        c.Disc(16, 16, 6, kGrey);
        c.Fill(24, 19, 28, 21, kAccent);
    });
    add(765, "two-sided unit", [](Canvas& c) {
        c.Box(2, 6, 30, 26, kSilver);
        // Half a turn, from the top by way of the right side to the bottom.
        TurnArrow(c, 16, 16, 7, 270, 450);
    });
    add(766, "network", [](Canvas& c) {
        Printer(c, 1, 2, 23, 20);
        c.Line(12, 20, 12, 27, kBlack);
        c.Line(12, 27, 30, 27, kBlack);
        c.Box(26, 23, 31, 31, kAccent);
    });
    add(767, "ask the printer", [](Canvas& c) {
        Printer(c, 1, 10, 25, 30);
        Arrow(c, 22, 10, 30, 2);
    });
    add(768, "bind on the left", [](Canvas& c) { BoundPair(c, true); });
    add(769, "bind at the top", [](Canvas& c) { BoundPair(c, false); });
    add(770, "version", [](Canvas& c) { InfoMark(c, kGrey); });
    add(771, "output choice", [](Canvas& c) {
        Sheet(c, 8, 1, 24, 16, false);
        Arrow(c, 16, 10, 16, 24);
        c.Box(2, 24, 30, 30, kSilver);
    });
    add(773, "job accounting", [](Canvas& c) {
        Sheet(c, 12, 2, 30, 26, false);
        TextLines(c, 15, 6, 27, 24);
        Person(c, 8, 8, 4, kGrey);
    });

    // A setting locked and unlocked.
    add(780, "locked", [](Canvas& c) { Lock(c, 6, 2, 26, 30, true); });
    add(781, "unlocked", [](Canvas& c) { Lock(c, 6, 2, 26, 30, false); });

    // Stamp densities, lightest to darkest: a swatch in the icon's top left
    // quarter, as the density list shows its items (under half an icon high,
    // the text from half an icon's width on); then the stamp's slant.
    for (int d = 0; d < 6; ++d) {
        // Indexed by d together with the ids 789 to 794, so the order of names must match the
        // tests below.
        static const char* const kDensity[] = {"density: lightest", "density: very light", "density: light",
                                               "density: medium",   "density: dark",       "density: darkest"};
        add(789 + d, kDensity[d], [d](Canvas& c) {
            // The case d == 0 adds nothing more and so stays white.
            c.Box(2, 2, 14, 12, kWhite);
            if (d == 1) c.Checker(3, 3, 13, 11, kSilver);
            if (d == 2) c.Fill(3, 3, 13, 11, kSilver);
            if (d == 3) c.Fill(3, 3, 13, 11, kGrey);
            if (d == 4) {
                // The grey has to be laid down first: Checker colours every other pixel black and
                // leaves the grey between them, which gives a tone between grey and black.
                c.Fill(3, 3, 13, 11, kGrey);
                c.Checker(3, 3, 13, 11, kBlack);
            }
            if (d == 5) c.Fill(3, 3, 13, 11, kBlack);
        });
    }
    add(795, "slant upward", [](Canvas& c) {
        c.Fill(2, 26, 30, 28, kGrey);
        c.Line(3, 26, 24, 9, kBlack, 4);
        // The arc is centred on the stroke's lower end. The negative end angle makes it run upward
        // from level, since angles grow clockwise here.
        TurnArrow(c, 3, 26, 24, 0, -32);
    });
    add(796, "slant downward", [](Canvas& c) {
        c.Fill(2, 4, 30, 6, kGrey);
        c.Line(3, 6, 24, 23, kBlack, 4);
        // Mirrors the upward icon top to bottom, y becoming 32 - y, so the end angle changes sign
        // as well.
        TurnArrow(c, 3, 6, 24, 0, 32);
    });
    add(901, "printer", [](Canvas& c) { Printer(c, 1, 4, 31, 28); });
    add(902, "printer and options", [](Canvas& c) {
        Printer(c, 1, 2, 31, 20);
        c.Box(1, 21, 31, 30, kSilver);
        c.Fill(13, 24, 19, 26, kBlack);
    });

    add(64062, "printer", [](Canvas& c) { Printer(c, 1, 4, 31, 28); });
    return v;
}

// ---- The .ico file ---------------------------------------------------------

struct Out {
    // The bytes written so far, in file order.
    std::vector<uint8_t> v;
    void B(uint8_t b) { v.push_back(b); }
    // W and D write the lowest byte first whatever the machine's own order is: D(40) appends 40,
    // 0, 0, 0.
    void W(uint16_t w) { B(w & 0xFF), B(w >> 8); }
    void D(uint32_t d) { W(d & 0xFFFF), W(d >> 16); }
};

// One 4-bit image: header (height counting the mask), palette, colour rows
// and mask rows, bottom-up. Clear pixels are black under a set mask bit.
std::vector<uint8_t> IconImage(const Canvas& c) {
    // Bytes per row at 4 bits and at 1 bit a pixel, rounded up to a multiple of four as the format
    // requires. A width of 32 gives 16 and 4; a width of 16 gives 8 and 4, the mask needing only 2
    // of its 4.
    const uint32_t xorStride = (c.cx * 4 + 31) / 32 * 4, andStride = (c.cx + 31) / 32 * 4;
    Out o;
    // The header's own length. The fields after it must keep this order and these widths, because
    // readers find them by position.
    o.D(40);
    o.D(c.cx);
    o.D(c.cy * 2);
    o.W(1);
    o.W(4);
    o.D(0);
    // Size of the colour and mask rows without header or palette: (16 + 4) * 32 = 640 bytes for
    // the large image.
    o.D((xorStride + andStride) * c.cy);
    o.D(0);
    o.D(0);
    o.D(16);
    o.D(0);
    for (const auto& p : kPalette) {
        // The format wants blue, green, red and a zero byte.
        o.B(p[2]), o.B(p[1]), o.B(p[0]), o.B(0);
    }
    for (int y = c.cy - 1; y >= 0; --y) {
        std::vector<uint8_t> row(xorStride, 0);
        for (int x = 0; x < c.cx; ++x) {
            // Turns kClear, which is -1, into 0. Without this its bits would spill into the
            // neighbouring pixel.
            const int k = std::max(0, c.At(x, y));
            // Two pixels share a byte, the left one in the upper half: colour 4 at x = 0 gives
            // 0x40. The row must start out zeroed, because values are or-ed in.
            row[x / 2] |= static_cast<uint8_t>(x % 2 ? k : k << 4);
        }
        o.v.insert(o.v.end(), row.begin(), row.end());
    }
    for (int y = c.cy - 1; y >= 0; --y) {
        std::vector<uint8_t> row(andStride, 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte.
        for (int x = 0; x < c.cx; ++x)
            if (c.At(x, y) == kClear) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        o.v.insert(o.v.end(), row.begin(), row.end());
    }
    return o.v;
}

// Assembles the whole file in memory before opening it. Returns false if the file can't be opened,
// written in full or closed.
bool WriteIco(const std::string& path, const std::vector<Canvas>& images) {
    Out o;
    // The file header: a zero word, type 1 for icons, and the number of images.
    o.W(0);
    o.W(1);
    o.W(static_cast<uint16_t>(images.size()));
    // The images are encoded first, because the directory in front of them needs their sizes.
    std::vector<std::vector<uint8_t>> data;
    for (const Canvas& c : images) data.push_back(IconImage(c));
    // The first image follows the 6-byte header and one 16-byte entry per image, so at 38 for two.
    // The large image takes 40 + 64 + 640 = 744 bytes, which puts the second at 782.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height get one byte each. A side of 256 would be stored as 0, which is how the
        // format writes that size; larger ones don't fit.
        o.B(static_cast<uint8_t>(images[i].cx));
        o.B(static_cast<uint8_t>(images[i].cy));
        o.B(16);
        o.B(0);
        o.W(1);
        o.W(4);
        o.D(static_cast<uint32_t>(data[i].size()));
        o.D(offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    // Must keep the order of the directory entries, as their offsets were added up that way.
    for (const auto& d : data) o.v.insert(o.v.end(), d.begin(), d.end());
    // Binary mode matters on Windows, where text mode would expand bytes of value 10 and shift the
    // offsets.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(o.v.data(), 1, o.v.size(), f) == o.v.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered data may only reach the disk here.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: module_icons_gen OUTDIR\n");
        // Wrong usage returns 2, a failed write 1, so that a build script can tell them apart.
        return 2;
    }
    // The directory has to exist already; opening a file doesn't create it.
    const std::string dir = argv[1];
    for (const IconDef& d : Icons()) {
        std::vector<Canvas> images;
        for (int size : {32, 16}) {
            // The scale is 1 for 32 and 0.5 for 16. Both images are drawn from the same shapes
            // instead of shrinking the large one, so minimum widths and rounding apply to each.
            Canvas c(size, size, size / 32.0);
            d.draw(c);
            images.push_back(c);
        }
        if (!WriteIco(dir + "/" + std::to_string(d.id) + ".ico", images)) {
            std::fprintf(stderr, "module_icons_gen: cannot write icon %d\n", d.id);
            // Stops at the first failure; icons written before it stay in the directory.
            return 1;
        }
    }
    return 0;
}
