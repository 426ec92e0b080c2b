// The built-in favorites: which kinds a model includes, what each record sets
// through its image and mask, and how a change of the user-interface
// language renames them while a favorite the user changed keeps its name.
#include <cstring>

#include "builtin_favorites.h"
#include "language_module.h"
#include "model_data.h"
#include "printer_data_store.h"
#include "ui_printer_fixture.h"

namespace {

class BuiltinFavoritesTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", false));
    }

    std::vector<PRESETRECORD> StoredTable() {
        std::vector<BYTE> data = PrinterData(u"TBL_PresetTable");
        std::vector<PRESETRECORD> records(data.size() / sizeof(PRESETRECORD));
        if (!records.empty()) memcpy(records.data(), data.data(), records.size() * sizeof(PRESETRECORD));
        return records;
    }
};

TEST(BuiltinFavoriteKinds, WhichKindsAModelIncludes) {
    struct Case {
        DWORD presetFlags;
        const char* kinds;  // '1' per included kind, 0..6
    };
    const Case cases[] = {
        {0x00, "0001000"},                     // only the duplex short-edge favorite
        {0x7F, "1111111"}, {0x40, "0001000"},  // high quality needs bits 3 and 6
        {0x48, "0001001"}, {0x08, "0001000"}, {0x37, "1111110"},
    };
    for (const Case& c : cases) {
        std::string kinds;
        for (DWORD k = 0; k < PRESETKIND_COUNT; ++k) kinds += IsBuiltinFavoriteIncluded(c.presetFlags, k) ? '1' : '0';
        EXPECT_EQ(kinds, c.kinds) << "*PresetFlags " << std::hex << c.presetFlags;
    }
}

// What each built-in sets, from its template: dpi, duplex, feature bits,
// N-up, the page label and the stamp; every other mask byte is zero.
TEST_F(BuiltinFavoritesTest, RecordsOfTheTemplates) {
    HMODULE hLanguage = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLanguage, nullptr);
    DWORD cRecords = 0;
    PPRESETRECORD pRecords = BuildBuiltinFavorites(m_hPrinter, m_pModel, hLanguage, &cRecords);
    FreeLanguageDll(hLanguage);
    ASSERT_NE(pRecords, nullptr);
    ASSERT_EQ(cRecords, 7u) << "the K4A40's *PresetFlags 0x7F";
    const DRVDEVMODE defaults = Defaults();
    struct Expect {
        DWORD flags;
        const char16_t* name;
        WORD dpi, duplex;
        DWORD features;
        WORD nup;
        DWORD labelOn, labelPosition, stampOn;
    };
    const Expect expected[] = {
        {3, u"標準", 600, 2, 0x11400, 1, 0, 0, 0},
        {1, u"2 ページ/枚", 600, 1, 0x11400, 2, 0, 2, 0},
        {1, u"両面（長辺とじ）", 600, 2, 0x11400, 1, 0, 2, 0},
        {1, u"両面（短辺とじ）", 600, 3, 0x11400, 1, 0, 2, 0},
        {1, u"社外秘スタンプ", 600, 1, 0x11400, 1, 0, 2, 1},
        {1, u"ユーザー名ラベル", 600, 1, 0x11400, 1, 1, 2, 0},
        {1, u"高品位", 1200, 1, 0x10400, 1, 0, 2, 0},
    };
    for (DWORD i = 0; i < cRecords; ++i) {
        const PRESETRECORD& r = pRecords[i];
        const Expect& e = expected[i];
        DRVDEVMODE image;
        memcpy(&image, r.abImage, sizeof image);
        EXPECT_EQ(r.dwFlags, e.flags) << i;
        EXPECT_EQ(r.dwId, i);
        EXPECT_EQ(std::u16string(r.szName), e.name) << i;
        EXPECT_NE(r.szComment[0], 0) << i;
        EXPECT_EQ(image.dm.dmPrintQuality, e.dpi) << i;
        EXPECT_EQ(image.dm.dmDuplex, e.duplex) << i;
        EXPECT_EQ(image.ext.dwFeatures, (defaults.ext.dwFeatures & ~0x31500u) | e.features) << i;
        EXPECT_EQ(image.ext.aShadow.dwFeatures, (defaults.ext.aShadow.dwFeatures & ~0x31500u) | e.features) << i;
        EXPECT_EQ(image.ext.wNup, e.nup) << i;
        EXPECT_EQ(image.ext.aShadow.wNup, e.nup) << i;
        EXPECT_EQ(image.ext.dwLabelOn, e.labelOn) << i;
        EXPECT_EQ(image.ext.dwLabelPosition, e.labelPosition) << i;
        DWORD stampOn = 0;
        memcpy(&stampOn, r.abImage + 1984, 4);
        EXPECT_EQ(stampOn, e.stampOn) << i;

        // The mask: the bytes of exactly these fields.
        std::vector<BYTE> mask(DRVDEVMODE_SIZE, 0);
        const auto Put = [&](size_t at, DWORD value, int width) {
            for (int b = 0; b < width; ++b) mask[at + b] = static_cast<BYTE>(value >> (8 * b));
        };
        Put(90, 0xFFFF, 2);    // dmPrintQuality
        Put(94, 0xFFFF, 2);    // dmDuplex
        Put(396, 0x31500, 4);  // dwFeatures
        Put(796, 0x31500, 4);  // its shadow
        for (size_t at : {492, 494, 496, 884, 886, 888}) Put(at, 0xFFFF, 2);
        Put(1044, 1, 4);           // dwLabelOn
        Put(1048, 0xFFFFFFFF, 4);  // dwLabelKind
        Put(1184, 0xFFFFFFFF, 4);  // dwLabelPosition
        Put(1984, 1, 4);           // the stamp's on word
        Put(1232, 0xFFFFFFFF, 4);  // dwStampNumber
        EXPECT_EQ(0, memcmp(r.abMask, mask.data(), DRVDEVMODE_SIZE)) << "mask of record " << i;
        // Outside the masked fields the image is the default devmode.
        for (size_t at = 0; at < DRVDEVMODE_SIZE; ++at) {
            if (mask[at] == 0) {
                ASSERT_EQ(r.abImage[at], reinterpret_cast<const BYTE*>(&defaults)[at]) << "record " << i << " @" << at;
            }
        }
    }
    GlobalFree(pRecords);
}

