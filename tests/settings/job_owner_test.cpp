// The job-owner block: each text at its offset, quotes blanked in the
// system's texts (double-byte characters kept whole), the owner string and
// host address from the hwqlmr32 stand-in clamped to the room the block
// offers, the helper function chosen by the owner-input bit, the pages per
// sheet and tray codes it is given, and a missing helper or function.
#include <quillctl/kernel.h>
#include <quillctl/module.h>

#include <cstring>

#include "job_owner.h"
#include "stamp_companion_fixture.h"

namespace {

// The block's bytes from offset up to the first zero byte.
std::string TextAt(const JOBOWNERBLOCK& block, size_t offset) {
    const char* p = reinterpret_cast<const char*>(&block) + offset;
    // The length is bounded by the end of the block, because SetUp fills it with 0xCD and a field
    // left unwritten might have no zero byte behind it.
    return std::string(p, strnlen(p, sizeof(block) - offset));
}

// Two upper-case digits per byte, high half first. Reading the bytes as unsigned keeps 0xAB from
// becoming negative, which would give a negative index into the digits.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Runs BuildJobOwnerStrings against known system names and a helper whose answers the test sets
// and whose calls it can read back. A test installs the model first, then calls UseHelper if it
// wants the helper, sets answers or devmode fields, and builds the block. TextAt reads the
// finished fields and Call reads the arguments the helper was given.
class JobOwnerTest : public CompanionPrinterTest {
protected:
    void SetUp() override {
        CompanionPrinterTest::SetUp();
        QuillSetUserName(u"yamada");
        QuillSetComputerName(u"PC-01");
        // A value other than zero, so that the zero bytes found later must have been written by
        // the call under test.
        std::memset(&m_block, 0xCD, sizeof(m_block));
    }
    void TearDown() override {
        // Withheld exports and the two names are set through global calls, so they are undone here
        // rather than left for the next test.
        QuillRestoreExports();
        QuillSetUserName(nullptr);
        QuillSetComputerName(nullptr);
        CompanionPrinterTest::TearDown();
    }

    void UseHelper() {
        ASSERT_TRUE(InstallCompanion("hwqlmr32"));
        // The test keeps its own reference to the module. BuildJobOwnerStrings frees the helper
        // before it returns, and without this reference the settings, the recorded calls and the
        // function pointers below could go with it.
        m_helper = HoldCompanion(u"hwqlmr32.dll");
        ASSERT_NE(m_helper, nullptr);
        m_set = Proc<PFN_QUILLOWNERSET>(m_helper, QUILL_OWNER_SET);
        m_count = Proc<PFN_QUILLOWNERCALLCOUNT>(m_helper, QUILL_OWNER_CALL_COUNT);
        m_get = Proc<PFN_QUILLOWNERGETCALL>(m_helper, QUILL_OWNER_GET_CALL);
        m_clear = Proc<PFN_QUILLOWNERCLEARCALLS>(m_helper, QUILL_OWNER_CLEAR_CALLS);
        ASSERT_TRUE(m_set && m_count && m_get && m_clear);
    }

    DWORD StartJob(const std::u16string& document) {
        // DOC_INFO_1W wants a writable text, hence the copy. The job stays open on m_hPrinter
        // until the test calls AbortPrinter.
        std::u16string doc = document;
        DOC_INFO_1W di = {doc.data(), nullptr, nullptr};
        DWORD id = StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<LPBYTE>(&di));
        EXPECT_NE(id, 0u) << "StartDocPrinterW " << GetLastError();
        return id;
    }

    QUILL_OWNER_CALL Call(DWORD i) const {
        // Zeroed first, so a call that was not recorded fails the check and yields an empty record
        // rather than leftover memory.
        QUILL_OWNER_CALL c = {};
        EXPECT_TRUE(m_get(i, &c)) << "no helper call " << i;
        return c;
    }

