// The interface module's test printer: an installed model, optionally with the
// built interface module as the printer's configuration module (so the
// spooler runs its printer events and answers DeviceCapabilitiesW through it),
// and that module loaded for its resources.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "devmode_printer_fixture.h"

class UiPrinterTest : public DevmodePrinterTest {
protected:
    void TearDown() override;

    // Installs the model K4A20, K4A40 or K4A60; with bInterfaceModule the
    // printer's configuration module is the built interface module.
    ::testing::AssertionResult InstallUiModel(const std::string& model, bool bInterfaceModule);

    // A printer-data value's bytes; empty (and *pbFound FALSE) when missing.
    std::vector<BYTE> PrinterData(const std::u16string& name, BOOL* pbFound = nullptr, DWORD* pdwType = nullptr);
    // A printer-data DWORD; -1 when missing or of another size.
    long long PrinterDword(const std::u16string& name);
    BOOL PutDword(const std::u16string& name, DWORD value);
    BOOL DeleteData(const std::u16string& name);

    // The current user's key of the printer (Software\ZEV\STAMP\<name>), created.
    HKEY UserKey();

    // The names written to printer data since the log was started.
    static std::vector<std::u16string> LoggedWrites();

    // The user-interface language through the user's "Locale" value.
    static void SetUiLocale(const char16_t* hexLocale);

    std::u16string m_printerName;
    HMODULE m_hInterface = nullptr;
};

std::string Hex(const std::vector<BYTE>& bytes);

// A form overlay at C:\forms\NAME.tq2 of the test's system root: A4
// portrait, standard margins, asking for the tray with the given code.
void WriteA4Overlay(const std::string& name, DWORD dwTrayCode);
// The current user's "Locale" value (e.g. u"411"), which picks the language module.
void SetUserLocaleValue(const char16_t* hexLocale);
