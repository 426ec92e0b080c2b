// A printer installed through the spooler for the devmode, resolver and
// overlay tests: the driver folder with a model data file and the language
// modules, the driver, a Standard TCP/IP port and the printer, opened and with
// its model data acquired. Each test gets it in a fresh system root.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "devmode.h"
#include "model_data.h"
#include "system_root.h"

class DevmodePrinterTest : public SystemRootTest {
public:
    // The driver folder (Windows and POSIX forms).
    static std::u16string DriverDirW();
    static std::string DriverDir();

protected:
    void TearDown() override;

    // Installs the printer with the model data file at modelPath (a POSIX
    // path) installed as dataFileName, opens it and acquires its model data.
    ::testing::AssertionResult InstallPrinter(const std::string& modelPath, const std::u16string& dataFileName,
                                              const std::u16string& printerName = u"Test Printer");
    // The printer with a model data file written from a UTF-8 fixture under
    // tests/settings/fixtures/devmode (converted to UTF-16LE as installed).
    // Each edit replaces the first occurrence of its first text by its second.
    ::testing::AssertionResult InstallFixtureModel(const std::string& fixture,
                                                   const std::vector<std::pair<std::string, std::string>>& edits = {});
    // The installed model K4A20, K4A40 or K4A60 from the repository's models folder.
    ::testing::AssertionResult InstallModel(const std::string& model);

    // The printer's default devmode (PRINTER_INFO_2 pDevMode).
    ::testing::AssertionResult SetPrinterDevmode(const DEVMODEW* pdm);
    // A form added to the spooler's list (sizes in micrometres); its 1-based position.
    DWORD AddSpoolerForm(const std::u16string& name, LONG width, LONG length);
    // A REG_BINARY/REG_MULTI_SZ printer-data value.
    ::testing::AssertionResult PutPrinterData(const std::u16string& name, DWORD type, const void* data, DWORD cb);
    // 1-based position of a form by name in the spooler's list; 0 when absent.
    DWORD FormPosition(const std::u16string& name);

    // A devmode with the driver's defaults for this printer.
    DRVDEVMODE Defaults();

    HANDLE m_hPrinter = nullptr;
    MODELDATA* m_pModel = nullptr;
    // Install the built interface module, so the spooler runs its printer
    // events and answers DeviceCapabilitiesW through it.
    bool m_bRealInterfaceModule = false;
};

// Text helpers for messages.
std::string Utf8(const char16_t* s);