    // The helper's answers: an owner answer and a host text, both succeeding.
    void Answer(const std::string& owner, const std::string& host, DWORD ownerReported = 0, DWORD hostReported = 0) {
        QUILL_OWNER_SETTINGS s = {};
        s.ownerResult = 1;
        std::memcpy(s.owner, owner.data(), std::min(owner.size(), sizeof(s.owner)));
        // The length travels separately because an owner answer is binary and may contain zero
        // bytes.
        s.ownerLength = static_cast<DWORD>(owner.size());
        // With 0 here the helper's answer counts with its real length, as the ten-byte answer of
        // the first test shows; other values let a test claim a wrong size.
        s.ownerReportedSize = ownerReported;
        s.hostResult = 1;
        // One byte is held back so that the zeroed structure always ends the host text.
        std::memcpy(s.host, host.data(), std::min(host.size(), sizeof(s.host) - 1));
        s.hostReportedSize = hostReported;
        m_set(&s);
    }

    JOBOWNERBLOCK m_block;
    HMODULE m_helper = nullptr;
    PFN_QUILLOWNERSET m_set = nullptr;
    PFN_QUILLOWNERCALLCOUNT m_count = nullptr;
    PFN_QUILLOWNERGETCALL m_get = nullptr;
    PFN_QUILLOWNERCLEARCALLS m_clear = nullptr;
};

TEST_F(JobOwnerTest, EachTextSitsAtItsOffsetWithQuotesBlanked) {
    ASSERT_TRUE(InstallModel("K4A40"));
    UseHelper();
    // The explicit length 10 keeps the final zero byte. The first six bytes are a header that is
    // skipped; the other four, AB 01 7F 00, become eight digits.
    Answer(std::string("HEADER\xAB\x01\x7F\x00", 10), "192.0.2.10");
    QuillSetUserName(u"山田\"太郎\"");
    ASSERT_TRUE(QuillSetComputerName(u"PC\"01"));
    const DWORD job = StartJob(u"見積書 \"最終版\".pdf");
    DRVDEVMODE dm = Defaults();

    EXPECT_TRUE(BuildJobOwnerStrings(m_hPrinter, job, &dm, &m_block));
    // Each quote becomes one blank, so the length does not change; the blank already before the
    // first quote makes two in a row.
    EXPECT_EQ(TextAt(m_block, 0), Ansi(u"見積書  最終版 .pdf")) << "document name at 0";
    EXPECT_EQ(TextAt(m_block, 65), Ansi(u"山田 太郎 ")) << "user name at 65";
    EXPECT_EQ(TextAt(m_block, 86), "PC 01") << "computer name at 86";
    EXPECT_EQ(TextAt(m_block, 102), "AB017F00") << "owner string at 102: bytes 6.. of the answer";
    EXPECT_EQ(TextAt(m_block, 231), "192.0.2.10") << "host address at 231";

    // Zero-filled: every byte behind each text up to the next is 0.
    const size_t starts[] = {0, 65, 86, 102, 231, 264};
    const BYTE* b = reinterpret_cast<const BYTE*>(&m_block);
    // The last entry, 264, is just the end of the host field, so the loop covers five texts. Their
    // rooms are 65, 21, 16, 129 and 33 bytes.
    for (size_t i = 0; i + 1 < std::size(starts); ++i) {
        for (size_t off = starts[i] + TextAt(m_block, starts[i]).size(); off < starts[i + 1]; ++off) {
            ASSERT_EQ(b[off], 0) << "byte " << off;
        }
    }
    // Ends the job begun by StartJob, which is still open on the printer handle.
    AbortPrinter(m_hPrinter);
}

TEST_F(JobOwnerTest, ReplaceQuotesStepsOverDoubleByteCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\"b", "a b"},
        {"\"\"", "  "},
        {Ansi(u"表\"示\""), Ansi(u"表 示 ")},  // 表 ends in 0x5C, which stays
        {"\x82\x22x\"", "\x82\x22x "},         // a lead byte takes the quote after it as its trail
        {"ab\x82", "ab\x82"},                  // a lead byte at the end
        {"", ""},
    };
    for (const Case& c : cases) {
        // ReplaceQuotes works in place, so each row is copied. The comparison covers the length as
        // well: two quotes must become two blanks.
        std::string text = c.in;
        ReplaceQuotes(text.data());
        EXPECT_EQ(text, c.out) << "input '" << c.in << "'";
    }
    // Null is accepted and there is nothing to check but the return.
    ReplaceQuotes(nullptr);
}

