// The spooler's queries to the interface module, as an application's print
// dialog makes them: DeviceCapabilitiesW for sources, papers with their
// names, and resolutions (the module loaded and freed per call, as the
// spooler stand-in does), and DevQueryPrintEx of a job's devmode. Runs on a
// system root of its own with a K4A40 installed by the built quill.
#include <benchmark/benchmark.h>
#include <libloaderapi.h>
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_printer.h"

namespace {

const char16_t kPrinter[] = u"ZEV Quillstream K4A40 QRIX";

void BM_DeviceCapabilities(benchmark::State& state) {
    const WORD cap = static_cast<WORD>(state.range(0));
    std::vector<char16_t> out(64 * 256);
    for (auto _ : state) {
        int n = DeviceCapabilitiesW(kPrinter, nullptr, cap, reinterpret_cast<LPWSTR>(out.data()), nullptr);
        if (n < 0) state.SkipWithError("DeviceCapabilitiesW failed");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DeviceCapabilities)
    ->Arg(DC_BINS)
    ->Arg(DC_PAPERNAMES)
    ->Arg(DC_ENUMRESOLUTIONS)
    ->Unit(benchmark::kMillisecond);

void BM_DevQueryPrintEx(benchmark::State& state) {
    std::u16string name = kPrinter;
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(name.data(), &hPrinter, nullptr)) {
        state.SkipWithError("OpenPrinterW failed");
        return;
    }
    HMODULE hModule = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4u.dll");
    auto pfn =
        hModule
            ? reinterpret_cast<PFNDEVQUERYPRINTEX>(reinterpret_cast<void*>(GetProcAddress(hModule, "DevQueryPrintEx")))
            : nullptr;
    if (pfn == nullptr) {
        state.SkipWithError("no DevQueryPrintEx");
        ClosePrinter(hPrinter);
        return;
    }
    std::vector<BYTE> job(sizeof(DEVMODEW) + 4352);
    LONG cb = static_cast<LONG>(job.size());
    auto convert =
        reinterpret_cast<PFNDRVCONVERTDEVMODE>(reinterpret_cast<void*>(GetProcAddress(hModule, "DrvConvertDevMode")));
    convert(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(job.data()), &cb, CDM_DRIVER_DEFAULT);
    WCHAR error[256];
    for (auto _ : state) {
        DEVQUERYPRINT_INFO query = {};
        query.cbSize = sizeof query;
        query.Level = 1;
        query.hPrinter = hPrinter;
        query.pDevMode = reinterpret_cast<DEVMODEW*>(job.data());
        query.pszErrorStr = error;
        query.cchErrorStr = 256;
        benchmark::DoNotOptimize(pfn(&query));
    }
    FreeLibrary(hModule);
    ClosePrinter(hPrinter);
}
BENCHMARK(BM_DevQueryPrintEx)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithPrinter(argc, argv, "bench_spooler_queries"); }
