// What the spooler asks of a printer's interface module (its pConfigFile): the
// default devmode (DrvConvertDevMode with CDM_DRIVER_DEFAULT) for a printer
// added without one, and the printer events DrvPrinterEvent (initialize after
// AddPrinterW, delete before DeletePrinter) and DrvUpgradePrinter when a driver
// is registered again. Here these run in the caller's process, without the
// store's lock held, since the module calls back into the spooler. A module
// that cannot be loaded, or lacks the export, is skipped.
#include <libloaderapi.h>

#include <mutex>

#include "spooler/spool_internal.h"

namespace spool {

namespace {

// Codes of the printer-interface functions, from their public reference.
constexpr int kPrinterEventInitialize = 3;
constexpr int kPrinterEventDelete = 4;
constexpr DWORD kPrinterEventFlagNoUi = 0x1;
constexpr DWORD kCdmDriverDefault = 0x4;

typedef BOOL (*DRVPRINTEREVENT)(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL (*DRVCONVERTDEVMODE)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, LONG* pcbNeeded, DWORD fMode);
typedef BOOL (*DRVUPGRADEPRINTER)(DWORD Level, LPBYTE pDriverUpgradeInfo);

struct DRIVER_UPGRADE_INFO_1W {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};

class ConfigModule {
public:
    explicit ConfigModule(const std::u16string& path) {
        DWORD saved = GetLastError();
        m_module = path.empty() ? nullptr : LoadLibraryW(path.c_str());
        SetLastError(saved);  // a missing module is no failure of the caller's call
    }
    ~ConfigModule() {
        if (m_module) FreeLibrary(m_module);
    }
    template <class F>
    F Get(const char* name) const {
        return m_module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module, name))) : nullptr;
    }

private:
    HMODULE m_module = nullptr;
};

std::optional<DriverRow> DriverOf(int64_t printerId, std::u16string* name) {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    if (!Db()) return std::nullopt;
    std::optional<PrinterRow> r = LoadPrinter(printerId);
    if (!r) return std::nullopt;
    *name = r->name;
    return LoadDriver(r->driver, u"Windows x64");
}

}  // namespace

void NotifyPrinterAdded(int64_t printerId, bool hasDevmode) {
    std::u16string name;
    std::optional<DriverRow> d = DriverOf(printerId, &name);
    if (!d) return;
    DWORD saved = GetLastError();
    ConfigModule module(d->configFile);
    if (auto event = module.Get<DRVPRINTEREVENT>("DrvPrinterEvent"))
        event(name.data(), kPrinterEventInitialize, kPrinterEventFlagNoUi, 0);
    auto convert = module.Get<DRVCONVERTDEVMODE>("DrvConvertDevMode");
    if (!hasDevmode && convert) {
        LONG need = 0;
        convert(name.data(), nullptr, nullptr, &need, kCdmDriverDefault);
        if (need > 0 && need < 0x10000 + static_cast<LONG>(sizeof(DEVMODEW))) {
            std::vector<uint8_t> buf(static_cast<size_t>(need));
            LONG size = need;
            std::vector<uint8_t> dm;
            const auto* made = reinterpret_cast<const DEVMODEW*>(buf.data());
            // The driver's header is checked against the buffer before the devmode is copied out of it.
            if (convert(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(buf.data()), &size, kCdmDriverDefault) &&
                buf.size() >= sizeof(DEVMODEW) &&
                static_cast<size_t>(made->dmSize) + made->dmDriverExtra <= buf.size() && CopyDevmode(made, &dm)) {
                std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
                Stmt up(Db(), "UPDATE spool_printers SET devmode = ? WHERE id = ? AND devmode IS NULL");
                up.BindBlob(1, dm.data(), dm.size()).Bind(2, printerId);
                up.Run();
            }
        }
    }
    SetLastError(saved);
}

void NotifyPrinterDeleting(int64_t printerId) {
    std::u16string name;
    std::optional<DriverRow> d = DriverOf(printerId, &name);
    if (!d) return;
    DWORD saved = GetLastError();
    ConfigModule module(d->configFile);
    if (auto event = module.Get<DRVPRINTEREVENT>("DrvPrinterEvent"))
        event(name.data(), kPrinterEventDelete, kPrinterEventFlagNoUi, 0);
    SetLastError(saved);
}

void NotifyDriverUpgraded(const std::u16string& driverName, const std::u16string& environment) {
    std::vector<std::u16string> printers;
    std::optional<DriverRow> d;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return;
        d = LoadDriver(driverName, environment);
        Stmt s(db, "SELECT name, driver FROM spool_printers ORDER BY id");
        while (s.Step()) {
            if (FoldName(s.Text(1)) == FoldName(driverName)) printers.push_back(s.Text(0));
        }
    }
    if (!d || printers.empty()) return;
    DWORD saved = GetLastError();
    ConfigModule module(d->configFile);
    if (auto upgrade = module.Get<DRVUPGRADEPRINTER>("DrvUpgradePrinter")) {
        std::u16string folder = DriverDirectory(environment) + u"\\3";
        for (std::u16string& p : printers) {
            DRIVER_UPGRADE_INFO_1W info = {p.data(), folder.data()};
            upgrade(1, reinterpret_cast<LPBYTE>(&info));
        }
    }
    SetLastError(saved);
}

}  // namespace spool