TEST_F(JobOwnerTest, TheHelpersAnswersAreClampedToTheRoomTheBlockOffers) {
    ASSERT_TRUE(InstallModel("K4A40"));
    UseHelper();
    std::string answer;
    // Each byte's value is its own index, so the digits in the block tell directly which bytes of
    // the answer were taken.
    for (int i = 0; i < 200; ++i) answer += static_cast<char>(i);
    DRVDEVMODE dm = Defaults();

    // A helper that claims 300 bytes: only the 65 it could write are its answer,
    // so bytes 6..64 give 118 digits; the 40-character host text is cut to 32.
    const std::string host40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    Answer(answer, host40, 300, 41);
    EXPECT_TRUE(BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block));
    EXPECT_EQ(TextAt(m_block, 102), Hex(answer.substr(6, 59)));
    EXPECT_EQ(TextAt(m_block, 231), host40.substr(0, 32));
    // 231 + 32 = 263, the last byte of the host field, which has to remain the terminator after
    // the cut.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&m_block)[263], 0);

    struct Row {
        DWORD reported;
        std::string digits;
    } rows[] = {{4, ""}, {6, ""}, {7, "06"}, {9, "060708"}, {65, Hex(answer.substr(6, 59))}};
    // The six header bytes come off the reported size first: sizes 4 and 6 leave nothing, and 9
    // leaves bytes 6, 7 and 8. A size below 6 must not wrap round to a huge count.
    for (const Row& row : rows) {
        Answer(answer, "h", row.reported);
        BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
        EXPECT_EQ(TextAt(m_block, 102), row.digits) << "answer size " << row.reported;
    }

    // A failing helper leaves both empty, whatever it wrote.
    QUILL_OWNER_SETTINGS failing = {};
    // Both result fields stay 0 from the initializer, which marks the calls as failed even though
    // texts are supplied.
    std::memcpy(failing.owner, answer.data(), 20);
    failing.ownerLength = 20;
    std::strcpy(failing.host, "10.0.0.1");
    m_set(&failing);
    BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
    EXPECT_EQ(TextAt(m_block, 102), "");
    EXPECT_EQ(TextAt(m_block, 231), "");
    // The user name does not come from the helper, so its failure must not touch it.
    EXPECT_EQ(TextAt(m_block, 65), "yamada");
}

TEST_F(JobOwnerTest, TheOwnerInputBitChoosesTheHelperFunction) {
    ASSERT_TRUE(InstallModel("K4A40"));
    UseHelper();
    DRVDEVMODE dm = Defaults();
    dm.ext.wNup = 4;
    dm.dm.dmDefaultSource = 1;  // Feeder1

    BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
    // One call for the owner string and then one for the host address; the indexes below rely on
    // that order.
    ASSERT_EQ(m_count(), 2u);
    QUILL_OWNER_CALL c = Call(0);
    EXPECT_STREQ(c.function, "WRGetKOVAStringOfJobOwnerStringFromUserHostName");
    EXPECT_EQ(c.version, 3);
    EXPECT_EQ(c.pagesPerSheet, 4);
    EXPECT_EQ(c.tray, 1);
    EXPECT_EQ(c.bufferSize, 65u);
    EXPECT_STREQ(Call(1).function, "WRGetKOVAStringOfHostAddress");
    EXPECT_EQ(Call(1).bufferSize, 33u);
    // The stand-in's own answer: a 6-byte header, then user@computer.
    EXPECT_EQ(TextAt(m_block, 102), Hex("yamada@PC-01"));
    EXPECT_EQ(TextAt(m_block, 231), "127.0.0.1");

    // Empties the record so that index 0 means the first call of the next build.
    m_clear();
    dm.ext.dwFeatures |= DXF_OWNERINPUT;
    std::u16string owner = u"佐藤\"営業\"";
    // The terminator is copied too: 6 units and the zero make 14 bytes.
    std::memcpy(dm.ext.szOwnerInput, owner.c_str(), (owner.size() + 1) * sizeof(WCHAR));
    BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
    ASSERT_EQ(m_count(), 2u);
    c = Call(0);
    EXPECT_STREQ(c.function, "WRGetKOVAStringOfJobOwnerFromInputA");
    EXPECT_EQ(c.version, 3);
    // Quotes typed by the user reach the helper unchanged, unlike those in the document, user and
    // computer names.
    EXPECT_EQ(std::string(c.ownerText), Ansi(owner)) << "the typed text as it is, in ANSI";
    EXPECT_EQ(c.pagesPerSheet, 4);
    EXPECT_EQ(c.tray, 1);
    EXPECT_EQ(c.bufferSize, 65u);
    EXPECT_EQ(TextAt(m_block, 102), Hex(Ansi(owner)));
    // The one remaining reference is the test's own from UseHelper.
    EXPECT_EQ(QuillModuleLoadCount(m_helper), 1u) << "the helper is freed at the end of the call";
}

