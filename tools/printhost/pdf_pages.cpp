// PDF pages through poppler's C++ library. A page is rendered at the device's
// resolution, only where it meets the printable area, in four bands of rows
// (a large band in a few strips), and drawn in runs of rows that are not white
// (white runs are skipped). The bands render on worker threads, each with its
// own poppler document, a few bands ahead of the one being drawn.
#include "pdf_pages.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// White rows at least this many in a row split a page into separate images.
const int kWhiteGapRows = 64;
// A page larger than this renders in strips of about this size, so poppler's
// own bitmap and the copy it hands back are never both a whole large page.
const size_t kStripBytes = size_t(48) << 20;

// Poppler's own complaints about a damaged file would scatter lines over the
// terminal; the host reports one line of its own instead.
void QuietPoppler(const std::string&, void*) {}

// What a page is rendered for: the DC's resolution, printable area and its
// offset on the paper.
struct Geometry {
    int dpiX = 0, dpiY = 0, offX = 0, offY = 0, cx = 0, cy = 0;
    bool operator==(const Geometry& o) const {
        return dpiX == o.dpiX && dpiY == o.dpiY && offX == o.offX && offY == o.offY && cx == o.cx && cy == o.cy;
    }
};

bool ReadGeometry(HDC hdc, Geometry* g, std::string* error) {
    g->dpiX = GetDeviceCaps(hdc, LOGPIXELSX);
    g->dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
    g->offX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
    g->offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    g->cx = GetDeviceCaps(hdc, HORZRES);
    g->cy = GetDeviceCaps(hdc, VERTRES);
    if (g->dpiX <= 0 || g->dpiY <= 0 || g->cx <= 0 || g->cy <= 0) {
        *error = "the printer DC answers no resolution or page size";
        return false;
    }
    return true;
}

// A run of rows [top, bottom) of a strip that is drawn as one image.
struct RowRun {
    int top, bottom;
};

// One rendered page: the part on the printable area, in strips of rows from
// the top, and where it goes on the DC.
struct RenderedPage {
    bool ok = false;
    bool empty = false;  // nothing of the page falls on the printable area
    std::string error;
    std::vector<poppler::image> strips;
    std::vector<std::vector<RowRun>> runs;  // each strip's runs of rows that are not white
    int xDest = 0, yDest = 0;
};

// A strip's runs of rows that are not white: a run ends at a gap of white
// rows long enough to be worth skipping. Found where the page is rendered,
// so that the thread that draws it only draws.
std::vector<RowRun> InkedRuns(const poppler::image& img) {
    const int w = img.width(), h = img.height();
    const std::vector<BYTE> white(static_cast<size_t>(w), 0xFF);
    auto isWhite = [&](int y) {
        return memcmp(img.const_data() + static_cast<size_t>(y) * img.bytes_per_row(), white.data(), w) == 0;
    };
    std::vector<RowRun> runs;
    int y = 0;
    while (y < h) {
        while (y < h && isWhite(y)) ++y;
        if (y == h) break;
        int end = y + 1, gap = 0;
        while (end < h && gap < kWhiteGapRows) {
            gap = isWhite(end) ? gap + 1 : 0;
            ++end;
        }
        runs.push_back({y, end - gap});  // to one past the run's last row that is not white
        y = end;
    }
    return runs;
}

// Renders band `part` of `parts` (equal bands of rows, from the top) of the
// page's part on the printable area.
RenderedPage RenderPage(poppler::document* doc, int index, const Geometry& g, int part, int parts) {
    RenderedPage r;
    std::unique_ptr<poppler::page> page(doc != nullptr ? doc->create_page(index) : nullptr);
    if (!page) {
        r.error = "page " + std::to_string(index + 1) + " cannot be read";
        return r;
    }
    // The page's size in dots as poppler lays it out (its own rotation applied).
    const poppler::rectf box = page->page_rect();
    double wPt = box.width(), hPt = box.height();
    const poppler::page::orientation_enum o = page->orientation();
    if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(wPt, hPt);
    const int pageW = static_cast<int>(std::lround(wPt * g.dpiX / 72.0));
    const int pageH = static_cast<int>(std::lround(hPt * g.dpiY / 72.0));

    // The part of the page that falls on the printable area, in page dots.
    const int x0 = std::max(g.offX, 0), x1 = std::min(g.offX + g.cx, pageW);
    const int y0 = std::max(g.offY, 0), y1 = std::min(g.offY + g.cy, pageH);
    if (x1 <= x0 || y1 <= y0) {
        r.ok = r.empty = true;
        return r;
    }
    const long long h = y1 - y0;
    const int top = y0 + static_cast<int>(h * part / parts), bottom = y0 + static_cast<int>(h * (part + 1) / parts);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_paper_color(0xFFFFFFFF);
    const int w = x1 - x0;
    const int stripRows = static_cast<int>(std::max<size_t>(256, kStripBytes / static_cast<size_t>(w)));
    for (int y = top; y < bottom; y += stripRows) {
        const int rows = std::min(stripRows, bottom - y);
        poppler::image img = renderer.render_page(page.get(), g.dpiX, g.dpiY, x0, y, w, rows);
        if (!img.is_valid() || img.format() != poppler::image::format_gray8 || img.width() != w ||
            img.height() != rows) {
            r.strips.clear();
            r.runs.clear();
            r.error = "page " + std::to_string(index + 1) + " cannot be rendered";
            return r;
        }
        r.runs.push_back(InkedRuns(img));
        r.strips.push_back(std::move(img));
    }
    r.xDest = x0 - g.offX;
    r.yDest = top - g.offY;
    r.ok = true;
    return r;
}

