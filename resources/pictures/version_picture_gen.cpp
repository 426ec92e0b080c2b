// Writes the version dialog's picture, a 496 x 328 24-bit bitmap file: a
// pale field for the dark texts the dialog draws (model name, product name,
// version, copyright), a dark band across the middle for the white texts of
// its static controls, and a thin accent line above and below the band.
//   version_picture_gen OUT.bmp
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 496;
constexpr int kHeight = 328;
// The dark band, in rows from the top; the dialog's white lines sit in it.
constexpr int kBandTop = 236;
constexpr int kBandBottom = 288;

struct Rgb {
    uint8_t r, g, b;
};

Rgb Mix(Rgb a, Rgb b, int num, int den) {
    auto m = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * num / den); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Rgb PixelAt(int x, int y) {
    const Rgb paper{250, 251, 253};
    const Rgb mist{218, 228, 240};
    const Rgb navy{22, 44, 86};
    const Rgb deep{34, 70, 128};
    const Rgb accent{0, 132, 196};
    if (y == kBandTop - 3 || y == kBandTop - 2 || y == kBandBottom + 1 || y == kBandBottom + 2) {
        return accent;
    }
    if (y >= kBandTop && y <= kBandBottom) {
        return Mix(navy, deep, x, kWidth);
    }
    // The pale field brightens towards the top left.
    return Mix(paper, mist, x + y, kWidth + kHeight);
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: version_picture_gen OUT.bmp\n");
        return 2;
    }
    const int stride = (kWidth * 3 + 3) & ~3;
    const uint32_t cbBits = static_cast<uint32_t>(stride * kHeight);
    std::vector<uint8_t> out;
    // BITMAPFILEHEADER, then BITMAPINFOHEADER (bottom-up rows).
    PutLE(out, 0x4D42, 2);
    PutLE(out, 14 + 40 + cbBits, 4);
    PutLE(out, 0, 4);
    PutLE(out, 14 + 40, 4);
    PutLE(out, 40, 4);
    PutLE(out, kWidth, 4);
    PutLE(out, kHeight, 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, cbBits, 4);
    PutLE(out, 3780, 4);
    PutLE(out, 3780, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (int row = kHeight - 1; row >= 0; --row) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = PixelAt(x, row);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (int pad = kWidth * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    FILE* f = fopen(argv[1], "wb");
    if (f == nullptr || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "version_picture_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
