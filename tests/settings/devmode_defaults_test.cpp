// SetDefaultDevmode checked byte by byte against the devmode layout's table of
// offsets and defaults, on a small fixture model and on an installed K4A40;
// every byte the table does not name must be zero.
#include "devmode_printer_fixture.h"

#include <quillctl/kernel.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/text.h"

namespace {

// One named field of the layout: offset, width in bytes, and the expected
// value (a number, or a text for text fields).
struct Expect {
    const char* field;
    size_t offset;
    size_t width;
    long long number;
    const char16_t* text = nullptr;  // UTF-16 text fields
    const char* ansi = nullptr;      // ANSI text fields
};

long long ReadLe(const BYTE* p, size_t width) {
    unsigned long long v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<unsigned long long>(p[i]) << (8 * i);
    return static_cast<long long>(v);
}

// Checks each field and that every byte outside them is zero.
void CheckLayout(const DRVDEVMODE& dm, const std::vector<Expect>& table) {
    const BYTE* pb = reinterpret_cast<const BYTE*>(&dm);
    std::vector<bool> named(sizeof(dm), false);
    for (const Expect& e : table) {
        for (size_t i = 0; i < e.width; ++i) named[e.offset + i] = true;
        if (e.text != nullptr) {
            std::u16string want = e.text;
            std::u16string got(reinterpret_cast<const char16_t*>(pb + e.offset));
            EXPECT_EQ(Utf8(got.c_str()), Utf8(want.c_str())) << e.field << " at offset " << e.offset;
            // The rest of the text field is zero.
            for (size_t i = (want.size() + 1) * 2; i < e.width; ++i) {
                ASSERT_EQ(pb[e.offset + i], 0) << e.field << " byte " << i;
            }
        } else if (e.ansi != nullptr) {
            EXPECT_STREQ(reinterpret_cast<const char*>(pb + e.offset), e.ansi) << e.field << " at offset " << e.offset;
        } else {
            EXPECT_EQ(ReadLe(pb + e.offset, e.width), e.number) << e.field << " at offset " << e.offset;
        }
    }
    for (size_t i = 0; i < sizeof(dm); ++i) {
        if (!named[i]) {
            ASSERT_EQ(pb[i], 0) << "reserved byte at offset " << i << " is not zero";
        }
    }
}

// The defaults of the layout's table that depend on nothing but the driver.
std::vector<Expect> FixedDefaults() {
    return {
        {"dmSpecVersion", 64, 2, 0x401},
        {"dmDriverVersion", 66, 2, 0x0100},
        {"dmSize", 68, 2, 220},
        {"dmDriverExtra", 70, 2, 4352},
        {"dmFields", 72, 4, 0x4011703},
        {"dmOrientation", 76, 2, 1},
        {"dmScale", 84, 2, 100},
        {"dmCopies", 86, 2, 1},
        {"dmColor", 92, 2, 1},
        {"dmDuplex", 94, 2, 2},
        {"dmYResolution", 96, 2, 0},
        {"dmTTOption", 98, 2, 1},
        {"dmCollate", 100, 2, 0},
        {"dmNup", 180, 4, 1},
        {"dmICMMethod", 188, 4, 1},
        {"dmICMIntent", 192, 4, 1},
        {"dmMediaType", 196, 4, 1},
        {"dmDitherType", 200, 4, 2},
        {"wOverlayFlags", 220, 2, 4},
        {"szOverlayFolder", 222, 128, 0, nullptr, ""},
        {"szOverlayName", 350, 14, 0, nullptr, ""},
        {"reserved word 364", 364, 2, 1},
        {"dwOverlayStatus", 368, 4, 0},
        {"szFormTag", 372, 20, 0, nullptr, "QRIX Level2 Form"},
        {"dwOptions", 400, 4, 0x1F33400},
        {"dwTrayCountMask", 404, 4, 15},
        {"wFavoriteId", 414, 2, 0},
        {"wOutPaperIndex", 416, 2, 0},
        {"wOutPaperLength", 418, 2, 0},
        {"wOutPaperWidth", 420, 2, 0},
        {"szOutPaperName", 422, 64, 0, u""},
        {"wZoom", 486, 2, 100},
        {"wAutoMediaType", 488, 2, 1},
        {"wOutputChoice", 490, 2, 0},
        {"wNup", 492, 2, 1},
        {"wNupFrame", 494, 2, 0},
        {"wNupOrder", 496, 2, 0},
        {"feature value word", 498, 2, 3},
        {"reserved word 516", 516, 2, 1},
        {"reserved word 518", 518, 2, 1},
        {"reserved word 520", 520, 2, 1},
        {"szComputerName", 522, 32, 0, u""},
        {"szJobUserName", 554, 34, 0, u""},
        {"szAltJobUserName", 588, 34, 0, u""},
        // aShadow: the copies that do not depend on the model.
        {"shadow dmOrientation", 782, 2, 1},
        {"shadow dmDuplex", 786, 2, 2},
        {"print-quality shadow", 788, 2, 600},
        {"shadow wOverlayFlags", 792, 2, 4},
        {"shadow dwOptions", 800, 4, 0x1F33400},
        {"shadow wOutPaperIndex", 808, 2, 0},
        {"shadow szOutPaperName", 814, 64, 0, u""},
        {"shadow wZoom", 878, 2, 100},
        {"shadow wAutoMediaType", 880, 2, 1},
        {"shadow wOutputChoice", 882, 2, 0},
        {"shadow wNup", 884, 2, 1},
        {"shadow wNupFrame", 886, 2, 0},
        {"shadow wNupOrder", 888, 2, 0},
        {"shadow dwCoverBodySource", 892, 4, 1},
        {"shadow dwCoverSheets", 900, 4, 0},
        {"shadow dwPaperDetail", 904, 4, 0},
        {"shadow wManualMediaType", 918, 2, 0},
        {"shadow wTrayMediaType", 920, 2, 0},
        {"shadow dwFrontCoverSource", 924, 4, 4},
        {"shadow dwBackCoverSource", 928, 4, 300},
        {"shadow dwStartSheetSource", 932, 4, 4},
        {"shadow dwEndSheetSource", 936, 4, 4},
        {"shadow dwDetailSheetSource", 940, 4, 1},
        {"reserved word 2060", 2060, 2, 130},
        {"reserved word 2062", 2062, 2, 100},
        {"COLORADJUSTMENT caSize", 2064, 2, 24},
        {"caRedGamma", 2070, 2, 10000},
        {"caGreenGamma", 2072, 2, 10000},
        {"caBlueGamma", 2074, 2, 10000},
        {"caReferenceWhite", 2078, 2, 10000},
        {"dwDetailSheetSource", 2100, 4, 1},
        {"dwFrontCoverSource", 2116, 4, 4},
        {"dwBackCoverSource", 2120, 4, 300},
        {"dwCoverBodySource", 2124, 4, 1},
        {"dwCoverExtraSource", 2128, 4, 4},
        {"dwStartSheetSource", 2132, 4, 4},
        {"dwEndSheetSource", 2136, 4, 4},
        {"dwOffsetPageCount", 2176, 4, 2},
        {"dwOffsetCopyCount", 2180, 4, 2},
        {"wStaplePosition", 2188, 2, 1},
        {"wFinishingEdge", 2190, 2, 1},
        {"finishing word", 2196, 4, 1},
        {"group byte 4564", 4564, 1, 2},
        {"group byte 4565", 4565, 1, 2},
        {"group byte 4566", 4566, 1, 2},
        {"group byte 4567", 4567, 1, 2},
        {"group byte 4568", 4568, 1, 2},
        {"group byte 4569", 4569, 1, 2},
    };
}

// The model-dependent fields for a model: its names, default form and slot,
// resolution, memory and private id; the paper at form position `paperSize`.
struct ModelDefaults {
    const char16_t* friendlyName;
    const char16_t* formName;
    long long width, length;          // 0.1 mm
    long long marginTop, marginLeft;  // 0.1 mm, rounded up
    long long paperSize;
    long long source, quality, memory, privateId, features;
};

std::vector<Expect> ModelFields(const ModelDefaults& m) {
    return {
        {"dmDeviceName", 0, 64, 0, m.friendlyName},
        {"dmPaperSize", 78, 2, m.paperSize},
        {"dmPaperLength", 80, 2, m.length},
        {"dmPaperWidth", 82, 2, m.width},
        {"dmDefaultSource", 88, 2, m.source},
        {"dmPrintQuality", 90, 2, m.quality},
        {"dmFormName", 102, 64, 0, m.formName},
        {"dwPrivateId", 392, 4, m.privateId},
        {"dwFeatures", 396, 4, m.features},
        {"aLayoutMargins[0] top", 500, 4, m.marginTop},
        {"aLayoutMargins[1] left", 504, 4, m.marginLeft},
        {"aLayoutMargins[2] top", 508, 4, m.marginTop},
        {"aLayoutMargins[3] left", 512, 4, m.marginLeft},
        {"dwMemoryKB", 624, 4, m.memory},
        {"shadow dmPaperSize", 712, 2, m.paperSize},
        {"shadow dmPaperLength", 714, 2, m.length},
        {"shadow dmPaperWidth", 716, 2, m.width},
        {"shadow dmFormName", 718, 64, 0, m.formName},
        {"shadow dmDefaultSource", 784, 2, m.source},
        {"shadow dwFeatures", 796, 4, m.features},
        {"shadow dmDefaultSource (D)", 908, 4, m.source},
        {"paper length copy", 2052, 4, m.length},
        {"paper width copy", 2056, 4, m.width},
    };
}

void AddSlot(std::vector<Expect>* t, int slot, long long flags, long long value) {
    t->push_back({"aDevSlots flags", 628 + 4 * static_cast<size_t>(slot), 2, flags});
    t->push_back({"aDevSlots value", 630 + 4 * static_cast<size_t>(slot), 2, value});
}

class DevmodeDefaultsTest : public DevmodePrinterTest {};

}  // namespace

