// The favorites table: applying the built-ins (with their fix-ups) and a user
// favorite through its mask, storing, replacing and deleting up to the limit
// of 20 with the ids kept equal to positions, the mask a favorite is stored
// with, and no sign-in value ever stored in a favorite.
#include <quillctl/user.h>

#include <cstring>
#include <string>
#include <vector>

#include "favorites_store.h"
#include "sheet_state.h"
#include "stamp_store.h"
#include "sheet_fixture.h"

namespace {

// Checks the favorites table functions directly, without the dialogs. Most of the work goes
// through two shared places: the sheet's dmWorking and the printer value TBL_PresetTable. To apply
// a stored favorite, a test sets ext.wFavoriteId, calls LoadFavorite, which reads the record that
// id selects, and passes the record with its position to ApplyFavoriteRecord; the result is then
// read from dmWorking. In the other direction records are built from the working settings, stored,
// and read back as raw bytes.
class FavoritesStoreTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check keeps
        // the lines below from using a printer that was not opened.
        if (HasFatalFailure()) return;
        if (PrinterData(u"TBL_PresetTable").empty()) {
            ASSERT_TRUE(WriteBuiltinFavorites(m_hPrinter, m_pModel));
        }
    }

    std::vector<PRESETRECORD> Table() {
        // Reads the raw value, so the tests see what was written and not what LoadFavorite makes
        // of it. A trailing partial record is dropped.
        const std::vector<BYTE> bytes = PrinterData(u"TBL_PresetTable");
        std::vector<PRESETRECORD> records(bytes.size() / sizeof(PRESETRECORD));
        if (!records.empty()) memcpy(records.data(), bytes.data(), records.size() * sizeof(PRESETRECORD));
        return records;
    }

    // A user favorite named name made from the working copy with copies set.
    PRESETRECORD UserFavorite(const char16_t* name, short copies) {
        // Works on a copy, so dmWorking keeps its copy count. The id is given as 0; the position
        // passed to StoreFavorite decides the stored one.
        DRVDEVMODE dm = m_pSheet->dmWorking;
        dm.dm.dmCopies = copies;
        PRESETRECORD rec;
        BuildUserFavorite(&rec, 0, name, u"a comment", &dm, TRUE);
        return rec;
    }

};

// lstrcpynW copies at most cch - 1 characters and terminates the text. Characters behind the
// terminator keep their old values.
void PutWide(WCHAR* field, const char16_t* text, int cch) { lstrcpynW(field, text, cch); }

TEST_F(FavoritesStoreTest, TheTwoUpBuiltInFixesAConversionPaperAndTheMargins) {
    DRVDEVMODE& w = m_pSheet->dmWorking;
    // Sets up a conversion paper with an output paper, manual zoom and the confidential mark, all
    // of which the fix-ups must undo: the form goes back to "A4", the paper size from 30 to 9
    // (DMPAPER_A4) and the output index from 4 to 0.
    PutWide(w.dm.dmFormName, u"A4->A3", CCHFORMNAME);
    w.dm.dmPaperSize = 30;
    w.ext.wOutPaperIndex = 4;
    w.ext.dwFeatures |= DXF_MANUALZOOM;
    w.ext.dwConfidentialMark = 1;
    PRESETRECORD rec;
    // LoadFavorite takes no position and goes by this field, so it has to be set first.
    w.ext.wFavoriteId = 1;
    ASSERT_TRUE(LoadFavorite(&m_ctx, &rec));
    // The record alone only says that it is a built-in; which one follows from position 1 and the
    // kinds the model offers.
    ASSERT_EQ(FavoriteKindOf(&rec, 1, m_pSheet->pModel), PRESETKIND_TWOUP);
    ApplyFavoriteRecord(&m_ctx, &rec, 1);

    EXPECT_EQ(std::u16string(w.dm.dmFormName), u"A4");
    EXPECT_EQ(w.dm.dmPaperSize, 9);
    EXPECT_EQ(w.ext.wOutPaperIndex, 0);
    EXPECT_EQ(w.ext.wNup, 2) << "the favorite's own setting, through its mask";
    // aShadow repeats the page count and the form name, and has to change together with the main
    // fields.
    EXPECT_EQ(w.ext.aShadow.wNup, 2);
    EXPECT_EQ(std::u16string(w.ext.aShadow.szFormName), u"A4");
    for (DWORD m : w.ext.aLayoutMargins) EXPECT_EQ(m, 100u) << "10 mm";
    EXPECT_EQ(w.ext.dwFeatures & DXF_MANUALZOOM, 0u);
    EXPECT_EQ(w.ext.dwConfidentialMark, 0u);
    EXPECT_EQ(w.ext.wFavoriteId, 1);
    STAMPRECORD stamp;
    // The stamp is kept as plain bytes in the settings, so it is copied into a real STAMPRECORD
    // before its fields are read.
    memcpy(&stamp, w.ext.abStampRecord, sizeof stamp);
    EXPECT_EQ(stamp.wSize, 720) << "a built-in brings the empty text stamp";
    EXPECT_EQ(std::u16string(stamp.szFaceName), u"ＭＳ ゴシック");
}

