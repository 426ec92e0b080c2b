// finishing_pictures_gen: draws the pictures of the paper page's finishing
// choices into a folder: the offset-stacking stacks (42 x 42), the staple and
// punch positions on a portrait and a landscape sheet (61 x 42), each a
// 24-bit bitmap whose magenta pixels are left out when drawn; and the 32 x 32
// icons of the staple and punch modes and of the dialogs' note.
//   finishing_pictures_gen OUT-FOLDER
// A host tool run by the build.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The alpha matters only to icons: WriteIcon stores it, while WriteBitmap drops it and relies on
// the magenta colour instead.
struct Rgb {
    uint8_t r, g, b, a;
};

const Rgb kMagenta{255, 0, 255, 0};
const Rgb kClear{0, 0, 0, 0};
const Rgb kPaper{255, 255, 255, 255};
const Rgb kEdge{96, 96, 96, 255};
const Rgb kLines{176, 176, 176, 255};
const Rgb kStaple{32, 32, 32, 255};
const Rgb kHole{40, 40, 40, 255};
const Rgb kNote{32, 96, 192, 255};

// A canvas of w * h pixels stored row by row from the top, so pixel (x, y) is px[y * w + x]. The
// shapes all end in Put.
struct Picture {
    int w, h;
    std::vector<Rgb> px;
    Picture(int width, int height, Rgb fill) : w(width), h(height), px(width * height, fill) {}
    void Put(int x, int y, Rgb c) {
        // Pixels outside the canvas are dropped, so shapes may overhang an edge without writing
        // past px.
        if (x >= 0 && x < w && y >= 0 && y < h) px[y * w + x] = c;
    }
    // x1 and y1 are exclusive: Fill(x, y, x + w, y + 1, c) paints one row of w pixels.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    void Disc(double cx, double cy, double r, Rgb c) {
        // The extra pixel on each side makes up for the cast's truncation; the distance test then
        // decides. Whole coordinates are pixel centres, so radius 1 around a whole point paints
        // that pixel and its four direct neighbours.
        for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(x, y, c);
    }
    void Line(double x0, double y0, double x1, double y1, double width, Rgb c) {
        const double len = std::hypot(x1 - x0, y1 - y0);
        // About three discs per pixel of length leave no gaps. The added 1 keeps steps above zero,
        // so a line of no length does not divide by zero. A length of 4 gives 13 steps, hence 14
        // discs.
        const int steps = static_cast<int>(len * 3) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
        }
    }
};

// A sheet with a frame and grey lines of text.
void Sheet(Picture& p, int x, int y, int w, int h) {
    // Paper goes first, since the frame and text are painted over it.
    p.Fill(x, y, x + w, y + h, kPaper);
    p.Fill(x, y, x + w, y + 1, kEdge);
    p.Fill(x, y + h - 1, x + w, y + h, kEdge);
    p.Fill(x, y, x + 1, y + h, kEdge);
    p.Fill(x + w - 1, y, x + w, y + h, kEdge);
    // Rows are 4 apart and stay clear of the frame. With y = 3 and h = 36 they fall at 9, 13, 17,
    // 21, 25 and 29; a sheet 16 high gets just one.
    for (int ly = y + 6; ly + 2 < y + h - 4; ly += 4) p.Fill(x + 5, ly, x + w - 5, ly + 1, kLines);
}

// Corners: 1 top left, 5 top left slanted, 6 bottom left, 7 top right, 8
// bottom right. Edges: 1 left, 2 top, 3 bottom, 4 right.
void Staple(Picture& p, int x, int y, int w, int h, int position) {
    const bool right = position == 7 || position == 8;
    const bool bottom = position == 6 || position == 8;
    // The last column is x + w - 1, so x + w - 5 lies as far inside the right edge as x + 4 does
    // inside the left. The same holds for rows.
    const double cx = right ? x + w - 5 : x + 4;
    const double cy = bottom ? y + h - 5 : y + 4;
    if (position == 5) {
        // The slanted staple has fixed end points and ignores cx and cy.
        p.Line(x + 3, y + 7, x + 7, y + 3, 2, kStaple);
    } else {
        p.Line(cx - 2, cy, cx + 2, cy, 2, kStaple);
    }
}

