// Writes the images of the window-system test module: qtu_info.ico, one
// 32 x 32 image of 32 bits per pixel, a blue disc with a white square in
// the middle, transparent around the disc (by its AND mask); and
// qtu_mark.bmp, an 8 x 8 24-bit bitmap, red above black.
//   make_images OUTDIR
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
bool Save(const std::string& path, const std::vector<uint8_t>& v) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(v.data(), 1, v.size(), f) == v.size();
    return fclose(f) == 0 && ok;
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
    std::vector<uint8_t> bmp = {'B', 'M'};
    Dword(bmp, 14 + 40 + 8 * 24);
    Dword(bmp, 0);
    Dword(bmp, 14 + 40);
    Dword(bmp, 40);
    Dword(bmp, 8);
    Dword(bmp, 8);
    Word(bmp, 1);
    Word(bmp, 24);
    for (int i = 0; i < 6; ++i) Dword(bmp, 0);
    for (int row = 7; row >= 0; --row)  // bottom-up: rows 0-3 red, 4-7 black
        for (int x = 0; x < 8; ++x) {
            bool red = row < 4;
            bmp.push_back(0);
            bmp.push_back(0);
            bmp.push_back(red ? 255 : 0);
        }
    return Save(std::string(argv[1]) + "/qtu_info.ico", ico) && Save(std::string(argv[1]) + "/qtu_mark.bmp", bmp) ? 0
                                                                                                                  : 1;
}