TEST_F(JobOwnerTest, PagesPerSheetAndTrayCodesForTheHelper) {
    ASSERT_TRUE(InstallModel("K4A40"));
    UseHelper();
    struct Row {
        SHORT source;
        WORD tray;
    } trays[] = {
        {1, 1},     // Feeder1
        {3, 2},     // Feeder2
        {2, 6},     // Feeder3
        {256, 7},   // Feeder4
        {11, 11},   // Feeder5
        {257, 11},  // MSF
        {4, 8},     // Manual
        {14, 11},   // MP
        {7, 0},     // AutoSelect
        {5, 0},     // ENV
    };
    // The codes do not follow the source numbers: source 3 is Feeder2 and gives 2, while source 2
    // is Feeder3 and gives 6. Several slots share 11, and AutoSelect and ENV give 0.
    for (const Row& row : trays) {
        DRVDEVMODE dm = Defaults();
        dm.dm.dmDefaultSource = row.source;
        // Without this, Call(0) would keep returning the first row's arguments.
        m_clear();
        BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
        EXPECT_EQ(Call(0).tray, row.tray) << "dmDefaultSource " << row.source;
    }

    struct Nup {
        const char16_t* form;
        WORD nup;
        WORD expected;
    } nups[] = {{u"A4", 4, 4}, {u"A4", 16, 16}, {u"A4x2->A4", 1, 2}, {u"B5x2->B5", 4, 2}, {u"A4x2->A3", 1, 1}};
    // A4x2->A4 and B5x2->B5 report 2 whether wNup is 1 or 4, so the form decides there. For plain
    // A4 the value of wNup is passed on, and A4x2->A3 reports 1.
    for (const Nup& n : nups) {
        DRVDEVMODE dm = Defaults();
        // The copy below brings no terminator, so the field is zeroed first; otherwise the rest of
        // the default form name would follow the new one.
        std::memset(dm.dm.dmFormName, 0, sizeof(dm.dm.dmFormName));
        std::memcpy(dm.dm.dmFormName, n.form, std::char_traits<char16_t>::length(n.form) * sizeof(WCHAR));
        dm.ext.wNup = n.nup;
        m_clear();
        BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
        EXPECT_EQ(Call(0).pagesPerSheet, n.expected) << Utf8(n.form) << " with wNup " << n.nup;
    }
}