TEST_F(DevmodeDefaultsTest, FixtureModelFieldByField) {
    ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt"));
    std::vector<Expect> table = FixedDefaults();
    // The fixture's *DefaultForm is A4 with imageable left 5000 and top 4201
    // micrometres: margins 43 (42.01 rounded up) and 50.
    const ModelDefaults m = {u"ZEV Quillstream Test QRIX", u"A4", 2100, 2970,  43,         50,
                             FormPosition(u"A4"),          7,     600,  65536, 0x51544D31, 0x62114ED};
    for (const Expect& e : ModelFields(m)) table.push_back(e);
    // Slots: the high word of the device entry, and the value of its lowest mask bit.
    AddSlot(&table, 0, 0x9, 1);   // Feeder1
    AddSlot(&table, 1, 0x1, 1);   // Feeder2
    AddSlot(&table, 6, 0x9, 1);   // Manual
    AddSlot(&table, 8, 0x9, 1);   // Duplex
    AddSlot(&table, 16, 0x1, 1);  // FUT
    AddSlot(&table, 18, 0x9, 1);  // MP
    AddSlot(&table, 20, 0x9, 1);  // HCS
    CheckLayout(Defaults(), table);
}

TEST_F(DevmodeDefaultsTest, OlderWindowsAddsTheTrueTypeSubstitutionBit) {
    ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt"));
    QuillSetWindowsVersion(5, 1, 2600);
    DRVDEVMODE dm = Defaults();
    EXPECT_EQ(dm.ext.dwFeatures, 0x62114EDu | 0x2000u);
    EXPECT_EQ(dm.ext.aShadow.dwFeatures, 0x62114EDu | 0x2000u);
    QuillSetWindowsVersion(6, 0, 6000);
    EXPECT_EQ(Defaults().ext.dwFeatures, 0x62114EDu);
}

