// quill devmode: inspection of the driver devmode of an installed printer.
// `defaults` prints the default DRVDEVMODE field by field (or its bytes with
// --hex); `resolve` builds the devmode in three layers with --set values as
// the caller's devmode, settles it, and prints the fields that differ.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "constraints.h"
#include "devmode.h"
#include "devmode_table.h"
#include "form_overlay.h"
#include "model_data.h"

namespace {

// Builds devmodes for an installed printer and prints either the defaults or the fields that
// differ from them after overrides are applied. RunDevmode checks the arguments and chooses
// RunDefaults or RunResolve; both open the printer through OpenWithModel and walk the table from
// DevmodeFields to format values. The struct here owns the printer handle and model data, and its
// destructor releases them on every return path, including a half-finished open. It releases the
// model data before closing the handle and frees the model cache last.
struct Printer {
    HANDLE hPrinter = nullptr;
    MODELDATA* pModel = nullptr;
    ~Printer() {
        if (pModel != nullptr) {
            ReleaseModelData(pModel);
        }
        if (hPrinter != nullptr) {
            ClosePrinter(hPrinter);
        }
        FreeModelDataCache();
    }
};

// Returns 0 on success; callers pass any other value straight on as the command's exit code.
int OpenWithModel(const std::string& name, Printer* p) {
    InitModelDataCache();
    std::vector<WCHAR> wide(name.size() + 1);
    int cch = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), wide.data(),
                                  static_cast<int>(wide.size()));
    wide[cch > 0 ? cch : 0] = 0;
    if (!OpenPrinterW(wide.data(), &p->hPrinter, nullptr)) {
        // Makes sure the destructor does not try to close a handle after a failed open.
        p->hPrinter = nullptr;
        return QuillFail("devmode: no printer named '%s' (error %u)", name.c_str(), GetLastError());
    }
    p->pModel = AcquireModelData(p->hPrinter);
    if (p->pModel == nullptr) {
        return QuillFail("devmode: the model data of printer '%s' cannot be read", name.c_str());
    }
    return 0;
}

void PrintHex(const DRVDEVMODE& dm) {
    const BYTE* pb = reinterpret_cast<const BYTE*>(&dm);
    for (size_t off = 0; off < sizeof(dm); off += 16) {
        // The offset is decimal, so the second row is labelled 0016, while the bytes after it are
        // hexadecimal.
        printf("%04zu ", off);
        // The second bound shortens the last row when the structure's size is not a multiple of
        // 16.
        for (size_t i = off; i < off + 16 && i < sizeof(dm); ++i) {
            printf(" %02x", pb[i]);
        }
        printf("\n");
    }
}

int Usage() {
    fputs("usage: quill devmode defaults --printer NAME [--hex]\n"
          "       quill devmode resolve --printer NAME [--set FIELD=VALUE ...]\n",
          stderr);
    return 2;
}

int RunDefaults(const std::string& printer, bool fHex) {
    Printer p;
    if (int rc = OpenWithModel(printer, &p)) {
        return rc;
    }
    DRVDEVMODE* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (pdm == nullptr) {
        return QuillFail("devmode: out of memory");
    }
    SetDefaultDevmode(pdm, p.hPrinter, p.pModel);
    if (fHex) {
        PrintHex(*pdm);
    } else {
        for (const DevmodeField& f : DevmodeFields()) {
            printf("%-36s %s\n", f.name.c_str(), FormatDevmodeField(*pdm, f).c_str());
        }
    }
    GlobalFree(pdm);
    return 0;
}

int RunResolve(const std::string& printer, const std::vector<std::string>& sets) {
    Printer p;
    if (int rc = OpenWithModel(printer, &p)) {
        return rc;
    }
    const std::vector<DevmodeField>& table = DevmodeFields();
    // Three separate devmodes are kept: the defaults to compare with, the caller's with the --set
    // values, and the result built from it.
    DRVDEVMODE* pDefaults = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    DRVDEVMODE* pCaller = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    DRVDEVMODE* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (pDefaults == nullptr || pCaller == nullptr || pdm == nullptr) {
        return QuillFail("devmode: out of memory");
    }
    SetDefaultDevmode(pDefaults, p.hPrinter, p.pModel);

    // The caller's devmode: the first two layers with the --set fields laid
    // in; dmFields names only the standard fields that were set.
    BuildDevmode(pCaller, nullptr, p.hPrinter, p.pModel);
    pCaller->dm.dmFields = 0;
    for (const std::string& s : sets) {
        // Only the first '=' splits, so "A=b=c" names field A with the value "b=c".
        const size_t eq = s.find('=');
        if (eq == std::string::npos) {
            return QuillFail("devmode: --set takes FIELD=VALUE, not '%s'", s.c_str());
        }
        const std::string name = s.substr(0, eq);
        const DevmodeField* pField = nullptr;
        for (const DevmodeField& f : table) {
            // A field can be named in full or without its "dm." or "ext." prefix. If a short name
            // fits both groups, the earlier table entry is taken.
            if (f.name == name || f.name == "dm." + name || f.name == "ext." + name) {
                pField = &f;
                break;
            }
        }
        if (pField == nullptr) {
            return QuillFail("devmode: no field named '%s'", name.c_str());
        }
        if (!ParseDevmodeField(pCaller, *pField, s.substr(eq + 1))) {
            return QuillFail("devmode: '%s' is not a value for %s", s.substr(eq + 1).c_str(), pField->name.c_str());
        }
        // The bit is added only after the value has parsed, so the mask never announces a field
        // whose text was rejected.
        pCaller->dm.dmFields |= pField->dmFieldBit;
    }

    BuildDevmode(pdm, &pCaller->dm, p.hPrinter, p.pModel);
    ApplyFormOverlay(pdm, p.hPrinter, p.pModel, 0);
    // Runs last so that the constraints work on the values the form overlay leaves, not on those
    // it is about to replace.
    ResolveDevmodeConstraints(pdm, nullptr, p.hPrinter, p.pModel);

    for (const DevmodeField& f : table) {
        // The comparison is on formatted text and against the defaults, not the caller's devmode.
        // It therefore also lists fields that the build, the overlay or the constraints changed
        // without any --set.
        const std::string before = FormatDevmodeField(*pDefaults, f);
        const std::string after = FormatDevmodeField(*pdm, f);
        if (before != after) {
            printf("%-36s %s (default %s)\n", f.name.c_str(), after.c_str(), before.c_str());
        }
    }
    GlobalFree(pDefaults);
    GlobalFree(pCaller);
    GlobalFree(pdm);
    return 0;
}

int RunDevmode(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Usage();
    }
    std::string printer;
    bool fHex = false;
    std::vector<std::string> sets;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--printer" && i + 1 < args.size()) {
            printer = args[++i];
        } else if (args[i] == "--hex") {
            fHex = true;
        } else if (args[i] == "--set" && i + 1 < args.size()) {
            sets.push_back(args[++i]);
        } else {
            return Usage();
        }
    }
    if (printer.empty()) {
        return QuillFail("devmode: --printer NAME is required");
    }
    // An option that belongs to the other subcommand is refused with the usage text instead of
    // being ignored: defaults takes no --set, and resolve takes no --hex.
    if (args[0] == "defaults" && sets.empty()) {
        return RunDefaults(printer, fHex);
    }
    if (args[0] == "resolve" && !fHex) {
        return RunResolve(printer, sets);
    }
    return Usage();
}

QuillCommand cmd("devmode", "the driver devmode of a printer: defaults, resolve", RunDevmode);

}  // namespace
