// The document and device sheets of the interface module, opened through the
// spooler as an application opens them: their pages, OK and Cancel, the
// answers without a sheet, and a refused page that leaves the pages' context
// alive until they are released.
#include <commctrl.h>
#include <compstui.h>
#include <quillctl/spooler.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <cstring>
#include <string>
#include <vector>

#include "property_pages.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"

namespace {

// Each test queues its callback with QuillUserWhenModal before it opens a sheet, because the
// opening call blocks in the sheet's modal loop. The callback reads what it needs, clicks OK or
// Cancel to end that loop, and leaves the results in captured locals that are checked once the
// call has returned.
class PropertySheetTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        // The pattern makes any write to the buffer visible. With zeros, a call that wrongly
        // stored zeros would look like one that stored nothing.
        memset(&m_out, 0xAB, sizeof m_out);
    }

    LONG ShowDocumentSheet(DWORD fMode = DM_IN_PROMPT | DM_OUT_BUFFER) {
        // No input settings are passed, so with the default mode the sheet is shown and its result
        // lands in m_out.
        return DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, nullptr, fMode);
    }

    HANDLE OpenAsUser() {
        // Asks for no more than the right to print. A failed open gives null, and the caller has
        // to close the handle.
        PRINTER_DEFAULTSW defaults = {};
        defaults.DesiredAccess = PRINTER_ACCESS_USE;
        HANDLE h = nullptr;
        return OpenPrinterW(m_printerName.data(), &h, &defaults) ? h : nullptr;
    }

    // The calls take the address of the public part, but they fill the private part behind it as
    // well, so the buffer must be the whole DRVDEVMODE.
    DRVDEVMODE m_out;
};

