// Opening the document sheet as an application does: DocumentPropertiesW
// with a prompt, from the call to the first page painted, and the closing
// with OK (the devmode handed back). Runs on a system root of its own with a
// K4A40 installed by the built quill.
#include <benchmark/benchmark.h>
#include <commctrl.h>
#include <prsht.h>
#include <quillctl/user.h>
#include <windows.h>
#include <winspool.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_printer.h"

namespace {

const char16_t kPrinter[] = u"ZEV Quillstream K4A40 QRIX";

using Clock = std::chrono::steady_clock;

// Per round: open to first page painted, then OK to the call's return.
void BM_DocumentSheet(benchmark::State& state) {
    std::u16string name = kPrinter;
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(name.data(), &hPrinter, nullptr)) {
        state.SkipWithError("OpenPrinterW failed");
        return;
    }
    std::vector<BYTE> out(8192);
    double openSeconds = 0, closeSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now(), painted, closing;
        QuillUserWhenModal([&](HWND hSheet) {
            UpdateWindow(PropSheet_GetCurrentPageHwnd(hSheet));
            painted = Clock::now();
            closing = Clock::now();
            QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
        });
        LONG r = DocumentPropertiesW(nullptr, hPrinter, name.data(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr,
                                     DM_IN_PROMPT | DM_OUT_BUFFER);
        const Clock::time_point end = Clock::now();
        if (r != IDOK) {
            state.SkipWithError("the sheet did not close with OK");
            break;
        }
        openSeconds += std::chrono::duration<double>(painted - start).count();
        closeSeconds += std::chrono::duration<double>(end - closing).count();
    }
    state.counters["open_ms"] = benchmark::Counter(openSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ok_ms"] = benchmark::Counter(closeSeconds * 1000, benchmark::Counter::kAvgIterations);
    ClosePrinter(hPrinter);
}
BENCHMARK(BM_DocumentSheet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithPrinter(argc, argv, "bench_property_sheet"); }
