// The user's stamp store: the ten built-ins written for a new user, the
// numbering kept by delete and save, the full store, restoring a built-in,
// the printer-data copy used only when the user has no value, and loading a
// stored stamp into the devmode.
#include <quillctl/user.h>

#include <cstring>
#include <string>
#include <vector>

#include "sheet_state.h"
#include "stamp_store.h"
#include "ui_printer_fixture.h"

namespace {

// The size of one record in the stored array. Ten of them make 7800 bytes, so a record takes 780,
// and stamp n starts at (n - 1) * 780.
constexpr DWORD kRec = STAMPRECORD_BYTES;

// Widens one fixed-size text field of a stored record, which holds code page 932 bytes. Reading
// stops at the first zero byte or at cbMax, so a field filled to its end is not overrun.
std::u16string FromAnsi(const BYTE* pb, int cbMax) {
    int cb = 0;
    while (cb < cbMax && pb[cb] != 0) ++cb;
    // A code page 932 byte never yields more than one WCHAR, so 300 is enough for the longest
    // field read here, 258 bytes.
    WCHAR awc[300] = {};
    const int cch = MultiByteToWideChar(932, 0, reinterpret_cast<LPCCH>(pb), cb, awc, 300);
    // An empty field makes the conversion return 0, which gives an empty string.
    return std::u16string(awc, cch > 0 ? cch : 0);
}

// Works on the registry value directly through Stored and Store, so that the store functions are
// checked against the raw bytes and not against each other.
class StampStoreTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"411");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }
    void TearDown() override {
        // The sheet was created from m_hPrinter, so it goes before the base fixture is torn down.
        // The pointer is still null in tests that never call Context, and when SetUp stops at its
        // assertion.
        if (m_pSheet != nullptr) FreeSheetState(m_pSheet);
        UiPrinterTest::TearDown();
    }

    // Returns the raw value. A missing value and an empty one both give an empty vector; only
    // pbFound tells them apart.
    std::vector<BYTE> Stored(BOOL* pbFound = nullptr) {
        HKEY hKey = UserKey();
        DWORD cb = 0;
        std::vector<BYTE> bytes;
        // Without a buffer the query reports just the size, which the second call then uses.
        LSTATUS status = RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, nullptr, nullptr, &cb);
        if (status == ERROR_SUCCESS) {
            bytes.resize(cb);
            RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, nullptr, bytes.data(), &cb);
        }
        if (pbFound != nullptr) *pbFound = status == ERROR_SUCCESS;
        RegCloseKey(hKey);
        return bytes;
    }

    // Puts the bytes in place unchecked, so a test can set up an empty value or one that ends
    // inside a record. Any earlier value is replaced.
    void Store(const std::vector<BYTE>& bytes) {
        HKEY hKey = UserKey();
        ASSERT_EQ(
            RegSetValueExW(hKey, STAMP_STORE_VALUE, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
        RegCloseKey(hKey);
    }

    // The ten built-ins followed by user stamps 11..n named "user N".
    static std::vector<BYTE> StoreOf(int n) {
        std::vector<BYTE> bytes(static_cast<size_t>(n) * kRec);
        for (int k = 1; k <= n; ++k) {
            STAMPRECORD rec = {};
            // This fails for k above 10, and rec is then still zero except for what is filled in
            // here. The zeros also terminate the name, which is copied without its terminator.
            if (!GetBuiltinStampRecord(k, &rec)) {
                rec.wNumber = static_cast<WORD>(k);
                const std::string name = "user " + std::to_string(k);
                // Written as bytes at the field's offset, because stored records hold narrow texts
                // while the szName member is wide.
                memcpy(reinterpret_cast<BYTE*>(&rec) + STAMPREC_NAME, name.c_str(), name.size());
            }
            // Number k lies at index k - 1: stamp 12 begins at byte 11 * 780 = 8580.
            memcpy(bytes.data() + static_cast<size_t>(k - 1) * kRec, &rec, kRec);
        }
        return bytes;
    }

    // Here k is the position from 0, not the stamp number, so an undisturbed store has k + 1 at
    // position k. The number is the first two bytes of the record, copied out because the byte
    // array promises no alignment.
    static WORD Number(const std::vector<BYTE>& bytes, int k) {
        WORD w = 0;
        memcpy(&w, bytes.data() + static_cast<size_t>(k) * kRec, 2);
        return w;
    }
    static std::u16string Name(const std::vector<BYTE>& bytes, int k) {
        return FromAnsi(bytes.data() + static_cast<size_t>(k) * kRec + STAMPREC_NAME, 130);
    }

    // Call it once per test: a second call would overwrite m_pSheet, and TearDown would free only
    // the later sheet. The context returned is a member and lasts as long as the fixture.
    PAGECONTEXT* Context() {
        m_pSheet = CreateSheetState(m_hPrinter, nullptr);
        // Not an ASSERT, because those return without a value and this function has to return one.
        EXPECT_NE(m_pSheet, nullptr);
        m_ctx.pSheet = m_pSheet;
        return &m_ctx;
    }

    SHEETSTATE* m_pSheet = nullptr;
    PAGECONTEXT m_ctx = {};
};

TEST_F(StampStoreTest, ANewUserGetsTheTenBuiltInStamps) {
    // Starts as TRUE so that the FALSE checked below must come from Stored.
    BOOL bFound = TRUE;
    Stored(&bFound);
    ASSERT_FALSE(bFound);
    ASSERT_TRUE(EnsureStampStore(m_hPrinter));
    const std::vector<BYTE> bytes = Stored();
    ASSERT_EQ(bytes.size(), 7800u);

    struct Row {
        const char16_t* name;
        const char16_t* text;
        DWORD position;
        WORD size;
        WORD angle;
        const char16_t* face;
        DWORD drawMode;
        DWORD frame;
    };
    // Only the columns that differ between the stamps are listed; what all ten share is checked as
    // constants in the loop.
    const Row rows[] = {
        {u"マル秘", u"秘", 4, 2000, 2, u"ＭＳ Ｐ明朝", 1, 3066},
        {u"外秘", u"外秘", 2, 1400, 2, u"ＭＳ Ｐゴシック", 0, 3065},
        {u"CONFIDENTIAL", u"CONFIDENTIAL", 4, 540, 3, u"ＭＳ Ｐゴシック", 1, 3065},
        {u"取扱注意", u"取扱注意", 4, 880, 3, u"ＭＳ Ｐゴシック", 1, 3065},
        {u"複写禁止", u"複写禁止", 4, 880, 3, u"ＭＳ Ｐゴシック", 1, 3065},
        {u"持出禁止", u"持出禁止", 4, 880, 3, u"ＭＳ Ｐゴシック", 1, 3065},
        {u"重要", u"重要", 2, 540, 2, u"ＭＳ Ｐゴシック", 0, 3067},
        {u"DRAFT", u"DRAFT", 4, 880, 3, u"ＭＳ Ｐゴシック", 1, 3065},
        {u"回覧", u"回覧", 2, 540, 2, u"ＭＳ Ｐゴシック", 0, 3067},
        {u"至急", u"至急", 2, 540, 2, u"ＭＳ Ｐゴシック", 0, 3067},
    };
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("stamp " + std::to_string(k + 1));
        STAMPRECORD rec;
        memcpy(&rec, bytes.data() + k * kRec, kRec);
        // The texts are read through byte offsets, since the wide members of the struct do not
        // describe the narrow form in the registry.
        const BYTE* pb = reinterpret_cast<const BYTE*>(&rec);
        EXPECT_EQ(rec.wNumber, k + 1);
        EXPECT_EQ(FromAnsi(pb + STAMPREC_NAME, 130), rows[k].name);
        EXPECT_EQ(FromAnsi(pb + STAMPREC_TEXT, 258), rows[k].text);
        // A built-in has a single space as its bitmap path, not an empty string.
        EXPECT_EQ(FromAnsi(pb + STAMPREC_BITMAP, 258), u" ");
        EXPECT_EQ(FromAnsi(pb + STAMPREC_FACE, 64), rows[k].face);
        EXPECT_EQ(rec.dwKind, static_cast<DWORD>(STAMPKIND_TEXT));
        EXPECT_EQ(rec.dwPosition, rows[k].position);
        EXPECT_EQ(rec.wSize, rows[k].size);
        EXPECT_EQ(rec.wAngle, rows[k].angle);
        EXPECT_EQ(rec.dwDrawMode, rows[k].drawMode);
        EXPECT_EQ(rec.dwFrame, rows[k].frame);
        EXPECT_EQ(rec.wScale, 100);
        EXPECT_EQ(rec.wWeight, 400);
        EXPECT_EQ(rec.dwItalic, 0u);
        EXPECT_EQ(rec.wDensity, 3044);
        EXPECT_EQ(rec.dwFirstPageOnly, 0u);
        EXPECT_EQ(rec.dwOn, 0u);
        EXPECT_EQ(rec.dwPageNumber, 0u);
    }
    WCHAR szName[STAMP_NAME_CCH] = {};
    // Names are asked for by stamp number, so 9 is rows[8].
    EXPECT_TRUE(GetStampName(m_hPrinter, 9, szName));
    EXPECT_EQ(std::u16string(szName), u"回覧");
}