// What a page does for a change: the working copy edited, the sheet told.
void ChangeCopies(HWND hSheet, short copies) {
    HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    ASSERT_NE(pCtx, nullptr);
    // Checked before the write below, so that a wrong pointer fails the test instead of changing
    // foreign memory. A failed ASSERT leaves just this helper; the calling callback goes on and
    // still closes the sheet.
    ASSERT_EQ(pCtx->pSheet->dwMagic, SHEETSTATE_MAGIC);
    pCtx->pSheet->dmWorking.dm.dmCopies = copies;
    SendMessageW(hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

TEST_F(PropertySheetTest, TheDocumentSheetHasItsFivePagesAndHandsTheChangeBackOnOk) {
    struct Seen {
        std::vector<std::u16string> tabs;
        std::u16string caption, notice;
        DWORD flags = 0;
    } seen;
    // The tab texts, caption and context flags exist only while the sheet is up, so they are
    // copied out before the click on OK.
    QuillUserWhenModal([&seen](HWND hSheet) {
        seen.tabs = QuillUserTabTexts(hSheet);
        WCHAR sz[128] = {};
        GetWindowTextW(hSheet, sz, 128);
        seen.caption = sz;
        HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
        // The first page is the basic page: its zoom caption names the paper.
        GetDlgItemTextW(hPage, 3838, sz, 128);
        seen.notice = sz;
        seen.flags = PageContextOf(hPage)->pSheet->dwFlags;
        ChangeCopies(hSheet, 5);
        QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
    });
    EXPECT_EQ(ShowDocumentSheet(), IDOK);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
    EXPECT_EQ(seen.tabs, (std::vector<std::u16string>{u"Basic", u"Paper", u"Image Adjustment", u"Stamps and Overlays",
                                                      u"Details"}));
    EXPECT_EQ(seen.caption.rfind(m_printerName, 0), 0u) << "the title starts with the printer's name";
    EXPECT_EQ(seen.notice, u"A4 (100%)");
    // Compared as a whole, so a stray SHEET_DEVICE or a missing right would both show.
    EXPECT_EQ(seen.flags, static_cast<DWORD>(SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DOCUMENT));
    EXPECT_EQ(m_out.dm.dmCopies, 5);
    // dmSize covers the public structure alone and dmDriverExtra the rest; together they give
    // sizeof(DRVDEVMODE), the size that a call without buffers returns.
    EXPECT_EQ(m_out.dm.dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(m_out.dm.dmDriverExtra, sizeof(DRVDEVMODE) - sizeof(DEVMODEW));
    // PrinterDword gives -1 for a value that is not there, so 0 means that a zero was really
    // stored.
    EXPECT_EQ(PrinterDword(u"VOXAInfo"), 0) << "the pages' release writes it";
}

TEST_F(PropertySheetTest, CancelHandsNothingBack) {
    // Holds the fill pattern from SetUp, so the comparison below catches even one byte written on
    // Cancel.
    const DRVDEVMODE before = m_out;
    QuillUserWhenModal([](HWND hSheet) {
        // The change reaches the sheet's working copy; Cancel must keep it from the caller's
        // buffer.
        ChangeCopies(hSheet, 5);
        QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
    });
    EXPECT_EQ(ShowDocumentSheet(), IDCANCEL);
    EXPECT_EQ(memcmp(&m_out, &before, sizeof m_out), 0);
}

TEST_F(PropertySheetTest, WithoutASheetTheSettingsComeBackSettled) {
    // Mode 0 without buffers is the size query: the answer is the number of bytes to allocate, not
    // IDOK.
    EXPECT_EQ(DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), nullptr, nullptr, 0),
              static_cast<LONG>(sizeof(DRVDEVMODE)));
    DRVDEVMODE in = {};
    // Fetches the printer's current settings first, so that the input below is a complete, valid
    // block with one field changed.
    ASSERT_EQ(ShowDocumentSheet(DM_OUT_BUFFER), IDOK);
    in = m_out;
    in.dm.dmCopies = 12;
    // Cleared so that the 12 copies can come only from the merge of the input, not from the
    // earlier call.
    memset(&m_out, 0, sizeof m_out);
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, &in.dm, DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    EXPECT_EQ(m_out.dm.dmCopies, 12);

    // The entry point itself: an output asked for without a buffer is refused.
    DOCUMENTPROPERTYHEADER h = {};
    h.cbSize = sizeof h;
    h.hPrinter = m_hPrinter;
    // DM_COPY is the same bit as DM_OUT_BUFFER. The header's pdmOut is still null, so there is
    // nowhere to put the result and the answer is -1.
    h.fMode = DM_COPY;
    auto entry = reinterpret_cast<PFNPROPSHEETUI>(
        reinterpret_cast<void*>(GetProcAddress(m_hInterface, "DrvDocumentPropertySheets")));
    ASSERT_NE(entry, nullptr);
    // A null first argument calls the entry point without a sheet service, which is how settings
    // are asked for without showing pages.
    EXPECT_EQ(entry(nullptr, reinterpret_cast<LPARAM>(&h)), -1);
    h.fMode = 0;
    EXPECT_EQ(entry(nullptr, reinterpret_cast<LPARAM>(&h)), static_cast<LONG>(sizeof(DRVDEVMODE)));
    // The size comes back twice, as the return value and in cbOut.
    EXPECT_EQ(h.cbOut, sizeof(DRVDEVMODE));
    EXPECT_EQ(entry(nullptr, 0), -1);
}

// A sheet service that takes the first pages and refuses the next one.
struct RefusingService {
    // How many pages are taken before the refusal. With 3, pages one to three are kept and the
    // fourth gets 0.
    int accept = 0;
    // The accepted pages now belong to the service, so the test must destroy each of them itself.
    std::vector<HPROPSHEETPAGE> pages;
};
// The callback finds its service here, so this must be set before the entry point is called.
RefusingService* g_service = nullptr;

LONG_PTR CALLBACK RefusingComPropSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
    // Any other function code is answered with 0 too, so adding single pages is the one request
    // this service grants.
    if (function != CPSFUNC_ADD_HPROPSHEETPAGE || static_cast<int>(g_service->pages.size()) >= g_service->accept) {
        return 0;
    }
    g_service->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    // A nonzero answer means success; the page handle itself serves as that value.
    return lParam1;
}

