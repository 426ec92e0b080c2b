// The device sheet of an installed printer worked by the scripted user: the
// sheet opened through the spooler (PrinterProperties), its pages picked by
// their tabs, the dialogs its buttons open, list rows chosen with the mouse
// and the keys, and what the document side then gets.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "devmode.h"
#include "ui_printer_fixture.h"

class DeviceSheetTest : public UiPrinterTest {
protected:
    void SetUp() override;

    // Opens the device sheet on hPrinter (the test's handle when null), runs
    // fn on it and presses OK (or Cancel). PrinterProperties' answer.
    BOOL RunDeviceSheet(const std::function<void(HWND hSheet)>& fn, bool fOk = true, HANDLE hPrinter = nullptr);
    // The printer opened with the rights of a user (no administer right).
    HANDLE OpenAsUser();
    // The devmode an application gets from DocumentPropertiesW.
    DRVDEVMODE DocumentDefaults();

    // The page with this tab text made current; its window.
    static HWND ShowPage(HWND hSheet, const char16_t* pszTab);
    // Clicks the button of the owner and runs fn in the dialog it opens.
    // FALSE when no dialog waited.
    static BOOL OpenDialog(HWND hOwner, int idButton, const std::function<void(HWND hDlg)>& fn);
    // Picks the item whose text begins with pszPrefix in a list or combo box.
    static BOOL PickStartingWith(HWND hControl, const char16_t* pszPrefix);
    // Row i of a list view chosen: a click on the first row, then the down key.
    static void ChooseListRow(HWND hList, int iRow);
    // The row of a list view whose first column is pszKey; -1 when none.
    static int FindListRow(HWND hList, const char16_t* pszKey);
    static std::u16string ListText(HWND hList, int iRow, int iColumn);
    static std::u16string Text(HWND hDlg, int id);
    // The texts of the message boxes shown since the count was first.
    static std::u16string MessageText(int index);
};
