// PNG output through libpng, used by tests and tools to look at pixels.
#include "gdi/app/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "gdi/app/objects.h"

namespace gdi {

namespace {

// Closes the file on every way out of WritePng, including the returns after a libpng error.
struct PngFile {
    FILE* f = nullptr;
    ~PngFile() {
        if (f) fclose(f);
    }
};

}  // namespace

bool WritePng(const std::string& path, LONG width, LONG height, PngRows kind, const uint8_t* rows, size_t stride,
              std::string* error) {
    if (width <= 0 || height <= 0 || !rows) {
        if (error) *error = "empty picture";
        return false;
    }
    PngFile file;
    file.f = fopen(path.c_str(), "wb");
    if (!file.f) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by jumping back to this point, so it must be set before the first call
    // that writes. The file, png and info are not changed after it, so their values still hold
    // after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = "write failed: " + path;
        return false;
    }
    png_init_io(png, file.f);
    int colorType = kind == PngRows::Rgb24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    int depth = kind == PngRows::Mono1 ? 1 : 8;
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go out from the top. The stride may be larger than a row needs; libpng reads only the
    // bytes that the width and depth call for.
    for (LONG y = 0; y < height; ++y) png_write_row(png, (png_const_bytep)(rows + (size_t)y * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Data may still sit in the stream's buffer, and the destructor ignores the result of fclose,
    // so a late write error, such as a full disk, is caught here.
    if (fflush(file.f) != 0) {
        if (error) *error = "write failed: " + path;
        return false;
    }
    return true;
}

bool WritePixelsPng(const PixelBuffer& px, const std::string& path, std::string* error) {
    if (!px.Valid()) {
        if (error) *error = "empty picture";
        return false;
    }
    // The rows are packed at three bytes a pixel without padding, which is the stride passed to
    // WritePng below.
    std::vector<uint8_t> rgb((size_t)px.Width() * 3 * px.Height());
    for (LONG y = 0; y < px.Height(); ++y)
        for (LONG x = 0; x < px.Width(); ++x) {
            // GetColor goes through Row, so bottom-up bitmaps also come out with their top row
            // first.
            COLORREF c = px.GetColor(x, y);
            uint8_t* p = &rgb[((size_t)y * px.Width() + x) * 3];
            p[0] = GetRValue(c);
            p[1] = GetGValue(c);
            p[2] = GetBValue(c);
        }
    return WritePng(path, px.Width(), px.Height(), PngRows::Rgb24, rgb.data(), (size_t)px.Width() * 3, error);
}

bool WriteBitmapPng(HBITMAP hbm, const std::string& path, std::string* error) {
    // The shared reference keeps the bitmap object alive until the picture is written, even if its
    // handle is removed meanwhile.
    auto bm = LookupBitmap(hbm);
    if (!bm) {
        if (error) *error = "not a bitmap";
        return false;
    }
    return WritePixelsPng(bm->px, path, error);
}

}  // namespace gdi
