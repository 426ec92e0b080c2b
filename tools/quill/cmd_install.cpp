// quill install: copies the built driver modules, the model data file and the
// companions into the system root's Windows folders, registers the driver, adds
// a printer on a Standard TCP/IP port and makes it the default when it is the
// first. The build folder is where this binary lives (<build>/bin/quill); the
// modules are in <build>/modules and the model data files in <build>/models.
#include <quillctl/paths.h>
#include <quillctl/spooler.h>
#include <quillctl/text.h>
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"

namespace fs = std::filesystem;

namespace {

const char* const kModels[] = {"K4A20", "K4A40", "K4A60"};

// Modules of the driver package, as built (name.so) and as Windows names them (name.dll).
const char* const kRequiredModules[] = {"qv7TK4d", "qv7TK4u"};
const char* const kLanguageModules[] = {"qv7TK4J", "qv7TK4E"};
// Companions the driver loads from its own folder (the rendering module's folder).
const char* const kDriverCompanions[] = {"qvstmpx", "hwqlmr32", "qv7TK4SI", "qv7TK4JI"};
// The SNMP helper's own settings file (its "SN" companion), written when absent
// so that a person's settings survive a new install.
const char kSnmpSettingsFile[] = "qv7TK4SN.dll";
const char kSnmpSettingsText[] = "# Settings of the SNMP helper (qv7TK4SI) the device query uses.\n"
                                 "# port: the printer agent's UDP port; timeout: milliseconds per request;\n"
                                 "# retries: per request; version: 1 or 2c.\n"
                                 "port = 161\n"
                                 "timeout = 2000\n"
                                 "retries = 1\n"
                                 "version = 2c\n";
// The driver's read-community setting (HKLM) and its documented default, set
// when absent; a community per driver goes under SOFTWARE\ZEV\customCommunity.
const char16_t kSnmpSettingsKey[] = u"SOFTWARE\\ZEV\\SNMP";
const char16_t kSnmpDefaultCommunityValue[] = u"DefaultCommunity";
const char16_t kSnmpDefaultCommunity[] = u"kelvar";
// Companions loaded by bare name from C:\Windows\System32.
const char* const kSystemCompanions[] = {"qvstmpx", "hwqlmr32", "qv7TK4SI", "qv7TK4JI"};

std::string Narrow(const std::u16string& s) { return QuillUtf16ToUtf8(s); }
std::u16string Wide(const std::string& s) { return QuillUtf8ToUtf16(s); }

// The build folder: the parent of the folder holding this binary.
bool FindBuildFolder(fs::path* build) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.parent_path().filename() != "bin") return false;
    *build = self.parent_path().parent_path();
    return true;
}

// Host names and addresses only: letters, digits, '.', '-' and ':' (IPv6), as
// the port name is made of it.
bool ValidAddress(const std::string& a) {
    if (a.empty() || a.size() > 48) return false;
    for (char c : a) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') return false;
    }
    return true;
}

bool ValidPrinterName(const std::u16string& n) {
    if (n.empty() || n.size() > 220) return false;
    for (char16_t c : n) {
        if (c == u',' || c == u'\\' || c < 0x20) return false;
    }
    return true;
}

// True when the file at `to` holds exactly the bytes of `from`.
bool SameContents(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_regular_file(to, ec) || fs::file_size(from, ec) != fs::file_size(to, ec) || ec) return false;
    std::ifstream a(from, std::ios::binary), b(to, std::ios::binary);
    if (!a || !b) return false;
    char x[65536], y[65536];
    for (;;) {
        a.read(x, sizeof x);
        b.read(y, sizeof y);
        if (a.gcount() != b.gcount() || memcmp(x, y, static_cast<size_t>(a.gcount())) != 0) return false;
        if (!a || !b) return !a && !b;
    }
}

// Copies a file into place through a temporary of its own beside it (unique
// per call, so installs running at once never rename away each other's copy),
// then an atomic rename, so a reader never sees half a module. A target that
// already holds the same bytes is left as it is.
bool CopyInto(const fs::path& from, const std::string& toPosix, std::string* error) {
    std::error_code ec;
    fs::path to(toPosix);
    fs::create_directories(to.parent_path(), ec);
    if (SameContents(from, to)) return true;
    std::string tmp = toPosix + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    bool ok = fd >= 0;
    if (ok) {
        std::ifstream in(from, std::ios::binary);
        ok = static_cast<bool>(in);
        char buf[65536];
        while (ok && in) {
            in.read(buf, sizeof buf);
            size_t n = static_cast<size_t>(in.gcount());
            for (size_t done = 0; ok && done < n;) {
                ssize_t w = write(fd, buf + done, n - done);
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                if (ok) done += static_cast<size_t>(w);
            }
        }
        ok = ok && in.eof();
        // The copy keeps the source's mode bits, less anything writable by others.
        struct stat st = {};
        if (ok && stat(from.c_str(), &st) == 0) ok = fchmod(fd, st.st_mode & 0755) == 0;
        if (close(fd) != 0) ok = false;
        if (ok && rename(tmp.c_str(), toPosix.c_str()) != 0) ok = false;
        if (!ok) unlink(tmp.c_str());
    }
    if (!ok) {
        *error = "cannot copy " + from.string() + " to " + toPosix + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool MapForCreate(const std::u16string& winPath, std::string* posix) {
    return QuillMapWindowsPath(winPath.c_str(), posix, true);
}

std::u16string DriverFolder() {
    DWORD need = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 2);
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), need, &need)) return u"";
    return std::u16string(reinterpret_cast<LPWSTR>(buf.data())) + u"\\3";
}

