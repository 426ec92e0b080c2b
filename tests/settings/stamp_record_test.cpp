// The stamp record reader: records found by number in the user's store value
// (several records, trailing bytes, duplicates), the printer-data copy taken
// only when the user's key has no value, and the widening of the four texts.
#include <quillctl/registry.h>

#include <cstring>

#include "stamp_companion_fixture.h"
#include "stamp_record.h"

namespace {

// The last component is the full name of the installed printer. BuildStampStoreKey must produce
// exactly this path, and the tests write their user records under it.
const char16_t kStoreKey[] = u"Software\\ZEV\\STAMP\\ZEV Quillstream K4A40 QRIX";

// A record in its store form, written by the byte offsets of the stored
// format (texts as system-ANSI bytes), so the reader's layout is checked
// against the format rather than against itself.
struct StoreFields {
    WORD number = 1;
    std::u16string name = u"name";
    DWORD kind = STAMPKIND_TEXT;
    std::u16string text = u"text";
    std::u16string bitmap = u" ";
    DWORD position = 4;
    WORD size = 880;
    WORD scale = 100;
    WORD angle = 3;
    WORD weight = 400;
    DWORD italic = 0;
    std::u16string face = u"ＭＳ Ｐゴシック";
    DWORD mode = 1;
    WORD density = 3044;
    DWORD firstPage = 0;
    DWORD frame = 3065;
    DWORD on = 0;
};

// Numbers are stored low byte first; writing them byte by byte keeps the stored form independent
// of any structure layout.
void PutW(std::string& b, size_t off, WORD v) {
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>(v >> 8);
}

void PutD(std::string& b, size_t off, DWORD v) {
    for (int i = 0; i < 4; ++i) {
        b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Replaces as many bytes as it writes, so the record keeps its length. No terminator is written:
// it comes from the zeros Pack starts with, and a text longer than its extent would run into the
// next field.
void PutBytes(std::string& b, size_t off, const std::string& bytes) { b.replace(off, bytes.size(), bytes); }

std::string AnsiOf(const std::u16string& s) {
    char buf[600];
    int cb = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), buf, sizeof(buf), nullptr, nullptr);
    return std::string(buf, cb > 0 ? static_cast<size_t>(cb) : 0);
}

// A stored record takes 780 bytes. The text extents run from 2 to 131 for the name, 136 to 393 for
// the text, 394 to 651 for the bitmap path and 668 to 731 for the face. Bytes 738 and 739 lie
// unused between density and the next DWORD, and everything from 752 on stays zero.
std::string Pack(const StoreFields& f) {
    std::string b(780, '\0');
    PutW(b, 0, f.number);
    PutBytes(b, 2, AnsiOf(f.name));
    PutD(b, 132, f.kind);
    PutBytes(b, 136, AnsiOf(f.text));
    PutBytes(b, 394, AnsiOf(f.bitmap));
    PutD(b, 652, f.position);
    PutW(b, 656, f.size);
    PutW(b, 658, f.scale);
    PutW(b, 660, f.angle);
    PutW(b, 662, f.weight);
    PutD(b, 664, f.italic);
    PutBytes(b, 668, AnsiOf(f.face));
    PutD(b, 732, f.mode);
    PutW(b, 736, f.density);
    PutD(b, 740, f.firstPage);
    PutD(b, 744, f.frame);
    PutD(b, 748, f.on);
    return b;
}

// The name is used for the text as well, so a test can tell by either field which record was read.
StoreFields Numbered(WORD number, const std::u16string& name) {
    StoreFields f;
    f.number = number;
    f.name = name;
    f.text = name;
    return f;
}

class StampStoreTest : public CompanionPrinterTest {
protected:
    void SetUp() override {
        CompanionPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A40"));
        // The pattern 0xAB fills the whole record, so a reader that cleared or partly filled its
        // output on failure would be noticed.
        std::memset(&m_sentinel, 0xAB, sizeof(m_sentinel));
        m_out = m_sentinel;
    }

    // Creates the key but no value in it, a state the reader treats differently from a missing
    // key.
    void CreateUserKey() {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }

    void PutUserStore(const std::string& bytes) {
        HKEY h = nullptr;
        // Opens the key if it exists and creates it otherwise, so a test can call this again to
        // replace the stored value.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, u"STAMP_Info", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }

    void PutPrinterStore(const std::string& bytes) {
        ASSERT_TRUE(PutPrinterData(u"STAMP_Info", REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())));
    }

    // Meaningful only while no load has succeeded since m_out was last set to the sentinel.
    bool Untouched() const { return std::memcmp(&m_out, &m_sentinel, sizeof(m_out)) == 0; }