TEST_F(FavoritesStoreTest, TheDuplexBuiltInsKeepOnlyPapersThatSuitDuplex) {
    struct Case {
        const char16_t* paper;
        const char16_t* expected;
    };
    // The K4A40 model data is *Version 4: the transverse and small papers stay.
    const Case cases[] = {
        {u"Letter Small", u"Letter Small"},
        {u"B5 (JIS)", u"B5 (JIS)"},
        {u"Postcard", u"A4"},
        {u"A4->A3", u"A4"},  // a conversion paper only counts as the output paper
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.paper));
        DRVDEVMODE& w = m_pSheet->dmWorking;
        // w refers to the sheet's own settings. Resetting them each round keeps the previous
        // case's fix-ups from carrying over: without it the duplex mark would already be set.
        w = m_pSheet->dmDefault;
        PutWide(w.dm.dmFormName, c.paper, CCHFORMNAME);
        w.ext.wOutPaperIndex = 0;
        // 7 is DMBIN_AUTO, the automatic source. It decides which paper type is corrected:
        // wAutoMediaType goes from 8 to 1 while wTrayMediaType keeps its 8.
        w.dm.dmDefaultSource = 7;
        w.ext.wAutoMediaType = 8;
        w.ext.wTrayMediaType = 8;
        w.ext.wFavoriteId = 2;
        PRESETRECORD rec;
        ASSERT_TRUE(LoadFavorite(&m_ctx, &rec));
        ApplyFavoriteRecord(&m_ctx, &rec, 2);
        EXPECT_EQ(std::u16string(w.dm.dmFormName), c.expected);
        EXPECT_EQ(w.ext.wDuplexFavoriteMark, 1);
        // 2 is DMDUP_VERTICAL, which binds on the long edge and so matches the kind at position 2.
        EXPECT_EQ(w.dm.dmDuplex, 2);
        EXPECT_EQ(w.ext.wAutoMediaType, 1) << "automatic source: paper type 8 becomes 1";
        EXPECT_EQ(w.ext.wTrayMediaType, 8) << "the tray's type is left with the automatic source";
    }
}

TEST_F(FavoritesStoreTest, TheConfidentialBuiltInSetsTheMark) {
    DRVDEVMODE& w = m_pSheet->dmWorking;
    w.ext.wFavoriteId = 4;
    PRESETRECORD rec;
    ASSERT_TRUE(LoadFavorite(&m_ctx, &rec));
    ApplyFavoriteRecord(&m_ctx, &rec, 4);
    // This built-in sets both the stamp number and the separate confidential mark. Applying the
    // two-up built-in clears that mark again.
    EXPECT_EQ(w.ext.dwStampNumber, 1u);
    EXPECT_EQ(w.ext.dwConfidentialMark, 1u);
    STAMPRECORD stamp;
    memcpy(&stamp, w.ext.abStampRecord, sizeof stamp);
    EXPECT_EQ(std::u16string(stamp.szName), u"マル秘");
    EXPECT_EQ(std::u16string(stamp.szText), u"秘");
    EXPECT_EQ(std::u16string(stamp.szFaceName), u"ＭＳ Ｐ明朝");
    EXPECT_EQ(stamp.wSize, 2000);
    EXPECT_EQ(stamp.dwFrame, static_cast<DWORD>(STAMPFRAME_CIRCLE));
    EXPECT_EQ(stamp.dwOn, 1u);
}

