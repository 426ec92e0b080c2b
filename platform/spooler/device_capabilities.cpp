// DeviceCapabilitiesW: the spooler asks the printer's interface module (its
// driver's pConfigFile) through DrvDeviceCapabilities, as Windows does. The
// module is loaded for the call and freed after it.
#include <libloaderapi.h>
#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {

// Answers a capability query by passing it to the export of the printer's own driver module. The
// device name is opened as a printer, the module path is read from its level 2 driver record, and
// the module stays loaded just for the one call. The export's answer is returned unchanged, and -1
// stands for each step that fails before it.
typedef DWORD (*DRVDEVICECAPABILITIES)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                       PDEVMODEW pDevMode);

// The printer's interface module path; empty when the driver has none.
std::vector<WCHAR> ConfigFileOf(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    // With no buffer this call only reports the size; a size still at zero means there is no
    // record to fetch.
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) return {};
    std::vector<BYTE> buf(cbNeeded);
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), cbNeeded, &cbNeeded)) return {};
    const auto* pdi = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
    if (pdi->pConfigFile == nullptr || pdi->pConfigFile[0] == 0) return {};
    // Copied with its terminator, because pConfigFile points into buf, which is gone after the
    // return.
    std::vector<WCHAR> path(pdi->pConfigFile, pdi->pConfigFile + lstrlenW(pdi->pConfigFile) + 1);
    return path;
}

}  // namespace

WINBASEAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode) {
    (void)pPort;
    if (pDevice == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A writable copy, since OpenPrinterW and the driver's export both take a non-const string.
    std::vector<WCHAR> name(pDevice, pDevice + lstrlenW(pDevice) + 1);
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(name.data(), &hPrinter, nullptr)) return -1;
    int iAnswer = -1;
    std::vector<WCHAR> config = ConfigFileOf(hPrinter);
    HMODULE hModule = config.empty() ? nullptr : LoadLibraryW(config.data());
    if (hModule != nullptr) {
        auto pfn = reinterpret_cast<DRVDEVICECAPABILITIES>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "DrvDeviceCapabilities")));
        if (pfn != nullptr) {
            iAnswer =
                static_cast<int>(pfn(hPrinter, name.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode)));
        } else {
            SetLastError(ERROR_NOT_SUPPORTED);
        }
        FreeLibrary(hModule);
    } else {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    }
    ClosePrinter(hPrinter);
    return iAnswer;
}