TEST_F(DevmodeDefaultsTest, DefaultFormMissingFromTheSpoolerAndLongNames) {
    ASSERT_TRUE(InstallFixtureModel(
        "test_model.qmd.txt",
        {{"*DefaultForm \"A4\"", "*DefaultForm \"Special Form Of The Model Thirty-Two\""},
         {"*FriendlyName \"ZEV Quillstream Test QRIX\"", "*FriendlyName \"ZEV Quillstream Test QRIX 0123456789\""}}));
    DRVDEVMODE dm = Defaults();
    EXPECT_EQ(dm.dm.dmPaperSize, 9) << "a *DefaultForm the spooler does not have";
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"Special Form Of The Model Thirt") << "cut to 31 characters";
    EXPECT_EQ(std::u16string(dm.dm.dmDeviceName), u"ZEV Quillstream Test QRIX 01234");
    EXPECT_EQ(dm.dm.dmPaperWidth, 2100);
}

TEST_F(DevmodeDefaultsTest, NoSlotsWithoutTheLanguageModule) {
    ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt"));
    std::filesystem::remove(DriverDir() + "/qv7TK4J.so");
    DRVDEVMODE dm = Defaults();
    for (int i = 0; i < DRV_SLOT_COUNT; ++i) {
        EXPECT_EQ(dm.ext.aDevSlots[i].wFlags, 0) << "slot " << i;
        EXPECT_EQ(dm.ext.aDevSlots[i].wValue, 0) << "slot " << i;
    }
}

