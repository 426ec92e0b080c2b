// Fuzz target: bitmap files as the stamp editor and the stamp preview check
// them before reading a pixel. A file the check passes must hold its colour
// table and every row inside its bytes; the header copy must say so too.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "stamp_preview.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // A copy of exactly the input's size, so a read past it is caught.
    std::vector<BYTE> file(data, data + size);
    STAMPBITMAP view = {};
    const INT result = CheckStampBitmapBytes(file.data(), static_cast<DWORD>(file.size()), &view);
    if (result != STAMPBMP_OK) {
        Check(view.pInfo == nullptr);
        return 0;
    }
    const BITMAPINFOHEADER& h = view.pInfo->bmiHeader;
    Check(h.biSize == sizeof(BITMAPINFOHEADER) && h.biPlanes == 1);
    Check(view.lWidth >= 1 && view.lWidth <= STAMPBMP_MAX_SIDE && view.lHeight >= 1 &&
          view.lHeight <= STAMPBMP_MAX_SIDE);
    const uint64_t stride = (static_cast<uint64_t>(view.lWidth) * h.biBitCount + 31) / 32 * 4;
    const BYTE* end = file.data() + file.size();
    Check(view.pBits >= file.data() && view.pBits <= end);
    Check(stride * static_cast<uint64_t>(view.lHeight) <= static_cast<uint64_t>(end - view.pBits));
    // Touch every byte the drawing would read.
    volatile BYTE sink = 0;
    for (uint64_t i = 0; i < stride * static_cast<uint64_t>(view.lHeight); ++i) sink ^= view.pBits[i];
    for (DWORD i = 0; i < h.biClrUsed; ++i) sink ^= view.pInfo->bmiColors[i].rgbRed;
    (void)sink;
    GlobalFree(view.pInfo);
    return 0;
}