TEST_F(FavoritesStoreTest, AUserFavoriteChangesOnlyWhatItsMaskCovers) {
    DRVDEVMODE& w = m_pSheet->dmWorking;
    for (DWORD& m : w.ext.aLayoutMargins) m = 33;
    w.ext.dwStampNumber = 5;
    w.ext.dwConfidentialMark = 1;
    w.ext.wDuplexFavoriteMark = 1;
    PRESETRECORD rec = {};
    // The image starts equal to the working settings; then the copies and one margin are changed.
    // Only the copies get mask bits, so 12 must come through and the margin of 77 must not.
    memcpy(rec.abImage, &w, sizeof w);
    reinterpret_cast<DRVDEVMODE*>(rec.abImage)->dm.dmCopies = 12;
    reinterpret_cast<DRVDEVMODE*>(rec.abImage)->ext.aLayoutMargins[0] = 77;
    // The mask works by bits, so all sixteen of this field are set. The cast is needed because
    // dmCopies is signed.
    reinterpret_cast<DRVDEVMODE*>(rec.abMask)->dm.dmCopies = static_cast<short>(0xFFFF);
    // The table has no position 9, which does not matter here: the record is passed in, and the
    // position ends up in wFavoriteId.
    ApplyFavoriteRecord(&m_ctx, &rec, 9);
    EXPECT_EQ(w.dm.dmCopies, 12);
    EXPECT_EQ(w.ext.aLayoutMargins[0], 33u) << "outside the mask";
    EXPECT_EQ(w.ext.dwStampNumber, 5u);
    // Both marks are cleared although the mask does not cover them, whereas the stamp number
    // outside the mask keeps its 5.
    EXPECT_EQ(w.ext.dwConfidentialMark, 0u);
    EXPECT_EQ(w.ext.wDuplexFavoriteMark, 0);
    EXPECT_EQ(w.ext.wFavoriteId, 9);
}

