// PDF pages through poppler's C++ library. A page is rendered at the device's
// resolution only where it meets the printable area, in strips so that a page
// at 1200 dpi never needs its whole bitmap at once; white strips are skipped.
#include "pdf_pages.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Rows rendered at once: about 20 MB of grey at 1200 dpi on A3 width.
const int kStripRows = 1024;

// Poppler's own complaints about a damaged file would scatter lines over the
// terminal; the host reports one line of its own instead.
void QuietPoppler(const std::string&, void*) {}

bool DrawStrip(HDC hdc, const poppler::image& img, int xDest, int yDest, std::string* error) {
    const int w = img.width(), h = img.height();
    const int stride = (w + 3) & ~3;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * h, 0xFF);
    bool blank = true;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = reinterpret_cast<const BYTE*>(img.const_data()) + static_cast<size_t>(y) * img.bytes_per_row();
        memcpy(&bits[static_cast<size_t>(y) * stride], row, w);
        for (int x = 0; x < w && blank; ++x) blank = row[x] == 0xFF;
    }
    if (blank) return true;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } bmi = {};
    bmi.header.biSize = sizeof(BITMAPINFOHEADER);
    bmi.header.biWidth = w;
    bmi.header.biHeight = -h;  // top-down, as poppler renders
    bmi.header.biPlanes = 1;
    bmi.header.biBitCount = 8;
    bmi.header.biCompression = BI_RGB;
    bmi.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
        bmi.colors[i].rgbRed = bmi.colors[i].rgbGreen = bmi.colors[i].rgbBlue = static_cast<BYTE>(i);
    }
    if (StretchDIBits(hdc, xDest, yDest, w, h, 0, 0, w, h, bits.data(), reinterpret_cast<const BITMAPINFO*>(&bmi),
                      DIB_RGB_COLORS, SRCCOPY) <= 0) {
        *error = "the printer DC refused the page image (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<PdfDocument> PdfDocument::Open(const std::string& path, std::string* error) {
    poppler::set_debug_error_function(QuietPoppler, nullptr);
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot read '" + path + "': " + strerror(errno);
        return nullptr;
    }
    fclose(f);
    poppler::document* doc = poppler::document::load_from_file(path);
    if (doc == nullptr) {
        *error = "'" + path + "' is not a PDF document that can be read";
        return nullptr;
    }
    if (doc->is_locked()) {
        delete doc;
        *error = "'" + path + "' is protected by a password";
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(doc));
}

PdfDocument::~PdfDocument() { delete m_doc; }

int PdfDocument::PageCount() const { return m_doc->pages(); }

bool PdfDocument::DrawPage(int index, HDC hdc, std::string* error) const {
    std::unique_ptr<poppler::page> page(m_doc->create_page(index));
    if (!page) {
        *error = "page " + std::to_string(index + 1) + " cannot be read";
        return false;
    }
    const int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
    const int offX = GetDeviceCaps(hdc, PHYSICALOFFSETX), offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    const int cx = GetDeviceCaps(hdc, HORZRES), cy = GetDeviceCaps(hdc, VERTRES);
    if (dpiX <= 0 || dpiY <= 0 || cx <= 0 || cy <= 0) {
        *error = "the printer DC answers no resolution or page size";
        return false;
    }
    // The page's size in dots as poppler lays it out (its own rotation applied).
    const poppler::rectf box = page->page_rect();
    double wPt = box.width(), hPt = box.height();
    const poppler::page::orientation_enum o = page->orientation();
    if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(wPt, hPt);
    const int pageW = static_cast<int>(std::lround(wPt * dpiX / 72.0));
    const int pageH = static_cast<int>(std::lround(hPt * dpiY / 72.0));

    // The part of the page that falls on the printable area, in page dots.
    const int x0 = std::max(offX, 0), x1 = std::min(offX + cx, pageW);
    const int y0 = std::max(offY, 0), y1 = std::min(offY + cy, pageH);
    if (x1 <= x0 || y1 <= y0) return true;

    // Greys are halftoned by the driver's stretch, at 1:1 too; without
    // HALFTONE a grey strip would be cut to black and white at 50 %.
    SetStretchBltMode(hdc, HALFTONE);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_paper_color(0xFFFFFFFF);
    for (int y = y0; y < y1; y += kStripRows) {
        const int rows = std::min(kStripRows, y1 - y);
        poppler::image img = renderer.render_page(page.get(), dpiX, dpiY, x0, y, x1 - x0, rows);
        if (!img.is_valid() || img.format() != poppler::image::format_gray8 || img.width() != x1 - x0 ||
            img.height() != rows) {
            *error = "page " + std::to_string(index + 1) + " cannot be rendered";
            return false;
        }
        if (!DrawStrip(hdc, img, x0 - offX, y - offY, error)) return false;
    }
    return true;
}