TEST_F(StampStoreTest, AnEmptyValueIsAStoreWithoutStamps) {
    Store({});
    ASSERT_TRUE(EnsureStampStore(m_hPrinter));
    EXPECT_EQ(Stored().size(), 0u) << "no built-ins are written over an empty value";
    EXPECT_FALSE(StampExists(m_hPrinter, 1));
    // For a number without a record the answer is the next one to be given, the count plus one.
    // With no stamps that is 1, whatever was asked for.
    EXPECT_EQ(FindStampNumber(m_hPrinter, 5), 1);
    WCHAR szName[STAMP_NAME_CCH] = u"unchanged";
    // On failure the caller's buffer is left alone.
    EXPECT_FALSE(GetStampName(m_hPrinter, 1, szName));
    EXPECT_EQ(std::u16string(szName), u"unchanged");

    STAMPRECORD rec = {};
    lstrcpynW(rec.szName, u"mine", STAMP_NAME_CCH);
    // Saving as 7 in an empty store appends, so the record ends up as number 1.
    EXPECT_TRUE(SaveStampRecord(nullptr, Context(), 7, &rec));
    const std::vector<BYTE> bytes = Stored();
    ASSERT_EQ(bytes.size(), kRec);
    EXPECT_EQ(Number(bytes, 0), 1);
    EXPECT_EQ(Name(bytes, 0), u"mine");
}