// Puts the staples at one and two thirds of the edge, parallel to it. With y = 3 and h = 36, edge
// 1 gets them centred on rows 15 and 27.
void TwoStaples(Picture& p, int x, int y, int w, int h, int edge) {
    for (int k = 1; k <= 2; ++k) {
        if (edge == 1 || edge == 4) {
            const double ex = edge == 1 ? x + 4 : x + w - 5;
            const double ey = y + h * k / 3.0;
            p.Line(ex, ey - 2, ex, ey + 2, 2, kStaple);
        } else {
            const double ey = edge == 2 ? y + 4 : y + h - 5;
            const double ex = x + w * k / 3.0;
            p.Line(ex - 2, ey, ex + 2, ey, 2, kStaple);
        }
    }
}

// The holes sit a quarter of the side apart, at 3/8 and 5/8 of it plus 2 pixels: for y = 3 and h =
// 36 at 18.5 and 27.5.
void Holes(Picture& p, int x, int y, int w, int h, int edge) {
    for (int k = 1; k <= 2; ++k) {
        if (edge == 1 || edge == 4) {
            p.Disc(edge == 1 ? x + 4 : x + w - 5, y + h * (k + 0.5) / 4.0 + 2, 1.6, kHole);
        } else {
            p.Disc(x + w * (k + 0.5) / 4.0 + 2, edge == 2 ? y + 4 : y + h - 5, 1.6, kHole);
        }
    }
}

// A portrait sheet at the left and a landscape one at the right.
template <typename Mark>
Picture TwoSheets(Mark mark) {
    // The background must be kMagenta, as the bitmap has no alpha to mark what is left out.
    Picture p(61, 42, kMagenta);
    Sheet(p, 2, 3, 26, 36);
    mark(p, 2, 3, 26, 36);
    Sheet(p, 31, 9, 28, 22);
    mark(p, 31, 9, 28, 22);
    return p;
}

// A stack of sheets; shift says how far each set moves sideways.
Picture Stack(int pattern) {
    Picture p(42, 42, kMagenta);
    // Drawn from the lowest sheet up, so each covers the one beneath except for a strip of 4 rows.
    // The lowest starts at row 28 and is 16 high, so Put cuts it off at the canvas's end.
    for (int i = 5; i >= 0; --i) {
        int dx = 0;
        if (pattern == 1) dx = (i % 2) * 6;
        // Sheets 0 to 2 stay in place and sheets 3 to 5 move by 6, whereas pattern 1 moves every
        // second sheet.
        if (pattern == 2) dx = ((i / 3) % 2) * 6;
        Sheet(p, 4 + dx, 8 + i * 4, 26, 16);
    }
    return p;
}

