// Fuzz target: escape buffers an application hands to the rendering module
// (DrvEscape on a PDEV of the installed K4A40, inside a job), each copied into
// a buffer of exactly the size the call is told, with any output size; the
// page geometry is then worked out from whatever the escapes set. Nothing may
// read or write past the buffers, and the layout shifts stay on the sheet.
#include <windows.h>
#include <winddi.h>

#include <quillctl/spooler.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "devmode.h"
#include "escapes.h"
#include "fuzz_root.h"
#include "job_settings.h"
#include "model_data.h"
#include "page_geometry.h"
#include "pdev.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The escapes an application may send; the device-context escape, whose
// input is a handle of this process, is left out.
const ULONG kEscapes[] = {QUERYESCSUPPORT,      GETTECHNOLOGY,       SETCOPYCOUNT,        PASSTHROUGH,
                          DRVESC_GETSTAMP,      DRVESC_GETSTAMPBAND, DRVESC_GETPAGELABEL, DRVESC_GETPAGELABELBAND,
                          DRVESC_SETJOBACCOUNT, DRVESC_SETHOSTINFO,  DRVESC_SETLAYOUT,    9002};

struct Env {
    HANDLE hPrinter = nullptr;
    Env() {
        MakeFuzzRoot("escape");
        if (!InstallFuzzPrinter()) abort();
        PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!OpenPrinterW(const_cast<LPWSTR>(kFuzzPrinter), &hPrinter, &use)) abort();
        // The module's resources (font metrics, strings) come from the installed module.
        g_hRenderModule = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4d.dll");
        if (g_hRenderModule == nullptr) abort();
        InitModelDataCache();
    }
};

const Env& Setup() {
    static Env env;
    return env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Env& env = Setup();
    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    DOC_INFO_1W di = {const_cast<LPWSTR>(u"fuzz"), nullptr, nullptr};
    if (StartDocPrinterW(env.hPrinter, 1, reinterpret_cast<LPBYTE>(&di)) == 0) return 0;
    GDIINFO gi = {};
    DEVINFO devinfo = {};
    WCHAR device[] = u"ZEV Quillstream";
    PDEV* pPdev =
        reinterpret_cast<PDEV*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gi, reinterpret_cast<ULONG*>(&gi),
                                              sizeof devinfo, &devinfo, nullptr, device, env.hPrinter));
    if (pPdev != nullptr) {
        SURFOBJ so = {};
        so.dhpdev = reinterpret_cast<DHPDEV>(pPdev);
        so.iType = STYPE_DEVICE;
        // Records: escape, output size / 8, input size (two bytes, or a whole
        // DRVDEVMODE when the top bit is set), the input's bytes.
        size_t at = 0;
        for (int n = 0; n < 4 && at + 4 <= size; ++n) {
            const ULONG iEsc = kEscapes[data[at] % (sizeof kEscapes / sizeof kEscapes[0])];
            const ULONG cjOut = static_cast<ULONG>(data[at + 1]) * 8;
            const unsigned len = data[at + 2] | (data[at + 3] << 8);
            at += 4;
            const size_t cjIn = (len & 0x8000) ? sizeof(DRVDEVMODE) : (len & 0x7FFF);
            std::vector<uint8_t> in(cjIn, 0);
            const size_t take = cjIn < size - at ? cjIn : size - at;
            if (take) memcpy(in.data(), data + at, take);
            at += take;
            std::vector<uint8_t> out(cjOut, 0);
            DrvEscape(&so, iEsc, static_cast<ULONG>(cjIn), cjIn ? in.data() : nullptr, cjOut,
                      cjOut ? out.data() : nullptr);
        }
        ComputePageGeometry(pPdev);
        const LONG limit = 4 * 14100;  // twice the longest sheet at 1200 dpi, doubled for 600-dpi shifts
        Check(pPdev->ptlShiftFront.x > -limit && pPdev->ptlShiftFront.x < limit);
        Check(pPdev->ptlShiftFront.y > -limit && pPdev->ptlShiftFront.y < limit);
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
    }
    AbortPrinter(env.hPrinter);
    return 0;
}
