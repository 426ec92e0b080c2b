// DocumentEvent: the spooler hands a printer DC's document events to the
// printer's interface module (its driver's pConfigFile) through
// DrvDocumentEvent. The module is loaded at DOCUMENTEVENT_CREATEDCPRE and held
// for the printer handle until DOCUMENTEVENT_DELETEDC (or a failed creation),
// so what it keeps between events lives as long as the DC.
#include <libloaderapi.h>
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

std::mutex g_heldMutex;
std::map<HANDLE, HMODULE>& Held() {
    static std::map<HANDLE, HMODULE> held;
    return held;
}

// Loads the printer's interface module; null when the driver has none or it
// cannot be loaded. The caller's last error is kept.
HMODULE LoadConfigModule(HANDLE hPrinter) {
    DWORD saved = GetLastError();
    DWORD need = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    HMODULE mod = nullptr;
    if (need != 0) {
        std::vector<BYTE> buf(need);
        if (GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), need, &need)) {
            const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
            if (di->pConfigFile && di->pConfigFile[0]) mod = LoadLibraryW(di->pConfigFile);
        }
    }
    SetLastError(saved);
    return mod;
}

}  // namespace

WINBASEAPI int WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut) {
    if (!hPrinter) return DOCUMENTEVENT_UNSUPPORTED;
    HMODULE mod = nullptr;
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        auto it = Held().find(hPrinter);
        if (it != Held().end()) {
            mod = it->second;
            held = true;
        }
    }
    if (!mod) mod = LoadConfigModule(hPrinter);
    if (!mod) return DOCUMENTEVENT_UNSUPPORTED;
    if (!held && iEsc == DOCUMENTEVENT_CREATEDCPRE) {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        held = Held().emplace(hPrinter, mod).second;
        if (!held) {  // another thread holds one for this handle already
            FreeLibrary(mod);
            mod = Held()[hPrinter];
            held = true;
        }
    }
    auto fn = reinterpret_cast<PFNDRVDOCUMENTEVENT>(reinterpret_cast<void*>(GetProcAddress(mod, "DrvDocumentEvent")));
    int answer = fn ? fn(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut) : DOCUMENTEVENT_UNSUPPORTED;
    // The DC is gone (or never came): the module is let go.
    const bool last = iEsc == DOCUMENTEVENT_DELETEDC || (iEsc == DOCUMENTEVENT_CREATEDCPOST && !hdc);
    if (held && last) {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        Held().erase(hPrinter);
    }
    if (!held || last) FreeLibrary(mod);
    return answer;
}
