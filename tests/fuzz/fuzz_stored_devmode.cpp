// Fuzz target: a printer's stored devmode as a damaged or hand-edited store
// may hold it (any bytes, of any length), read back through the spooler
// (GetPrinterW, a new job's JOB_INFO_2) and through the driver's own reader
// (BuildDevmode). What the spooler hands out must lie wholly inside its
// answer, and no reader may touch a byte past what it holds.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "devmode.h"
#include "fuzz_root.h"
#include "model_data.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Env {
    HANDLE hPrinter = nullptr;
    MODELDATA* model = nullptr;
    Env() {
        MakeFuzzRoot("stored-devmode");
        if (!InstallFuzzPrinter()) abort();
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(const_cast<LPWSTR>(kFuzzPrinter), &hPrinter, &all)) abort();
        InitModelDataCache();
        model = AcquireModelData(hPrinter);
        if (model == nullptr) abort();
    }
};

const Env& Setup() {
    static Env env;
    return env;
}

// A devmode handed out inside a spooler answer of cb bytes at p.
void CheckWithin(const DEVMODEW* dm, const BYTE* p, size_t cb) {
    if (dm == nullptr) return;
    const BYTE* at = reinterpret_cast<const BYTE*>(dm);
    Check(at >= p && at + offsetof(DEVMODEW, dmFields) + sizeof(DWORD) <= p + cb);
    Check(at + dm->dmSize + dm->dmDriverExtra <= p + cb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Env& env = Setup();
    if (!QuillSpoolerStoreRawDevmode(kFuzzPrinter, size ? data : nullptr, size)) return 0;

    DWORD need = 0;
    GetPrinterW(env.hPrinter, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    if (need != 0 && GetPrinterW(env.hPrinter, 2, buf.data(), need, &need))
        CheckWithin(reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode, buf.data(), buf.size());

    DRVDEVMODE rec;
    BuildDevmode(&rec, nullptr, env.hPrinter, env.model);
    Check(rec.dm.dmSize == sizeof(DEVMODEW) && rec.dm.dmDriverExtra == DRVEXTRA_SIZE);

    DOC_INFO_1W di = {const_cast<LPWSTR>(u"fuzz"), nullptr, nullptr};
    QuillSpoolerCaptureWrites(TRUE);
    DWORD id = StartDocPrinterW(env.hPrinter, 1, reinterpret_cast<LPBYTE>(&di));
    if (id != 0) {
        need = 0;
        GetJobW(env.hPrinter, id, 2, nullptr, 0, &need);
        std::vector<BYTE> job(need);
        if (need != 0 && GetJobW(env.hPrinter, id, 2, job.data(), need, &need))
            CheckWithin(reinterpret_cast<const JOB_INFO_2W*>(job.data())->pDevMode, job.data(), job.size());
        AbortPrinter(env.hPrinter);
    }
    QuillSpoolerResetSinks();
    return 0;
}
