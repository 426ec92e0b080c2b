// PNG pictures of pixels for tests and tools (libpng): a GDI bitmap, the
// pixels of one, or plain rows of gray, RGB or 1-bit data. Platform-internal;
// not a Windows interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "windef.h"

namespace gdi {

class PixelBuffer;

enum class PngRows {
    Gray8,  // one byte per pixel, 0 black
    Rgb24,  // red, green, blue bytes
    Mono1,  // one bit per pixel, MSB first, 1 white (as a GDI monochrome bitmap)
};

// Writes width x height pixels whose rows start stride bytes apart. Answers
// false (with a reason in *error when given) when the file cannot be written.
bool WritePng(const std::string& path, LONG width, LONG height, PngRows kind, const uint8_t* rows, size_t stride,
              std::string* error = nullptr);

// Writes the pixels (any format, through their colours) as an RGB picture.
bool WritePixelsPng(const PixelBuffer& px, const std::string& path, std::string* error = nullptr);

// Writes a bitmap object (a DDB or a DIB section).
bool WriteBitmapPng(HBITMAP hbm, const std::string& path, std::string* error = nullptr);

}  // namespace gdi
