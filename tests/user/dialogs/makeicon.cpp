// Writes qtu_info.ico: one 32 x 32 image of 32 bits per pixel, a blue
// disc with a white square in the middle, transparent around the disc (by
// its AND mask), so the test dialog's icon is a real decodable image.
//   makeicon OUTDIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
void Word(std::vector<uint8_t>& v, uint16_t w) {
    v.push_back(w & 0xFF);
    v.push_back(w >> 8);
}
void Dword(std::vector<uint8_t>& v, uint32_t d) {
    Word(v, d & 0xFFFF);
    Word(v, d >> 16);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int n = 32;
    std::vector<uint8_t> img;
    Dword(img, 40);
    Dword(img, n);
    Dword(img, 2 * n);
    Word(img, 1);
    Word(img, 32);
    for (int i = 0; i < 6; ++i) Dword(img, 0);
    auto inside = [](int x, int y) { return (x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15.0 * 15.0; };
    for (int row = n - 1; row >= 0; --row)  // bottom-up
        for (int x = 0; x < n; ++x) {
            bool white = x >= 12 && x < 20 && row >= 12 && row < 20;
            bool in = inside(x, row);
            img.push_back(in ? (white ? 255 : 200) : 0);  // blue
            img.push_back(in ? (white ? 255 : 80) : 0);
            img.push_back(in ? (white ? 255 : 20) : 0);
            img.push_back(0);  // no alpha: the mask decides
        }
    for (int row = n - 1; row >= 0; --row)
        for (int b = 0; b < 4; ++b) {
            uint8_t m = 0;
            for (int k = 0; k < 8; ++k)
                if (!inside(b * 8 + k, row)) m |= 0x80 >> k;
            img.push_back(m);
        }
    std::vector<uint8_t> ico;
    Word(ico, 0);
    Word(ico, 1);
    Word(ico, 1);
    ico.push_back(n);
    ico.push_back(n);
    ico.push_back(0);
    ico.push_back(0);
    Word(ico, 1);
    Word(ico, 32);
    Dword(ico, (uint32_t)img.size());
    Dword(ico, 6 + 16);
    ico.insert(ico.end(), img.begin(), img.end());
    std::string path = std::string(argv[1]) + "/qtu_info.ico";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 1;
    bool ok = fwrite(ico.data(), 1, ico.size(), f) == ico.size();
    return fclose(f) == 0 && ok ? 0 : 1;
}
