// The device settings in printer data: flag values read into dwOptions, slots,
// memory and tray groups, the write-only-what-differs rule, and the fixed
// values the driver keeps there.
#include <quillctl/spooler.h>

#include <algorithm>
#include <cstring>

#include "model_data.h"
#include "printer_data_store.h"
#include "ui_printer_fixture.h"

namespace {

// Runs LoadDeviceSettings and SaveDeviceSettings against the printer data of an installed K4A40. A
// load test seeds values with PutDword or PutPrinterData, loads them over a devmode from
// Defaults() and checks its fields; a save test goes the other way and reads the stored values
// back. What a save touches is seen in the spooler's write log, so logging is switched on directly
// before the save and LoggedWrites() is read directly after it.
class DeviceSettingsTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", false));
    }
};

// A flag value stores the bit's own value; the reader clears the bit and ORs
// the stored value in, so a stored value with other bits sets those too.
TEST_F(DeviceSettingsTest, FlagValuesReplaceTheirBits) {
    struct Case {
        const char16_t* name;
        DWORD bit;
        DWORD before;      // dwOptions before the load
        // Wider than a DWORD, so -1 can mean absent without taking a value that could be stored.
        long long stored;  // -1: absent
        DWORD after;
    };
    // A stored 0 and an absent value differ: with DXO_TRAY500 set beforehand, 0 clears it while
    // absence leaves it set. DAT_Account_Mode departs from this, since its absence turns the bit
    // on.
    const Case cases[] = {
        {u"DAT_Tray500", DXO_TRAY500, 0, 0x1000, DXO_TRAY500},
        {u"DAT_Tray500", DXO_TRAY500, DXO_TRAY500, 0, 0},
        {u"DAT_Tray500", DXO_TRAY500, DXO_TRAY500, -1, DXO_TRAY500},
        {u"DAT_Tray500", DXO_TRAY500, 0, -1, 0},
        {u"DAT_Tray1000", DXO_TRAY1000, 0, 0x2000, DXO_TRAY1000},
        {u"DAT_PrinterFontJIS78", DXO_JIS78FONT, 0, 0x100, DXO_JIS78FONT},
        {u"DAT_CompatibleMargin", DXO_COMPATMARGIN, DXO_COMPATMARGIN, 0, 0},
        {u"DAT_HeaderLimit", DXO_HEADERLIMIT, 0, 0x400, DXO_HEADERLIMIT},
        {u"TBL_TTSubstDefault", DXO_TTSUBSTDEFAULT, DXO_TTSUBSTDEFAULT, 0, 0},
        {u"TBL_OutPaperDefault", DXO_CONVERSIONFORM, 0, 0x2, DXO_CONVERSIONFORM},
        {u"DAT_Account_Mode", DXO_ACCOUNTPERUSER, 0, 0, 0},
        {u"DAT_Account_Mode", DXO_ACCOUNTPERUSER, 0, -1, DXO_ACCOUNTPERUSER},  // missing: per user
        {u"DAT_Tray500", DXO_TRAY500, 0, 0x1000 | DXO_TRAY1000, DXO_TRAY500 | DXO_TRAY1000},
    };
    for (const Case& c : cases) {
        // Each row starts without the value, so the rows with -1 meet a real absence and not
        // something left in the printer data earlier.
        DeleteData(c.name);
        if (c.stored >= 0) {
            ASSERT_TRUE(PutDword(c.name, static_cast<DWORD>(c.stored)));
        }
        DRVDEVMODE dm = Defaults();
        // Covers the row's bit and any further stored bits, so the last row clears and checks
        // 0x3000 rather than 0x1000 alone. The test for a positive value keeps -1 from becoming a
        // mask of all ones.
        const DWORD mask = c.bit | (c.stored > 0 ? static_cast<DWORD>(c.stored) : 0);
        dm.ext.dwOptions = (dm.ext.dwOptions & ~mask) | c.before;
        LoadDeviceSettings(&dm, m_hPrinter, nullptr);
        EXPECT_EQ(dm.ext.dwOptions & mask, c.after)
            << Utf8(c.name) << " stored " << c.stored << " over " << std::hex << c.before;
        DeleteData(c.name);
    }
}

