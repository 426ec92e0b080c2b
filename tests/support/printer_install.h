// The test printer on the driver's modules: the driver record, a Standard
// TCP/IP port and the printer on it, opened with all access. The callers put
// the modules and the model data file into the driver folder first.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// The driver folder C:\Windows\System32\spool\drivers\x64\3.
std::u16string TestDriverDirW();

// A driver record and the port its printer is put on.
struct TestDriver {
    std::u16string name;
    std::u16string driverPath, dataFile, configFile;  // as the driver record holds them
    std::u16string portName = u"IP_192.0.2.10", portAddress = u"192.0.2.10";
    DWORD portNumber = 0;
    std::u16string datatype;  // empty: none given
};

// Adds the driver record, its Standard TCP/IP port and the printer on them;
// with phPrinter, the printer is opened with all access into it.
::testing::AssertionResult InstallPrinterOnDriver(const TestDriver& driver, const std::u16string& printerName,
                                                  HANDLE* phPrinter = nullptr);

// Installs the driver "ZEV Quillstream Test QRIX" with dataFileName (a file
// in the driver folder) as its data file, the port IP_192.0.2.10 and the
// printer printerName on it; *phPrinter is the printer opened with all access.
::testing::AssertionResult InstallTestPrinter(const std::u16string& dataFileName, const std::u16string& printerName,
                                              HANDLE* phPrinter);
