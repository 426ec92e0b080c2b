// Ports: the Standard TCP/IP ports EnumPortsW lists and the address the port
// monitor answers through XcvDataW.
#include "spooler_fixture.h"

namespace {

TEST_F(SpoolerTest, EnumPortsListsEachPrintersTcpPortWithItsMonitor) {
    ClosePrinter(AddTestPrinter(u"A", u"10.0.0.7"));
    ClosePrinter(AddTestPrinter(u"B", u"printer.example"));
    DWORD need = 0, count = 0;
    // The sizing call has to fail: with a null buffer of zero bytes it yields nothing but the byte
    // count in `need`, which sizes the real buffer.
    EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &need, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(EnumPortsW(nullptr, 2, buf.data(), need, &need, &count));
    ASSERT_EQ(count, 2u);
    auto* p = reinterpret_cast<PORT_INFO_2W*>(buf.data());
    // A port's name is "IP_" followed by the address the printer was given, whether that is a
    // number or a host name.
    EXPECT_EQ(std::u16string(p[0].pPortName), u"IP_10.0.0.7");
    EXPECT_EQ(std::u16string(p[1].pPortName), u"IP_printer.example");
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ(std::u16string(p[i].pMonitorName), u"TCPMON.DLL") << "port " << i;
        EXPECT_EQ(std::u16string(p[i].pDescription), u"Standard TCP/IP Port") << "port " << i;
        EXPECT_TRUE(p[i].fPortType & PORT_TYPE_WRITE);
    }
}

TEST_F(SpoolerTest, TcpPortsAreAlsoInTheMonitorsRegistryKey) {
    ClosePrinter(AddTestPrinter(u"A", u"10.0.0.7"));
    HKEY hk = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\IP_10.0.0.7",
                      0, KEY_READ, &hk),
        ERROR_SUCCESS);
    // The size goes in as bytes, 128 for these 64 units, and the zero fill keeps the text
    // terminated.
    char16_t host[64] = {};
    DWORD type = 0, cb = sizeof host;
    EXPECT_EQ(RegQueryValueExW(hk, u"HostName", nullptr, &type, reinterpret_cast<BYTE*>(host), &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(host), u"10.0.0.7");
    RegCloseKey(hk);
}

TEST_F(SpoolerTest, XcvDataAnswersThePortsAddress) {
    ClosePrinter(AddTestPrinter(u"A", u"192.168.10.20"));
    // A leading comma marks a port name here; it can't clash with a printer, since AddPrinterW
    // refuses names with a comma.
    HANDLE x = Open(u",XcvPort IP_192.168.10.20", 0);
    ASSERT_NE(x, nullptr);
    BYTE out[260] = {};
    DWORD need = 0, status = 99;
    ASSERT_TRUE(XcvDataW(x, u"IPAddress", nullptr, 0, out, 4, &need, &status));
    EXPECT_EQ(status, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(need, (13u + 1) * 2);
    ASSERT_TRUE(XcvDataW(x, u"IPAddress", nullptr, 0, out, sizeof out, &need, &status));
    EXPECT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"192.168.10.20");
    ASSERT_TRUE(XcvDataW(x, u"NoSuchQuery", nullptr, 0, out, sizeof out, &need, &status));
    EXPECT_EQ(status, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ClosePrinter(x);

    // No printer was added with this address, so there is no such port to open.
    HANDLE none = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u",XcvPort IP_1.2.3.4"), &none, nullptr));
    HANDLE printer = Open(u"A", 0);
    EXPECT_FALSE(XcvDataW(printer, u"IPAddress", nullptr, 0, out, sizeof out, &need, &status))
        << "a printer handle is no port handle";
    ClosePrinter(printer);
}

}  // namespace
