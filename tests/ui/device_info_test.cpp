// The device information without an agent: the lists built from the devmode's
// slots, the media-size and capacity tables, the tray and level texts, the
// directory-service capabilities, the bidirectional probe and the port check.
#include <gtest/gtest.h>
#include <quillctl/kernel.h>
#include <quillctl/spooler.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_query_fixture.h"
#include "language_module.h"

namespace {

// The sizes are in thousandths of a millimetre, so 210000 x 297000 is A4 and must give paper 9
// with either side first. There is no tolerance: 296999 misses A4 by a single unit and gives
// 0x100, the same answer as for an empty 0 x 0 size.
TEST(DeviceInfoTables, MediaSizesMatchEitherWayRound) {
    struct CASE {
        LONG crossFeed, feed;
        WORD paper;
    } const cases[] = {
        {210000, 297000, 9},  {297000, 210000, 9},  {297000, 420000, 8},     {148000, 210000, 11},
        {257000, 364000, 12}, {182000, 257000, 13}, {215900, 279400, 1},     {100000, 148000, 43},
        {148000, 200000, 69}, {235000, 105000, 91}, {210000, 296999, 0x100}, {0, 0, 0x100},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(MapMediaDimensionsToPaper(c.crossFeed, c.feed), c.paper) << c.crossFeed << " x " << c.feed;
    }
}

// A kind without a known capacity must give 0, as 4 and 0 do here. Kinds 1 and 2 share 500 sheets,
// so a capacity cannot always be turned back into its kind.
TEST(DeviceInfoTables, TrayCapacities) {
    // Kind 3 is the 550-sheet tray the query recognises by that capacity.
    const DWORD kinds[][2] = {{1, 500}, {2, 500}, {3, 550}, {6, 800}, {7, 2000}, {2001, 100}, {4, 0}, {0, 0}};
    for (const auto& k : kinds) EXPECT_EQ(GetTrayKindCapacity(k[0]), k[1]) << "kind " << k[0];
}

// The third argument limits the comparison: three bytes are equal and give 0, the fourth one
// differs. Signed, it gives -127 - 1 = -128, and 128 with the arguments swapped; read as unsigned,
// 0x81 would be 129 and the first result would be 128, so the sign of the answer would flip.
TEST(DeviceInfoTables, CompareBytesGivesTheSignedDifference) {
    const BYTE a[] = {'Z', 'E', 'V', 0x81}, b[] = {'Z', 'E', 'V', 0x01};
    EXPECT_EQ(CompareBytes(a, b, 3), 0);
    EXPECT_EQ(CompareBytes(a, b, 4), -127 - 1) << "0x81 is -127 as a signed byte";
    EXPECT_EQ(CompareBytes(b, a, 4), 128);
}

TEST_F(DeviceQueryTest, ListsFromTheDevmodeSlots) {
    DRVDEVMODE dm = Defaults();
    // Both values are non-zero so that the checks below can tell a copied field from one left at
    // the zero that info starts with.
    dm.ext.bGroupA = 1;
    dm.ext.dwLayoutWord = 0x12345678;
    DEVICEINFO info = {};
    BuildTrayListFromOptions(&dm, &info);
    // The K4A40 installs Feeder1 and the manual feed, the duplex unit and the NIC.
    ASSERT_EQ(info.cTrays, 2u);
    EXPECT_EQ(info.aTrays[0].wNumber, 1);
    EXPECT_EQ(info.aTrays[0].wKind, 1) << "the slot's value word";
    EXPECT_EQ(info.aTrays[1].wNumber, TRAYNO_BYPASS);
    EXPECT_EQ(info.aTrays[1].wKind, 2001);
    // A devmode knows which trays are fitted but not what lies in them, so paper and level must
    // carry the FROMDEVMODE markers and the group has all bits set.
    for (DWORD i = 0; i < 2; ++i) {
        EXPECT_EQ(info.aTrays[i].wPaper, TRAYPAPER_FROMDEVMODE);
        EXPECT_EQ(info.aTrays[i].bLevel, TRAYLEVEL_FROMDEVMODE);
        EXPECT_EQ(info.aTrays[i].bReserved, 15);
        EXPECT_EQ(info.aTrays[i].dwGroup, 0xFFFFFFFFu);
    }
    ASSERT_EQ(info.cOptions, 2u);
    EXPECT_EQ(info.aOptions[0].wOption, 1);
    EXPECT_EQ(info.aOptions[1].wOption, 3001);
    EXPECT_EQ(info.aOptions[1].wValue, 3001);
    EXPECT_EQ(info.aOptions[1].dwExtra, 0xFFFFFFFFu);
    ASSERT_EQ(info.cSecondList, 1u);
    EXPECT_EQ(info.aSecondList[0].wOption, 1);
    // The end marker sits one entry past cSecondList and is not counted, so the array needs room
    // for one entry more than the count says.
    EXPECT_EQ(info.aSecondList[1].wOption, 0xFFFF) << "the list's end";
    EXPECT_EQ(info.dwMemoryKB, 65536u);
    EXPECT_EQ(info.bGroupA, 1);
    EXPECT_EQ(info.dwLayoutWord, 0x12345678u);

    // The large-capacity unit adds (2, 2) before the end; laid back in, it
    // installs the LCS slot.
    dm.ext.aDevSlots[SLOT_LCS].wFlags |= DEVSLOT_INSTALLED;
    // The same record is filled a second time without being cleared. The count must come out as 2,
    // entries 1 and 2, and not 3, so a build starts its lists afresh instead of adding to the
    // earlier ones.
    BuildTrayListFromOptions(&dm, &info);
    ASSERT_EQ(info.cSecondList, 2u);
    EXPECT_EQ(info.aSecondList[1].wOption, 2);
    EXPECT_EQ(info.aSecondList[2].wOption, 0xFFFF);

    // A record from the device is left alone.
    DEVICEINFO fromDevice = {};
    // Only the flag is set and the rest stays zero, while dm would yield two trays and 65536 KB.
    // Zeros after the call therefore show that the build wrote neither.
    fromDevice.dwFlags = DEVINFO_DEVICEDATA;
    BuildTrayListFromOptions(&dm, &fromDevice);
    EXPECT_EQ(fromDevice.cTrays, 0u);
    EXPECT_EQ(fromDevice.dwMemoryKB, 0u);
}

TEST_F(DeviceQueryTest, ApplyLeavesTheSlotsWithoutDeviceData) {
    DRVDEVMODE dm = Defaults();
    const DRVDEVMODE before = dm;
    DEVICEINFO info = {};
    // The memory size and tray 2 differ from what the defaults hold or describe, so a record
    // wrongly taken as device data would show up in the comparison. dwFlags stays 0, which is the
    // condition under test.
    info.dwMemoryKB = 1;
    info.cTrays = 1;
    info.aTrays[0] = {2, 3, 9, 254, 0, 1};
    ASSERT_EQ(ApplyDeviceInfo(&dm, &info, m_hPrinter, m_pModel), 1);
    EXPECT_EQ(memcmp(&dm, &before, sizeof(dm)), 0) << "no device data, no change";
    // The media list is empty unless the record came from the device.
    WCHAR list[64] = {1, 1};
    // The buffer above starts with ones, so the zero checked below must have been written by the
    // read.
    DWORD type = 0, cb = 0;
    ASSERT_EQ(GetPrinterDataExW(m_hPrinter, u"DsDriver", u"printMediaReady", &type, reinterpret_cast<LPBYTE>(list),
                                sizeof(list), &cb),
              ERROR_SUCCESS);
    // Four bytes are two UTF-16 nulls, the form an empty list takes here; the value is still
    // written, not left out.
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(list[0], 0);
}

// Seven trays go in and two form names come out, in tray order. A tray counts only if it has a
// form, is not the bypass tray and its level is neither 0 nor 253; a form already listed is not
// repeated.
TEST_F(DeviceQueryTest, MediaReadyListsTheFilledTraysFormsOnce) {
    DRVDEVMODE dm = Defaults();
    DEVICEINFO info = {};
    // With this flag the record is applied, in contrast to the test above, where the same call
    // leaves the devmode untouched.
    info.dwFlags = DEVINFO_DEVICEDATA;
    info.dwMemoryKB = 131072;
    // Paper words are 1-based positions in the spooler's form list (9 A4, 8 A3, 1 Letter).
    const TRAYINFO trays[] = {
        {1, 1, 9, 254, 0, 1},        // A4
        {2, 2, 9, 100, 0, 1},        // A4 again: once
        {3, 2, 8, 0, 0, 1},          // empty: left out
        {4, 2, 1, 253, 0, 1},        // unknown level: left out
        {2001, 2001, 1, 254, 0, 1},  // the bypass tray: left out
        {5, 2, 8, 50, 0, 1},         // A3
        {1001, 2, 0, 254, 0, 1},     // no form: left out
    };
    info.cTrays = sizeof(trays) / sizeof(trays[0]);
    for (DWORD i = 0; i < info.cTrays; ++i) info.aTrays[i] = trays[i];
    ASSERT_EQ(ApplyDeviceInfo(&dm, &info, m_hPrinter, m_pModel), 1);
    WCHAR list[256] = {};
    DWORD type = 0, cb = 0;
    ASSERT_EQ(GetPrinterDataExW(m_hPrinter, u"DsDriver", u"printMediaReady", &type, reinterpret_cast<LPBYTE>(list),
                                sizeof(list), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // cb counts bytes, hence the division by 2. The length 7 is given by hand because the nulls
    // belong to the value: A4 and its null make 3, A3 and its null make 3, and the closing null
    // makes 1.
    EXPECT_EQ(std::u16string(list, cb / 2), std::u16string(u"A4\0A3\0\0", 7));
    EXPECT_EQ(dm.ext.dwMemoryKB, 131072u) << "the device's memory";
    EXPECT_NE(dm.ext.aDevSlots[SLOT_FEEDER5].wFlags & DEVSLOT_INSTALLED, 0) << "tray 5 installed";
    // The defaults have the NIC installed and this record lists no options, so applying it must
    // also take away what the device did not report, not just add to the slots.
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_NIC].wFlags & DEVSLOT_INSTALLED, 0) << "the NIC was not reported";
}

// The function finds the tray by its displayed name and appends to that name in place. The level
// is looked at before the paper: tray 2 has paper 12 but level 0, so it reads as out of paper, and
// tray 3 reads as unknown because of level 253.
TEST_F(DeviceQueryTest, TrayPaperTexts) {
    HMODULE hLang = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLang, nullptr);
    DEVICEINFO info = {};
    const TRAYINFO trays[] = {
        {1, 1, 9, 254, 0, 1},       {2, 3, 12, 0, 0, 1},     {3, 2, 0x100, 253, 0, 1}, {4, 2, 43, 75, 0, 1},
        {2001, 2001, 1, 254, 0, 1}, {4001, 2, 1, 254, 0, 1}, {5, 2, 9, 255, 0, 1},
    };
    info.cTrays = sizeof(trays) / sizeof(trays[0]);
    for (DWORD i = 0; i < info.cTrays; ++i) info.aTrays[i] = trays[i];
    struct CASE {
        const char16_t* name;
        WORD numbering;
        BOOL found;
        const char16_t* text;
    } const cases[] = {
        {u"トレイ1", 0, TRUE, u"トレイ1 (A4)"},
        {u"トレイ2", 0, TRUE, u"トレイ2 (用紙なし)"},
        {u"トレイ3", 0, TRUE, u"トレイ3 (不明)"},
        {u"トレイ4", 0, TRUE, u"トレイ4 (はがき)"},
        {u"手差しトレイ", 0, TRUE, u"手差しトレイ (Letter)"},
        {u"マルチパーパストレイ", 0, TRUE, u"マルチパーパストレイ (－)"},
        {u"トレイ5", 0, TRUE, u"トレイ5"},  // level 255 (from the devmode): nothing appended
        {u"封筒フィーダ", 0, FALSE, u"封筒フィーダ"},
        // Shifted numbering: tray 1 is the MP tray's, tray 2 is called "1".
        {u"マルチパーパストレイ", TRAYNUM_SHIFTED, TRUE, u"マルチパーパストレイ (A4)"},
        {u"トレイ1", TRAYNUM_SHIFTED, TRUE, u"トレイ1 (用紙なし)"},
    };
    for (const CASE& c : cases) {
        info.wTrayNumbering = c.numbering;
        WCHAR name[64] = {};
        // Each case works on its own copy, since the call writes into the name and the table is
        // constant.
        lstrcpynW(name, c.name, 64);
        EXPECT_EQ(GetTrayPaperText(&info, hLang, name, 64), c.found) << Utf8Of(c.name);
        EXPECT_EQ(std::u16string(name), std::u16string(c.text)) << Utf8Of(c.name);
    }
    // The last cases leave the shifted numbering behind. Back at 0, トレイ1 means tray 1 again, which
    // was found above, so the failure below can only come from the flag.
    info.wTrayNumbering = 0;
    info.dwFlags = DEVINFO_TRAYSUNUSABLE;
    WCHAR name[64] = u"トレイ1";
    EXPECT_FALSE(GetTrayPaperText(&info, hLang, name, 64)) << "tray data not usable";
    // The text stays inside the caller's buffer.
    info.dwFlags = 0;
    WCHAR small[8] = u"トレイ1";
    // The full text トレイ1 (A4) needs 9 characters and a null. A buffer of 8 keeps 7 characters and
    // the null, so the text breaks off after the A, and the call still returns TRUE.
    EXPECT_TRUE(GetTrayPaperText(&info, hLang, small, 8));
    EXPECT_EQ(std::u16string(small), u"トレイ1 (A");
    FreeLanguageDll(hLang);
}