TEST_F(FavoritesStoreTest, StoringReplacingAndDeletingKeepIdsEqualToPositions) {
    ASSERT_EQ(CountFavorites(&m_ctx), 7);
    // Fills positions 7 to 19 with "mine A" to "mine M"; the letter is 'A' plus the position minus
    // 7.
    for (int k = 7; k < 20; ++k) {
        const std::u16string name = u"mine " + std::u16string(1, static_cast<char16_t>(u'A' + k - 7));
        PRESETRECORD rec = UserFavorite(name.c_str(), static_cast<short>(k));
        ASSERT_TRUE(StoreFavorite(nullptr, &m_ctx, k, &rec)) << k;
    }
    ASSERT_EQ(CountFavorites(&m_ctx), 20);
    // Kept as raw bytes, so the comparison after the refused store would show a change anywhere in
    // the table.
    const std::vector<BYTE> full = PrinterData(u"TBL_PresetTable");

    // A 21st is refused with message 805; the table stays.
    PRESETRECORD extra = UserFavorite(u"one too many", 3);
    const int boxes = QuillUserMessageBoxCount();
    // Queued before the store, because the message box waits for its answer inside that call.
    QuillUserAnswerMessageBox(IDOK);
    // Position 20 equals the count, so this would append; with 20 records stored it has to fail.
    EXPECT_FALSE(StoreFavorite(nullptr, &m_ctx, 20, &extra));
    ASSERT_EQ(QuillUserMessageBoxCount(), boxes + 1);
    char16_t text[512] = {}, caption[128] = {};
    UINT type = 0;
    QuillUserMessageBoxInfo(boxes, text, 512, caption, 128, &type);
    EXPECT_FALSE(std::u16string(text).empty());
    EXPECT_EQ(std::u16string(caption), GetModelPrinterName(m_pSheet->pModel));
    EXPECT_EQ(type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(PrinterData(u"TBL_PresetTable"), full);

    // A full table still takes a replacement.
    EXPECT_TRUE(StoreFavorite(nullptr, &m_ctx, 10, &extra));
    std::vector<PRESETRECORD> table = Table();
    ASSERT_EQ(table.size(), 20u);
    // The replacement takes over position 10 and gets that id, although it was built with id 0.
    EXPECT_EQ(std::u16string(table[10].szName), u"one too many");
    EXPECT_EQ(table[10].dwId, 10u);

    // Deleting renumbers those behind.
    EXPECT_TRUE(DeleteFavorite(&m_ctx, 8));
    table = Table();
    ASSERT_EQ(table.size(), 19u);
    for (DWORD k = 0; k < table.size(); ++k) EXPECT_EQ(table[k].dwId, k) << "position " << k;
    // Position 8 held "mine B". Once it is gone "mine C" moves from 9 to 8, the replacement from
    // 10 to 9 and "mine M" from 19 to 18.
    EXPECT_EQ(std::u16string(table[8].szName), u"mine C");
    EXPECT_EQ(std::u16string(table[9].szName), u"one too many");
    EXPECT_EQ(std::u16string(table[18].szName), u"mine M");
    EXPECT_TRUE(FavoriteExists(&m_ctx, 18));
    EXPECT_FALSE(FavoriteExists(&m_ctx, 19));
}

TEST_F(FavoritesStoreTest, AStoredTableWithIdsApartIsReadAndWrittenByPosition) {
    std::vector<PRESETRECORD> table = Table();
    ASSERT_EQ(table.size(), 7u);
    // A table written when ids were the built-ins' kinds: ids 0, 2, 3 ...
    for (DWORD k = 0; k < table.size(); ++k) table[k].dwId = k == 0 ? 0 : k + 1;
    // Written straight to the printer value, because StoreFavorite would renumber the ids.
    ASSERT_TRUE(PutPrinterData(u"TBL_PresetTable", REG_BINARY, table.data(),
                               static_cast<DWORD>(table.size() * sizeof(PRESETRECORD))));
    // The stored ids are now 0, 2, 3, 4, 5, 6, 7, so id 6 belongs to the record at position 5. The
    // record at position 6 must be loaded all the same, and come back with id 6.
    m_pSheet->dmWorking.ext.wFavoriteId = 6;
    PRESETRECORD rec;
    ASSERT_TRUE(LoadFavorite(&m_ctx, &rec));
    EXPECT_EQ(rec.dwId, 6u);
    EXPECT_EQ(std::u16string(rec.szName), std::u16string(table[6].szName));
    PRESETRECORD mine = UserFavorite(u"mine", 2);
    // A position past the end appends right behind the last record, at 7, and leaves no gap. The
    // same store brings the older ids back in line with their positions.
    ASSERT_TRUE(StoreFavorite(nullptr, &m_ctx, 99, &mine));
    table = Table();
    ASSERT_EQ(table.size(), 8u);
    for (DWORD k = 0; k < table.size(); ++k) EXPECT_EQ(table[k].dwId, k);
}

// Needs no printer or sheet: the kind depends only on the record's flag, its position and the
// model's preset flags.
TEST(FavoriteKinds, BuiltInsAreToldByTheirFlagAndTheModelsKinds) {
    MODELDATA model = {};
    PRESETRECORD builtin = {};
    builtin.dwFlags = PRESET_BUILTIN;
    PRESETRECORD user = {};
    struct Case {
        DWORD presetFlags;
        DWORD position;
        const PRESETRECORD* record;
        INT kind;
    };
    // 0x7F offers all seven kinds. 0x7D has bit 1 clear and offers six, at positions 0 to 5, so a
    // built-in at position 6 is unknown. A user record counts as user whatever its position.
    const Case cases[] = {
        {0x7F, 1, &builtin, PRESETKIND_TWOUP},
        {0x7F, 2, &builtin, PRESETKIND_DUPLEXLONG},
        {0x7F, 6, &builtin, PRESETKIND_HIGHQUALITY},
        {0x7F, 3, &user, FAVORITE_KIND_USER},
        // Without the two-up favorite every later built-in moves up one place.
        {0x7D, 1, &builtin, PRESETKIND_DUPLEXLONG},
        {0x7D, 3, &builtin, PRESETKIND_CONFIDENTIAL},
        {0x7D, 5, &builtin, PRESETKIND_HIGHQUALITY},
        {0x7D, 6, &builtin, FAVORITE_KIND_UNKNOWN},
        {0x7D, 6, &user, FAVORITE_KIND_USER},
        // Only the short-edge duplex favorite is always there.
        {0x0, 0, &builtin, PRESETKIND_DUPLEXSHORT},
    };
    for (const Case& c : cases) {
        model.hdr.dwPresetFlags = c.presetFlags;
        EXPECT_EQ(FavoriteKindOf(c.record, c.position, &model), c.kind)
            << "flags 0x" << std::hex << c.presetFlags << " position " << std::dec << c.position;
    }
    // A zeroed DRVDEVMODE has no duplex unit, so neither duplex favorite is offered, while the
    // two-up one and user favorites are.
    DRVDEVMODE dm = {};
    EXPECT_FALSE(IsFavoriteOffered(&dm, PRESETKIND_DUPLEXLONG));
    EXPECT_FALSE(IsFavoriteOffered(&dm, PRESETKIND_DUPLEXSHORT));
    EXPECT_TRUE(IsFavoriteOffered(&dm, PRESETKIND_TWOUP));
    EXPECT_TRUE(IsFavoriteOffered(&dm, FAVORITE_KIND_USER));
    dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
    EXPECT_TRUE(IsFavoriteOffered(&dm, PRESETKIND_DUPLEXSHORT));
}

TEST_F(FavoritesStoreTest, AFavoriteNeverCarriesASignInValue) {
    DRVDEVMODE& w = m_pSheet->dmWorking;
    // Each field gets some text, so a zero found in the stored record later means it was removed
    // and not that it was empty from the start.
    PutWide(w.ext.szSetUserId, u"acct-user", 33);
    PutWide(w.ext.szSetPassword, u"c2VjcmV0", 26);
    PutWide(w.ext.szPopUserId, u"pop-user", 33);
    PutWide(w.ext.szPopPassword, u"cG9wcGFzcw==", 26);
    PutWide(w.ext.abHoldKey, u"MTIzNA==", 26);
    PutWide(w.ext.szJobOwner, u"owner", 25);
    PutWide(w.ext.szOwnerInput, u"typed owner", 25);
    w.dm.dmCopies = 3;

    PRESETRECORD built;
    BuildUserFavorite(&built, 0, u"built", u"", &w, TRUE);
    // A record made by hand, with every byte under its mask.
    PRESETRECORD raw = {};
    PutWide(raw.szName, u"raw", PRESET_NAME_UNITS);
    memcpy(raw.abImage, &w, sizeof w);
    // The full mask claims these fields as well. BuildUserFavorite is not involved in this record,
    // so StoreFavorite has to clear them itself.
    memset(raw.abMask, 0xFF, sizeof raw.abMask);
    ASSERT_TRUE(StoreFavorite(nullptr, &m_ctx, 7, &built));
    ASSERT_TRUE(StoreFavorite(nullptr, &m_ctx, 8, &raw));

    const std::vector<BYTE> bytes = PrinterData(u"TBL_PresetTable");
    // Seven built-ins and the two records just stored.
    ASSERT_EQ(bytes.size(), 9 * sizeof(PRESETRECORD));
    struct Field {
        const char* name;
        size_t offset;
        size_t size;
    };
    // Sizes are in bytes, two per character: 33 characters make 66, 26 make 52 and 25 make 50.
    const Field fields[] = {
        {"szSetUserId", DRV_OFFSET(ext.szSetUserId), 66},   {"szSetPassword", DRV_OFFSET(ext.szSetPassword), 52},
        {"szPopUserId", DRV_OFFSET(ext.szPopUserId), 66},   {"szPopPassword", DRV_OFFSET(ext.szPopPassword), 52},
        {"abHoldKey", DRV_OFFSET(ext.abHoldKey), 52},       {"szJobOwner", DRV_OFFSET(ext.szJobOwner), 50},
        {"szOwnerInput", DRV_OFFSET(ext.szOwnerInput), 50},
    };
    for (int r = 7; r <= 8; ++r) {
        const BYTE* pRec = bytes.data() + r * sizeof(PRESETRECORD);
        for (const Field& f : fields) {
            for (size_t i = 0; i < f.size; ++i) {
                // Image and mask must both be zero. With the image cleared and the mask left set,
                // applying the favorite would overwrite the user's values with empty ones.
                ASSERT_EQ(pRec[offsetof(PRESETRECORD, abImage) + f.offset + i], 0) << "record " << r << " " << f.name;
                ASSERT_EQ(pRec[offsetof(PRESETRECORD, abMask) + f.offset + i], 0) << "record " << r << " " << f.name;
            }
        }
    }
    // Applying one leaves the user's own values as they are.
    PutWide(w.ext.szSetPassword, u"bmV3ZXI=", 26);
    w.ext.wFavoriteId = 8;
    PRESETRECORD back;
    ASSERT_TRUE(LoadFavorite(&m_ctx, &back));
    // Set away from the stored 3, so the 3 checked below can only have come from the record.
    w.dm.dmCopies = 1;
    ApplyFavoriteRecord(&m_ctx, &back, 8);
    EXPECT_EQ(w.dm.dmCopies, 3);
    // The value typed after storing must survive, even though this record was made with every mask
    // byte set.
    EXPECT_EQ(std::u16string(w.ext.szSetPassword), u"bmV3ZXI=");
}

TEST_F(FavoritesStoreTest, TheMaskLeavesOutThePrintersOwnStateAndStaleTextBytes) {
    DRVDEVMODE image = m_pSheet->dmWorking;
    PutWide(image.dm.dmFormName, u"A4", CCHFORMNAME);
    // "A4" ends at index 2, so this character lies behind the terminator and must not count as
    // part of the name.
    image.dm.dmFormName[5] = u'x';  // left behind by a longer name
    image.ext.wOverlayFlags = 0;
    image.ext.dwOptions = 0x4000000 | 0x200;
    image.ext.dwFeatures &= ~DXF_ALTJOBUSERNAME;
    BYTE mask[DRVDEVMODE_SIZE];
    BuildFavoriteMask(&image, mask, FALSE);
    struct Span {
        const char* name;
        size_t offset;
        size_t size;
        BYTE value;
    };
    // Each span must hold one value throughout. The form name takes 64 bytes: "A4" and its
    // terminator make 6 under the mask, and the 58 behind them stay out, including the character
    // planted above.
    const Span spans[] = {
        {"wFavoriteId", 412, 4, 0},
        {"szComputerName", DRV_OFFSET(ext.szComputerName), 32, 0},
        {"szJobUserName", DRV_OFFSET(ext.szJobUserName), 34, 0},
        {"szAltJobUserName", DRV_OFFSET(ext.szAltJobUserName), 34, 0},
        {"dwMemoryKB..aShadow", 624, 944 - 624, 0},
        {"bGroupA, bGroupB", 4556, 2, 0},
        {"dmFormName text", DRV_OFFSET(dm.dmFormName), 6, 0xFF},
        {"dmFormName behind", DRV_OFFSET(dm.dmFormName) + 6, 58, 0},
        {"dmCopies", DRV_OFFSET(dm.dmCopies), 2, 0xFF},
        {"aLayoutMargins", DRV_OFFSET(ext.aLayoutMargins), 16, 0xFF},
        {"stamp record", DRV_OFFSET(ext.abStampRecord), 780, 0xFF},
    };
    for (const Span& s : spans) {
        for (size_t i = 0; i < s.size; ++i) ASSERT_EQ(mask[s.offset + i], s.value) << s.name << " byte " << i;
    }
    DWORD dwOptionsMask;
    // The mask is a plain byte array laid out like a DRVDEVMODE, so the option bits are copied out
    // into a DWORD.
    memcpy(&dwOptionsMask, mask + DRV_OFFSET(ext.dwOptions), 4);
    EXPECT_EQ(dwOptionsMask, 0u) << "overlay printing off";
    image.ext.wOverlayFlags = 1;
    // Two things differ from the first call, the overlay flag and the last argument, and together
    // they bring in both option bits: 0x4000000 and 0x200 make 0x4000200.
    BuildFavoriteMask(&image, mask, TRUE);
    memcpy(&dwOptionsMask, mask + DRV_OFFSET(ext.dwOptions), 4);
    EXPECT_EQ(dwOptionsMask, 0x4000200u) << "overlay bit, and the register dialog's own option bits";
}

TEST_F(FavoritesStoreTest, TheCombosOfferTheDuplexBuiltInsOnlyWithTheDuplexUnit) {
    HWND hParent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // The fill call below is given the parent window, so the combo needs this control id to be
    // found.
    HWND hCombo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 200, 100,
                                  hParent, reinterpret_cast<HMENU>(IDC_FAVORITES_COMBO), nullptr, nullptr);
    ASSERT_NE(hCombo, nullptr);
    DRVDEVMODE& w = m_pSheet->dmWorking;
    w.ext.wFavoriteId = 4;
    w.ext.aDevSlots[SLOT_DUPLEX].wFlags |= DEVSLOT_INSTALLED;
    EXPECT_EQ(FillFavoritesCombo(&m_ctx, hParent), 7);
    // The item data holds the favorite's id. That has to be compared and not the row, because the
    // two differ once a favorite is left out.
    EXPECT_EQ(SendMessageW(hCombo, CB_GETITEMDATA, SendMessageW(hCombo, CB_GETCURSEL, 0, 0), 0), 4);

    w.ext.aDevSlots[SLOT_DUPLEX].wFlags &= ~DEVSLOT_INSTALLED;
    EXPECT_EQ(FillFavoritesCombo(&m_ctx, hParent), 5);
    std::vector<LRESULT> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(SendMessageW(hCombo, CB_GETITEMDATA, i, 0));
    // Ids 2 and 3, the duplex favorites, are left out. The chosen favorite 4 therefore moves to
    // row 2, and the selection must follow it.
    EXPECT_EQ(ids, (std::vector<LRESULT>{0, 1, 4, 5, 6}));
    EXPECT_EQ(SendMessageW(hCombo, CB_GETCURSEL, 0, 0), 2);
    const std::vector<PRESETRECORD> table = Table();
    // aFavoriteNames goes by row and not by id: row 2 carries the name from position 4.
    EXPECT_EQ(std::u16string(w.ext.aFavoriteNames[2]), std::u16string(table[4].szName));
    EXPECT_EQ(w.ext.aFavoriteNames[5][0], 0) << "entries past the list are cleared";
    // Destroys the combo too, as it is a child of this window.
    DestroyWindow(hParent);
}

