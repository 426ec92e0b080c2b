// A text-heavy A4 page (60 lines of 90 characters) printed through the GDI
// layer and the installed rendering module, in vector mode with a resident
// device font, in vector mode with a TrueType face (downloaded glyphs, cached
// after their first use), and in banding mode, on the spooler's capture
// sink. Reports pages per second and bytes out per page.
#include <benchmark/benchmark.h>

#include <quillctl/root.h>
#include <quillctl/spooler.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devmode.h"

#ifndef QUILL_BINARY_DIR
// A fallback for builds that do not define the path. It has to be a string literal, because the
// install command joins it to its neighbours at compile time.
#define QUILL_BINARY_DIR "."
#endif

namespace {

const char16_t kPrinter[] = u"ZEV Quillstream K4A20 QRIX";

// A K4A20 installed by the built `quill install` into a system root of the
// benchmark's own, and its default devmode.
struct Printer {
    std::string root;
    std::vector<BYTE> devmode;
    std::string error;
    // The first step that fails leaves a message in error, and PrintTextPages skips with it. An
    // empty error means that devmode is filled.
    Printer() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quill-bench-text-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        // The variable is set for this one shell command. This process switches to the same root
        // afterwards through QuillSetSystemRoot.
        const std::string cmd =
            "QUILL_ROOT='" + root + "' '" QUILL_BINARY_DIR "/bin/quill' install --model K4A20 >/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            error = "quill install failed";
            return;
        }
        QuillSetSystemRoot(root.c_str());
        HANDLE h = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr)) {
            error = "the installed printer cannot be opened";
            return;
        }
        DWORD need = 0;
        // The first call passes no buffer and learns the size needed; the second fills a buffer of
        // that size.
        GetPrinterW(h, 2, nullptr, 0, &need);
        std::vector<BYTE> buf(need ? need : 1);
        if (need && GetPrinterW(h, 2, buf.data(), need, &need)) {
            const DEVMODEW* pdm = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode;
            // The size check makes sure the private part has the expected length before
            // sizeof(DRVDEVMODE) bytes are copied. The copy is needed because pdm points into buf,
            // which ends with the constructor.
            if (pdm != nullptr && pdm->dmDriverExtra == DRVEXTRA_SIZE)
                devmode.assign(reinterpret_cast<const BYTE*>(pdm),
                               reinterpret_cast<const BYTE*>(pdm) + sizeof(DRVDEVMODE));
        }
        ClosePrinter(h);
        if (devmode.empty()) error = "the printer has no driver devmode";
        QuillSpoolerCaptureWrites(TRUE);
    }
    ~Printer() {
        QuillSpoolerResetSinks();
        QuillSetSystemRoot(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Printer& ThePrinter() {
    static Printer p;
    return p;
}

// The page's text: 60 lines of words in 10-point type.
void DrawTextPage(HDC hdc, const char16_t* face, BYTE charset) {
    static const char* const kWords[] = {"the",    "printer", "band",  "raster", "stream", "page",  "driver",
                                         "spool",  "glyph",   "paper", "tray",   "duplex", "toner", "sheet",
                                         "format", "device",  "mode",  "image",  "font",   "margin"};
    // A negative height asks for the character height without internal leading. 10 points at 600
    // dpi is 10 * 600 / 72 = 83.3, hence 83.
    HFONT font = CreateFontW(-83, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    // Restarting from the same seed gives the same text on each page, so bytes per page compare
    // across fonts and modes.
    uint32_t seed = 12345;
    for (int line = 0; line < 60; ++line) {
        std::u16string text;
        // The longest word takes 8 characters with its space, so a line has 90 to 97.
        while (text.size() < 90) {
            seed = seed * 1664525u + 1013904223u;
            const char* w = kWords[(seed >> 8) % (sizeof kWords / sizeof kWords[0])];
            text.append(w, w + std::strlen(w));
            text.push_back(u' ');
        }
        TextOutW(hdc, 300, 300 + line * 110, text.data(), static_cast<int>(text.size()));
    }
    // The old font goes back in first, because a font still selected into a device context must
    // not be deleted.
    SelectObject(hdc, old);
    DeleteObject(font);
}

void PrintTextPages(benchmark::State& state, const char16_t* face, BYTE charset, bool banding) {
    Printer& p = ThePrinter();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    // Works on a copy of the shared devmode, so the mode chosen here does not carry over to the
    // next benchmark.
    std::vector<BYTE> dmBytes = p.devmode;
    DRVDEVMODE* pdm = reinterpret_cast<DRVDEVMODE*>(dmBytes.data());
    // Sets or clears the one bit that selects banding and keeps the other feature bits.
    pdm->ext.dwFeatures = banding ? (pdm->ext.dwFeatures | DXF_BITMAPMODE) : (pdm->ext.dwFeatures & ~DXF_BITMAPMODE);
    // Created once ahead of the loop, so its cost stays out of the timing. An iteration is a whole
    // job, from StartDocW to EndDoc.
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &pdm->dm);
    if (hdc == nullptr) {
        state.SkipWithError("CreateDCW failed");
        return;
    }
    size_t cbAll = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        // Clears the last job's bytes, so the size read after EndDoc is this page's alone and
        // cbAll does not count it twice.
        QuillSpoolerResetSinks();
        QuillSpoolerCaptureWrites(TRUE);
        DOCINFOW di = {};
        di.cbSize = sizeof di;
        di.lpszDocName = u"bench text";
        StartDocW(hdc, &di);
        StartPage(hdc);
        DrawTextPage(hdc, face, charset);
        EndPage(hdc);
        EndDoc(hdc);
        // Read after EndDoc, so what the driver sends at the end of the job is counted too.
        size_t cb = 0;
        QuillSpoolerCapturedBytes(&cb);
        cbAll += cb;
        ++pages;
    }
    DeleteDC(hdc);
    state.SetItemsProcessed(pages);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    // An average over the iterations; the test covers a loop that did not run.
    state.counters["bytes/page"] = pages ? static_cast<double>(cbAll) / static_cast<double>(pages) : 0;
}

void BM_TextVectorDeviceFont(benchmark::State& state) { PrintTextPages(state, u"Courier", DEFAULT_CHARSET, false); }
// Uses the same face as BM_TextBanded, so the two differ in the mode alone.
// BM_TextVectorDeviceFont changes the face and stays in vector mode.
void BM_TextVectorGlyphs(benchmark::State& state) { PrintTextPages(state, u"Arial", DEFAULT_CHARSET, false); }
void BM_TextBanded(benchmark::State& state) { PrintTextPages(state, u"Arial", DEFAULT_CHARSET, true); }

// Real time makes the pages/s rate count elapsed time, not this thread's CPU time.
BENCHMARK(BM_TextVectorDeviceFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextVectorGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBanded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