TEST_F(StampStoreTest, BytesAfterTheLastWholeRecordAreNotARecord) {
    std::vector<BYTE> bytes = StoreOf(10);
    // The stray byte is 11 on purpose: it is what the low byte of an eleventh record's number
    // would be, so a reader that did not insist on whole records would find stamp 11.
    bytes.push_back(11);  // 7801 bytes
    Store(bytes);
    EXPECT_EQ(CountStamps(m_hPrinter), 10);
    EXPECT_TRUE(StampExists(m_hPrinter, 10));
    EXPECT_FALSE(StampExists(m_hPrinter, 11));
    // Both answers are the number asked for, but for different reasons: 11 is the next free number
    // after ten records, while 4 exists.
    EXPECT_EQ(FindStampNumber(m_hPrinter, 11), 11);
    EXPECT_EQ(FindStampNumber(m_hPrinter, 4), 4);
}

TEST_F(StampStoreTest, DeletingRenumbersTheRecordsBehind) {
    Store(StoreOf(15));
    EXPECT_TRUE(DeleteStampRecord(m_hPrinter, 12));
    const std::vector<BYTE> bytes = Stored();
    ASSERT_EQ(bytes.size(), 14 * kRec);
    // The numbers close up to 1..14 with no gap, so a number always matches its position. The
    // names checked next show that the records themselves moved: what was stamp 13 is now number
    // 12.
    for (int k = 0; k < 14; ++k) EXPECT_EQ(Number(bytes, k), k + 1) << "position " << k;
    EXPECT_EQ(Name(bytes, 10), u"user 11");
    EXPECT_EQ(Name(bytes, 11), u"user 13");
    EXPECT_EQ(Name(bytes, 13), u"user 15");

    // A number no record has changes nothing.
    EXPECT_FALSE(DeleteStampRecord(m_hPrinter, 15));
    EXPECT_EQ(Stored(), bytes);
}