TEST_F(FavoritesStoreTest, TheDefaultFavoriteIsBuiltInMemoryWhenTheTableIsMissing) {
    ASSERT_TRUE(DeleteData(u"TBL_PresetTable"));
    DRVDEVMODE& w = m_pSheet->dmWorking;
    // Set to values the default favorite must change, in the shadow copy as well.
    w.ext.wNup = 4;
    w.ext.aShadow.wNup = 4;
    w.ext.wFavoriteId = 3;
    EXPECT_TRUE(ApplyDefaultFavorite(&m_ctx));
    EXPECT_EQ(w.ext.wNup, 1);
    EXPECT_EQ(w.ext.aShadow.wNup, 1);
    EXPECT_EQ(w.ext.wFavoriteId, 0);
    // Starts as TRUE, so the FALSE checked below must have been set by the call.
    BOOL bFound = TRUE;
    PrinterData(u"TBL_PresetTable", &bFound);
    EXPECT_FALSE(bFound) << "nothing is written";
}

TEST_F(FavoritesStoreTest, RestoringTheBasicPageBringsBackItsDefaults) {
    DRVDEVMODE& w = m_pSheet->dmWorking;
    const DRVDEVMODE& d = m_pSheet->dmDefault;
    w.dm.dmCopies = 9;
    // Takes whichever orientation is not the default, so there is a real change to undo for any
    // default.
    w.dm.dmOrientation = d.dm.dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    w.ext.wNup = 4;
    w.ext.wFavoriteId = 5;
    w.ext.dwFeatures |= DXF_MANUALZOOM | DXF_BINDING;
    // Belongs to the page restored last, so the first restore must leave it at 40.
    w.ext.alImageAdjust[0] = 40;
    // The last argument chooses the page. 0 restores the basic page's fields and also puts the
    // chosen favorite back to 0.
    EXPECT_EQ(RestorePageDefaults(&m_ctx, nullptr, 0), 1);
    EXPECT_EQ(w.dm.dmCopies, d.dm.dmCopies);
    EXPECT_EQ(w.dm.dmOrientation, d.dm.dmOrientation);
    EXPECT_EQ(w.ext.wNup, 1);
    EXPECT_EQ(w.ext.wFavoriteId, 0);
    EXPECT_EQ(w.ext.dwFeatures & (DXF_MANUALZOOM | DXF_BINDING), 0u);
    EXPECT_EQ(w.ext.alImageAdjust[0], 40) << "another page's setting stays";
    EXPECT_EQ(RestorePageDefaults(&m_ctx, nullptr, 2), 1);
    EXPECT_EQ(w.ext.alImageAdjust[0], 0);
}

}  // namespace
