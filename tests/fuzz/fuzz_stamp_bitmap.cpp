// Fuzz target: bitmap files handed to the stamp helper stand-in (built into
// this program), with any scale, position and drawing mode, drawn on a memory
// device context the size of a small page. The helper must refuse what it
// cannot read without a fault, and never draw past the page it is given.
#include <windows.h>

#include <quillctl/companions.h>

#include <cstdint>
#include <string>

#include "fuzz_root.h"

extern "C" INT WINAPI DrvStampBitmap(HDC hdc, LPCSTR pszPath, DWORD dwPosition, INT iScale, DWORD dwDrawMode,
                                     INT iReserved, LONG lPageWidth, LONG lPageHeight, DWORD dwResolution);
extern "C" void QuillStampClearCalls(void);
extern "C" BOOL QuillStampGetCall(DWORD index, QUILL_STAMP_CALL* out);

namespace {

constexpr LONG kPageW = 420, kPageH = 594;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Env {
    HDC dc = nullptr;
    std::string file;
    Env() {
        MakeFuzzRoot("stamp-bitmap");
        std::filesystem::create_directories(FuzzRootPath() + "/drive_c/stamps");
        file = FuzzRootPath() + "/drive_c/stamps/f.bmp";
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = kPageW;
        bmi.bmiHeader.biHeight = -kPageH;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dc == nullptr || bm == nullptr) abort();
        SelectObject(dc, bm);
    }
};

const Env& Setup() {
    static Env env;
    return env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Env& env = Setup();
    if (size < 4) return 0;
    const INT scale = data[0] | (data[1] << 8);
    const DWORD position = data[2] % 10;
    const DWORD mode = data[3] & 1;
    const DWORD dpi = (data[3] & 2) ? 600 : 96;
    std::ofstream(env.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
    QuillStampClearCalls();
    const INT r = DrvStampBitmap(env.dc, "C:\\stamps\\f.bmp", position, scale, mode, 0, kPageW, kPageH, dpi);
    QUILL_STAMP_CALL call = {};
    if (r == 1 && QuillStampGetCall(0, &call)) {
        Check(call.drawn.right - call.drawn.left <= kPageW && call.drawn.bottom - call.drawn.top <= kPageH);
    }
    return 0;
}