bool WriteBitmap(const std::string& path, const Picture& p) {
    // Bitmap rows are padded to a multiple of 4 bytes: 61 pixels take 183 bytes, stored as 184.
    const int stride = (p.w * 3 + 3) / 4 * 4;
    const uint32_t image = static_cast<uint32_t>(stride * p.h);
    std::vector<uint8_t> out;
    auto le16 = [&out](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    // Writing byte by byte, low half first, keeps the file little-endian whatever the host's byte
    // order.
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    le32(14 + 40 + image);
    le32(0);
    le32(14 + 40);
    le32(40);
    le32(static_cast<uint32_t>(p.w));
    // A positive height means the rows are stored bottom-up, which is why the pixel loop runs from
    // the last row.
    le32(static_cast<uint32_t>(p.h));
    le16(1);
    le16(24);
    le32(0);
    le32(image);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = p.h - 1; y >= 0; --y) {
        for (int x = 0; x < p.w; ++x) {
            const Rgb& c = p.px[y * p.w + x];
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (int k = p.w * 3; k < stride; ++k) out.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and a failing fclose counts too, since buffered
    // data may only be written then.
    return std::fclose(f) == 0 && ok;
}

// A one-image icon file: 32-bit colour with alpha and an empty AND mask.
bool WriteIcon(const std::string& path, const Picture& p) {
    const uint32_t xorBytes = static_cast<uint32_t>(p.w * p.h * 4);
    // The AND mask has one bit per pixel, with rows padded to 4 bytes: 32 x 32 takes 128 bytes.
    const uint32_t andBytes = static_cast<uint32_t>((p.w + 31) / 32 * 4 * p.h);
    const uint32_t imageBytes = 40 + xorBytes + andBytes;
    std::vector<uint8_t> out;
    auto le16 = [&out](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    le16(0);
    le16(1);
    le16(1);
    // Width and height get one byte each, so this layout suits pictures of up to 255 pixels a
    // side.
    out.push_back(static_cast<uint8_t>(p.w));
    out.push_back(static_cast<uint8_t>(p.h));
    out.push_back(0);
    out.push_back(0);
    le16(1);
    le16(32);
    le32(imageBytes);
    // The image starts after the 6-byte header and the single 16-byte directory entry.
    le32(22);
    le32(40);
    le32(static_cast<uint32_t>(p.w));
    // The height counts the colour rows and the AND mask together, hence twice the picture's.
    le32(static_cast<uint32_t>(p.h * 2));
    le16(1);
    le16(32);
    le32(0);
    le32(xorBytes + andBytes);
    le32(0);
    le32(0);
    le32(0);
    le32(0);
    for (int y = p.h - 1; y >= 0; --y) {
        for (int x = 0; x < p.w; ++x) {
            const Rgb& c = p.px[y * p.w + x];
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(c.a);
        }
    }
    // An all-zero mask hides nothing, which leaves transparency to the alpha bytes.
    out.insert(out.end(), andBytes, 0);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// Marks go on the left edge, or its top corner for a single staple; 0 staples and no punch give
// the plain sheet.
Picture ModeIcon(int staples, bool punch) {
    Picture p(32, 32, kClear);
    Sheet(p, 6, 2, 20, 28);
    if (staples == 1) Staple(p, 6, 2, 20, 28, 1);
    if (staples == 2) TwoStaples(p, 6, 2, 20, 28, 1);
    if (punch) Holes(p, 6, 2, 20, 28, 1);
    return p;
}

Picture NoteIcon() {
    Picture p(32, 32, kClear);
    // 15.5 is the middle of pixels 0 to 31, so the disc is symmetric; the dot and bar of the "i"
    // share that centre.
    p.Disc(15.5, 15.5, 14, kNote);
    p.Disc(15.5, 8.5, 2.2, kPaper);
    p.Fill(14, 13, 18, 25, kPaper);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: finishing_pictures_gen OUT-FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto bmp = [&](int id, const Picture& p) {
        // The write comes before && ok so that one failure does not skip the remaining pictures.
        ok = WriteBitmap(dir + "/finishing_" + std::to_string(id) + ".bmp", p) && ok;
    };
    auto ico = [&](int id, const Picture& p) {
        ok = WriteIcon(dir + "/finishing_" + std::to_string(id) + ".ico", p) && ok;
    };

    // Offset stacking: none, every set shifted, groups shifted.
    bmp(881, Stack(0));
    bmp(882, Stack(1));
    bmp(883, Stack(2));

    // One staple and punch holes, by position and edge.
    struct Pair {
        int id, position, edge;
    };
    // Each corner is paired with the two edges that meet there, such as bottom left (6) with left
    // (1) and bottom (3).
    const Pair kPairs[] = {{884, 1, 1}, {885, 1, 2}, {886, 5, 1}, {887, 5, 2}, {888, 6, 1},
                           {889, 6, 3}, {890, 7, 2}, {891, 7, 4}, {892, 8, 3}, {893, 8, 4}};
    for (const Pair& q : kPairs) {
        bmp(q.id, TwoSheets([&q](Picture& p, int x, int y, int w, int h) {
                Staple(p, x, y, w, h, q.position);
                Holes(p, x, y, w, h, q.edge);
            }));
    }
    // One staple by position; two staples (or holes) by edge.
    const int kPositions[] = {1, 5, 6, 7, 8};
    for (int i = 0; i < 5; ++i) {
        const int position = kPositions[i];
        // Gives 894 to 898; the edge loop below continues with 899 to 902, so changing the number
        // of positions would make the numbers collide or leave a gap.
        bmp(894 + i,
            TwoSheets([position](Picture& p, int x, int y, int w, int h) { Staple(p, x, y, w, h, position); }));
    }
    for (int edge = 1; edge <= 4; ++edge) {
        bmp(898 + edge, TwoSheets([edge](Picture& p, int x, int y, int w, int h) { TwoStaples(p, x, y, w, h, edge); }));
    }

    ico(954, NoteIcon());
    ico(961, ModeIcon(0, false));
    ico(962, ModeIcon(1, false));
    ico(963, ModeIcon(2, false));
    ico(965, ModeIcon(0, false));
    ico(966, ModeIcon(0, true));
    if (!ok) {
        std::fprintf(stderr, "finishing_pictures_gen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