TEST_F(StampStoreTest, ASaveReplacesOrAppendsAsTheNextNumber) {
    Store(StoreOf(19));
    PAGECONTEXT* pCtx = Context();
    STAMPRECORD rec = {};
    rec.wNumber = 33;  // what a caller may hold; an append takes the next number
    lstrcpynW(rec.szName, u"至急の控え", STAMP_NAME_CCH);
    lstrcpynW(rec.szText, u"控え", STAMP_TEXT_CCH);
    lstrcpynW(rec.szFaceName, u"ＭＳ ゴシック", STAMP_FACE_CCH);
    rec.wSize = 720;
    // 19 records, so the next number is 20, and the save below uses it in place of the 33 in both
    // the argument and the record.
    EXPECT_EQ(FindStampNumber(m_hPrinter, 33), 20);
    EXPECT_TRUE(SaveStampRecord(nullptr, pCtx, 33, &rec));
    std::vector<BYTE> bytes = Stored();
    ASSERT_EQ(bytes.size(), 20 * kRec);
    EXPECT_EQ(Number(bytes, 19), 20);
    EXPECT_EQ(Name(bytes, 19), u"至急の控え");
    EXPECT_EQ(FromAnsi(bytes.data() + 19 * kRec + STAMPREC_TEXT, 258), u"控え");

    // Read back by number through the print-time reader, widened again.
    STAMPRECORD back = {};
    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 20, &back));
    EXPECT_EQ(std::u16string(back.szFaceName), u"ＭＳ ゴシック");
    EXPECT_EQ(back.wSize, 720);

    // The store is full: a 21st is refused with the message, nothing written.
    STAMPRECORD extra = {};
    extra.wNumber = 21;
    lstrcpynW(extra.szName, u"extra", STAMP_NAME_CCH);
    // Boxes are indexed from 0, so the count taken before the save is also the index of the box it
    // opens.
    const int boxes = QuillUserMessageBoxCount();
    // The answer has to be prepared first, because the box opens and closes inside the save.
    QuillUserAnswerMessageBox(IDOK);
    EXPECT_FALSE(SaveStampRecord(nullptr, pCtx, 21, &extra));
    ASSERT_EQ(QuillUserMessageBoxCount(), boxes + 1);
    char16_t text[512] = {}, caption[128] = {};
    UINT type = 0;
    QuillUserMessageBoxInfo(boxes, text, 512, caption, 128, &type);
    // Only the limit is looked for, so the wording of the message may change.
    EXPECT_NE(std::u16string(text).find(u"20"), std::u16string::npos) << Utf8(text);
    EXPECT_EQ(std::u16string(caption), GetModelPrinterName(m_pSheet->pModel));
    EXPECT_EQ(type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    // bytes was read before the refused save, so this compares the whole store with its earlier
    // state.
    EXPECT_EQ(Stored(), bytes);

    // A full store still takes a replacement.
    lstrcpynW(extra.szName, u"new name", STAMP_NAME_CCH);
    // The argument picks the record to replace, not the 21 still held in extra.wNumber. As 12
    // exists, no room is needed.
    EXPECT_TRUE(SaveStampRecord(nullptr, pCtx, 12, &extra));
    bytes = Stored();
    ASSERT_EQ(bytes.size(), 20 * kRec);
    EXPECT_EQ(Name(bytes, 11), u"new name");
}

TEST_F(StampStoreTest, RestoringABuiltInBringsBackItsRecordOnly) {
    std::vector<BYTE> bytes = StoreOf(12);
    const char edited[] = "EDITED";
    // The whole field is cleared first, since the new name is shorter than CONFIDENTIAL and would
    // leave its tail behind.
    memset(bytes.data() + 2 * kRec + STAMPREC_NAME, 0, 130);
    memcpy(bytes.data() + 2 * kRec + STAMPREC_NAME, edited, sizeof edited);
    // Changes the low byte only: 540 is 0x021C and becomes 0x0210, which is 528.
    bytes[2 * kRec + 656] = 0x10;  // the size
    Store(bytes);
    EXPECT_TRUE(WriteDefaultStamps(m_hPrinter, 3));
    const std::vector<BYTE> after = Stored();
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(Name(after, 2), u"CONFIDENTIAL");
    STAMPRECORD rec;
    memcpy(&rec, after.data() + 2 * kRec, kRec);
    EXPECT_EQ(rec.wSize, 540);
    EXPECT_EQ(rec.wAngle, 3);
    EXPECT_EQ(rec.wNumber, 3);
    // Compares everything from stamp 4 to the end, including the two user stamps, byte for byte.
    const std::vector<BYTE> rest(after.begin() + 3 * kRec, after.end());
    EXPECT_EQ(rest, std::vector<BYTE>(bytes.begin() + 3 * kRec, bytes.end()));

    // Stamp 11 is in the store, but it has no built-in to go back to.
    EXPECT_FALSE(WriteDefaultStamps(m_hPrinter, 11)) << "only 1..10 and 100 do anything";
    EXPECT_EQ(Stored(), after);
}

