// Writes the image files the test module's script names: qt_mark.bmp, a 4x2
// one-bit bitmap, and qt_app.ico, an icon file with two images whose bytes
// are simple patterns (the compiler copies them, it does not decode them).
//   makeimages OUTDIR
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
    std::string dir = argv[1];
    // BITMAPFILEHEADER (14) + BITMAPINFOHEADER (40) + 2 palette entries (8)
    // + 2 rows of 4 bytes.
    std::vector<uint8_t> bmp = {'B', 'M'};
    Dword(bmp, 70);
    Dword(bmp, 0);
    Dword(bmp, 62);
    Dword(bmp, 40);
    Dword(bmp, 4);  // width
    Dword(bmp, 2);  // height
    Word(bmp, 1);
    Word(bmp, 1);  // bits per pixel
    for (int i = 0; i < 6; ++i) Dword(bmp, 0);
    Dword(bmp, 0x00000000);  // black
    Dword(bmp, 0x00FFFFFF);  // white
    Dword(bmp, 0xA0000000);
    Dword(bmp, 0x50000000);
    // ICONDIR, two ICONDIRENTRY, then the images (8 and 4 bytes).
    std::vector<uint8_t> ico;
    Word(ico, 0);
    Word(ico, 1);
    Word(ico, 2);
    const uint8_t sizes[2] = {16, 32};
    const uint32_t lengths[2] = {8, 4};
    uint32_t offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
        ico.push_back(sizes[i]);
        ico.push_back(sizes[i]);
        ico.push_back(0);
        ico.push_back(0);
        Word(ico, 1);
        Word(ico, 32);
        Dword(ico, lengths[i]);
        Dword(ico, offset);
        offset += lengths[i];
    }
    for (uint8_t b : {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}) ico.push_back(b);
    for (uint8_t b : {0x21, 0x22, 0x23, 0x24}) ico.push_back(b);
    return Save(dir + "/qt_mark.bmp", bmp) && Save(dir + "/qt_app.ico", ico) ? 0 : 1;
}