    STAMPRECORD m_sentinel;
    STAMPRECORD m_out;
};

TEST_F(StampStoreTest, TheStoreKeyIsThePrinterNameUnderTheStampKey) {
    WCHAR key[MAX_PATH];
    ASSERT_TRUE(BuildStampStoreKey(m_hPrinter, key, MAX_PATH));
    EXPECT_EQ(std::u16string(key), kStoreKey);
    // The part before the printer name has 19 characters, so 20 units hold it with its terminator
    // but have no room for the name.
    EXPECT_FALSE(BuildStampStoreKey(m_hPrinter, key, 20)) << "a key path that does not fit is refused";
    EXPECT_FALSE(BuildStampStoreKey(nullptr, key, MAX_PATH));
}

TEST_F(StampStoreTest, ReadsTheRecordWithTheNumberFromSeveralAndWidensItsTexts) {
    StoreFields second;
    second.number = 2;
    second.name = u"外秘";
    second.text = u"外秘";
    second.bitmap = u"C:\\スタンプ\\logo.bmp";
    second.position = 2;
    second.size = 1400;
    second.scale = 75;
    second.angle = 2;
    second.weight = 700;
    second.italic = 1;
    second.face = u"ＭＳ Ｐゴシック";
    second.mode = 0;
    second.density = 3045;
    second.firstPage = 1;
    second.frame = 3067;
    second.on = 1;
    StoreFields duplicate = Numbered(2, u"later duplicate");
    // Record 2 begins at byte 780 and its duplicate at 3 * 780 = 2340. The order of the records is
    // what decides which of the two is returned.
    PutUserStore(Pack(Numbered(1, u"マル秘")) + Pack(second) + Pack(Numbered(3, u"CONFIDENTIAL")) + Pack(duplicate));

    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 2, &m_out));
    EXPECT_EQ(m_out.wNumber, 2);
    EXPECT_EQ(std::u16string(m_out.szName), u"外秘") << "the first record numbered 2 counts";
    EXPECT_EQ(m_out.dwKind, static_cast<DWORD>(STAMPKIND_TEXT));
    EXPECT_EQ(std::u16string(m_out.szText), u"外秘");
    EXPECT_EQ(std::u16string(m_out.szBitmapPath), u"C:\\スタンプ\\logo.bmp");
    EXPECT_EQ(m_out.dwPosition, 2u);
    EXPECT_EQ(m_out.wSize, 1400);
    EXPECT_EQ(m_out.wScale, 75);
    EXPECT_EQ(m_out.wAngle, 2);
    EXPECT_EQ(m_out.wWeight, 700);
    EXPECT_EQ(m_out.dwItalic, 1u);
    EXPECT_EQ(std::u16string(m_out.szFaceName), u"ＭＳ Ｐゴシック");
    EXPECT_EQ(m_out.dwDrawMode, 0u);
    EXPECT_EQ(m_out.wDensity, 3045);
    EXPECT_EQ(m_out.dwFirstPageOnly, 1u);
    EXPECT_EQ(m_out.dwFrame, 3067u);
    EXPECT_EQ(m_out.dwOn, 1u);

    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 3, &m_out));
    EXPECT_EQ(std::u16string(m_out.szName), u"CONFIDENTIAL");
    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 1, &m_out));
    EXPECT_EQ(std::u16string(m_out.szText), u"マル秘");
}

TEST_F(StampStoreTest, ANumberNoWholeRecordCarriesLeavesTheOutputUntouched) {
    // 1565 bytes: two whole records and five bytes that begin like record 3.
    std::string store = Pack(Numbered(1, u"one")) + Pack(Numbered(2, u"two")) + std::string("\x03\x00xyz", 5);
    ASSERT_EQ(store.size(), 1565u);
    PutUserStore(store);

    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 3, &m_out));
    EXPECT_TRUE(Untouched()) << "the trailing five bytes are no record";
    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 0, &m_out));
    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 7, &m_out));
    EXPECT_TRUE(Untouched());
    // The incomplete tail does not make the whole records before it unreadable.
    EXPECT_TRUE(LoadStampRecord(m_hPrinter, 2, &m_out));
    EXPECT_EQ(std::u16string(m_out.szName), u"two");
}

TEST_F(StampStoreTest, AUserKeyWithoutTheValueFallsBackToThePrinterData) {
    // The key must exist here: without it the reader does not turn to the printer data at all, as
    // the next test shows.
    CreateUserKey();
    PutPrinterStore(Pack(Numbered(4, u"取扱注意")) + Pack(Numbered(5, u"回覧")));
    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 5, &m_out));
    EXPECT_EQ(std::u16string(m_out.szName), u"回覧");
}

TEST_F(StampStoreTest, NoUserKeyReadsNothingEvenWhenThePrinterDataHoldsStamps) {
    PutPrinterStore(Pack(Numbered(1, u"printer")));
    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 1, &m_out));
    EXPECT_TRUE(Untouched());
}

