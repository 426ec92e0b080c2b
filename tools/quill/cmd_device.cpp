// quill device query: runs the SNMP device query of an installed printer as the
// device-query dialog does (the record built from the printer's devmode and its
// saved device settings, then the query, then the device's data laid into a
// copy of that devmode) and prints what the printer reported, or the failing
// step's code and meaning.
// Nothing is written: no printer data, no devmode.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "device_config.h"
#include "devmode.h"
#include "model_data.h"
#include "printer_data_store.h"
#include "system_helpers.h"

namespace {

// Queries one installed printer over SNMP and prints its trays, options, memory and slot flags.
// Run reads the arguments and passes the printer name to RunQuery, which opens the printer, loads
// its model data, prepares a devmode and a tray list, sends the query and lays the answer into the
// devmode. A copy of the devmode taken before the query supplies the left side of the slot
// listing. Once the printer is open, a failing step sets the return code and falls through to one
// shared cleanup. The naming functions turn codes into words and show the number for those they
// have no word for.
const char* const kSlotNames[DRV_SLOT_COUNT] = {
    "Feeder1", "Feeder2", "Feeder3", "Feeder4", "Feeder5", "MSF", "Manual", "ENV", "Duplex", "Sorter", "Plotter",
    "NIC",     "RCC",     "FIN1",    "FIN2",    "LCS",     "FUT", "HDD",    "MP",  "INN",    "HCS",
};

std::string Narrow(LPCWSTR s) {
    if (s == nullptr) return "";
    // A length of -1 makes the count include the terminator, so "abc" gives 4 and the final resize
    // drops the extra byte. When conversion fails the count is 0, and the single placeholder byte
    // is dropped instead, leaving an empty string.
    int cb = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(cb > 0 ? static_cast<size_t>(cb) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), cb, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::vector<WCHAR> Wide(const std::string& s) {
    // A UTF-8 byte never yields more than one UTF-16 unit, so this size always holds the text and
    // its terminator. With an explicit source length the call writes no terminator, hence the
    // store afterwards, which also turns a failed conversion into an empty string.
    std::vector<WCHAR> w(s.size() + 1);
    int cch =
        MultiByteToWideChar(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
    w[cch > 0 ? cch : 0] = 0;
    return w;
}

std::string TrayName(WORD n) {
    switch (n) {
    case 0: return "(not a known tray)";
    case TRAYNO_MSF: return "sheet feeder";
    case TRAYNO_BYPASS: return "bypass tray";
    case TRAYNO_ENV: return "envelope feeder";
    case TRAYNO_MP: return "multi-purpose tray";
    default: return "tray " + std::to_string(n);
    }
}

// The numbered cases are the Windows DMPAPER values; TRAYPAPER_UNKNOWN stands apart from them.
std::string PaperName(WORD p) {
    switch (p) {
    case 1: return "Letter";
    case 8: return "A3";
    case 9: return "A4";
    case 11: return "A5";
    case 12: return "B4 (JIS)";
    case 13: return "B5 (JIS)";
    case 43: return "postcard";
    case 69: return "reply postcard";
    case 91: return "envelope You 4";
    case TRAYPAPER_UNKNOWN: return "unknown";
    default: return "paper " + std::to_string(p);
    }
}

std::string LevelName(BYTE l) {
    switch (l) {
    case TRAYLEVEL_EMPTY: return "empty";
    case TRAYLEVEL_UNKNOWN: return "unknown";
    case TRAYLEVEL_PRESENT: return "paper present";
    // A level that is none of the named codes is shown as a percentage, so 40 prints as "40%".
    default: return std::to_string(l) + "%";
    }
}

std::string OptionName(WORD o) {
    switch (o) {
    case 1: return "duplex unit";
    case 6001: return "left top tray";
    case 7001: return "hard disk";
    default: return "option " + std::to_string(o);
    }
}

int Usage() {
    fputs("usage: quill device query [--printer NAME]\n", stderr);
    return 2;
}

int RunQuery(const std::string& printerArg) {
    std::string printer = printerArg;
    if (printer.empty()) {
        WCHAR def[256] = {};
        DWORD cch = 256;
        if (!GetDefaultPrinterW(def, &cch))
            return QuillFail("device query: no default printer; name one with --printer");
        printer = Narrow(def);
    }
    std::vector<WCHAR> name = Wide(printer);
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(name.data(), &hPrinter, nullptr))
        return QuillFail("device query: no printer named '%s' (error %u)", printer.c_str(), GetLastError());
    // The cache has to exist before model data is acquired from it, and it is freed below only
    // after that data is released.
    InitModelDataCache();
    MODELDATA* pModel = AcquireModelData(hPrinter);
    int rc = 0;
    PPRINTER_INFO_2W pi = reinterpret_cast<PPRINTER_INFO_2W>(GetPrinterInfo(hPrinter, 2));
    const std::string port = pi != nullptr ? Narrow(pi->pPortName) : "";
    // GPTR gives zeroed memory and a plain pointer. Both blocks are allocated before any check, so
    // the cleanup can treat the failure paths alike by testing for null.
    DRVDEVMODE* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    DRVDEVMODE* pBefore = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    // The port test needs the printer info, so the null check on it comes first in the same
    // condition; the message then shows an empty port name.
    if (pModel == nullptr) {
        rc = QuillFail("device query: the model data of printer '%s' cannot be read", printer.c_str());
    } else if (pi == nullptr || !CheckTcpMonitorPort(pi->pPortName)) {
        rc = QuillFail("device query: the port '%s' of printer '%s' is not a Standard TCP/IP port", port.c_str(),
                       printer.c_str());
    } else if (pdm == nullptr || pBefore == nullptr) {
        rc = QuillFail("device query: out of memory");
    } else {
        // The printer's devmode with its saved device settings, as a sheet starts.
        BuildDevmode(pdm, nullptr, hPrinter, pModel);
        LoadDeviceSettings(pdm, hPrinter, nullptr);
        *pBefore = *pdm;
        // One record runs through the whole query: it starts zeroed, is passed with the devmode to
        // BuildTrayListFromOptions, then to the query, and last to LayDeviceDataIntoDevmode. These
        // calls must keep that order.
        DEVICEINFO info = {};
        BuildTrayListFromOptions(pdm, &info);
        WCHAR szAddress[130] = {};
        // The address is only printed here; when none is found the query is still tried, and its
        // own result code decides the outcome.
        const std::string address =
            GetPrinterIpAddress(hPrinter, szAddress, sizeof(szAddress)) ? Narrow(szAddress) : "(none)";
        printf("printer '%s' on port %s, address %s\n", printer.c_str(), port.c_str(), address.c_str());
        const INT result = QueryDeviceBySnmp(&info, hPrinter);
        // Pushes the heading out before a failure message can be issued, so the two appear in
        // order.
        fflush(stdout);
        if (result != SNMPQUERY_OK) {
            rc = QuillFail("device query of '%s' failed: code %d, %s", printer.c_str(), result,
                           GetSnmpQueryResultText(result));
        } else {
            printf("result %d: %s\n", result, GetSnmpQueryResultText(result));
            printf("trays: %u\n", info.cTrays);
            // The second bound keeps the loop inside the array if the count is larger than it; the
            // line above still prints the count as reported.
            for (DWORD i = 0; i < info.cTrays && i < DEVINFO_TRAY_MAX; ++i) {
                const TRAYINFO& t = info.aTrays[i];
                printf("  %-20s number %-5u kind %-5u paper %-5u %-14s level %-3u %s\n", TrayName(t.wNumber).c_str(),
                       t.wNumber, t.wKind, t.wPaper, ("(" + PaperName(t.wPaper) + ")").c_str(), t.bLevel,
                       ("(" + LevelName(t.bLevel) + ")").c_str());
            }
            printf("options: %u\n", info.cOptions);
            for (DWORD i = 0; i < info.cOptions && i < DEVINFO_OPTION_MAX; ++i) {
                printf("  %-20s number %-5u value %u\n", OptionName(info.aOptions[i].wOption).c_str(),
                       info.aOptions[i].wOption, info.aOptions[i].wValue);
            }
            if (!LayDeviceDataIntoDevmode(pdm, &info, hPrinter, pModel)) {
                rc = QuillFail("device query: the language module of printer '%s' cannot be loaded", printer.c_str());
            } else {
                printf("devmode slots as the query lays them (flags/value; '*' installed):\n");
                for (DWORD i = 0; i < DRV_SLOT_COUNT; ++i) {
                    const DEVSLOT& a = pBefore->ext.aDevSlots[i];
                    const DEVSLOT& b = pdm->ext.aDevSlots[i];
                    // A slot is listed when it is installed on either side, so one that the query
                    // removes still shows, with '*' on the left only.
                    if (!(a.wFlags & DEVSLOT_INSTALLED) && !(b.wFlags & DEVSLOT_INSTALLED)) continue;
                    printf("  %-8s 0x%04x/%-5u%s -> 0x%04x/%-5u%s\n", kSlotNames[i], a.wFlags, a.wValue,
                           (a.wFlags & DEVSLOT_INSTALLED) ? "*" : " ", b.wFlags, b.wValue,
                           (b.wFlags & DEVSLOT_INSTALLED) ? "*" : " ");
                }
                printf("memory: %u KB\n", pdm->ext.dwMemoryKB);
            }
        }
    }
    // Null tests are needed because any of these may be missing after a failure. Model data goes
    // back before its cache is freed, and the printer handle it was acquired through is closed
    // last.
    if (pdm) GlobalFree(pdm);
    if (pBefore) GlobalFree(pBefore);
    if (pi) GlobalFree(pi);
    if (pModel) ReleaseModelData(pModel);
    FreeModelDataCache();
    ClosePrinter(hPrinter);
    return rc;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "query") return Usage();
    std::string printer;
    for (size_t i = 1; i < args.size(); ++i) {
        // A trailing --printer without a value fails the bound and ends in the usage text. If the
        // option is repeated, the last name wins.
        if (args[i] == "--printer" && i + 1 < args.size()) {
            printer = args[++i];
        } else {
            return Usage();
        }
    }
    return RunQuery(printer);
}

QuillCommand cmd("device", "query an installed printer over SNMP (device query)", Run);

}  // namespace