TEST_F(DeviceSettingsTest, CompatibleMarginBackGoesToTheShadowCopy) {
    ASSERT_TRUE(PutDword(u"DAT_CompatibleMarginBack", DXO_COMPATMARGIN));
    DRVDEVMODE dm = Defaults();
    // Both copies of the bit are cleared first, so finding it in the shadow copy afterwards shows
    // that the load put it there, and its absence from dwOptions shows that it went nowhere else.
    dm.ext.dwOptions &= ~DXO_COMPATMARGIN;
    dm.ext.aShadow.dwOptions &= ~DXO_COMPATMARGIN;
    LoadDeviceSettings(&dm, m_hPrinter, nullptr);
    EXPECT_EQ(dm.ext.aShadow.dwOptions & DXO_COMPATMARGIN, DXO_COMPATMARGIN);
    EXPECT_EQ(dm.ext.dwOptions & DXO_COMPATMARGIN, 0u);
}

TEST_F(DeviceSettingsTest, SlotsMemoryAndGroupsComeFromTheirValues) {
    // A DEV_ value packs the slot's flags in the high word and its value in the low word:
    // 0x00090002 becomes flags 0x9 and value 2, and 0x00010800 becomes flags 0x1 and value 0x800.
    ASSERT_TRUE(PutDword(u"DEV_Duplex", 0x00090002));
    ASSERT_TRUE(PutDword(u"DEV_HCS", 0x00010800));
    ASSERT_TRUE(PutDword(u"DEV_Memory", 131072));
    ASSERT_TRUE(PutDword(u"DAT_GROUPA", 0x101));  // only the low byte counts
    DRVDEVMODE dm = Defaults();
    // Copied before the load, as the check for an absent DEV_Feeder1 compares the slot with what
    // it held until then.
    const DEVSLOT feeder1 = dm.ext.aDevSlots[SLOT_FEEDER1];
    dm.ext.bGroupB = 7;
    LoadDeviceSettings(&dm, m_hPrinter, nullptr);
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_DUPLEX].wFlags, 0x9);
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_DUPLEX].wValue, 2);
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_HCS].wFlags, 0x1);
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_HCS].wValue, 0x800);
    EXPECT_EQ(dm.ext.dwMemoryKB, 131072u);
    EXPECT_EQ(dm.ext.bGroupA, 1);
    EXPECT_EQ(dm.ext.bGroupB, 7) << "a missing DAT_GROUPB leaves the field";
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_FEEDER1].wFlags, feeder1.wFlags) << "a missing DEV_ value leaves its slot";
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_FEEDER1].wValue, feeder1.wValue);
}

TEST_F(DeviceSettingsTest, AValueOfTheWrongSizeIsNotRead) {
    const BYTE two[2] = {0x00, 0x10};
    ASSERT_TRUE(PutPrinterData(u"DAT_Tray500", REG_BINARY, two, sizeof two));
    // The first four bytes read as a little-endian DWORD are 0x00020000, or 131072, so a reader
    // that took only the front of the value would change the memory size and fail the check.
    const BYTE eight[8] = {0, 0, 2, 0, 0, 0, 0, 0};
    ASSERT_TRUE(PutPrinterData(u"DEV_Memory", REG_BINARY, eight, sizeof eight));
    DRVDEVMODE dm = Defaults();
    // Set beforehand so that treating the two-byte value as 0 would show up as a cleared bit.
    dm.ext.dwOptions |= DXO_TRAY500;
    const DWORD memory = dm.ext.dwMemoryKB;
    LoadDeviceSettings(&dm, m_hPrinter, nullptr);
    EXPECT_EQ(dm.ext.dwOptions & DXO_TRAY500, DXO_TRAY500);
    EXPECT_EQ(dm.ext.dwMemoryKB, memory);
}

