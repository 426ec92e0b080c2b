// The test printer on the driver's modules.
#include "printer_install.h"

#include <quillctl/spooler.h>

// Registers a driver, a port and a printer through the spooler calls, in that order because the
// printer record names the other two. One installer takes the full record from its caller; the
// other fills in a fixed driver under the driver folder and delegates to it. The first failing
// step ends the work with an assertion failure, and what earlier steps added stays in place.
std::u16string TestDriverDirW() { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"; }

::testing::AssertionResult InstallPrinterOnDriver(const TestDriver& driver, const std::u16string& printerName,
                                                  HANDLE* phPrinter) {
    // The spooler structures hold non-const string pointers, so they point into local copies that
    // must outlive the calls below.
    TestDriver d = driver;
    std::u16string env = u"Windows x64";
    DRIVER_INFO_3W di = {};
    di.cVersion = 3;
    di.pName = d.name.data();
    di.pEnvironment = env.data();
    di.pDriverPath = d.driverPath.data();
    di.pDataFile = d.dataFile.data();
    di.pConfigFile = d.configFile.data();
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
        return ::testing::AssertionFailure() << "AddPrinterDriverW failed, error " << GetLastError();
    }
    if (!QuillSpoolerAddTcpPort(d.portName.c_str(), d.portAddress.c_str(), d.portNumber)) {
        return ::testing::AssertionFailure() << "cannot add the TCP/IP port";
    }
    std::u16string name = printerName;
    std::u16string processor = u"winprint";
    PRINTER_INFO_2W pi = {};
    pi.pPrinterName = name.data();
    pi.pPortName = d.portName.data();
    pi.pDriverName = d.name.data();
    pi.pPrintProcessor = processor.data();
    pi.pDatatype = d.datatype.empty() ? nullptr : d.datatype.data();
    HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (hAdded == nullptr) {
        return ::testing::AssertionFailure() << "AddPrinterW failed, error " << GetLastError();
    }
    // This handle only shows that the printer was added; the caller's handle is opened anew below
    // with an explicit access mask.
    ClosePrinter(hAdded);
    if (phPrinter == nullptr) return ::testing::AssertionSuccess();
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    if (!OpenPrinterW(name.data(), phPrinter, &defaults)) {
        return ::testing::AssertionFailure() << "OpenPrinterW failed, error " << GetLastError();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult InstallTestPrinter(const std::u16string& dataFileName, const std::u16string& printerName,
                                              HANDLE* phPrinter) {
    // Port and datatype keep their TestDriver defaults, so pDatatype goes in as null.
    TestDriver d;
    d.name = u"ZEV Quillstream Test QRIX";
    d.driverPath = TestDriverDirW() + u"\\qv7TK4d.dll";
    d.configFile = TestDriverDirW() + u"\\qv7TK4u.dll";
    d.dataFile = TestDriverDirW() + u"\\" + dataFileName;
    return InstallPrinterOnDriver(d, printerName, phPrinter);
}