// The text shows full eighths of the group's capacity: 25 percent of 500 sheets is 125, and 125 *
// 8 / 500 = 2 gives 2/8. A full group stops at 7/8 and an empty one gets its own wording. A single
// tray of unknown level, 253 or 254, replaces the fraction for the whole group. Tray 5 of kind 7
// is expected to appear as 6.
TEST_F(DeviceQueryTest, TrayGroupLevelTexts) {
    HMODULE hLang = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLang, nullptr);
    struct CASE {
        const char* what;
        std::vector<TRAYINFO> trays;
        DWORD group;
        BOOL appended;
        const char16_t* text;
    } const cases[] = {
        // 500 sheets full and 550 empty: 500 of 1050 -> d = 4000 / 1050 + 1 = 4.
        {"weighted by capacity", {{1, 1, 9, 100, 0, 1}, {2, 3, 9, 0, 0, 1}}, 1, TRUE, u"X 3/8 以上 (トレイ 1,2)"},
        {"all full", {{1, 1, 9, 100, 0, 1}, {3, 2, 9, 100, 0, 1}}, 1, TRUE, u"X 7/8 以上 (トレイ 1,3)"},
        {"all empty", {{1, 1, 9, 0, 0, 1}}, 1, TRUE, u"X 用紙なし (トレイ 1)"},
        {"a tray of unknown level lists only those",
         {{1, 1, 9, 100, 0, 1}, {2, 2, 9, 253, 0, 1}, {5, 7, 9, 254, 0, 1}},
         1,
         TRUE,
         u"X 用紙残量不明 (トレイ 2,6)"},
        {"the bypass tray and the other group take no part",
         {{1, 1, 9, 25, 0, 1}, {2001, 2001, 1, 254, 0, 1}, {2, 2, 9, 254, 0, 2}},
         1,
         TRUE,
         u"X 2/8 以上 (トレイ 1)"},
        {"group 2", {{1, 1, 9, 25, 0, 1}, {2, 2, 9, 50, 0, 2}}, 2, TRUE, u"X 4/8 以上 (トレイ 2)"},
    };
    for (const CASE& c : cases) {
        DEVICEINFO info = {};
        info.dwFlags = DEVINFO_DEVICEDATA;
        info.bGroupA = 1;
        info.cTrays = static_cast<DWORD>(c.trays.size());
        for (DWORD i = 0; i < info.cTrays; ++i) info.aTrays[i] = c.trays[i];
        // The X stands for text the caller already has; it must survive, because the level is
        // appended to it.
        WCHAR text[128] = u"X";
        EXPECT_EQ(GetTrayLevelText(&info, hLang, c.group, text, 128), c.appended) << c.what;
        EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.what;
    }
    // This tray would give a text, so each of the three calls fails for one reason: no device
    // data, the unusable flag, or no tray groups.
    DEVICEINFO info = {};
    info.cTrays = 1;
    info.aTrays[0] = {1, 1, 9, 100, 0, 1};
    info.bGroupA = 1;
    WCHAR text[128] = u"X";
    EXPECT_FALSE(GetTrayLevelText(&info, hLang, 1, text, 128)) << "not from the device";
    info.dwFlags = DEVINFO_DEVICEDATA | DEVINFO_TRAYSUNUSABLE;
    EXPECT_FALSE(GetTrayLevelText(&info, hLang, 1, text, 128)) << "tray data not usable";
    info.dwFlags = DEVINFO_DEVICEDATA;
    info.bGroupA = 0;
    EXPECT_FALSE(GetTrayLevelText(&info, hLang, 1, text, 128)) << "no tray groups";
    // One buffer served all three refused calls, so this also shows that none of them wrote to it.
    EXPECT_EQ(std::u16string(text), u"X");
    FreeLanguageDll(hLang);
}