TEST_F(DeviceSettingsTest, SavingWritesOnlyWhatDiffers) {
    DRVDEVMODE dm = Defaults();
    // This first save brings the printer data into line with dm; without it the next save could
    // still find differences and write more than the fixed set.
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);

    // Unchanged settings: only the values that are written every time.
    QuillSpoolerLogDataWrites(TRUE);
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    // Compared unsorted, so the order in which these five are written counts as well as their
    // names.
    std::vector<std::u16string> always = {u"DAT_GROUPA", u"DAT_GROUPB", u"PageGateDockIFVer", u"JobMonitoringIFVer",
                                          u"PDLType"};
    EXPECT_EQ(LoggedWrites(), always);

    // One flag and one slot changed: those two more.
    dm.ext.dwOptions ^= DXO_TRAY500;
    dm.ext.aDevSlots[SLOT_FEEDER3].wFlags |= DEVSLOT_INSTALLED;
    QuillSpoolerLogDataWrites(TRUE);
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    std::vector<std::u16string> written = LoggedWrites();
    std::vector<std::u16string> expected = {u"DAT_Tray500", u"DEV_Feeder3"};
    expected.insert(expected.end(), always.begin(), always.end());
    // Both lists are sorted because this check is about which values were written, not where the
    // two changed ones fall among the others.
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(PrinterDword(u"DAT_Tray500"), static_cast<long long>(dm.ext.dwOptions & DXO_TRAY500));
    EXPECT_EQ(PrinterDword(u"DEV_Feeder3"), (static_cast<long long>(dm.ext.aDevSlots[SLOT_FEEDER3].wFlags) << 16) |
                                                dm.ext.aDevSlots[SLOT_FEEDER3].wValue);
}

TEST_F(DeviceSettingsTest, SavedSettingsReadBackValueByValue) {
    DRVDEVMODE dm = Defaults();
    // Leaves DXO_TRAY1000 and DXO_HEADERLIMIT on, DXO_TRAY500 and DXO_JIS78FONT off, so the round
    // trip is checked for set and for cleared bits.
    dm.ext.dwOptions =
        (dm.ext.dwOptions & ~(DXO_TRAY500 | DXO_HEADERLIMIT | DXO_JIS78FONT)) | DXO_TRAY1000 | DXO_HEADERLIMIT;
    dm.ext.dwMemoryKB = 262144;
    dm.ext.aDevSlots[SLOT_FIN1] = {0x9, 3};
    dm.ext.bGroupA = 1;
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    DRVDEVMODE back = Defaults();
    LoadDeviceSettings(&back, m_hPrinter, nullptr);
    const DWORD bits = DXO_TRAY500 | DXO_TRAY1000 | DXO_HEADERLIMIT | DXO_JIS78FONT | DXO_COMPATMARGIN;
    EXPECT_EQ(back.ext.dwOptions & bits, dm.ext.dwOptions & bits);
    EXPECT_EQ(back.ext.dwMemoryKB, 262144u);
    EXPECT_EQ(back.ext.aDevSlots[SLOT_FIN1].wFlags, 0x9);
    EXPECT_EQ(back.ext.aDevSlots[SLOT_FIN1].wValue, 3);
    EXPECT_EQ(back.ext.bGroupA, 1);
    // Compares the whole slot array, so slots this test never touched must come back unchanged
    // too.
    EXPECT_EQ(0, memcmp(back.ext.aDevSlots, dm.ext.aDevSlots, sizeof dm.ext.aDevSlots));
}