TEST_F(PropertySheetTest, ARefusedPageLeavesTheContextToThePagesAlreadyAdded) {
    auto entry = reinterpret_cast<PFNPROPSHEETUI>(
        reinterpret_cast<void*>(GetProcAddress(m_hInterface, "DrvDocumentPropertySheets")));
    ASSERT_NE(entry, nullptr);
    // The document sheet has five pages, so each count ends in a refusal: at the first page, at
    // the second, and at the fourth.
    for (int accept : {0, 1, 3}) {
        RefusingService service;
        service.accept = accept;
        g_service = &service;
        // A value other than the 0 that the release writes, so the moment of the release can be
        // seen.
        ASSERT_TRUE(PutDword(u"VOXAInfo", 7));
        DOCUMENTPROPERTYHEADER h = {};
        h.cbSize = sizeof h;
        h.hPrinter = m_hPrinter;
        h.pszPrinterName = m_printerName.data();
        h.pdmOut = &m_out.dm;
        h.fMode = DM_IN_PROMPT | DM_OUT_BUFFER;
        PROPSHEETUI_INFO info = {};
        info.cbSize = sizeof info;
        info.Reason = PROPSHEETUI_REASON_INIT;
        info.pfnComPropSheet = RefusingComPropSheet;
        // The callback ignores this handle and works through g_service.
        info.hComPropSheet = reinterpret_cast<HANDLE>(&service);
        info.lParamInit = reinterpret_cast<LPARAM>(&h);
        EXPECT_EQ(entry(&info, 0), -1) << accept;
        // No pointer to the context may stay behind in the info block, since the context now lives
        // and dies with the pages.
        EXPECT_EQ(info.UserData, 0u);
        ASSERT_EQ(static_cast<int>(service.pages.size()), accept);
        // The pages taken still hold the context; the last release frees the sheet.
        for (size_t i = 0; i < service.pages.size(); ++i) {
            // With three pages the value is still 7 before each of the three destroys and turns 0
            // after the last. With none the loop is skipped, and the failed call itself must
            // already have released the context.
            EXPECT_EQ(PrinterDword(u"VOXAInfo"), 7) << "a page is still out";
            DestroyPropertySheetPage(service.pages[i]);
        }
        EXPECT_EQ(PrinterDword(u"VOXAInfo"), 0) << accept;
        // The service is local to this pass, so the pointer would dangle after it.
        g_service = nullptr;
    }
}

TEST_F(PropertySheetTest, TheDeviceSheetWritesPrinterDataOnlyWithTheRight) {
    struct Seen {
        std::vector<std::u16string> tabs;
        DWORD flags = 0;
    };
    // The same sheet is opened with the fixture's full-access handle and then with one that may
    // only print.
    for (BOOL fAdmin : {TRUE, FALSE}) {
        HANDLE hPrinter = fAdmin ? m_hPrinter : OpenAsUser();
        ASSERT_NE(hPrinter, nullptr);
        Seen seen;
        QuillUserWhenModal([&seen](HWND hSheet) {
            seen.tabs = QuillUserTabTexts(hSheet);
            seen.flags = PageContextOf(PropSheet_GetCurrentPageHwnd(hSheet))->pSheet->dwFlags;
            QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
        });
        // Removed in each pass, as the first one saves it again. It comes before the logging
        // starts, so the removal is not counted among the sheet's writes.
        ASSERT_TRUE(DeleteData(u"DAT_GROUPA"));
        QuillSpoolerLogDataWrites(TRUE);
        // OK answers TRUE even without the right to write; the difference lies in the flags and in
        // the logged writes.
        EXPECT_TRUE(PrinterProperties(nullptr, hPrinter));
        const std::vector<std::u16string> writes = LoggedWrites();
        QuillSpoolerLogDataWrites(FALSE);
        EXPECT_EQ(seen.tabs, (std::vector<std::u16string>{u"Configuration", u"Options"}));
        if (fAdmin) {
            EXPECT_EQ(seen.flags, static_cast<DWORD>(SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DEVICE));
            EXPECT_NE(PrinterDword(u"DAT_GROUPA"), -1) << "the settings were saved";
        } else {
            // Neither the edit nor the write flag may be set for a handle without the right.
            EXPECT_EQ(seen.flags, static_cast<DWORD>(SHEET_DEVICE));
            EXPECT_EQ(writes, std::vector<std::u16string>{}) << "nothing is written without the right";
            EXPECT_EQ(PrinterDword(u"DAT_GROUPA"), -1);
            // The other handle belongs to the fixture and must stay open.
            ClosePrinter(hPrinter);
        }
    }
}

