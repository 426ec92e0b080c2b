// The device-query dialog of a K4A40's sheet against a real agent: a query
// that succeeds lays the device's options into the working copy and shows no
// message; one that fails tells the user and changes nothing; the dialog that
// is to end at once ends with the message its status names.
#include <gtest/gtest.h>
#include <quillctl/user.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "device_query_dialog.h"
#include "device_query_fixture.h"
#include "model_data.h"
#include "ui_printer_fixture.h"

namespace {

// Holds copies of the strings, because the box and its dialog are closed by the time the test
// compares them.
struct Box {
    std::u16string text, caption;
    std::u16string dialogCaption;  // the window the box belongs to
};

// Adds a property sheet to the printer and model of the base fixture. A test first prepares the
// agent or the port, then calls OpenSheet, queues ReadNextBox if a message is expected, and only
// then runs the dialog.
class DeviceQueryDialogTest : public DeviceQueryTest {
protected:
    void OpenSheet(const char16_t* locale = u"409") {
        // The locale comes before the sheet is created, because creating the sheet loads the
        // language module that S() and the messages read from.
        SetUserLocaleValue(locale);
        m_pSheet = CreateSheetState(m_hPrinter, nullptr);
        ASSERT_NE(m_pSheet, nullptr);
        ASSERT_NE(m_pSheet->hLanguage, nullptr);
        m_pSheet->dwFlags = SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DOCUMENT;
        m_ctx.pSheet = m_pSheet;
    }
    // The sheet goes first, since it refers to the model and printer that the base class releases.
    // m_pSheet is still null here when a test was skipped before OpenSheet.
    void TearDown() override {
        FreeSheetState(m_pSheet);
        DeviceQueryTest::TearDown();
    }
    std::u16string S(UINT id) {
        WCHAR sz[256] = {};
        LoadStringW(m_pSheet->hLanguage, id, sz, 256);
        return sz;
    }
    // The next message box read (and pictured with the dialog under it) and answered.
    void ReadNextBox(Box* pBox, const char* picture = nullptr) {
        QuillUserWhenModal([this, pBox, picture](HWND box) {
            WCHAR sz[512] = {};
            WCHAR caption[128] = {};
            UINT type = 0;
            // The box on screen is the latest one, hence the count less one as its index.
            if (QuillUserMessageBoxInfo(QuillUserMessageBoxCount() - 1, sz, 512, caption, 128, &type)) {
                pBox->text = sz;
                pBox->caption = caption;
            }
            HWND hOwner = GetWindow(box, GW_OWNER);
            // Reuses sz, which is fine because the message text has already been copied into pBox.
            GetWindowTextW(hOwner, sz, 512);
            pBox->dialogCaption = sz;
            if (picture != nullptr) {
                const std::string dir = RootPath();
                EXPECT_TRUE(QuillUserCapture(hOwner, (dir + "/dialog.png").c_str()));
                EXPECT_TRUE(QuillUserCapture(box, (dir + "/box.png").c_str()));
                // The pictures are kept only if this variable names a folder. The folder must
                // exist, as copy_file throws otherwise.
                if (const char* keep = getenv("QUILL_KEEP_PICTURES")) {
                    std::filesystem::copy_file(dir + "/dialog.png", std::string(keep) + "/" + picture + "-dialog.png",
                                               std::filesystem::copy_options::overwrite_existing);
                    std::filesystem::copy_file(dir + "/box.png", std::string(keep) + "/" + picture + "-message.png",
                                               std::filesystem::copy_options::overwrite_existing);
                }
            }
            // Pressing OK ends the box's modal loop; without it the dialog under test would wait
            // on.
            QuillUserClick(QuillUserFind(box, u"Button", IDOK, nullptr));
        });
    }

