// A system root with one test driver installed and a helper that adds printers
// on Standard TCP/IP ports: what every spooler test starts from.
#pragma once

#include <quillctl/spooler.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "kernel/text.h"
#include "system_root.h"

inline constexpr char16_t kTestDriver[] = u"ZEV Quillstream K4A40 QRIX";

class SpoolerTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        // The module files must exist for AddPrinterDriverW; their contents do not matter here.
        for (const char16_t* f : {u"qv7TK4d.so", u"qv7TK4u.so"}) WriteDriverFile(f, "module");
        DRIVER_INFO_3W di = {};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(kTestDriver);
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"qv7TK4d.dll");
        di.pDataFile = const_cast<LPWSTR>(u"QVK4A40.QMD");
        di.pConfigFile = const_cast<LPWSTR>(u"qv7TK4u.dll");
        di.pDependentFiles = const_cast<LPWSTR>(u"qv7TK4J.dll\0qv7TK4E.dll\0");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
    }

    // Writes a file into the driver folder C:\Windows\System32\spool\drivers\x64\3.
    void WriteDriverFile(const char16_t* name, const std::string& content) {
        DWORD need = 0;
        GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need);
        std::vector<BYTE> buf(need);
        ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), need, &need));
        std::u16string path = std::u16string(reinterpret_cast<LPWSTR>(buf.data())) + u"\\3\\" + name;
        std::string posix;
        ASSERT_TRUE(QuillMapWindowsPath(path.c_str(), &posix, true));
        std::ofstream(posix, std::ios::binary) << content;
    }

    // Adds a printer on the port IP_<address>; answers its handle (all access).
    HANDLE AddTestPrinter(const char16_t* name, const char16_t* address = u"127.0.0.1", DWORD attributes = 0,
                          const DEVMODEW* devmode = nullptr) {
        std::u16string port = std::u16string(u"IP_") + address;
        EXPECT_TRUE(QuillSpoolerAddTcpPort(port.c_str(), address, 9100));
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = const_cast<LPWSTR>(name);
        pi.pPortName = port.data();
        pi.pDriverName = const_cast<LPWSTR>(kTestDriver);
        pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
        pi.pDatatype = const_cast<LPWSTR>(u"RAW");
        pi.Attributes = attributes;
        pi.pDevMode = const_cast<LPDEVMODEW>(devmode);
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        EXPECT_NE(h, nullptr) << "AddPrinterW: " << GetLastError();
        return h;
    }

    static HANDLE Open(const char16_t* name, DWORD access) {
        PRINTER_DEFAULTSW def = {nullptr, nullptr, access};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, access ? &def : nullptr)) << GetLastError();
        return h;
    }
};

// The size a two-call query asks for, after checking that the first call
// fails as it must.
template <class Call>
DWORD SizeOf(Call call) {
    DWORD need = 0;
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    return need;
}
