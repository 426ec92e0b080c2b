// Conflict messages: their texts in the fixed frames, which of the two a pair
// of lists shows, and the lists a change of paper or of paper type produces.
#include <gtest/gtest.h>
#include <quillctl/user.h>

#include <string>

#include "conflict_messages.h"
#include "device_query_fixture.h"
#include "language_module.h"
#include "option_tables.h"

namespace {

TEST_F(DeviceQueryTest, ConflictMessageFrames) {
    HMODULE hLang = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLang, nullptr);
    WCHAR text[600] = {};
    // Tray names stand in for subject, features and values; 998 shows its value
    // without brackets, and a string the module lacks is empty.
    const CHANGEITEM changes[] = {{302, 300}, {303, IDV_PLAINVALUE}, {-1, 0}};
    FormatChangeMessage(hLang, 301, changes, text, 600);
    EXPECT_EQ(std::u16string(text), u"このトレイ1では、[トレイ2]を[自動選択]、[トレイ3]をに変更します。\n");
    const SHORT disabled[] = {302, 303, -1};
    FormatDisableMessage(hLang, 301, disabled, text, 600);
    EXPECT_EQ(std::u16string(text), u"このトレイ1では、[トレイ2]、[トレイ3]は無効になります。");

    // At most 511 characters, and never past the caller's buffer.
    CHANGEITEM many[80];
    for (int i = 0; i < 79; ++i) many[i] = {319, 319};
    many[79] = {-1, 0};
    EXPECT_EQ(FormatChangeMessage(hLang, 319, many, text, 600), CONFLICT_MESSAGE_MAX);
    EXPECT_EQ(lstrlenW(text), CONFLICT_MESSAGE_MAX);
    WCHAR small[10];
    EXPECT_EQ(FormatDisableMessage(hLang, 301, disabled, small, 10), 9);
    EXPECT_EQ(std::u16string(small), u"このトレイ1では、");
    FreeLanguageDll(hLang);

