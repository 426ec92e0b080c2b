// The band path of banding mode: a generated A4 page bitmap at 600 and 1200
// dpi cut into raster images, coded and written to the spooler's capture sink
// (ScanBandRows, the entry DrvNextBand uses for a one-cell sheet). Reports
// pages per second, bytes out per page and a hash of the page's stream.
#include <benchmark/benchmark.h>

#include <quillctl/root.h>
#include <quillctl/spooler.h>
#include <windows.h>
#include <winspool.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_list.h"
#include "command_mode.h"
#include "last_sent.h"
#include "pdev.h"
#include "raster.h"
#include "spool_stream.h"

namespace {

// The values index kKindNames and travel as the first benchmark argument. PageArgs runs from
// kBlank to kNoise, so a new kind belongs between them, with its name at the same position.
enum PageKind { kBlank, kText, kLineArt, kPhoto, kBlack, kNoise };
const char* const kKindNames[] = {"blank", "text", "lineart", "photo", "black", "noise"};

struct Page {
    DWORD cx = 0, cy = 0, stride = 0;
    std::vector<uint8_t> bits;  // 1 = white, as the band holds it
    // The leftmost pixel is the top bit of its byte: x = 10 clears mask 0x20 in byte 1 of the row.
    // The caller keeps x and y inside the page.
    void Black(DWORD x, DWORD y) { bits[static_cast<size_t>(y) * stride + x / 8] &= ~(0x80 >> (x % 8)); }
};

uint32_t Lcg(uint32_t* s) {
    *s = *s * 1664525u + 1013904223u;
    return *s >> 8;
}

// A4 (210 x 297 mm) at dpi; rows as the band surface makes them.
Page MakePage(PageKind kind, DWORD dpi) {
    Page p;
    // Millimetres to pixels, multiplied before dividing to keep precision in whole numbers. At 600
    // dpi the width is 1260000 / 254 = 4960 and the height 1782000 / 254 = 7015.
    p.cx = 210 * dpi * 10 / 254;
    p.cy = 297 * dpi * 10 / 254;
    // Rounds the row up to a multiple of four bytes. A width of 4960 gives 620 bytes exactly, and
    // 9921 at 1200 dpi gives 1244, with 31 padding bits.
    p.stride = ((p.cx + 31) / 8) & ~3u;
    p.bits.assign(static_cast<size_t>(p.stride) * p.cy, 0xFF);
    // The fixed seed makes the page identical on every call, so the stream hashes of separate runs
    // can be compared.
    uint32_t seed = 1234567;
    // 6 at 600 dpi and 12 at 1200, so shapes measured in u keep their printed size while their
    // pixel count grows.
    const DWORD u = dpi / 100;  // pixels per 1/100 inch
    switch (kind) {
    case kBlank: break;
    case kBlack: std::memset(p.bits.data(), 0, p.bits.size()); break;
    case kNoise:
        for (auto& b : p.bits) b = static_cast<uint8_t>(Lcg(&seed));
        break;
    case kText:
        // Lines of 10-point "words": glyph-sized blots with gaps, margins of an inch.
        for (DWORD top = dpi; top + 14 * u < p.cy - dpi; top += 17 * u) {
            // The loop has no step of its own: x advances by 7 * u per glyph and by 5 * u after a
            // word. At 600 dpi a blot is 30 pixels wide and 60 high in a 42-pixel cell.
            for (DWORD x = dpi; x + 8 * u < p.cx - dpi;) {
                // Words have 3 to 9 glyphs. The generator is shared with the pixel test, so
                // another draw anywhere in between changes the rest of the page and its hash.
                DWORD word = 3 + Lcg(&seed) % 7;
                for (DWORD c = 0; c < word && x + 8 * u < p.cx - dpi; ++c, x += 7 * u) {
                    for (DWORD y = top + 2 * u; y < top + 12 * u; ++y) {
                        for (DWORD k = 0; k < 5 * u; ++k) {
                            // About one pixel in three is black, which gives the coder ragged runs
                            // instead of solid boxes.
                            if (Lcg(&seed) % 3 == 0) p.Black(x + k, y);
                        }
                    }
                }
                x += 5 * u;
            }
        }
        break;
    case kLineArt:
        // Rules one hundredth of an inch thick, 400 rows apart at 600 dpi. The test on y + t stops
        // a rule that would run off the bottom.
        for (DWORD y = 0; y < p.cy; y += 2 * dpi / 3) {
            for (DWORD t = 0; t < u && y + t < p.cy; ++t) {
                for (DWORD x = 0; x < p.cx; ++x) p.Black(x, y + t);
            }
        }
        for (DWORD y = 0; y < p.cy; ++y) {
            for (DWORD x = 0; x < p.cx; x += dpi / 2) {
                for (DWORD t = 0; t < u && x + t < p.cx; ++t) p.Black(x + t, y);
            }
            // The diagonal's left edge in this row, from 0 at the top to 7014 * 4960 / 7015 = 4959
            // at the bottom for 600 dpi. It shifts from row to row, so neighbouring rows differ.
            DWORD d = y * p.cx / p.cy;
            for (DWORD t = 0; t < u && d + t < p.cx; ++t) p.Black(d + t, y);
        }
        break;
    case kPhoto: {
        // An 8 x 8 ordered dither of a smooth picture.
        static const uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                             {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                             {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                             {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        for (DWORD y = 0; y < p.cy; ++y) {
            for (DWORD x = 0; x < p.cx; ++x) {
                // Position scaled to 0..63 in both directions. At fx = 32, fy = 16 the level is 32
                // + 16 + 32 = 80, which wraps to 16.
                DWORD fx = x * 64 / p.cx, fy = y * 64 / p.cy;
                DWORD level = (fx + fy + ((fx * fy) >> 4)) % 64;
                // The level is the number of black pixels per 64-pixel tile: 16 exceeds thresholds
                // 0 to 15, a quarter of them, and level 0 leaves the tile white.
                if (level > kBayer[y % 8][x % 8]) p.Black(x, y);
            }
        }
        break;
    }
    }
    return p;
}

// A printer on the capture sink in a system root of the benchmark's own.
struct Sink {
    std::string root;
    HANDLE hPrinter = nullptr;
    // The steps depend on one another: the root comes first so that what follows lands in it, then
    // the driver and the port that the printer names, then the printer. A failure to open it or
    // start the document ends in a null hPrinter, which BM_BandPage tests.
    Sink() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quill-bench-raster-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        QuillSetSystemRoot(root.c_str());
        std::u16string driver = u"ZEV Quillstream Bench QRIX", env = u"Windows x64";
        std::u16string dll = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4d.dll";
        std::u16string data = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QVK4A20.QMD";
        // The driver's files are only named: placeholders do.
        const std::string dir = root + "/drive_c/Windows/System32/spool/drivers/x64/3";
        std::filesystem::create_directories(dir);
        for (const char* f : {"qv7TK4d.so", "QVK4A20.QMD"}) {
            FILE* fp = fopen((dir + "/" + f).c_str(), "wb");
            if (fp != nullptr) {
                fputc(0, fp);
                fclose(fp);
            }
        }
        DRIVER_INFO_3W di = {};
        di.cVersion = 3;
        di.pName = driver.data();
        di.pEnvironment = env.data();
        di.pDriverPath = dll.data();
        di.pDataFile = data.data();
        di.pConfigFile = dll.data();
        if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
            fprintf(stderr, "AddPrinterDriverW failed, error %u\n", GetLastError());
        }
        QuillSpoolerAddTcpPort(u"IP_192.0.2.10", u"192.0.2.10", 0);
        std::u16string name = u"Bench", port = u"IP_192.0.2.10", proc = u"winprint";
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = name.data();
        pi.pPortName = port.data();
        pi.pDriverName = driver.data();
        pi.pPrintProcessor = proc.data();
        HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        if (hAdded != nullptr) {
            ClosePrinter(hAdded);
        } else {
            fprintf(stderr, "AddPrinterW failed, error %u\n", GetLastError());
        }
        PRINTER_DEFAULTSW defaults = {};
        defaults.DesiredAccess = PRINTER_ALL_ACCESS;
        if (!OpenPrinterW(name.data(), &hPrinter, &defaults)) hPrinter = nullptr;
        // Capture is switched on before the document starts, ahead of the first write.
        QuillSpoolerCaptureWrites(TRUE);
        std::u16string doc = u"bench";
        DOC_INFO_1W doci = {doc.data(), nullptr, nullptr};
        // One document stays open for all the benchmarks, since the spooler takes writes only
        // within a started document. The destructor ends it.
        if (hPrinter != nullptr && StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&doci)) == 0) {
            ClosePrinter(hPrinter);
            hPrinter = nullptr;
        }
    }
    // The document is ended before its handle is closed, and the root is removed last. The error
    // code keeps a failed removal from throwing out of a destructor.
    ~Sink() {
        if (hPrinter != nullptr) {
            EndDocPrinter(hPrinter);
            ClosePrinter(hPrinter);
        }
        QuillSpoolerResetSinks();
        QuillSetSystemRoot(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Sink& TheSink() {
    // Built at the first call and shared by the later benchmarks, so the driver and printer are
    // set up once per process.
    static Sink sink;
    return sink;
}

uint64_t Fnv1a(const unsigned char* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One iteration is one page. The library may call this several times while it settles on an
// iteration count, so page and device are built here afresh, outside the timed loop.
void BM_BandPage(benchmark::State& state) {
    const PageKind kind = static_cast<PageKind>(state.range(0));
    const DWORD dpi = static_cast<DWORD>(state.range(1));
    Sink& sink = TheSink();
    if (sink.hPrinter == nullptr) {
        state.SkipWithError("no printer for the capture sink");
        return;
    }
    const Page page = MakePage(kind, dpi);
    std::vector<uint8_t> band(page.bits.size());

    // GPTR zeroes the block, so fields not assigned below start as 0 or null.
    PDEV* pdev = static_cast<PDEV*>(GlobalAlloc(GPTR, sizeof(PDEV)));
    // The signature goes at both ends of the structure, as four bytes without a terminator.
    std::memcpy(pdev->abSignature, PDEV_SIGNATURE, 4);
    std::memcpy(pdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
    pdev->hPrinter = sink.hPrinter;
    pdev->pAllocList = CreateAllocList();
    ResetOutputBuffer(pdev);
    pdev->wZoomPct = 100;
    pdev->cCoordMul = 1;
    pdev->dwDevState = PDEVSTATE_BANDING;
    pdev->dm.dm.dmPrintQuality = static_cast<SHORT>(dpi);
    pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
    pdev->dm.ext.wNup = 1;
    pdev->wCurOrient = DMORIENT_PORTRAIT;
    pdev->psCur.iPage = 1;
    // A4 in thousandths of a millimetre: 210 mm becomes 210000.
    pdev->prForm.rclPrintable = {0, 0, 210000, 297000};
    pdev->prSheet.rclPrintable = pdev->prForm.rclPrintable;
    pdev->cxPrintDots = page.cx + 1;
    pdev->cyPrintDots = page.cy + 1;

    uint64_t bytes = 0, hash = 0;
    // The band path against a plain copy of the page's bytes, timed side by
    // side in the same iterations.
    double bandSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto c0 = std::chrono::steady_clock::now();
        // Refills the band from the untouched page, so changes made to it during one iteration do
        // not reach the next. The same copy is the memcpy yardstick, timed by its own clock while
        // the benchmark's timer is paused.
        std::memcpy(band.data(), page.bits.data(), band.size());
        const auto c1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(band.data());
        copySeconds += std::chrono::duration<double>(c1 - c0).count();
        // Drops the previous iteration's bytes, so the count and hash below cover a single page.
        QuillSpoolerResetSinks();
        QuillSpoolerCaptureWrites(TRUE);
        // The remembered printer state is cleared along with the pen and scale fields. Otherwise a
        // later page could leave out commands already sent, and its size and hash would depend on
        // the iteration.
        ResetPrinterStateCache(pdev);
        pdev->cmd.bPenValid = FALSE;
        pdev->wScaleDpi = 0;
        state.ResumeTiming();

        const auto b0 = std::chrono::steady_clock::now();
        ScanBandRows(pdev, band.data(), page.stride, page.cy, BANDTARGET_PAGE);
        // The flush belongs to the measured work: bytes still buffered would be missing from the
        // capture.
        FlushSpoolData(pdev);
        bandSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();

        state.PauseTiming();
        size_t cb = 0;
        const unsigned char* pb = QuillSpoolerCapturedBytes(&cb);
        // Overwritten, not added up, so the figures reported are those of the last iteration.
        bytes = cb;
        hash = Fnv1a(pb, cb);
        state.ResumeTiming();
    }
    if (pdev->dwDevState & PDEVSTATE_ABORTED) state.SkipWithError("the spooler refused a write");
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_out"] = static_cast<double>(bytes);
    // The band path's speed as a share of memcpy's on the same bytes (1 = as fast).
    state.counters["of_memcpy"] = bandSeconds > 0 ? copySeconds / bandSeconds : 0;
    // Folds the hash to 32 bits, which a double holds exactly; 64 bits would exceed its 53-bit
    // precision.
    state.counters["hash32"] = static_cast<double>(static_cast<uint32_t>(hash ^ (hash >> 32)));
    // The counter rounds for display; the label carries the hash exactly.
    char hex[24];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(std::string(kKindNames[kind]) + " " + std::to_string(dpi) + " dpi fnv1a=" + hex);
    // The list goes first because its pointer is stored in the block freed next. The printer
    // handle stays open, as it belongs to the sink.
    DestroyAllocList(pdev->pAllocList);
    GlobalFree(pdev);
}

void PageArgs(benchmark::internal::Benchmark* b) {
    for (int dpi : {600, 1200}) {
        // Kind first, then dpi, as range(0) and range(1) read them: six kinds at two resolutions
        // make 12 benchmarks.
        for (int kind = kBlank; kind <= kNoise; ++kind) b->Args({kind, dpi});
    }
}

BENCHMARK(BM_BandPage)->Apply(PageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