TEST_F(DeviceQueryTest, BidiProbe) {
    DRVDEVMODE dm = Defaults();
    DEVICEINFO info = {};
    // The option is set beforehand so that the probe is seen to clear it. The second call then
    // starts from the cleared state and must set it again for the same printer, which shows that a
    // device record outweighs what the printer reports.
    dm.ext.dwOptions |= DXO_BIDI;
    ProbeBidiStatus(&dm, &info, m_hPrinter);
    EXPECT_EQ(dm.ext.dwOptions & DXO_BIDI, 0u) << "no bidirectional support on the printer";
    info.dwFlags = DEVINFO_DEVICEDATA;
    ProbeBidiStatus(&dm, &info, m_hPrinter);
    EXPECT_NE(dm.ext.dwOptions & DXO_BIDI, 0u) << "a record from the device";
}

TEST_F(DeviceQueryTest, StandardTcpIpPorts) {
    EXPECT_TRUE(CheckTcpMonitorPort(u"IP_127.0.0.1"));
    EXPECT_EQ(IsStandardTcpIpPort(u"IP_127.0.0.1"), 1);
    EXPECT_FALSE(CheckTcpMonitorPort(u"IP_127.0.0.2")) << "no such port";
    EXPECT_FALSE(CheckTcpMonitorPort(u"ip_127.0.0.1")) << "the name is compared exactly";
    EXPECT_FALSE(CheckTcpMonitorPort(u""));
    EXPECT_FALSE(CheckTcpMonitorPort(nullptr));
    // Before Windows 6 the monitor's registry key is read.
    QuillSetWindowsVersion(5, 1, 2600);
    EXPECT_FALSE(IsVistaOrLater());
    EXPECT_TRUE(CheckTcpMonitorPort(u"IP_127.0.0.1"));
    EXPECT_FALSE(CheckTcpMonitorPort(u"IP_127.0.0.2"));
    // Moves the version on from 5.1, so the test does not end with the old one in force. The
    // checks above are EXPECTs, which do not leave the test early, so this line is reached even if
    // one fails.
    QuillSetWindowsVersion(10, 0, 19045);
    EXPECT_TRUE(IsVistaOrLater());
}

TEST_F(DeviceQueryTest, PrinterAddressFromThePortMonitor) {
    WCHAR address[130] = {};
    // The size is passed in bytes, 260 for the 130 characters. The expected address is the one the
    // fixture gave the port, without the IP_ of the port's name.
    ASSERT_TRUE(GetPrinterIpAddress(m_hPrinter, address, sizeof(address)));
    EXPECT_EQ(std::u16string(address), u"127.0.0.1");
}

}  // namespace