TEST_F(BuiltinFavoritesTest, WithoutTheLanguageModuleTheyHaveNoNames) {
    DWORD cRecords = 0;
    PPRESETRECORD pRecords = BuildBuiltinFavorites(m_hPrinter, m_pModel, nullptr, &cRecords);
    ASSERT_NE(pRecords, nullptr);
    ASSERT_EQ(cRecords, 7u);
    for (DWORD i = 0; i < cRecords; ++i) {
        EXPECT_EQ(pRecords[i].szName[0], 0);
        EXPECT_EQ(pRecords[i].szComment[0], 0);
    }
    GlobalFree(pRecords);
}

TEST_F(BuiltinFavoritesTest, ALanguageChangeRenamesOnlyTheUntouchedBuiltins) {
    DRVDEVMODE dm = Defaults();
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    std::vector<PRESETRECORD> table = StoredTable();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(std::u16string(table[0].szName), u"標準");

    // The user changes the two-up favorite (its N-up and its name) and adds one.
    table[1].abImage[492] = 4;
    lstrcpynW(table[1].szName, u"四枚", PRESET_NAME_UNITS);
    PRESETRECORD added = table[0];
    added.dwFlags = 0;
    added.dwId = 7;
    lstrcpynW(added.szName, u"mine", PRESET_NAME_UNITS);
    table.push_back(added);
    ASSERT_TRUE(PutPrinterData(u"TBL_PresetTable", REG_BINARY, table.data(),
                               static_cast<DWORD>(table.size() * sizeof(PRESETRECORD))));

    // Same language: the table stays as the user left it.
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    EXPECT_EQ(std::u16string(StoredTable()[1].szName), u"四枚");

    SetUiLocale(u"00000409");
    SaveDeviceSettings(&dm, m_hPrinter, m_pModel, nullptr);
    EXPECT_EQ(PrinterDword(u"TBL_PresetLanguage"), 1033);
    std::vector<PRESETRECORD> after = StoredTable();
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(std::u16string(after[0].szName), u"Standard");
    EXPECT_EQ(std::u16string(after[1].szName), u"四枚");
    EXPECT_EQ(after[1].abImage[492], 4);
    EXPECT_EQ(std::u16string(after[3].szName), u"Duplex (Short Edge)");
    EXPECT_EQ(std::u16string(after[6].szName), u"High Quality");
    EXPECT_EQ(std::u16string(after[7].szName), u"mine");
}

}  // namespace