// The installed K4A40: every default of the layout's table, with the model's
// own values from its data file (A4 with 4.233 mm margins, 600 dpi, automatic
// source 7, 64 MB, private id 0x51524958) and its device entries turned into
// slots: the entry's high word, and the device value of its lowest mask bit.
TEST_F(DevmodeDefaultsTest, InstalledK4A40FieldByField) {
    ASSERT_TRUE(InstallModel("K4A40"));
    std::vector<Expect> table = FixedDefaults();
    const ModelDefaults m = {u"ZEV Quillstream K4A40 QRIX", u"A4", 2100, 2970,  43,         43,
                             FormPosition(u"A4"),           7,     600,  65536, 0x51524958, 0x62114ED};
    EXPECT_EQ(m.paperSize, 9) << "A4 is the ninth form of the spooler's list";
    for (const Expect& e : ModelFields(m)) table.push_back(e);
    AddSlot(&table, 0, 0x9, 1);       // Feeder1 0x00090001: bit 0 -> 1
    AddSlot(&table, 1, 0x1, 2);       // Feeder2 0x00010006: bit 1 -> 2
    AddSlot(&table, 2, 0x1, 2);       // Feeder3
    AddSlot(&table, 3, 0x1, 2);       // Feeder4
    AddSlot(&table, 4, 0x1, 7);       // Feeder5 0x00010300: bit 8 -> 7
    AddSlot(&table, 5, 0x1, 1001);    // MSF 0x00010010: bit 4 -> 1001
    AddSlot(&table, 6, 0x9, 2001);    // Manual 0x00090020: bit 5 -> 2001
    AddSlot(&table, 7, 0x1, 3001);    // ENV 0x00010040: bit 6 -> 3001
    AddSlot(&table, 8, 0x9, 1);       // Duplex 0x00090001: bit 0 -> 1
    AddSlot(&table, 9, 0x1, 1001);    // Sorter: bit 1
    AddSlot(&table, 10, 0x1, 2001);   // Plotter: bit 2
    AddSlot(&table, 11, 0x9, 3001);   // NIC 0x00090008: bit 3
    AddSlot(&table, 12, 0x1, 4001);   // RCC: bit 4
    AddSlot(&table, 13, 0x1, 5001);   // FIN1: bit 5
    AddSlot(&table, 14, 0x1, 5002);   // FIN2: bit 6
    AddSlot(&table, 15, 0x1, 5003);   // LCS: bit 7
    AddSlot(&table, 16, 0x1, 6001);   // FUT: bit 8
    AddSlot(&table, 17, 0x1, 7001);   // HDD: bit 9
    AddSlot(&table, 18, 0x1, 4001);   // MP 0x00010080: bit 7 -> 4001
    AddSlot(&table, 19, 0x1, 9001);   // INN: bit 10
    AddSlot(&table, 20, 0x1, 10001);  // HCS: bit 11
    CheckLayout(Defaults(), table);
}