// Rows [y, y + h) of a grey image onto the DC at (xDest, yDest + y).
bool DrawRows(HDC hdc, const poppler::image& img, int y, int h, int xDest, int yDest, std::string* error) {
    const int w = img.width();
    const int stride = (w + 3) & ~3;
    const BYTE* first = reinterpret_cast<const BYTE*>(img.const_data()) + static_cast<size_t>(y) * img.bytes_per_row();
    std::vector<BYTE> copy;
    if (img.bytes_per_row() != stride) {
        // Rows as a DIB has them: DWORD-aligned.
        copy.assign(static_cast<size_t>(stride) * h, 0xFF);
        for (int r = 0; r < h; ++r)
            memcpy(&copy[static_cast<size_t>(r) * stride], first + static_cast<size_t>(r) * img.bytes_per_row(), w);
        first = copy.data();
    }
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
    if (StretchDIBits(hdc, xDest, yDest + y, w, h, 0, 0, w, h, first, reinterpret_cast<const BITMAPINFO*>(&bmi),
                      DIB_RGB_COLORS, SRCCOPY) <= 0) {
        *error = "the printer DC refused the page image (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

// A strip's runs of rows that are not white, each drawn as one image; the
// strip's top row goes to yDest on the DC. *inked when any was drawn.
bool DrawStrip(HDC hdc, const poppler::image& img, const std::vector<RowRun>& runs, int xDest, int yDest,
               std::string* error, bool* inked) {
    for (const RowRun& run : runs) {
        if (!DrawRows(hdc, img, run.top, run.bottom - run.top, xDest, yDest, error)) return false;
        *inked = true;
    }
    return true;
}

bool DrawRendered(HDC hdc, const RenderedPage& r, std::string* error, bool* inked) {
    int y = r.yDest;
    for (size_t i = 0; i < r.strips.size(); ++i) {
        if (!DrawStrip(hdc, r.strips[i], r.runs[i], r.xDest, y, error, inked)) return false;
        y += r.strips[i].height();
    }
    return true;
}

// Poppler builds its process-wide colour-management state lazily, the first
// time a graphics state is made, with no guard against two threads doing it at
// once (the heap is corrupted when they do). One render on this thread before
// any worker starts builds it; a tiny one is enough, since only that side
// effect matters. It counts only once a render succeeded.
void BuildPopplerStateOnce(poppler::document* doc) {
    static bool built = false;
    if (built || doc == nullptr || doc->pages() < 1) return;
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    if (!page) return;
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    if (renderer.render_page(page.get(), 1, 1, 0, 0, 1, 1).is_valid()) built = true;
}

}  // namespace

// Bands of pages rendered ahead on worker threads, handed out in order: all
// workers render the bands the drawing thread needs next, so a page is never
// held whole, and the first one is ready soon.
class PdfRenderQueue {
public:
    PdfRenderQueue(const std::string& path, int count, int first, const Geometry& g, int jobs)
        : m_path(path),
          m_first(first),
          m_units((count - first) * kBandsPerPage),
          m_geometry(g),
          m_window(std::max(jobs, 1) + 2) {
        const int workers = std::min(std::max(jobs, 1), m_units);
        for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { Work(); });
    }
    ~PdfRenderQueue() {
        {
            std::lock_guard<std::mutex> lock(m_mu);
            m_stop = true;
        }
        m_cv.notify_all();
        for (std::thread& t : m_workers) t.join();
    }
    const Geometry& Geom() const { return m_geometry; }
    // The page whose first band is the next to be taken.
    int NextToTake() const { return m_taken % kBandsPerPage == 0 ? m_first + m_taken / kBandsPerPage : -1; }

    // Waits for band part of page index (the next in order) and takes it.
    RenderedPage Take(int index, int part) {
        const int unit = (index - m_first) * kBandsPerPage + part;
        std::unique_lock<std::mutex> lock(m_mu);
        m_cv.wait(lock, [&] { return m_done.count(unit) != 0; });
        RenderedPage r = std::move(m_done[unit]);
        m_done.erase(unit);
        m_taken = unit + 1;
        lock.unlock();
        m_cv.notify_all();
        return r;
    }

    static constexpr int kBandsPerPage = 4;

private:
    void Work() {
        std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(m_path));
        for (;;) {
            int unit;
            {
                std::unique_lock<std::mutex> lock(m_mu);
                m_cv.wait(lock, [&] { return m_stop || m_next >= m_units || m_next < m_taken + m_window; });
                if (m_stop || m_next >= m_units) return;
                unit = m_next++;
            }
            RenderedPage r =
                RenderPage(doc.get(), m_first + unit / kBandsPerPage, m_geometry, unit % kBandsPerPage, kBandsPerPage);
            {
                std::lock_guard<std::mutex> lock(m_mu);
                m_done[unit] = std::move(r);
            }
            m_cv.notify_all();
        }
    }

    const std::string m_path;
    const int m_first;  // the page of band 0
    const int m_units;  // bands of the pages from m_first on
    std::mutex m_mu;
    std::condition_variable m_cv;
    int m_next = 0;   // the next band a worker takes up
    int m_taken = 0;  // bands before this one were handed out
    const Geometry m_geometry;
    const int m_window;  // bands rendering or rendered and not yet taken, at most
    bool m_stop = false;
    std::map<int, RenderedPage> m_done;
    std::vector<std::thread> m_workers;
};

