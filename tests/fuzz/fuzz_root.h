// Shared by the fuzz targets that need the platform's state: a system root of
// the fuzzing process's own (another fuzzer process must not see its files
// change), removed at exit, and a printer of the K4A40 installed in it with
// the modules and model data the fuzz build made.
#pragma once

#include <windows.h>

#include <quillctl/root.h>
#include <quillctl/spooler.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

inline std::string& FuzzRootPath() {
    static std::string path;
    return path;
}

inline void RemoveFuzzRoot() {
    std::error_code ec;
    if (!FuzzRootPath().empty()) std::filesystem::remove_all(FuzzRootPath(), ec);
}

// Makes and selects the root; aborts when it cannot.
inline const std::string& MakeFuzzRoot(const char* tag) {
    std::string root =
        (std::filesystem::temp_directory_path() / (std::string("quill-fuzz-") + tag + "-XXXXXX")).string();
    if (mkdtemp(root.data()) == nullptr) abort();
    FuzzRootPath() = root;  // before atexit, so the path outlives RemoveFuzzRoot
    atexit(RemoveFuzzRoot);
    QuillSetSystemRoot(root.c_str());
    return FuzzRootPath();
}

inline const char16_t kFuzzPrinter[] = u"ZEV Quillstream K4A40 QRIX";

// Copies the built modules (placeholders where one is not built) and the
// K4A40 model data into the driver folder and adds the printer on a TCP/IP
// port. The printer-interface module is a placeholder: no printer event runs.
inline bool InstallFuzzPrinter() {
    namespace fs = std::filesystem;
    const std::string dir = FuzzRootPath() + "/drive_c/Windows/System32/spool/drivers/x64/3";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string build = QUILL_BINARY_DIR;
    fs::copy_file(build + "/models/QVK4A40.QMD", dir + "/QVK4A40.QMD", fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    for (const char* m : {"qv7TK4d", "qv7TK4J", "qv7TK4E"}) {
        fs::copy_file(build + "/modules/" + m + ".so", dir + "/" + m + ".so", fs::copy_options::overwrite_existing, ec);
        if (ec) std::ofstream(dir + "/" + m + ".so").put('\0');
    }
    std::ofstream(dir + "/qv7TK4u.so").put('\0');
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    std::u16string name = kFuzzPrinter, env = u"Windows x64", driverPath = folder + u"qv7TK4d.dll",
                   config = folder + u"qv7TK4u.dll", data = folder + u"QVK4A40.QMD";
    DRIVER_INFO_3W di = {};
    di.cVersion = 3;
    di.pName = name.data();
    di.pEnvironment = env.data();
    di.pDriverPath = driverPath.data();
    di.pDataFile = data.data();
    di.pConfigFile = config.data();
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) return false;
    if (!QuillSpoolerAddTcpPort(u"IP_192.0.2.10", u"192.0.2.10", 0)) return false;
    std::u16string port = u"IP_192.0.2.10", processor = u"winprint", datatype = u"RAW";
    PRINTER_INFO_2W pi = {};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    pi.pPrintProcessor = processor.data();
    pi.pDatatype = datatype.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (h == nullptr) return false;
    ClosePrinter(h);
    return true;
}