TEST_F(StampStoreTest, TheUsersValueIsNeverShadowedByThePrinterData) {
    PutUserStore(Pack(Numbered(1, u"user")));
    PutPrinterStore(Pack(Numbered(1, u"printer")) + Pack(Numbered(2, u"printer two")));

    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 1, &m_out));
    EXPECT_EQ(std::u16string(m_out.szName), u"user");
    // Number 2 exists only in the printer data. Once the user's value is present, a number missing
    // from it is simply not found.
    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 2, &m_out)) << "the printer's records are not merged in";

    // A user value that exists but cannot be read is not replaced by the
    // printer's copy: nothing is read.
    m_out = m_sentinel;
    // Access denied is a different answer from a value that does not exist, and only the latter
    // may lead to the printer data.
    QuillRegFailNextCall("RegQueryValueExW", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 1, &m_out));
    EXPECT_TRUE(Untouched()) << "the printer-data record must not stand in for an unreadable user value";
    // Clears the injected failure, so that it cannot affect the next read.
    QuillRegClearFailures();

    // An empty user value is a value: it holds no stamps, and no fallback.
    PutUserStore(std::string());
    EXPECT_FALSE(LoadStampRecord(m_hPrinter, 1, &m_out));
    EXPECT_TRUE(Untouched());
}

// ConvertStampRecordText on records built in their store form.
class StampTextTest : public SystemRootTest {};

TEST_F(StampTextTest, WidensTheFourTextsInPlaceWithinTheirExtents) {
    StoreFields f;
    f.name = u"マル秘";
    f.text = u"秘";
    f.bitmap = u"C:\\stamps\\mark.bmp";
    f.face = u"ＭＳ Ｐ明朝";
    std::string bytes = Pack(f);
    bytes[130 - 1] = 'x';  // junk behind the terminator, still inside the name's extent
    STAMPRECORD rec;
    // The record still holds single-byte text inside its WCHAR fields at this point;
    // ConvertStampRecordText widens it within the same memory.
    std::memcpy(&rec, bytes.data(), sizeof(rec));
    ConvertStampRecordText(&rec);

    EXPECT_EQ(std::u16string(rec.szName), u"マル秘");
    EXPECT_EQ(std::u16string(rec.szText), u"秘");
    EXPECT_EQ(std::u16string(rec.szBitmapPath), u"C:\\stamps\\mark.bmp");
    EXPECT_EQ(std::u16string(rec.szFaceName), u"ＭＳ Ｐ明朝");
    EXPECT_EQ(rec.szName[STAMP_NAME_CCH - 1], 0) << "the extent behind the widened name is cleared";
    EXPECT_EQ(rec.wSize, 880) << "other fields are not touched";
    EXPECT_EQ(rec.dwKind, static_cast<DWORD>(STAMPKIND_TEXT));
}

// The face extent of 64 bytes holds 32 units, so 31 characters and a terminator. 63 single-byte
// characters have a terminator in byte 64 and are cut to 31, while 64 bytes without one give an
// empty text. In the last case the 63 letters and the lead byte fill the extent, which again
// leaves no terminator.
TEST_F(StampTextTest, CutsToTheCapacityAndEmptiesATextWithoutTerminator) {
    struct Case {
        const char* what;
        std::string faceBytes;  // the face's 64-byte extent at offset 668 (zero-padded)
        std::u16string expected;
    } cases[] = {
        {"31 characters fit", std::string(31, 'A'), std::u16string(31, u'A')},
        {"63 characters are cut to 31", std::string(63, 'B'), std::u16string(31, u'B')},
        {"31 double-byte characters", AnsiOf(std::u16string(31, u'明')), std::u16string(31, u'明')},
        {"no terminator in 64 bytes", std::string(64, 'C'), u""},
        {"a lead byte whose trail byte would lie outside", std::string(63, 'D') + "\x96", u""},
    };
    for (const Case& c : cases) {
        std::string bytes = Pack(StoreFields());
        std::string extent = c.faceBytes;
        extent.resize(64, '\0');
        bytes.replace(668, 64, extent);
        STAMPRECORD rec;
        std::memcpy(&rec, bytes.data(), sizeof(rec));
        ConvertStampRecordText(&rec);
        EXPECT_EQ(std::u16string(rec.szFaceName), c.expected) << c.what;
        EXPECT_EQ(rec.szFaceName[STAMP_FACE_CCH - 1], 0) << c.what << ": terminated inside the extent";
        // The drawing mode at offset 732 directly follows the face. 31 widened characters and a
        // terminator take all 64 bytes, so one unit more would change it.
        EXPECT_EQ(rec.dwDrawMode, 1u) << c.what << ": the field behind the face is untouched";
    }

    // The name holds 64 characters: 64 double-byte ones take 128 bytes.
    std::string bytes = Pack(StoreFields());
    // The 128 bytes leave room for a terminator within the 130-byte extent. Widened, 64 units and
    // a terminator take 65 * 2 = 130 bytes, so the name fills its extent exactly and nothing is
    // cut.
    std::string name = AnsiOf(std::u16string(64, u'秘'));
    name.resize(130, '\0');
    bytes.replace(2, 130, name);
    STAMPRECORD rec;
    std::memcpy(&rec, bytes.data(), sizeof(rec));
    ConvertStampRecordText(&rec);
    EXPECT_EQ(std::u16string(rec.szName), std::u16string(64, u'秘'));
}

}  // namespace
