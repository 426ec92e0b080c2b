// A system root with files written through the Windows file functions and
// printers whose drivers name chosen data files: what the model data, form and
// companion-name tests start from.
#pragma once

#include <quillctl/spooler.h>
#include <windows.h>

#include <string>
#include <vector>

#include "model_test_util.h"
#include "system_root.h"

inline constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

class ModelFilesTest : public SystemRootTest {
protected:
    // Writes bytes to a Windows path (folders are made as needed).
    static void PutFile(const std::u16string& path, const std::string& bytes) {
        for (size_t i = 3; i < path.size(); i++)
            if (path[i] == u'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot create " << U8(path);
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
        CloseHandle(h);
    }

    static std::string FileBytes(const std::u16string& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::string();
        std::string out(GetFileSize(h, nullptr), '\0');
        DWORD n = 0;
        if (!out.empty()) ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
        CloseHandle(h);
        return out;
    }

    // Sets a file's last-write time to seconds after 2024-01-01 00:00 UTC.
    static void SetWriteTime(const std::u16string& path, int seconds) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << U8(path);
        ULONGLONG t = 133485408000000000ull + static_cast<ULONGLONG>(seconds) * 10000000ull;
        FILETIME ft = {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
        CloseHandle(h);
    }

    static std::u16string InDriverFolder(const char16_t* name) { return std::u16string(kDriverFolder) + u"\\" + name; }
};

class ModelPrinterTest : public ModelFilesTest {
protected:
    void SetUp() override {
        ModelFilesTest::SetUp();
        // AddPrinterDriverW wants the module files in place; their content does not matter.
        PutFile(InDriverFolder(u"qv7TK4d.so"), "module");
        PutFile(InDriverFolder(u"qv7TK4u.so"), "module");
        ASSERT_TRUE(QuillSpoolerAddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100));
    }
    void TearDown() override {
        for (HANDLE h : m_printers) ClosePrinter(h);
        ModelFilesTest::TearDown();
    }

    // Installs a driver whose data file is dataFile (a name in the driver folder).
    void InstallDriver(const char16_t* driverName, const char16_t* dataFile,
                       const char16_t* driverPath = u"qv7TK4d.dll") {
        DRIVER_INFO_2W di = {};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(driverName);
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(driverPath);
        di.pDataFile = const_cast<LPWSTR>(dataFile);
        di.pConfigFile = const_cast<LPWSTR>(u"qv7TK4u.dll");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di)))
            << "AddPrinterDriverW " << GetLastError();
    }

    // A printer on the driver; the handle is closed after the test.
    HANDLE InstallPrinter(const char16_t* name, const char16_t* driverName) {
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = const_cast<LPWSTR>(name);
        pi.pPortName = const_cast<LPWSTR>(u"IP_127.0.0.1");
        pi.pDriverName = const_cast<LPWSTR>(driverName);
        pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
        pi.pDatatype = const_cast<LPWSTR>(u"RAW");
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        EXPECT_NE(h, nullptr) << "AddPrinterW " << GetLastError();
        if (h) m_printers.push_back(h);
        return h;
    }

private:
    std::vector<HANDLE> m_printers;
};