    const INT choose[][3] = {{1, 0, 1}, {2, 1, 1}, {0, 1, 2}, {0, 0, 0}, {-1, 0, 0}};
    for (const auto& c : choose) EXPECT_EQ(ChooseConflictMessage(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

struct PAPERCASE {
    const char* what;
    const char16_t* paper;
    SHORT width, length;  // 0.1 mm
    WORD source;          // the working copy's source after the change
    WORD previous[6];     // source, automatic, tray and manual paper types, output choice, offset stacking
    std::vector<std::pair<SHORT, SHORT>> changes;
};

TEST_F(DeviceQueryTest, PaperChangeLists) {
    const DWORD version = 4;
    const PAPERCASE cases[] = {
        // An envelope takes only the manual feed: the source, and with it the
        // manual paper type, change; output 2 is not allowed for it.
        {"envelope from tray 1",
         u"封筒 洋形 4 号",
         1050,
         2350,
         4,
         {1, 1, 0, 0, 2, 0},
         {{426, 307}, {669, 681}, {854, 850}}},
        {"postcard in tray 1", u"はがき", 1000, 1480, 1, {1, 1, 0, 0, 0, 0}, {{427, 909}}},
        {"postcard from the automatic source", u"はがき", 1000, 1480, 7, {7, 1, 0, 0, 0, 0}, {{427, 909}}},
        {"postcard by manual feed", u"はがき", 1000, 1480, 4, {4, 1, 0, 16, 0, 0}, {{669, 680}}},
        {"A4 changes nothing", u"A4", 2100, 2970, 1, {1, 1, 0, 0, 2, 0}, {}},
    };
    for (const PAPERCASE& c : cases) {
        DRVDEVMODE dm = Defaults();
        lstrcpynW(dm.dm.dmFormName, c.paper, 32);
        dm.dm.dmPaperWidth = c.width;
        dm.dm.dmPaperLength = c.length;
        dm.dm.dmDefaultSource = static_cast<SHORT>(c.source);
        dm.ext.szOutPaperName[0] = 0;
        dm.ext.wOutPaperIndex = 0;
        CHANGEITEM list[CHANGELIST_MAX];
        const INT n = BuildPaperChangeList(&dm, c.previous, version, list);
        std::vector<std::pair<SHORT, SHORT>> got;
        for (INT i = 0; i < n; ++i) got.push_back({list[i].nFeature, list[i].nValue});
        EXPECT_EQ(got, c.changes) << c.what;
        EXPECT_EQ(list[n].nFeature, -1) << c.what << ": the list's end";
    }

    // The output paper, when set, is the paper the rules look at.
    DRVDEVMODE dm = Defaults();
    lstrcpynW(dm.dm.dmFormName, u"A4", 32);
    lstrcpynW(dm.ext.szOutPaperName, u"封筒 洋形 4 号", 32);
    dm.ext.wOutPaperIndex = 1;
    dm.ext.wOutPaperWidth = 1050;
    dm.ext.wOutPaperLength = 2350;
    EXPECT_EQ(std::u16string(GetEffectivePaperName(&dm)), u"封筒 洋形 4 号");
    LONG w = 0, l = 0;
    GetRulePaperSize(&dm, &w, &l);
    EXPECT_EQ(w, 1050);
    EXPECT_EQ(l, 2350);
    const WORD previous[6] = {1, 1, 0, 0, 0, 0};
    CHANGEITEM list[CHANGELIST_MAX];
    dm.dm.dmDefaultSource = 4;
    EXPECT_EQ(BuildPaperChangeList(&dm, previous, version, list), 2);
    EXPECT_EQ(list[0].nFeature, 426);
}

TEST_F(DeviceQueryTest, PaperTypeDialogLists) {
    // Find a source and tray paper type the tables refuse together, and an
    // output choice a tray paper type refuses, from the tables themselves.
    INT refusedType = -1, outType = -1, outChoice = -1;
    for (INT t = 0; t < 32 && refusedType < 0; ++t)
        if (!IsTrayMediaAllowedForSlot(1, t)) refusedType = t;
    for (INT t = 0; t < 32 && outType < 0; ++t)
        for (INT o = 0; o < 8 && outType < 0; ++o)
            if (IsTrayMediaAllowedForSlot(1, t) && !IsOutputAllowedForTrayMedia(t, o)) outType = t, outChoice = o;
    ASSERT_GE(refusedType, 0) << "the tables refuse no tray paper type for tray 1";
    ASSERT_GE(outType, 0) << "the tables refuse no output choice for a tray paper type";

    struct CASE {
        const char* what;
        WORD trayType, prevOutput, prevDuplex;
        INT changes, disables;
    } const cases[] = {
        {"a refused paper type disables duplex", static_cast<WORD>(refusedType), 0, 2, -1, 1},
        {"duplex already off: nothing to disable", static_cast<WORD>(refusedType), 0, 1, -1, 0},
        {"the paper type refuses the output choice", static_cast<WORD>(outType), static_cast<WORD>(outChoice), 1, 1, 0},
    };
    for (const CASE& c : cases) {
        DRVDEVMODE dm = Defaults();
        dm.dm.dmDefaultSource = 1;
        dm.ext.wTrayMediaType = c.trayType;
        WORD previous[11] = {};
        previous[4] = c.prevOutput;
        previous[10] = c.prevDuplex;
        CHANGEITEM change[CHANGELIST_MAX];
        SHORT disable[DISABLELIST_MAX];
        INT cChange = 0, cDisable = 0;
        BuildSourceMediaLists(&dm, previous, change, &cChange, disable, &cDisable);
        if (c.changes >= 0) {
            EXPECT_EQ(cChange, c.changes) << c.what;
            if (cChange == 1) {
                EXPECT_EQ(change[0].nFeature, 854) << c.what;
            }
        }
        EXPECT_EQ(cDisable, c.disables) << c.what;
        if (cDisable == 1) {
            EXPECT_EQ(disable[0], 406) << c.what;
        }
        EXPECT_EQ(disable[cDisable], -1) << c.what;
    }
    EXPECT_EQ(SelectByFlag(0, 5, 9), 5);
    EXPECT_EQ(SelectByFlag(1, 5, 9), 9);
}

// The last message box shown: its text, caption and style.
struct SHOWNBOX {
    std::u16string text, caption;
    UINT type = 0;
};
SHOWNBOX LastBox() {
    SHOWNBOX b;
    const int n = QuillUserMessageBoxCount();
    char16_t text[600] = {}, caption[80] = {};
    if (n > 0 && QuillUserMessageBoxInfo(n - 1, text, 600, caption, 80, &b.type)) {
        b.text = text;
        b.caption = caption;
    }
    return b;
}

TEST_F(DeviceQueryTest, ConflictMessageBoxes) {
    HMODULE hLang = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLang, nullptr);
    const CHANGEITEM changes[] = {{302, 300}, {-1, 0}};
    const SHORT disabled[] = {303, -1};
    EXPECT_EQ(ShowConflictMessage(nullptr, nullptr, MB_ICONEXCLAMATION, 0, 0, 319, 301, hLang, changes, disabled), 0);
    EXPECT_EQ(QuillUserMessageBoxCount(), 0) << "empty lists show nothing";

    // Both lists: only the change message, under the caption's string.
    QuillUserAnswerMessageBox(IDOK);
    EXPECT_EQ(ShowConflictMessage(nullptr, nullptr, MB_ICONEXCLAMATION, 1, 1, 319, 301, hLang, changes, disabled),
              IDOK);
    SHOWNBOX b = LastBox();
    EXPECT_EQ(b.text, u"このトレイ1では、[トレイ2]を[自動選択]に変更します。\n");
    EXPECT_EQ(b.caption, u"マルチパーパストレイ");
    EXPECT_EQ(b.type, static_cast<UINT>(MB_ICONEXCLAMATION));

    QuillUserAnswerMessageBox(IDCANCEL);
    EXPECT_EQ(
        ShowConflictMessage(u"ZEV Quillstream K4A40", nullptr, MB_OKCANCEL, 0, 1, 319, 301, hLang, changes, disabled),
        IDCANCEL);
    b = LastBox();
    EXPECT_EQ(b.text, u"このトレイ1では、[トレイ3]は無効になります。");
    EXPECT_EQ(b.caption, u"ZEV Quillstream K4A40") << "a given caption";

    QuillUserAnswerMessageBox(IDOK);
    EXPECT_EQ(ShowMessageById(nullptr, 307, nullptr, 301, MB_OK, hLang), IDOK);
    b = LastBox();
    EXPECT_EQ(b.text, u"手差しトレイ");
    EXPECT_EQ(b.caption, u"トレイ1");

    // A new paper that forces the manual feed: the change list in its frame.
    DRVDEVMODE dm = Defaults();
    lstrcpynW(dm.dm.dmFormName, u"封筒 洋形 4 号", 32);
    dm.dm.dmPaperWidth = 1050;
    dm.dm.dmPaperLength = 2350;
    dm.dm.dmDefaultSource = 4;
    dm.ext.szOutPaperName[0] = 0;
    dm.ext.wOutPaperIndex = 0;
    const WORD previous[6] = {1, 1, 0, 0, 0, 0};
    const int count = QuillUserMessageBoxCount();
    QuillUserAnswerMessageBox(IDOK);
    EXPECT_EQ(ReportPaperChangeConflicts(nullptr, 301, u"K4A40", 0, MB_ICONEXCLAMATION, hLang, &dm, previous, m_pModel),
              IDOK);
    EXPECT_EQ(QuillUserMessageBoxCount(), count + 1);
    EXPECT_NE(LastBox().text.find(u"を[手差しトレイ]"), std::u16string::npos) << "source 426 -> 307";
    // A4 from tray 1 changes nothing: no box.
    lstrcpynW(dm.dm.dmFormName, u"A4", 32);
    dm.dm.dmPaperWidth = 2100;
    dm.dm.dmPaperLength = 2970;
    dm.dm.dmDefaultSource = 1;
    EXPECT_EQ(ReportPaperChangeConflicts(nullptr, 301, u"K4A40", 0, MB_ICONEXCLAMATION, hLang, &dm, previous, m_pModel),
              0);
    EXPECT_EQ(QuillUserMessageBoxCount(), count + 1);
    EXPECT_EQ(ReportSourceChangeConflicts(), 0);
    EXPECT_EQ(QuillUserPendingActions(), 0);
    FreeLanguageDll(hLang);
}

}  // namespace