TEST_F(DeviceSettingsTest, TheFixedValues) {
    DRVDEVMODE dm = Defaults();
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    EXPECT_EQ(PrinterDword(u"PageGateDockIFVer"), 257);
    EXPECT_EQ(PrinterDword(u"JobMonitoringIFVer"), 256);
    DWORD dwType = 0;
    std::vector<BYTE> pdl = PrinterData(u"PDLType", nullptr, &dwType);
    EXPECT_EQ(dwType, static_cast<DWORD>(REG_SZ));
    // The value has a fixed length of 66 bytes, that is 33 UTF-16 units: the four letters at byte
    // offsets 0, 2, 4 and 6, and zeros in the rest. A shorter string with the same text would
    // fail.
    std::vector<BYTE> expectedPdl(66, 0);
    for (int i = 0; i < 4; ++i) expectedPdl[2 * i] = static_cast<BYTE>("QRIX"[i]);
    EXPECT_EQ(Hex(pdl), Hex(expectedPdl));
    // An empty result alone could not tell an empty value from a missing one, hence the separate
    // found flag.
    BOOL bFound = FALSE;
    EXPECT_TRUE(PrinterData(u"DAT_FormHistory", &bFound).empty());
    EXPECT_TRUE(bFound) << "DAT_FormHistory is written empty";
    EXPECT_EQ(PrinterDword(u"TBL_PresetLanguage"), 1041) << "the Japanese user interface by default";
    PrinterData(u"DEV_MPCOMPATIBLE", &bFound);
    EXPECT_FALSE(bFound) << "written only with a sheet's device information";
}

// DEV_MPCOMPATIBLE: the tray-numbering word in the high half (its shift bit
// only while Feeder2 is installed) and 8001 in the low half.
TEST_F(DeviceSettingsTest, TheTrayNumberingGoesOutWithDeviceInformation) {
    struct Case {
        WORD numbering;
        bool feeder2;
        long long stored;
    };
    // With 0x9 and no Feeder2 the 0x8 bit is dropped and 0x1 stays, giving 65536 + 8001 = 73537.
    // Neighbouring rows expect different values, so a save that left the previous row's value in
    // place would be noticed.
    const Case cases[] = {
        {0x8, true, (0x8LL << 16) | 8001},
        {0x8, false, 8001},
        {0x9, false, (0x1LL << 16) | 8001},
        {0, true, 8001},
    };
    for (const Case& c : cases) {
        DRVDEVMODE dm = Defaults();
        // The installed bit is forced either way, so the rows do not depend on what Defaults()
        // says about Feeder2.
        if (c.feeder2) {
            dm.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
        } else {
            dm.ext.aDevSlots[SLOT_FEEDER2].wFlags &= static_cast<WORD>(~DEVSLOT_INSTALLED);
        }
        DEVICEINFO info = {};
        info.wTrayNumbering = c.numbering;
        SaveDeviceSettings(&dm, m_hPrinter, m_pModel, &info);
        EXPECT_EQ(PrinterDword(u"DEV_MPCOMPATIBLE"), c.stored)
            << "numbering " << c.numbering << " feeder2 " << c.feeder2;
    }
}