TEST_F(PropertySheetTest, TheModulesOwnPrinterPropertiesAsksForTheRight) {
    // Calls the module's export directly, so the module has to find out the handle's rights
    // without the spooler's PrinterProperties in between.
    auto entry = reinterpret_cast<BOOL(WINAPI*)(HWND, HANDLE)>(
        reinterpret_cast<void*>(GetProcAddress(m_hInterface, "PrinterProperties")));
    ASSERT_NE(entry, nullptr);
    for (BOOL fAdmin : {TRUE, FALSE}) {
        HANDLE hPrinter = fAdmin ? m_hPrinter : OpenAsUser();
        ASSERT_NE(hPrinter, nullptr);
        // Zero matches neither expected value, so a callback that never ran fails the check below.
        DWORD flags = 0;
        QuillUserWhenModal([&flags](HWND hSheet) {
            flags = PageContextOf(PropSheet_GetCurrentPageHwnd(hSheet))->pSheet->dwFlags;
            QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
        });
        EXPECT_FALSE(entry(nullptr, hPrinter)) << "Cancel";
        EXPECT_EQ(flags, fAdmin ? static_cast<DWORD>(SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DEVICE)
                                : static_cast<DWORD>(SHEET_DEVICE));
        if (!fAdmin) ClosePrinter(hPrinter);
    }
}

TEST_F(PropertySheetTest, PagesAreInTheJapaneseModuleToo) {
    // Replaces the English locale from SetUp and has to come before the sheet is opened.
    SetUiLocale(u"411");
    std::vector<std::u16string> tabs;
    QuillUserWhenModal([&tabs](HWND hSheet) {
        tabs = QuillUserTabTexts(hSheet);
        QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
    });
    EXPECT_EQ(ShowDocumentSheet(), IDCANCEL);
    EXPECT_EQ(tabs, (std::vector<std::u16string>{u"基本", u"用紙", u"画質調整", u"スタンプ/オーバーレイ", u"詳細"}));
}

}  // namespace

TEST_F(PropertySheetTest, ThePagesContextKnowsWhetherThePrintTimeLayoutDialogIsOn) {
    // The switch is kept per user and per printer: the printer's name is the last part of the key.
    const std::u16string path = u"Software\\ZEV\\MOPYING\\" + m_printerName;
    // -1 stands for a value never written. It must come first, because the values written in the
    // later passes stay in the registry.
    for (int value : {-1, 0, 1}) {
        if (value >= 0) {
            HKEY hKey = nullptr;
            ASSERT_EQ(
                RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr),
                ERROR_SUCCESS);
            const DWORD dw = static_cast<DWORD>(value);
            RegSetValueExW(hKey, u"MOPYING_UIOpen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
            RegCloseKey(hKey);
        }
        for (bool device : {false, true}) {
            DWORD flags = 0;
            QuillUserWhenModal([&flags](HWND hSheet) {
                // These are the context's own flags, not those of the sheet state that the other
                // tests read through pSheet.
                flags = PageContextOf(PropSheet_GetCurrentPageHwnd(hSheet))->dwFlags;
                QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
            });
            if (device) {
                PrinterProperties(nullptr, m_hPrinter);
            } else {
                ShowDocumentSheet();
            }
            // A missing value counts as off, just like 0; the document and device sheets must
            // agree.
            EXPECT_EQ((flags & PAGECTX_MOPYING) != 0, value == 1) << "switch " << value << (device ? ", device" : "");
        }
    }
}