// Every page allocates and frees page images of tens of megabytes (poppler's
// bitmaps, the driver's band and page record). Left to its defaults the C
// library maps and unmaps each one, and the thread that frees it pays for the
// unmapping and the next page for faulting fresh pages in; kept in the heap
// they are reused from one page to the next.
static void KeepPageImagesInTheHeap() {
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        return true;
    }();
    (void)done;
#endif
}

std::unique_ptr<PdfDocument> PdfDocument::Open(const std::string& path, std::string* error) {
    poppler::set_debug_error_function(QuietPoppler, nullptr);
    KeepPageImagesInTheHeap();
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
    return std::unique_ptr<PdfDocument>(new PdfDocument(doc, path));
}

PdfDocument::PdfDocument(poppler::document* doc, const std::string& path) : m_doc(doc), m_path(path) {}

PdfDocument::~PdfDocument() {
    m_queue.reset();
    delete m_doc;
}

int PdfDocument::PageCount() const { return m_doc->pages(); }

void PdfDocument::SetJobs(int jobs) { m_jobs = std::max(jobs, 0); }

// The workers when none are asked for: the cores (at most 8), as many as
// keep the images in flight within the budget: while poppler renders a band
// it holds its bitmap of it with an alpha plane and the copy it hands back,
// and the band then waits to be drawn (about four bands a worker).
static int AutomaticJobs(const Geometry& g) {
    const size_t kBudget = size_t(512) << 20;
    const size_t page = static_cast<size_t>(g.cx) * static_cast<size_t>(g.cy);
    const size_t band = std::min(page / PdfRenderQueue::kBandsPerPage + 1, kStripBytes);
    const size_t byMemory = std::max<size_t>(1, kBudget / (4 * band));
    const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return static_cast<int>(std::min(cores, byMemory));
}

bool PdfDocument::DrawPage(int index, HDC hdc, std::string* error, bool* blank) {
    bool inked = false;
    if (blank != nullptr) *blank = true;
    Geometry g;
    if (!ReadGeometry(hdc, &g, error)) return false;
    // Pages drawn in order keep the queue; any other start begins a new one.
    if (!m_queue || !(m_queue->Geom() == g) || m_queue->NextToTake() != index) {
        m_queue.reset();
        BuildPopplerStateOnce(m_doc);
        m_queue.reset(new PdfRenderQueue(m_path, PageCount(), index, g, m_jobs > 0 ? m_jobs : AutomaticJobs(g)));
    }
    // Greys are halftoned by the driver's stretch, at 1:1 too; without
    // HALFTONE a grey image would be cut to black and white at 50 %.
    SetStretchBltMode(hdc, HALFTONE);
    // Every band is taken, so that the next page starts at its first band
    // even when one of them fails; each is freed once drawn.
    bool ok = true;
    for (int part = 0; part < PdfRenderQueue::kBandsPerPage; ++part) {
        RenderedPage r = m_queue->Take(index, part);
        if (!ok) continue;
        if (!r.ok) {
            *error = r.error;
            ok = false;
        } else if (!r.empty) {
            ok = DrawRendered(hdc, r, error, &inked);
        }
    }
    if (blank != nullptr) *blank = !inked;
    return ok;
}