// One block per *Resolution row: 2, the pattern size, 0, then the COLORINFO
// with the row's gamma; on Windows 5.1 and later the row's second pattern
// name and third number.
TEST_F(DeviceSettingsTest, HalftoneBlocksPerResolution) {
    DRVDEVMODE dm = Defaults();
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    const DWORD header[3] = {2, 17 /* HT_PATSIZE_SUPERCELL_M */, 0};
    // Seven chromaticity triples of x, y and Y: red, green, blue, cyan, magenta, yellow and the
    // alignment white. COLORINFO holds them with four implied decimals, so 6700 is 0.67.
    const DWORD colors[21] = {6700,  3300, 0,    2100, 7100, 0,    1400, 800,  0,    1750, 3950,
                              65534, 4050, 2050, 0,    4400, 5200, 0,    3127, 3290, 10000};
    const DWORD dyes[6] = {1648, 267, 103, 154, 86, 129};
    const struct {
        const char16_t* name;
        DWORD gamma;
    } rows[] = {{u"DAT_CurDevHTInfo200", 11000}, {u"DAT_CurDevHTInfo240", 11000}, {u"DAT_CurDevHTInfo300", 11500},
                {u"DAT_CurDevHTInfo400", 11500}, {u"DAT_CurDevHTInfo600", 12000}, {u"DAT_CurDevHTInfo1200", 12500}};
    for (const auto& row : rows) {
        std::vector<BYTE> block = PrinterData(row.name);
        // The size must be right before the copy below reads 132 bytes: 3 header numbers, 21
        // colour numbers, 3 gammas and 6 dye corrections make 33 DWORDs.
        ASSERT_EQ(block.size(), 132u) << Utf8(row.name);
        std::vector<DWORD> dw(33);
        memcpy(dw.data(), block.data(), 132);
        std::vector<DWORD> expected(header, header + 3);
        expected.insert(expected.end(), colors, colors + 21);
        // COLORINFO has separate gammas for red, green and blue; the row's single number fills all
        // three.
        expected.insert(expected.end(), {row.gamma, row.gamma, row.gamma});
        expected.insert(expected.end(), dyes, dyes + 6);
        EXPECT_EQ(dw, expected) << Utf8(row.name);
    }

    // Before Windows 5.1 the first pattern name and the second number.
    BYTE abBlock[HALFTONE_BLOCK_BYTES];
    // Row 4 counts from 0 in the order 200, 240, 300, 400, 600, 1200. Element 24 checked below is
    // the red gamma, after 3 header and 21 colour numbers; here it is 13000 where the later
    // systems get 12000.
    ASSERT_TRUE(BuildHalftoneBlock(m_pModel, 4, FALSE, abBlock));  // 600 dpi: HT_PATSIZE_14x14_M 13000
    DWORD dw[33];
    memcpy(dw, abBlock, sizeof dw);
    EXPECT_EQ(dw[1], 13u);
    EXPECT_EQ(dw[24], 13000u);
}

TEST_F(DeviceSettingsTest, ValuesWrittenOnlyWhenAbsentAreKept) {
    // Four bytes cannot be confused with a 132-byte halftone block, so an overwritten value is
    // plain to see.
    const BYTE mine[4] = {1, 2, 3, 4};
    ASSERT_TRUE(PutPrinterData(u"DAT_CurDevHTInfo600", REG_BINARY, mine, sizeof mine));
    ASSERT_TRUE(PutPrinterData(u"DAT_FormHistory", REG_BINARY, mine, sizeof mine));
    const char16_t table[] = u"Arial\0Helv\0";
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstTable", REG_BINARY, table, sizeof table));
    DRVDEVMODE dm = Defaults();
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    EXPECT_EQ(Hex(PrinterData(u"DAT_CurDevHTInfo600")), "01020304");
    EXPECT_EQ(Hex(PrinterData(u"DAT_FormHistory")), "01020304");
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable").size(), sizeof table);
    // Presence is decided value by value: keeping the 600 dpi block does not stop the absent 1200
    // dpi block from being written.
    EXPECT_EQ(PrinterData(u"DAT_CurDevHTInfo1200").size(), 132u);
}

TEST_F(DeviceSettingsTest, AHandleWithoutAdministerRightsChangesNothing) {
    DRVDEVMODE dm = Defaults();
    // Saved through the administering handle first, so the printer data holds known values to
    // compare with after the refused save.
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    std::u16string name = m_printerName;
    HANDLE hUser = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &hUser, &defaults));
    DRVDEVMODE changed = dm;
    // Real differences give the save something to write. With them, an empty log means that
    // nothing was written at all, not even the values that otherwise go out on every save.
    changed.ext.dwOptions ^= DXO_TRAY500;
    changed.ext.dwMemoryKB = 1;
    QuillSpoolerLogDataWrites(TRUE);
    SaveDeviceSettings(&changed, hUser, m_pModel, nullptr);
    EXPECT_TRUE(LoggedWrites().empty());
    DRVDEVMODE back = Defaults();
    // Loading through the same restricted handle still works and must return the earlier values.
    LoadDeviceSettings(&back, hUser, nullptr);
    EXPECT_EQ(back.ext.dwOptions & DXO_TRAY500, dm.ext.dwOptions & DXO_TRAY500);
    EXPECT_EQ(back.ext.dwMemoryKB, dm.ext.dwMemoryKB);
    ClosePrinter(hUser);
}

}  // namespace