TEST_F(JobOwnerTest, ASourceNoSlotHasTakesTheDefaultSlotsTray) {
    // The edit makes Manual the default slot, so the fallback gives 8, a code that can be told
    // from the other results here.
    ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt",
                                    {{"*DefaultInputSlot \"{200}\" 7", "*DefaultInputSlot \"{207}\" 4"}}));
    UseHelper();
    DRVDEVMODE dm = Defaults();
    // No slot of the model has this source number, so the default slot's name has to supply the
    // tray.
    dm.dm.dmDefaultSource = 999;
    BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
    EXPECT_EQ(Call(0).tray, 8) << "the *DefaultInputSlot name Manual";
    dm.dm.dmDefaultSource = 2;
    m_clear();
    BuildJobOwnerStrings(m_hPrinter, 0, &dm, &m_block);
    // Source 2 gives 6 with the K4A40 model and 2 here, so the code depends on the slot's name and
    // not on its number.
    EXPECT_EQ(Call(0).tray, 2) << "this model's source 2 is Feeder2";
}

TEST_F(JobOwnerTest, AMissingHelperOrFunctionLeavesOnlyItsTextsEmpty) {
    ASSERT_TRUE(InstallModel("K4A40"));
    DRVDEVMODE dm = Defaults();
    const DWORD job = StartJob(u"report");
    // UseHelper has not run yet, so there is no module to load. The call still succeeds and fills
    // the three texts that come from the system.
    EXPECT_TRUE(BuildJobOwnerStrings(m_hPrinter, job, &dm, &m_block)) << "no hwqlmr32 beside the driver";
    EXPECT_EQ(TextAt(m_block, 0), "report");
    EXPECT_EQ(TextAt(m_block, 65), "yamada");
    EXPECT_EQ(TextAt(m_block, 86), "PC-01");
    EXPECT_EQ(TextAt(m_block, 102), "");
    EXPECT_EQ(TextAt(m_block, 231), "");

    UseHelper();
    // Withholding one function shows that the two are looked up independently: the owner string is
    // still filled, and just one call is recorded.
    QuillWithholdExport(u"hwqlmr32", "WRGetKOVAStringOfHostAddress");
    EXPECT_TRUE(BuildJobOwnerStrings(m_hPrinter, job, &dm, &m_block));
    EXPECT_EQ(TextAt(m_block, 102), Hex("yamada@PC-01"));
    EXPECT_EQ(TextAt(m_block, 231), "");
    EXPECT_EQ(m_count(), 1u);
    AbortPrinter(m_hPrinter);
}

TEST_F(JobOwnerTest, SystemTextsAreCutAtWholeCharacters) {
    ASSERT_TRUE(InstallModel("K4A40"));
    DRVDEVMODE dm = Defaults();
    // Ten characters fill the 20 bytes allowed here, so the eleventh is dropped.
    QuillSetUserName(std::u16string(11, u'山').c_str());                   // 22 bytes
    // An odd limit of 15 bytes would split the eighth character, so seven remain and take 14
    // bytes.
    ASSERT_TRUE(QuillSetComputerName(std::u16string(15, u'端').c_str()));  // 30 bytes
    // 31 characters take 62 bytes; one more would need 64, over the limit of 63.
    const DWORD job = StartJob(std::u16string(40, u'書'));                 // 80 bytes
    BuildJobOwnerStrings(m_hPrinter, job, &dm, &m_block);
    EXPECT_EQ(TextAt(m_block, 0), Ansi(std::u16string(31, u'書'))) << "at most 63 bytes";
    EXPECT_EQ(TextAt(m_block, 65), Ansi(std::u16string(10, u'山'))) << "at most 20 bytes";
    EXPECT_EQ(TextAt(m_block, 86), Ansi(std::u16string(7, u'端'))) << "at most 15 bytes";

    // No job has this number. The empty result also shows that the name left in the block by the
    // previous call is cleared.
    BuildJobOwnerStrings(m_hPrinter, job + 1000, &dm, &m_block);
    EXPECT_EQ(TextAt(m_block, 0), "") << "a job that cannot be read gives no document name";
    // A null devmode does not stop the texts that come from the system.
    BuildJobOwnerStrings(m_hPrinter, 0, nullptr, &m_block);
    EXPECT_EQ(TextAt(m_block, 65), Ansi(std::u16string(10, u'山'))) << "without a devmode";
    AbortPrinter(m_hPrinter);
}

}  // namespace
