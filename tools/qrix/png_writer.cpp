// PNG output of rendered sheets: 8-bit gray images written with libpng.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qrix.h"

namespace {

struct PngFile {
    FILE* f = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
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
    if (m) snprintf(m->text, sizeof m->text, "%s", msg);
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
    if (fflush(out.f) != 0 || ferror(out.f)) {
        *error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    return true;
}