TEST_F(StampStoreTest, ThePrinterDataCopyServesOnlyAUserWithoutAValue) {
    // Eleven records, one more than the built-ins, so that finding stamp 11 proves the printer's
    // copy was read.
    std::vector<BYTE> printerCopy = StoreOf(11);
    ASSERT_TRUE(PutPrinterData(u"STAMP_Info", REG_BINARY, printerCopy.data(), static_cast<DWORD>(printerCopy.size())));
    RegCloseKey(UserKey());  // the user's key exists, without a value
    WCHAR szName[STAMP_NAME_CCH] = {};
    ASSERT_TRUE(GetStampName(m_hPrinter, 11, szName));
    EXPECT_EQ(std::u16string(szName), u"user 11");
    EXPECT_EQ(CountStamps(m_hPrinter), 11);

    // Restoring a built-in copies the whole array into the user's key.
    EXPECT_TRUE(WriteDefaultStamps(m_hPrinter, 1));
    // Record 1 of the copy already was the built-in, so restoring it alters nothing and the result
    // must equal the copy exactly.
    EXPECT_EQ(Stored(), printerCopy);

    // From now on the user's own value is read, not the printer's.
    Store(StoreOf(10));
    // The printer's copy still has stamp 11. The two sources are not merged: once the user has a
    // value, it alone counts.
    EXPECT_FALSE(StampExists(m_hPrinter, 11));
}

TEST_F(StampStoreTest, TheChosenStampIsLoadedIntoTheDevmodeWithWideTexts) {
    Store(StoreOf(12));
    PAGECONTEXT* pCtx = Context();
    DRVDEVMODE& working = m_pSheet->dmWorking;
    // A filler that is easy to recognise, so any write to the record shows up.
    memset(working.ext.abStampRecord, 0x5A, sizeof working.ext.abStampRecord);
    working.ext.dwStampNumber = 0;
    EXPECT_FALSE(LoadSelectedStamp(pCtx));
    EXPECT_EQ(working.ext.abStampRecord[100], 0x5A) << "number 0 leaves the record as it was";

    working.ext.dwStampNumber = 2;
    ASSERT_TRUE(LoadSelectedStamp(pCtx));
    STAMPRECORD rec;
    memcpy(&rec, working.ext.abStampRecord, kRec);
    EXPECT_EQ(rec.wNumber, 2);
    // The store holds this name in code page 932; reading it through the wide member shows that
    // loading converted it.
    EXPECT_EQ(std::u16string(rec.szName), u"外秘");
    EXPECT_EQ(std::u16string(rec.szFaceName), u"ＭＳ Ｐゴシック");

    // The editor's scratch copy is matched by its own record's number.
    DRVDEVMODE& scratch = m_pSheet->dmScratch;
    memset(scratch.ext.abStampRecord, 0, sizeof scratch.ext.abStampRecord);
    // The record was just zeroed, so setting the low byte of its number is enough to make it 12.
    scratch.ext.abStampRecord[0] = 12;
    // Deliberately a different stamp: getting "user 12" below shows that this field does not
    // decide which one is loaded.
    scratch.ext.dwStampNumber = 1;
    ASSERT_TRUE(LoadEditedStamp(pCtx));
    memcpy(&rec, scratch.ext.abStampRecord, kRec);
    EXPECT_EQ(std::u16string(rec.szName), u"user 12");
    // One past the last of the twelve stored stamps, so there is nothing to load.
    scratch.ext.abStampRecord[0] = 13;
    EXPECT_FALSE(LoadEditedStamp(pCtx));
}

}  // namespace
