// PNG files of rendered sheets: 8-bit gray images written with libpng, and read
// back (any PNG, turned to 8-bit gray) so that tests can compare pictures.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qrix.h"

namespace {

// Owns what QrixWritePng opens, so each of its early returns frees the libpng structs and then
// closes the file. It suits writing only, since the destructor calls the write-side destroy
// function.
struct PngFile {
    FILE* f = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        // png can exist without info when the second create call failed, hence the separate null
        // test.
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (f) fclose(f);
    }
};

// libpng reports errors through longjmp; the message is kept for the caller in a
// plain buffer, so that no C++ object lives across the jump.
struct PngMessage {
    char text[200];
};

void OnPngError(png_structp png, png_const_charp msg) {
    auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
    // snprintf cuts a longer message to 199 characters and a terminating zero.
    if (m) snprintf(m->text, sizeof m->text, "%s", msg);
    // libpng does not allow an error handler to return; this resumes at the setjmp in WriteImage
    // or ReadImage, which then returns false.
    png_longjmp(png, 1);
}

// The libpng calls proper; false when libpng gave up (its message in *m).
bool WriteImage(png_structp png, png_infop info, FILE* f, const QrixCanvas* c) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c->width), static_cast<png_uint_32>(c->height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < c->height; ++y)
        png_write_row(png, const_cast<png_bytep>(c->gray.data() + static_cast<size_t>(y) * c->width));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool QrixWritePng(const QrixCanvas& c, const std::string& path, std::string* error) {
    // Checked before fopen, so a refused picture leaves an existing file untouched. The exact size
    // also keeps the row pointers in WriteImage within gray: 10 x 4 needs 40 bytes.
    if (c.width <= 0 || c.height <= 0 || c.gray.size() != static_cast<size_t>(c.width) * c.height) {
        *error = "empty picture";
        return false;
    }
    PngFile out;
    out.f = fopen(path.c_str(), "wb");
    if (!out.f) {
        *error = "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    PngMessage msg = {};
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &msg, OnPngError, nullptr);
    out.info = out.png ? png_create_info_struct(out.png) : nullptr;
    if (!out.png || !out.info) {
        *error = "cannot start the PNG writer";
        return false;
    }
    if (!WriteImage(out.png, out.info, out.f, &c)) {
        *error = "cannot write " + path + ": " + msg.text;
        return false;
    }
    // Bytes may still sit in the stdio buffer after WriteImage, so a full disk can show up only at
    // this flush.
    if (fflush(out.f) != 0 || ferror(out.f)) {
        *error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    return true;
}

namespace {

// The libpng reading calls proper; false when libpng gave up.
bool ReadImage(png_structp png, png_infop info, FILE* f, QrixCanvas* c) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Bounds the allocation below before any pixel is read: 20000 x 15000 just passes, while 30000
    // x 30000 passes both side limits but fails on area.
    if (w == 0 || h == 0 || w > 30000 || h > 30000 || static_cast<uint64_t>(w) * h > 300000000) {
        png_error(png, "picture size out of range");
    }
    // Palette entries become RGB and gray below 8 bits becomes 8-bit; the next calls drop the low
    // byte of 16-bit samples, then alpha, without blending.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    // The 1 converts coloured pixels without a warning or error; the negative weights select
    // libpng's defaults.
    png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    png_read_update_info(png, info);
    // One byte per pixel must remain, as the rows are stored w bytes apart.
    if (png_get_rowbytes(png, info) != w) png_error(png, "picture does not turn into 8-bit gray");
    c->width = static_cast<int>(w);
    c->height = static_cast<int>(h);
    c->gray.assign(static_cast<size_t>(w) * h, 255);
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, c->gray.data() + static_cast<size_t>(y) * w, nullptr);
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool QrixReadPng(const std::string& path, QrixCanvas* out, std::string* error) {
    *out = QrixCanvas();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    PngMessage msg = {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &msg, OnPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && ReadImage(png, info, f, out);
    // Freed by hand because PngFile destroys write structs.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    fclose(f);
    // The text is still empty if libpng failed without reporting a message. The canvas is reset
    // because ReadImage may have partly filled it.
    if (!ok) {
        *error = "cannot read " + path + ": " + (msg.text[0] ? msg.text : "not a PNG picture");
        *out = QrixCanvas();
    }
    return ok;
}
