// sample_picture_gen: writes the image-adjustment page's sample picture, a
// 156 x 216 24-bit bitmap file in three bands: lines of "text" (black bars),
// "graphics" (flat grey shapes with outlines) and an "image" (a smooth
// landscape of gradients), so a person sees what each object class means.
//   sample_picture_gen OUT.bmp
// A host tool run by the build.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 156;
constexpr int kHeight = 216;

struct Rgb {
    uint8_t r, g, b;
};

std::vector<Rgb> g_pixels(kWidth* kHeight, Rgb{255, 255, 255});

void Put(int x, int y, Rgb c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) g_pixels[y * kWidth + x] = c;
}

void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Put(x, y, c);
}

void Frame(int x0, int y0, int x1, int y1, Rgb c) {
    Fill(x0, y0, x1, y0 + 1, c);
    Fill(x0, y1 - 1, x1, y1, c);
    Fill(x0, y0, x0 + 1, y1, c);
    Fill(x1 - 1, y0, x1, y1, c);
}

void Text() {
    const Rgb ink{0, 0, 0};
    // A heading and five lines of words.
    Fill(10, 8, 90, 16, ink);
    static const int kWords[5][4] = {
        {28, 20, 34, 30}, {16, 40, 22, 26}, {34, 18, 28, 32}, {22, 30, 40, 18}, {30, 26, 20, 0}};
    for (int line = 0; line < 5; ++line) {
        int x = 10;
        for (int w : kWords[line]) {
            if (w == 0) break;
            Fill(x, 24 + line * 9, x + w, 29 + line * 9, ink);
            x += w + 5;
        }
    }
}

void Graphics() {
    const Rgb black{0, 0, 0};
    // A grey box, a darker disc and a light triangle, each outlined.
    Fill(10, 80, 60, 126, Rgb{160, 160, 160});
    Frame(10, 80, 60, 126, black);
    for (int y = 78; y < 130; ++y)
        for (int x = 64; x < 116; ++x) {
            const double d = std::hypot(x - 90.0, y - 104.0);
            if (d <= 25.0) Put(x, y, d >= 24.0 ? black : Rgb{90, 90, 90});
        }
    for (int y = 82; y < 128; ++y) {
        const int half = (y - 82) * 18 / 46;
        for (int x = 134 - half; x <= 134 + half; ++x)
            Put(x, y, (x == 134 - half || x == 134 + half || y == 127) ? black : Rgb{215, 215, 215});
    }
}

void Image() {
    // Sky, a sun, hills and a field: smooth colour gradients.
    for (int y = 140; y < 208; ++y)
        for (int x = 8; x < 148; ++x) {
            const double t = (y - 140) / 68.0;
            Rgb c{static_cast<uint8_t>(120 + 100 * t), static_cast<uint8_t>(170 + 60 * t), 250};
            const double hill = 178 + 10 * std::sin(x / 14.0);
            if (y > hill) {
                const double s = (y - hill) / 40.0;
                c = Rgb{static_cast<uint8_t>(60 + 60 * s), static_cast<uint8_t>(140 - 40 * s),
                        static_cast<uint8_t>(50 + 20 * s)};
            }
            const double d = std::hypot(x - 118.0, y - 158.0);
            if (d < 11) c = Rgb{255, 220, static_cast<uint8_t>(60 + 8 * d)};
            Put(x, y, c);
        }
    Frame(8, 140, 148, 208, Rgb{0, 0, 0});
}

void Le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Le32(std::vector<uint8_t>& out, uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: sample_picture_gen OUT.bmp\n");
        return 2;
    }
    Text();
    Graphics();
    Image();
    const uint32_t stride = (kWidth * 3 + 3) & ~3u;
    const uint32_t cbBits = stride * kHeight;
    std::vector<uint8_t> out;
    // BITMAPFILEHEADER, then a BITMAPINFOHEADER of a bottom-up 24-bit image.
    Le16(out, 0x4D42);
    Le32(out, 14 + 40 + cbBits);
    Le32(out, 0);
    Le32(out, 14 + 40);
    Le32(out, 40);
    Le32(out, kWidth);
    Le32(out, kHeight);
    Le16(out, 1);
    Le16(out, 24);
    Le32(out, 0);
    Le32(out, cbBits);
    Le32(out, 3780);
    Le32(out, 3780);
    Le32(out, 0);
    Le32(out, 0);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb& c = g_pixels[y * kWidth + x];
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (uint32_t pad = kWidth * 3; pad < stride; ++pad) out.push_back(0);
    }
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "sample_picture_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