    SHEETSTATE* m_pSheet = nullptr;
    PAGECONTEXT m_ctx = {};
};

TEST_F(DeviceQueryDialogTest, ASuccessfulQueryLaysTheDeviceIntoTheWorkingCopy) {
    // StartAgent has already marked the test as skipped when it returns false, so leaving is all
    // that remains to do.
    if (!StartAgent(K4A40Agent())) return;
    OpenSheet();
    // A reference, not a copy, so the checks after the query see what it wrote.
    DRVDEVMODE& w = m_pSheet->dmWorking;
    ASSERT_FALSE(w.ext.aDevSlots[SLOT_HDD].wFlags & DEVSLOT_INSTALLED) << "the sheet starts without the hard disk";
    const int boxes = QuillUserMessageBoxCount();
    EXPECT_EQ(RunDeviceQueryDialog(&m_ctx, nullptr), 1);
    EXPECT_EQ(QuillUserMessageBoxCount(), boxes) << "no message after a successful query";
    EXPECT_EQ(QuillUserStuckLoops(), 0);
    // What the agent reports: the hard disk, the left top tray, tray 2 of 550 sheets, the bypass tray.
    EXPECT_EQ(w.ext.aDevSlots[SLOT_HDD].wFlags, 0x0009);
    EXPECT_EQ(w.ext.aDevSlots[SLOT_FUT].wFlags, 0x0009);
    // Value 3 is the tray kind with 550 sheets.
    EXPECT_EQ(w.ext.aDevSlots[SLOT_FEEDER2].wValue, 3);
    EXPECT_EQ(w.ext.aDevSlots[SLOT_MANUAL].wFlags, 0x0009);
    EXPECT_FALSE(m_pSheet->deviceInfo.dwDeviceData & DEVDATA_UNAPPLIED) << "laid in, so cleared";
    EXPECT_EQ(m_pSheet->deviceInfo.cTrays, 4u);
}

TEST_F(DeviceQueryDialogTest, AFailedQueryTellsTheUserAndChangesNothing) {
    // The agent answers, but its system description names a K4A20 instead of the sheet's K4A40.
    // The query thus fails on the wrong model and not on silence.
    if (!StartAgent(With(K4A40Agent(), "1.3.6.1.2.1.1.1.0", "ZEV Quillstream K4A20 QRIX"))) return;
    OpenSheet();
    const DRVDEVMODE before = m_pSheet->dmWorking;
    Box box;
    ReadNextBox(&box, "device-query-en");
    EXPECT_EQ(RunDeviceQueryDialog(&m_ctx, nullptr), 0);
    // Nothing pending means the queued action ran, so a box really appeared and its strings were
    // read.
    EXPECT_EQ(QuillUserPendingActions(), 0);
    EXPECT_EQ(box.text, S(IDS_DEVQUERY_FAILED));
    EXPECT_EQ(box.caption, GetModelPrinterName(m_pSheet->pModel)) << "the model's name as caption";
    EXPECT_EQ(box.dialogCaption, u"Reading the Printer's Settings") << "shown over the dialog";
    EXPECT_EQ(memcmp(&m_pSheet->dmWorking.ext.aDevSlots, &before.ext.aDevSlots, sizeof before.ext.aDevSlots), 0);
    EXPECT_FALSE(m_pSheet->deviceInfo.dwDeviceData & DEVDATA_UNAPPLIED);
}

TEST_F(DeviceQueryDialogTest, WithoutAnAgentTheJapaneseUserIsToldInJapanese) {
    // A port nobody answers on: the query times out.
    if (SnmpAgent::FindSnmpd().empty()) GTEST_SKIP() << "snmpd is not installed (./quill setup installs it)";
    // No agent is started. The 200 ms timeout, with the zero retries that PointAt writes, keeps
    // the wait short.
    PointAt(SnmpAgent::FreeUdpPort(), 200);
    OpenSheet(u"411");
    Box box;
    ReadNextBox(&box, "device-query-ja");
    EXPECT_EQ(RunDeviceQueryDialog(&m_ctx, nullptr), 0);
    // The text is spelled out here instead of loaded through S(), so a wrong language or a wrong
    // string in the module is noticed.
    EXPECT_EQ(box.text,
              u"プリンターから設定を取得できませんでした。プリンターの電源とネットワークの接続を確認してください。");
    EXPECT_EQ(box.dialogCaption, u"プリンター設定の取得");
}

TEST_F(DeviceQueryDialogTest, ADialogToEndAtOnceShowsTheMessageOfItsStatus) {
    OpenSheet();
    struct Case {
        DWORD status, flags, queryFlags;
        UINT message;
    };
    // The request to end can come from either flag word, and the status picks the message. With no
    // status set, the general failure message is shown.
    const Case cases[] = {
        {DEVSTATUS_MESSAGE817, DEVINFO_ENDQUERY, 0, IDS_DEVQUERY_STATUS100},
        {DEVSTATUS_MESSAGE818, 0, DEVQUERY_ENDATONCE, IDS_DEVQUERY_STATUS200},
        {0, DEVINFO_ENDQUERY, 0, IDS_DEVQUERY_FAILED},
    };
    for (const Case& c : cases) {
        DEVICEINFO& info = m_pSheet->deviceInfo;
        // All three fields are written on each pass, so nothing from the case before, or from its
        // dialog run, decides this one.
        info.dwStatus = c.status;
        info.dwFlags = c.flags;
        info.dwQueryFlags = c.queryFlags;
        Box box;
        ReadNextBox(&box);
        EXPECT_EQ(RunDeviceQueryDialog(&m_ctx, nullptr), 0) << c.message;
        EXPECT_EQ(box.text, S(c.message)) << c.message;
        EXPECT_EQ(QuillUserPendingActions(), 0);
    }
    // -1 sets the missing context apart from the 0 of a dialog that ran and failed.
    EXPECT_EQ(RunDeviceQueryDialog(nullptr, nullptr), -1) << "no context, no dialog";
}

}  // namespace