std::vector<PRINTER_INFO_2W> ListPrinters(std::vector<BYTE>* storage) {
    DWORD need = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
    storage->assign(need ? need : 1, 0);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, storage->data(), need, &need, &count)) return {};
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(storage->data());
    return std::vector<PRINTER_INFO_2W>(p, p + count);
}

int Run(const std::vector<std::string>& args) {
    std::string model = "K4A40", address = "127.0.0.1";
    std::u16string name;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--model" || a == "--name" || a == "--address") {
            if (i + 1 >= args.size()) return QuillFail("%s needs a value", a.c_str());
            const std::string& v = args[++i];
            if (a == "--model")
                model = v;
            else if (a == "--name")
                name = Wide(v);
            else
                address = v;
        } else {
            return QuillFail("install: unknown argument '%s' (usage: quill install [--model K4A20|K4A40|K4A60] "
                             "[--name NAME] [--address A])",
                             a.c_str());
        }
    }
    for (char& c : model) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    bool known = false;
    for (const char* m : kModels) known = known || model == m;
    if (!known) return QuillFail("install: unknown model '%s' (K4A20, K4A40 or K4A60)", model.c_str());
    if (!ValidAddress(address)) return QuillFail("install: '%s' is not a printer address", address.c_str());
    const std::u16string driverName = Wide("ZEV Quillstream " + model + " QRIX");
    if (name.empty()) name = driverName;
    if (!ValidPrinterName(name))
        return QuillFail("install: printer name '%s' is empty, too long or holds ',' or '\\'", Narrow(name).c_str());

    fs::path build;
    if (!FindBuildFolder(&build)) return QuillFail("install: cannot tell the build folder from this binary's location");
    fs::path modules = build / "modules";
    for (const char* m : kRequiredModules) {
        if (!fs::is_regular_file(modules / (std::string(m) + ".so")))
            return QuillFail("install: driver module %s not found; build the driver first",
                             (modules / (std::string(m) + ".so")).c_str());
    }

    std::u16string driverFolder = DriverFolder();
    if (driverFolder.empty()) return QuillFail("install: no driver folder (error %u)", GetLastError());
    std::string error, target;
    std::vector<std::u16string> dependent;
    auto copyModule = [&](const char* m, const std::u16string& folder, bool required, bool listed) -> bool {
        fs::path from = modules / (std::string(m) + ".so");
        if (!fs::is_regular_file(from)) return !required;
        if (!MapForCreate(folder + u"\\" + Wide(m) + u".so", &target) || !CopyInto(from, target, &error)) return false;
        if (listed) dependent.push_back(Wide(m) + u".dll");
        return true;
    };
    for (const char* m : kRequiredModules) {
        if (!copyModule(m, driverFolder, true, false)) return QuillFail("install: %s", error.c_str());
    }
    for (const char* m : kLanguageModules) {
        if (!copyModule(m, driverFolder, false, true)) return QuillFail("install: %s", error.c_str());
    }
    for (const char* m : kDriverCompanions) {
        if (!copyModule(m, driverFolder, false, true)) return QuillFail("install: %s", error.c_str());
    }
    for (const char* m : kSystemCompanions) {
        if (!copyModule(m, u"C:\\Windows\\System32", false, false)) return QuillFail("install: %s", error.c_str());
    }
    if (!MapForCreate(driverFolder + u"\\" + Wide(kSnmpSettingsFile), &target))
        return QuillFail("install: no path for the SNMP helper's settings");
    if (!fs::exists(target)) {
        std::ofstream out(target);
        out << kSnmpSettingsText;
        if (!out) return QuillFail("install: cannot write %s", target.c_str());
    }
    dependent.push_back(Wide(kSnmpSettingsFile));
    HKEY hSnmp = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSnmpSettingsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hSnmp,
                        nullptr) != ERROR_SUCCESS)
        return QuillFail("install: cannot open HKLM\\%s", Narrow(kSnmpSettingsKey).c_str());
    DWORD cbCommunity = 0;
    if (RegQueryValueExW(hSnmp, kSnmpDefaultCommunityValue, nullptr, nullptr, nullptr, &cbCommunity) != ERROR_SUCCESS)
        RegSetValueExW(hSnmp, kSnmpDefaultCommunityValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(kSnmpDefaultCommunity), sizeof(kSnmpDefaultCommunity));
    RegCloseKey(hSnmp);
    // The model data file: as the build encodes it (<build>/models), else as the
    // source tree may hold it.
    const std::string dataFile = "QV" + model + ".QMD";
    fs::path modelSource = build / "models" / dataFile;
    if (!fs::is_regular_file(modelSource)) modelSource = fs::path(QUILL_SOURCE_DIR) / "models" / dataFile;
    if (fs::is_regular_file(modelSource)) {
        if (!MapForCreate(driverFolder + u"\\" + Wide(dataFile), &target) || !CopyInto(modelSource, target, &error))
            return QuillFail("install: %s", error.c_str());
    } else {
        fprintf(stderr, "quill: note: model data file %s not found in %s; the driver is registered without it\n",
                dataFile.c_str(), (build / "models").c_str());
    }

    // The driver: file names are resolved in the driver folder by the spooler.
    std::u16string driverPath = u"qv7TK4d.dll", configFile = u"qv7TK4u.dll", data = Wide(dataFile);
    std::u16string deps;
    for (const auto& d : dependent) deps += d + std::u16string(1, u'\0');
    deps.push_back(0);
    DRIVER_INFO_3W di = {};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(driverName.c_str());
    di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    di.pDriverPath = driverPath.data();
    di.pDataFile = data.data();
    di.pConfigFile = configFile.data();
    di.pDependentFiles = dependent.empty() ? nullptr : deps.data();
    di.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)))
        return QuillFail("install: cannot register the driver '%s' (error %u)", Narrow(driverName).c_str(),
                         GetLastError());

    std::u16string port = u"IP_" + Wide(address);
    if (!QuillSpoolerAddTcpPort(port.c_str(), Wide(address).c_str(), 9100))
        return QuillFail("install: cannot add the port %s (error %u)", Narrow(port).c_str(), GetLastError());

    std::vector<BYTE> storage;
    bool first = ListPrinters(&storage).empty();
    HANDLE h = nullptr;
    bool updated = false;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all)) {
        // Installing again over an existing printer points it at this driver and port.
        DWORD need = 0;
        GetPrinterW(h, 2, nullptr, 0, &need);
        std::vector<BYTE> buf(need ? need : 1);
        bool ok = GetPrinterW(h, 2, buf.data(), need, &need);
        if (ok) {
            auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
            pi->pPortName = port.data();
            pi->pDriverName = const_cast<LPWSTR>(driverName.c_str());
            ok = SetPrinterW(h, 2, buf.data(), 0);
        }
        if (!ok) {
            DWORD err = GetLastError();
            ClosePrinter(h);
            return QuillFail("install: cannot update the printer '%s' (error %u)", Narrow(name).c_str(), err);
        }
        updated = true;
    } else {
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = const_cast<LPWSTR>(name.c_str());
        pi.pPortName = port.data();
        pi.pDriverName = const_cast<LPWSTR>(driverName.c_str());
        pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
        pi.pDatatype = const_cast<LPWSTR>(u"RAW");
        pi.Attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_ENABLE_BIDI;
        pi.Priority = 1;
        h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        // Another install may have added the same printer since it was looked up.
        if (!h && GetLastError() == ERROR_PRINTER_ALREADY_EXISTS)
            OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all);
        if (!h)
            return QuillFail("install: cannot add the printer '%s' (error %u)", Narrow(name).c_str(), GetLastError());
    }
    ClosePrinter(h);

    char16_t current[256];
    DWORD cch = 256;
    bool hasDefault = GetDefaultPrinterW(current, &cch);
    bool makeDefault = first || !hasDefault;
    if (makeDefault && !SetDefaultPrinterW(name.c_str()))
        return QuillFail("install: cannot make '%s' the default printer (error %u)", Narrow(name).c_str(),
                         GetLastError());
    printf("%s printer '%s' (driver '%s', port %s)%s\n", updated ? "updated" : "installed", Narrow(name).c_str(),
           Narrow(driverName).c_str(), Narrow(port).c_str(), makeDefault ? ", the default printer" : "");
    return 0;
}

QuillCommand cmd("install", "install the driver and add a printer on a Standard TCP/IP port", Run);

}  // namespace

// The install command as a function, for commands that install a printer
// first (quill print on a system without printers).
int QuillRunInstall(const std::vector<std::string>& args) { return Run(args); }
