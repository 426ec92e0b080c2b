// The test printer on the driver's modules.
#include "printer_install.h"

#include <quillctl/spooler.h>

std::u16string TestDriverDirW() { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"; }

::testing::AssertionResult InstallTestPrinter(const std::u16string& dataFileName, const std::u16string& printerName,
                                              HANDLE* phPrinter)
{
    std::u16string driverName = u"ZEV Quillstream Test QRIX";
    std::u16string env = u"Windows x64";
    std::u16string driverPath = TestDriverDirW() + u"\\qv7TK4d.dll";
    std::u16string configPath = TestDriverDirW() + u"\\qv7TK4u.dll";
    std::u16string dataPath = TestDriverDirW() + u"\\" + dataFileName;
    DRIVER_INFO_3W di = {};
    di.cVersion = 3;
    di.pName = driverName.data();
    di.pEnvironment = env.data();
    di.pDriverPath = driverPath.data();
    di.pDataFile = dataPath.data();
    di.pConfigFile = configPath.data();
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
        return ::testing::AssertionFailure() << "AddPrinterDriverW failed, error " << GetLastError();
    }
    if (!QuillSpoolerAddTcpPort(u"IP_192.0.2.10", u"192.0.2.10", 0)) {
        return ::testing::AssertionFailure() << "cannot add the TCP/IP port";
    }
    std::u16string name = printerName;
    std::u16string port = u"IP_192.0.2.10";
    std::u16string processor = u"winprint";
    PRINTER_INFO_2W pi = {};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driverName.data();
    pi.pPrintProcessor = processor.data();
    HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (hAdded == nullptr) {
        return ::testing::AssertionFailure() << "AddPrinterW failed, error " << GetLastError();
    }
    ClosePrinter(hAdded);
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    if (!OpenPrinterW(name.data(), phPrinter, &defaults)) {
        return ::testing::AssertionFailure() << "OpenPrinterW failed, error " << GetLastError();
    }
    return ::testing::AssertionSuccess();
}
