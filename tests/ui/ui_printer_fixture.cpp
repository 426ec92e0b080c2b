// The interface module's test printer.
#include "ui_printer_fixture.h"

#include <quillctl/spooler.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "form_overlay.h"
#include "interface_module.h"
#include "kernel/paths.h"

// Installs a model's test printer with or without the interface module, then lets tests read,
// write and delete its printer data and prepare a user locale or a form overlay file.
// InstallUiModel has to run first: it sets m_printerName, which UserKey builds its registry path
// from, and puts the loaded module's handle in g_hInterfaceModule. The printer-data methods work
// on m_hPrinter, which comes from the base fixture. TearDown clears the global handle before it
// frees the module, so no resource is looked up through a module that is gone.
void UiPrinterTest::TearDown() {
    QuillSpoolerLogDataWrites(FALSE);
    g_hInterfaceModule = nullptr;
    if (m_hInterface != nullptr) {
        FreeLibrary(m_hInterface);
        m_hInterface = nullptr;
    }
    DevmodePrinterTest::TearDown();
}

::testing::AssertionResult UiPrinterTest::InstallUiModel(const std::string& model, bool bInterfaceModule) {
    m_bRealInterfaceModule = bInterfaceModule;
    ::testing::AssertionResult installed = InstallModel(model);
    if (!installed) return installed;
    // Widens the model name char by char, which is right for ASCII names such as K4A40.
    m_printerName = u"ZEV Quillstream " + std::u16string(model.begin(), model.end()) + u" QRIX";
    // The module's resources (the default tables) are read through its handle.
    if (bInterfaceModule) {
        std::u16string path = DriverDirW() + u"\\qv7TK4u.dll";
        m_hInterface = LoadLibraryW(path.c_str());
        if (m_hInterface == nullptr) return ::testing::AssertionFailure() << "the interface module does not load";
        g_hInterfaceModule = m_hInterface;
    }
    return ::testing::AssertionSuccess();
}

std::vector<BYTE> UiPrinterTest::PrinterData(const std::u16string& name, BOOL* pbFound, DWORD* pdwType) {
    std::u16string n = name;
    DWORD dwType = 0, cbNeeded = 0;
    // With no buffer this call just asks for the size, so ERROR_MORE_DATA also means the value
    // exists. A value of zero bytes is found but gives an empty vector.
    DWORD err = GetPrinterDataW(m_hPrinter, n.data(), &dwType, nullptr, 0, &cbNeeded);
    std::vector<BYTE> data;
    BOOL bFound = err == ERROR_SUCCESS || err == ERROR_MORE_DATA;
    if (bFound && cbNeeded > 0) {
        data.resize(cbNeeded);
        // If the second read fails, the zero-filled buffer is dropped and the value reported as
        // missing, so a caller never takes the zeros for data.
        if (GetPrinterDataW(m_hPrinter, n.data(), &dwType, data.data(), cbNeeded, &cbNeeded) != ERROR_SUCCESS) {
            data.clear();
            bFound = FALSE;
        }
    }
    if (pbFound != nullptr) *pbFound = bFound;
    if (pdwType != nullptr) *pdwType = dwType;
    return data;
}

long long UiPrinterTest::PrinterDword(const std::u16string& name) {
    BOOL bFound = FALSE;
    std::vector<BYTE> data = PrinterData(name, &bFound);
    if (!bFound || data.size() != 4) return -1;
    // The bytes are little-endian. The top byte is widened before its shift so that large values
    // stay positive: FF FF FF FF gives 4294967295 and not the -1 that means missing.
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<long long>(data[3]) << 24);
}

BOOL UiPrinterTest::PutDword(const std::u16string& name, DWORD value) {
    std::u16string n = name;
    return SetPrinterDataW(m_hPrinter, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

BOOL UiPrinterTest::DeleteData(const std::u16string& name) {
    std::u16string n = name;
    return DeletePrinterDataW(m_hPrinter, n.data()) == ERROR_SUCCESS;
}

HKEY UiPrinterTest::UserKey() {
    std::u16string path = u"Software\\ZEV\\STAMP\\" + m_printerName;
    HKEY hKey = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns the
    // key. The caller closes the key.
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr),
        ERROR_SUCCESS);
    return hKey;
}

std::vector<std::u16string> UiPrinterTest::LoggedWrites() {
    std::vector<std::u16string> names;
    for (size_t i = 0; i < QuillSpoolerDataWriteCount(); ++i) names.push_back(QuillSpoolerDataWriteName(i));
    return names;
}

void UiPrinterTest::SetUiLocale(const char16_t* hexLocale) { SetUserLocaleValue(hexLocale); }

void SetUserLocaleValue(const char16_t* hexLocale) {
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &hKey, nullptr),
              ERROR_SUCCESS);
    // REG_SZ data is counted in bytes with its terminating null: u"411" gives (3 + 1) * 2 = 8.
    const DWORD cb = static_cast<DWORD>((std::u16string(hexLocale).size() + 1) * sizeof(char16_t));
    RegSetValueExW(hKey, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(hexLocale), cb);
    RegCloseKey(hKey);
}

std::string Hex(const std::vector<BYTE>& bytes) {
    std::string out;
    char buf[4];
    for (BYTE b : bytes) {
        snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

void WriteA4Overlay(const std::string& name, DWORD dwTrayCode) {
    std::filesystem::create_directories(QuillDriveRoot() + "/forms");
    std::string bytes(256, '\0');
    const char kTag[] = "ZEV TX-PLATEN Form Object\n";
    // Copies the tag without its terminating null; the rest of the 256 bytes stay zero until set
    // below.
    std::memcpy(bytes.data(), kTag, sizeof(kTag) - 1);
    auto put32 = [&](size_t off, DWORD v) {
        // Lowest byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(112, OVERLAYLANG_QRIXLEVEL2);
    put32(132, dwTrayCode);
    put32(136, OVERLAYPAPER_A4);
    put32(152, OVERLAYPAPER_A4);
    bytes[148] = bytes[164] = OVERLAYORIENT_PORTRAIT;
    bytes[217] = OVERLAYMARGIN_STANDARD;
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(QuillDriveRoot() + "/forms/" + name + ".tq2", std::ios::binary).write(bytes.data(), 256);
}
