// The device sheet of an installed printer worked by the scripted user.
#include "device_sheet_fixture.h"

#include <commctrl.h>
#include <prsht.h>
#include <quillctl/user.h>
#include <winspool.h>

#include <memory>

// Works the device sheet with scripted input, because PrinterProperties and the dialogs it leads
// to are modal and hold the caller until they close. RunDeviceSheet and OpenDialog therefore queue
// their callback before they start the modal call, and the callback runs while the window is up.
// The page, list and text helpers are meant for use inside such callbacks. SetUp selects locale
// 409, U.S. English, which matters wherever tabs and items are found by their text.
void DeviceSheetTest::SetUp() {
    UiPrinterTest::SetUp();
    SetUiLocale(u"409");
}

BOOL DeviceSheetTest::RunDeviceSheet(const std::function<void(HWND)>& fn, bool fOk, HANDLE hPrinter) {
    QuillUserWhenModal([fn, fOk](HWND hSheet) {
        fn(hSheet);
        QuillUserClick(QuillUserFind(hSheet, u"Button", fOk ? IDOK : IDCANCEL, nullptr));
    });
    return PrinterProperties(nullptr, hPrinter != nullptr ? hPrinter : m_hPrinter);
}

// The caller owns the handle and closes it with ClosePrinter; null means the printer could not be
// opened.
HANDLE DeviceSheetTest::OpenAsUser() {
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    HANDLE h = nullptr;
    return OpenPrinterW(m_printerName.data(), &h, &defaults) ? h : nullptr;
}

DRVDEVMODE DeviceSheetTest::DocumentDefaults() {
    DRVDEVMODE dm = {};
    // DM_OUT_BUFFER without a prompt flag fills the buffer and shows no dialog. A failure is
    // recorded but does not stop the test.
    EXPECT_EQ(DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &dm.dm, nullptr, DM_OUT_BUFFER), IDOK);
    return dm;
}

HWND DeviceSheetTest::ShowPage(HWND hSheet, const char16_t* pszTab) {
    HWND hTabs = QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr);
    EXPECT_TRUE(QuillUserPick(hTabs, pszTab)) << "no tab " << Utf8(pszTab);
    // Asked for only after the tab is picked, since the current page changes with it. If the tab
    // is missing, this is the page that was already showing.
    return PropSheet_GetCurrentPageHwnd(hSheet);
}

BOOL DeviceSheetTest::OpenDialog(HWND hOwner, int idButton, const std::function<void(HWND)>& fn) {
    // Shared with the queued callback, which can outlive this call when no dialog opens; a
    // reference to a local would then dangle.
    auto opened = std::make_shared<bool>(false);
    QuillUserWhenModal([fn, opened](HWND hDlg) {
        *opened = true;
        fn(hDlg);
        // Closes a dialog that fn left open, as the click below would otherwise not return.
        if (!QuillUserDialogEnded(hDlg)) QuillUserKey(VK_ESCAPE, 0);
    });
    QuillUserClick(GetDlgItem(hOwner, idButton));
    return *opened;
}

BOOL DeviceSheetTest::PickStartingWith(HWND hControl, const char16_t* pszPrefix) {
    WCHAR szClass[32] = {};
    GetClassNameW(hControl, szClass, 32);
    const bool fCombo = std::u16string(szClass) == u"ComboBox";
    const UINT uCount = fCombo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT uText = fCombo ? CB_GETLBTEXT : LB_GETTEXT;
    const LRESULT n = SendMessageW(hControl, uCount, 0, 0);
    const std::u16string prefix = pszPrefix;
    for (LRESULT i = 0; i < n; ++i) {
        WCHAR sz[512] = {};
        SendMessageW(hControl, uText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
        // Picks by the item's full text, and the first match wins.
        if (std::u16string(sz).compare(0, prefix.size(), prefix) == 0) return QuillUserPick(hControl, sz);
    }
    return FALSE;
}

void DeviceSheetTest::ChooseListRow(HWND hList, int iRow) {
    // Rows count from 0: for iRow 2, the click takes row 0 and two down keys move on to row 2.
    QuillUserClickAt(hList, 20, 19 + 8);
    for (int i = 0; i < iRow; ++i) QuillUserKey(VK_DOWN, 0);
}

int DeviceSheetTest::FindListRow(HWND hList, const char16_t* pszKey) {
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING;
    find.psz = pszKey;
    // A start index of -1 searches from the first row.
    return static_cast<int>(
        SendMessageW(hList, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

std::u16string DeviceSheetTest::ListText(HWND hList, int iRow, int iColumn) {
    WCHAR sz[256] = {};
    LVITEMW item = {};
    item.iSubItem = iColumn;
    item.pszText = sz;
    item.cchTextMax = 256;
    SendMessageW(hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(iRow), reinterpret_cast<LPARAM>(&item));
    return sz;
}

std::u16string DeviceSheetTest::Text(HWND hDlg, int id) {
    WCHAR sz[512] = {};
    GetDlgItemTextW(hDlg, id, sz, 512);
    return sz;
}

std::u16string DeviceSheetTest::MessageText(int index) {
    WCHAR text[512] = {}, caption[128] = {};
    UINT type = 0;
    // A missing message box gives the same empty text as a box without text.
    if (!QuillUserMessageBoxInfo(index, text, 512, caption, 128, &type)) return u"";
    return text;
}
