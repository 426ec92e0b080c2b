// DrvEscape on a PDEV made by DrvEnablePDEV: every escape with a good, a
// short and a missing buffer, SETCOPYCOUNT's limits, PASSTHROUGH's bytes in
// the spooler's output and in the store file, the stamp and page-label
// records in and outside banding mode, the page-label texts, and the layout,
// credential, host and device-context escapes.
#include <quillctl/kernel.h>
#include <quillctl/spooler.h>

#include <cstring>
#include <string>

#include "escapes.h"
#include "page_control.h"
#include "page_label.h"
#include "qrix.h"
#include "render_fixture.h"
#include "spool_stream.h"
#include "stamp_record.h"
#include "store_file.h"

namespace {

// The answer for a refused buffer size, a missing buffer or a failed write. It differs from 0,
// which the tests expect for codes without action or support, for GETTECHNOLOGY with no output
// buffer, and for a PDEV that fails its check.
constexpr ULONG kError = 0xFFFFFFFFu;

// Gives each test a started job and an enabled, non-banding 600 dpi PDEV on the K4A20 model. Tests
// change pdev->dm directly and then call escapes through so, the surface that carries the PDEV's
// handle.
class EscapeTest : public RenderPrinterTest {
protected:
    // The order matters: the base fixture comes first, then the model, the job, and last the PDEV.
    // A failed ASSERT skips the test body but TearDown still runs, which is why Disable accepts a
    // null pdev.
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallRenderModel("K4A20"));
        ASSERT_TRUE(StartJob());
        ASSERT_TRUE(Enable(FALSE));
    }
    // The PDEV goes before the base fixture is torn down. Passing null to QuillSetTestLocalTime
    // drops a clock set by SetClock, so it can't reach the next test.
    void TearDown() override {
        Disable();
        QuillSetTestLocalTime(nullptr);
        RenderPrinterTest::TearDown();
    }
    ::testing::AssertionResult Enable(BOOL bBanding) {
        // SetUp has already enabled one PDEV, so a test that calls Enable again, as the banding
        // test does, must release it first or it would leak. Settings made on the old pdev->dm are
        // gone afterwards.
        Disable();
        DRVDEVMODE dm = JobDevmode(600, bBanding);
        pdev = EnablePdev(&dm.dm);
        if (pdev == nullptr) return ::testing::AssertionFailure() << "DrvEnablePDEV failed";
        // Starts from a zeroed surface so nothing of a former PDEV remains. DrvEscape finds the
        // PDEV through dhpdev.
        so = SURFOBJ{};
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        so.iType = STYPE_DEVICE;
        return ::testing::AssertionSuccess();
    }
    // May be called repeatedly, since pdev is set to null after the release. It leaves so.dhpdev
    // as it was, so no escape may go through so until Enable has succeeded again.
    void Disable() {
        if (pdev != nullptr) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
        pdev = nullptr;
    }
    // Passes the sizes and pointers through unchecked, so a test can announce a size that doesn't
    // match its buffer. The const_cast is needed because DrvEscape takes its input as a non-const
    // pointer.
    ULONG Escape(ULONG iEsc, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
        return DrvEscape(&so, iEsc, cjIn, const_cast<void*>(pvIn), cjOut, pvOut);
    }
    // The record an escape answers (the buffer starts filled with 0xAB).
    STAMPRECORD Fetch(ULONG iEsc, ULONG* pulResult = nullptr) {
        STAMPRECORD rec;
        memset(&rec, 0xAB, sizeof rec);
        // The size passed is the record's exact size, as the stamp and label escapes refuse both
        // one byte less and one byte more.
        const ULONG r = Escape(iEsc, 0, nullptr, sizeof rec, &rec);
        if (pulResult != nullptr) *pulResult = r;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. After a failure the caller still gets the record, with 0xAB in whatever was not
        // written.
        EXPECT_EQ(r, 1u) << "escape " << iEsc;
        return rec;
    }
    // A PASSTHROUGH block: the WORD count and the bytes.
    static std::string PassBlock(const std::string& data) {
        std::string b(2, '\0');
        // The count goes low byte first and covers the data only: 8 bytes of data give 08 00 and a
        // block of 10 bytes. Data must stay below 65536 bytes, since higher bits of the size are
        // dropped.
        b[0] = static_cast<char>(data.size() & 0xFF);
        b[1] = static_cast<char>(data.size() >> 8);
        return b + data;
    }
    // Reads up to the first zero, so the field must be terminated. That makes it a check of
    // termination too: an unterminated field would give a longer text than expected.
    static std::u16string Text(const WCHAR* s) { return std::u16string(s); }
    // Copies at most cch - 1 characters and then writes the zero, so a text that is too long is
    // cut: cch 21 holds a name of 20. cch must be at least 1, and characters after the zero keep
    // their old values.
    static void SetText(WCHAR* field, size_t cch, const std::u16string& text) {
        size_t i = 0;
        for (; i + 1 < cch && i < text.size(); ++i) field[i] = text[i];
        field[i] = 0;
    }
    // The values are not checked here, so month 13 or hour 24 can be handed on as they are.
    // Seconds stay 0. The clock holds until the next SetClock or TearDown.
    static void SetClock(WORD y, WORD mo, WORD d, WORD h, WORD mi) {
        SYSTEMTIME st = {};
        st.wYear = y;
        st.wMonth = mo;
        st.wDay = d;
        st.wHour = h;
        st.wMinute = mi;
        QuillSetTestLocalTime(&st);
    }
    // Built from the byte range rather than a C string, so zero bytes in the binary stream don't
    // end the text and find and substr work over the whole capture.
    std::string CapturedText() const {
        std::vector<BYTE> v = Captured();
        return std::string(v.begin(), v.end());
    }

    // Null while no PDEV is enabled. Enable sets it and Disable releases it.
    PDEV* pdev = nullptr;
    SURFOBJ so = {};
};

// ---------------------------------------------------------------------------
// Sizes and buffers
// ---------------------------------------------------------------------------

TEST_F(EscapeTest, EachEscapeWithGoodShortAndMissingBuffers) {
    // Both buffers are 8 bytes longer than a devmode, so the rows that announce one byte too many
    // stay inside them. The alignment suits the structures and the handle read from the same
    // bytes.
    alignas(8) BYTE in[DRVDEVMODE_SIZE + 8] = {};
    alignas(8) BYTE out[DRVDEVMODE_SIZE + 8] = {};
    memcpy(in, &pdev->dm, DRVDEVMODE_SIZE);  // a sound devmode for the two devmode escapes
    // bIn or bOut false passes a null pointer while the size still stands, which separates a
    // missing buffer from a short one. The rows run in order on one PDEV. A stamp record must be
    // exactly 780 bytes, so 779 and 781 are both refused, and a layout devmode is held to its
    // exact size in the same way.
    const struct Case {
        const char* what;
        ULONG iEsc;
        ULONG cjIn;
        bool bIn;
        ULONG cjOut;
        bool bOut;
        ULONG expected;
    } cases[] = {
        {"GETTECHNOLOGY", GETTECHNOLOGY, 0, false, 12, true, 1},
        {"GETTECHNOLOGY short", GETTECHNOLOGY, 0, false, 11, true, kError},
        {"GETTECHNOLOGY null", GETTECHNOLOGY, 0, false, 12, false, 0},
        {"SETCOPYCOUNT", SETCOPYCOUNT, 4, true, 0, false, 1},
        {"SETCOPYCOUNT short", SETCOPYCOUNT, 3, true, 0, false, kError},
        {"SETCOPYCOUNT null", SETCOPYCOUNT, 4, false, 0, false, kError},
        {"SETCOPYCOUNT short output", SETCOPYCOUNT, 4, true, 3, true, kError},
        {"PASSTHROUGH short", PASSTHROUGH, 1, true, 0, false, kError},
        {"PASSTHROUGH null", PASSTHROUGH, 2, false, 0, false, kError},
        {"GETSTAMP", DRVESC_GETSTAMP, 0, false, 780, true, 1},
        {"GETSTAMP short", DRVESC_GETSTAMP, 0, false, 779, true, kError},
        {"GETSTAMP long", DRVESC_GETSTAMP, 0, false, 781, true, kError},
        {"GETSTAMP null", DRVESC_GETSTAMP, 0, false, 780, false, kError},
        {"GETSTAMPBAND short", DRVESC_GETSTAMPBAND, 0, false, 779, true, kError},
        {"GETSTAMPBAND null", DRVESC_GETSTAMPBAND, 0, false, 780, false, kError},
        {"GETPAGELABEL", DRVESC_GETPAGELABEL, 0, false, 780, true, 1},
        {"GETPAGELABEL short", DRVESC_GETPAGELABEL, 0, false, 779, true, kError},
        {"GETPAGELABEL null", DRVESC_GETPAGELABEL, 0, false, 780, false, kError},
        {"GETPAGELABELBAND short", DRVESC_GETPAGELABELBAND, 0, false, 779, true, kError},
        {"GETPAGELABELBAND null", DRVESC_GETPAGELABELBAND, 0, false, 780, false, kError},
        {"SETAPPDC", DRVESC_SETAPPDC, 8, true, 0, false, 1},
        {"SETAPPDC short", DRVESC_SETAPPDC, 4, true, 0, false, kError},
        {"SETAPPDC null", DRVESC_SETAPPDC, 8, false, 0, false, kError},
        {"SETJOBACCOUNT", DRVESC_SETJOBACCOUNT, DRVDEVMODE_SIZE, true, 0, false, 1},
        {"SETJOBACCOUNT short", DRVESC_SETJOBACCOUNT, DRVDEVMODE_SIZE - 1, true, 0, false, kError},
        {"SETJOBACCOUNT null", DRVESC_SETJOBACCOUNT, DRVDEVMODE_SIZE, false, 0, false, kError},
        {"SETHOSTINFO", DRVESC_SETHOSTINFO, 328, true, 0, false, 1},
        {"SETHOSTINFO short", DRVESC_SETHOSTINFO, 327, true, 0, false, kError},
        {"SETHOSTINFO null", DRVESC_SETHOSTINFO, 328, false, 0, false, kError},
        {"SETLAYOUT", DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, true, 0, false, 1},
        {"SETLAYOUT short", DRVESC_SETLAYOUT, DRVDEVMODE_SIZE - 1, true, 0, false, kError},
        {"SETLAYOUT long", DRVESC_SETLAYOUT, DRVDEVMODE_SIZE + 1, true, 0, false, kError},
        {"SETLAYOUT null", DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, false, 0, false, kError},
        {"9002 (no action)", 9002, 0, false, 780, true, 0},
        {"9102 (no action)", 9102, 0, false, 780, true, 0},
        {"9007 (not supported)", 9007, 8, true, 8, true, 0},
        {"1 (not supported)", 1, 8, true, 8, true, 0},
    };
    for (const Case& c : cases) {
        // Puts the count 2, low byte first, over the first four bytes of the devmode copy. They
        // stay changed for the devmode rows further down, which still expect 1.
        if (c.iEsc == SETCOPYCOUNT) memcpy(in, "\x02\x00\x00\x00", 4);
        // Refilled for each row, so bytes written by an earlier escape can't be taken for this
        // one's output.
        memset(out, 0xAB, sizeof out);
        const ULONG r = Escape(c.iEsc, c.cjIn, c.bIn ? in : nullptr, c.cjOut, c.bOut ? out : nullptr);
        EXPECT_EQ(r, c.expected) << c.what;
        // The on word is probed as well as the first byte because the band variants can write that
        // word alone, which a look at byte 0 would miss.
        if (r == kError || r == 0) {
            EXPECT_EQ(out[0], 0xAB) << c.what << ": the output is untouched";
            EXPECT_EQ(out[STAMPREC_ON], 0xAB) << c.what << ": the output's on word is untouched";
        }
    }
}

TEST_F(EscapeTest, AWrongSizeChangesNothing) {
    // A full copy taken before the first call. The memcmp at the end then catches a change to any
    // devmode field, not just those the refused inputs carried.
    const DRVDEVMODE before = pdev->dm;
    BYTE host[HOSTINFO_SIZE];
    memset(host, 'h', sizeof host);
    // One byte less than HOSTINFO_SIZE. Had any of the block been copied before the size check,
    // abHostInfo would start with 'h' instead of 0.
    EXPECT_EQ(Escape(DRVESC_SETHOSTINFO, 327, host, 0, nullptr), kError);
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_HOSTINFO) << "JOBSTATE_HOSTINFO";
    EXPECT_EQ(pdev->abHostInfo[0], 0) << "abHostInfo";
    // An invented handle value that the test only compares. The 4 bytes announced are half of a
    // 64-bit handle.
    const HDC hdc = reinterpret_cast<HDC>(0x1234);
    EXPECT_EQ(Escape(DRVESC_SETAPPDC, 4, &hdc, 0, nullptr), kError);
    EXPECT_EQ(pdev->hdcApp, nullptr) << "hdcApp";
    DRVDEVMODE dm = pdev->dm;
    // The job is 1-up, so a 4 taken from this refused input would show in the final memcmp.
    dm.ext.wNup = 4;
    EXPECT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE - 1, &dm, 0, nullptr), kError);
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_LAYOUTSET) << "JOBSTATE_LAYOUTSET";
    const DWORD dwCopies = 7;
    // The input is valid and only the output is too small. The output size must therefore be
    // checked before the count is stored, or dmCopies would be 7 despite the error.
    EXPECT_EQ(Escape(SETCOPYCOUNT, 4, &dwCopies, 2, &dm), kError) << "an output too small for the count";
    EXPECT_EQ(memcmp(&before, &pdev->dm, sizeof before), 0) << "the job's devmode";
}

TEST_F(EscapeTest, QueryEscSupportAnswersPerCodeWithoutAPdev) {
    // Support and action are separate: 9102 answers 1 here although calling it does nothing and
    // gives 0, while 9007 answers 0 in both places. SETCOPYCOUNT answers its upper limit, 999,
    // instead of a plain 1.
    const struct {
        DWORD dwCode;
        ULONG expected;
    } cases[] = {
        {SETCOPYCOUNT, 999}, {QUERYESCSUPPORT, 1}, {PASSTHROUGH, 1}, {GETTECHNOLOGY, 1}, {9000, 1},
        {9003, 1},           {9006, 1},            {9007, 0},        {9100, 1},         {9102, 1},
        {9103, 0},           {9200, 1},            {9998, 1},        {9999, 1},         {4115, 0},
    };
    for (const auto& c : cases) {
        // The null surface shows that this query is answered before any PDEV is looked up. Moving
        // the PDEV check ahead of it would turn these answers into 0.
        EXPECT_EQ(DrvEscape(nullptr, QUERYESCSUPPORT, 4, const_cast<DWORD*>(&c.dwCode), 0, nullptr), c.expected)
            << "QUERYESCSUPPORT of " << c.dwCode;
    }
    const DWORD dwCode = SETCOPYCOUNT;
    EXPECT_EQ(DrvEscape(nullptr, QUERYESCSUPPORT, 2, const_cast<DWORD*>(&dwCode), 0, nullptr), kError)
        << "an input shorter than the code";
    EXPECT_EQ(DrvEscape(nullptr, QUERYESCSUPPORT, 4, nullptr, 0, nullptr), kError) << "no input";

    // Four bytes longer than the 12-byte answer and filled with 'x', so a copy that follows the
    // buffer's size instead of the text's would be seen at index 12.
    char tech[16];
    memset(tech, 'x', sizeof tech);
    EXPECT_EQ(DrvEscape(nullptr, GETTECHNOLOGY, 0, nullptr, sizeof tech, tech), 1u);
    // The text has 11 characters and the written zero makes 12. memcmp covers that zero, which a
    // string comparison could not tell from a missing one.
    EXPECT_EQ(memcmp(tech, "QRIX Level2\0", 12), 0) << "the text with its zero";
    EXPECT_EQ(tech[12], 'x') << "nothing after the 12 bytes";
}

TEST_F(EscapeTest, ABadPdevIsRefusedWithInvalidParameter) {
    // Zeroed, so dhpdev is null: a surface exists but leads to no PDEV.
    SURFOBJ bad = {};
    const DWORD dwCopies = 2;
    for (ULONG iEsc : {static_cast<ULONG>(SETCOPYCOUNT), static_cast<ULONG>(DRVESC_SETAPPDC)}) {
        // Clears the thread's error code, so a value left by an earlier call can't satisfy the
        // check below.
        SetLastError(0);
        // The size announced is the one each escape accepts, so the answer must come from the PDEV
        // check. A size refusal would give kError, not 0.
        EXPECT_EQ(DrvEscape(&bad, iEsc, iEsc == SETCOPYCOUNT ? 4 : 8, const_cast<DWORD*>(&dwCopies), 0, nullptr), 0u)
            << "escape " << iEsc;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "escape " << iEsc;
    }
    // The PDEV stays where it is and only its closing signature is damaged, so a check of the
    // pointer alone would let it through.
    memcpy(pdev->tail.abSignatureEnd, "XXXX", 4);
    STAMPRECORD rec = {};
    EXPECT_EQ(Escape(DRVESC_GETSTAMP, 0, nullptr, sizeof rec, &rec), 0u) << "a PDEV with its closing signature broken";
    // Must be put back before TearDown hands the PDEV to DrvDisablePDEV. The check above is an
    // EXPECT so that this line is reached even when it fails.
    memcpy(pdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
}

// ---------------------------------------------------------------------------
// SETCOPYCOUNT
// ---------------------------------------------------------------------------

TEST_F(EscapeTest, SetCopyCountKeepsOneToNineHundredNinetyNine) {
    // The count is limited as an unsigned 32-bit value before it is narrowed to a SHORT.
    // 0xFFFFFFFF would be -1 if read as signed and might end as 1; here it must become 999. Only 0
    // is raised, to 1.
    const struct {
        DWORD dwIn;
        SHORT sStored;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {998, 998}, {999, 999}, {1000, 999}, {5000, 999}, {0xFFFFFFFFu, 999},
                 {0x80000000u, 999}};
    for (const auto& c : cases) {
        // 0xDEAD lies above 999, so an output the escape failed to fill can't match an expected
        // count.
        DWORD dwOut = 0xDEAD;
        EXPECT_EQ(Escape(SETCOPYCOUNT, 4, &c.dwIn, sizeof dwOut, &dwOut), 1u) << c.dwIn;
        EXPECT_EQ(pdev->dm.dm.dmCopies, c.sStored) << "dmCopies after " << c.dwIn;
        EXPECT_EQ(dwOut, static_cast<DWORD>(c.sStored)) << "the count answered for " << c.dwIn;
    }
    const DWORD dwThree = 3;
    EXPECT_EQ(Escape(SETCOPYCOUNT, 4, &dwThree, 0, nullptr), 1u) << "no output buffer";
    EXPECT_EQ(pdev->dm.dm.dmCopies, 3);
}

// ---------------------------------------------------------------------------
// PASSTHROUGH
// ---------------------------------------------------------------------------

TEST_F(EscapeTest, PassThroughBytesGoOutInOneWriteAfterTheBufferIsFlushed) {
    // The precondition for the rest: the job header has not been written yet and goes out with the
    // first data.
    ASSERT_TRUE(pdev->dwJobState & JOBSTATE_HEADEROWED);
    ASSERT_TRUE(DrvStartPage(&so));
    const std::string block = PassBlock("\x1B" "RAWDATA");
    // The answer counts the data without the WORD in front: the block is 10 bytes long and 8 are
    // reported.
    EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(block.size()), block.data(), 0, nullptr), 8u);
    EXPECT_EQ(pdev->cbOutBufUsed, 0u) << "nothing of the escape waits in the buffer";
    EXPECT_TRUE(pdev->bSheetBlank) << "raw data are not drawing";
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_HEADEROWED) << "the header was written first";

    // WriteSizes lists the size of each WritePrinter call, which shows where one write ends and
    // the next begins. The captured bytes alone can't show that.
    const std::vector<DWORD> sizes = WriteSizes();
    ASSERT_GE(sizes.size(), 2u) << "the header and page setup, then the data";
    EXPECT_EQ(sizes.back(), 8u) << "the data in a WritePrinter of their own";
    const std::string text = CapturedText();
    ASSERT_GE(text.size(), 8u);
    EXPECT_EQ(text.substr(text.size() - 8), "\x1B" "RAWDATA");
    EXPECT_EQ(text.find("@PJL JOB"), std::string::npos) << "the header goes without its JOB line";
    const std::vector<BYTE> all = Captured();
    // The last 8 bytes are left out because they are raw data and not part of the QRIX stream.
    // What precedes them must decode without error on its own.
    const QrixStream s = QrixDecode(std::vector<uint8_t>(all.begin(), all.end() - 8));
    EXPECT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Count("UniversalExit"), 1u) << "the job header before the data";
    EXPECT_EQ(s.Count("PaperSelect"), 1u) << "the page setup before the data";

    // Later bytes of the stream that wait in the buffer go out before the next data.
    const size_t cBefore = WriteSizes().size();
    // Leaves 3 bytes waiting in the output buffer. If PASSTHROUGH wrote its data without flushing
    // first, "XY" would come out ahead of "abc".
    ASSERT_TRUE(WriteSpoolData(pdev, "abc", 3));
    const std::string second = PassBlock("XY");
    EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(second.size()), second.data(), 0, nullptr), 2u);
    const std::vector<DWORD> after = WriteSizes();
    // Exactly two more writes, of 3 and 2 bytes. Adding the data to the buffer before the flush
    // would give one write of 5.
    ASSERT_EQ(after.size(), cBefore + 2) << "the flush, then the data";
    EXPECT_EQ(after[cBefore], 3u);
    EXPECT_EQ(after[cBefore + 1], 2u);
    EXPECT_EQ(CapturedText().substr(CapturedText().size() - 5), "abcXY");
}

TEST_F(EscapeTest, PassThroughCountBeyondTheInputIsRefused) {
    std::string block = PassBlock("ABCDEFGHIJ");  // count 10
    const size_t cBefore = WriteSizes().size();
    // Of the 6 bytes given, 2 hold the count and 4 remain for data, less than the 10 announced.
    // The block really is 12 bytes long, so only cjIn tells the escape where its input ends.
    EXPECT_EQ(Escape(PASSTHROUGH, 6, block.data(), 0, nullptr), kError) << "10 bytes announced, 4 given";
    EXPECT_EQ(WriteSizes().size(), cBefore) << "nothing written";
    // The count is checked before anything is sent. A refusal leaves the job as it was, and the
    // header still goes out with the next accepted block.
    EXPECT_TRUE(pdev->dwJobState & JOBSTATE_HEADEROWED) << "not even the header";
    EXPECT_EQ(Escape(PASSTHROUGH, 12, block.data(), 0, nullptr), 10u) << "the whole block";
    // An input of 11 bytes with a count of 2: the count, not the input's size, decides how much is
    // sent and what is answered.
    const std::string tail = PassBlock("AB") + "garbage";
    EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(tail.size()), tail.data(), 0, nullptr), 2u)
        << "bytes beyond the count are not sent";
    EXPECT_EQ(CapturedText().substr(CapturedText().size() - 2), "AB");
}

TEST_F(EscapeTest, PassThroughDataReachTheStoreFileForEveryCopy) {
    // Switches store mode on directly in the PDEV. The mode and the file must both be there before
    // the escape, since the data are stored as they are sent.
    pdev->bStoreMode = TRUE;
    ASSERT_TRUE(CreateStoreFile(pdev));
    const std::string block = PassBlock("RAWPAGE");
    ASSERT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(block.size()), block.data(), 0, nullptr), 7u);
    ASSERT_FALSE(pdev->bStoreFailed);
    // The first copy went to the printer during the escape. This offset marks where the resent
    // copies begin, so the first is not counted with them.
    const size_t cbFirst = Captured().size();
    // The 2 is the number of further copies, not the total of 3.
    ASSERT_TRUE(ResendStoreFile(pdev, 2));
    const std::vector<BYTE> all = Captured();
    const std::string copies(all.begin() + cbFirst, all.end());
    size_t n = 0;
    // Starts each search one byte past the last match and counts how often the data occur in the
    // resent part.
    for (size_t at = copies.find("RAWPAGE"); at != std::string::npos; at = copies.find("RAWPAGE", at + 1)) ++n;
    EXPECT_EQ(n, 2u) << "copies 2 and 3 carry the data";
    DeleteStoreFile(pdev);
}

TEST_F(EscapeTest, PassThroughAfterAnAbortReportsFailureAndWritesNothing) {
    // Sets the abort state by hand, without a failed write, so the refusal can only come from the
    // escape reading this flag.
    pdev->dwDevState |= PDEVSTATE_ABORTED;
    const size_t cBefore = WriteSizes().size();
    const std::string block = PassBlock("DATA");
    EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(block.size()), block.data(), 0, nullptr), kError);
    EXPECT_EQ(WriteSizes().size(), cBefore) << "no WritePrinter";
}

TEST_F(EscapeTest, AFailedPassThroughWriteAbortsTheOutput) {
    const std::string block = PassBlock("DATA");
    // Gets the header out of the way, so the write that fails below is the data's own. It runs
    // before store mode is on, which leaves the store file empty for the size check.
    ASSERT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(block.size()), block.data(), 0, nullptr), 4u);
    pdev->bStoreMode = TRUE;
    ASSERT_TRUE(CreateStoreFile(pdev));
    // With 0 further writes allowed, the very next WritePrinter fails.
    QuillSpoolerFailWritesAfter(0);
    EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(block.size()), block.data(), 0, nullptr), kError);
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_ABORTED) << "PDEVSTATE_ABORTED";
    // Shows the order inside the escape: printer first, store file second. The other way round,
    // resent copies could contain data the first copy lacks.
    EXPECT_EQ(GetFileSize(pdev->hStoreFile, nullptr), 0u) << "data that did not reach the printer are not stored";
    DeleteStoreFile(pdev);
}

// ---------------------------------------------------------------------------
// Stamps
// ---------------------------------------------------------------------------

TEST_F(EscapeTest, GetStampAnswersTheChosenStampWithThePrintTimeFields) {
    pdev->dm.ext.dwStampNumber = 0x00050003;  // the low 16 bits are the number
    pdev->dm.ext.dwStampFirstPageOnly = 1;
    // The job keeps its stamp record as a plain byte array, so the on word is set at its offset,
    // low byte first. It passes into the answer as dwOn.
    memcpy(pdev->dm.ext.abStampRecord + STAMPREC_ON, "\x01\x00\x00\x00", 4);
    // The page number is read from the PDEV's current state at the fetch, so it needs no rebuild.
    pdev->psCur.iPage = 4;
    const STAMPRECORD rec = Fetch(DRVESC_GETSTAMP);
    EXPECT_EQ(rec.wNumber, 3) << "number (0)";
    EXPECT_EQ(rec.dwFirstPageOnly, 1u) << "first page only (740)";
    EXPECT_EQ(rec.dwOn, 1u) << "on (748)";
    EXPECT_EQ(rec.rclPage.left, 0) << "page area (752)";
    EXPECT_EQ(rec.rclPage.top, 0);
    EXPECT_EQ(rec.rclPage.right, 4764) << "A4's printable width at 600 dpi plus 1";
    EXPECT_EQ(rec.rclPage.bottom, 6819) << "A4's printable height at 600 dpi plus 1";
    EXPECT_EQ(rec.dwResolution, 600u) << "resolution (768)";
    EXPECT_EQ(rec.dwPageNumber, 4u) << "page number (772)";
    WORD wStored = 0;
    // The number is the WORD at offset 0 of the job's byte array. GETSTAMP is therefore not a pure
    // query: it writes the chosen number back into the devmode.
    memcpy(&wStored, pdev->dm.ext.abStampRecord, 2);
    EXPECT_EQ(wStored, 3) << "the job's record is updated too";
}

TEST_F(EscapeTest, TheConfidentialMarkIsNumberNinetyNineOnlyWithoutAStamp) {
    pdev->dm.ext.dwConfidentialMark = 1;
    pdev->dm.ext.dwStampNumber = 0;
    // The mark counts only while the stamp number is 0.
    EXPECT_EQ(Fetch(DRVESC_GETSTAMP).wNumber, STAMPNUMBER_CONFIDENTIAL);
    pdev->dm.ext.dwStampNumber = 2;
    EXPECT_EQ(Fetch(DRVESC_GETSTAMP).wNumber, 2) << "a chosen stamp wins over the mark";
    pdev->dm.ext.dwConfidentialMark = 0;
    pdev->dm.ext.dwStampNumber = 0;
    // The fetch before left 2 as the number, so 0 also shows that the number is worked out afresh
    // each time.
    EXPECT_EQ(Fetch(DRVESC_GETSTAMP).wNumber, 0);
}

TEST_F(EscapeTest, BandVariantsOutsideBandingModeOnlySwitchTheRecordOff) {
    ASSERT_FALSE(pdev->dwDevState & PDEVSTATE_BANDING);
    // If the record were answered in full, this number would appear in its first bytes, where the
    // loop below expects 0xAB.
    pdev->dm.ext.dwStampNumber = 3;
    for (ULONG iEsc : {static_cast<ULONG>(DRVESC_GETSTAMPBAND), static_cast<ULONG>(DRVESC_GETPAGELABELBAND)}) {
        const STAMPRECORD rec = Fetch(iEsc);
        EXPECT_EQ(rec.dwOn, 0u) << "escape " << iEsc << ": on word (748)";
        const BYTE* pb = reinterpret_cast<const BYTE*>(&rec);
        for (size_t i = 0; i < sizeof rec; ++i) {
            // Skips the four bytes of the on word, 748 to 751, the only ones the escape may write
            // in this mode. Callers must not rely on the rest of the record being filled or
            // cleared.
            if (i >= STAMPREC_ON && i < STAMPREC_ON + 4) continue;
            // ASSERT ends the test at the first wrong byte, where EXPECT would report up to 776 of
            // them.
            ASSERT_EQ(pb[i], 0xAB) << "escape " << iEsc << ": byte " << i << " written";
        }
    }
    // The plain variants answer in every mode.
    EXPECT_EQ(Fetch(DRVESC_GETSTAMP).wNumber, 3);
}

TEST_F(EscapeTest, BandVariantsInBandingModeAnswerTheWholeRecord) {
    // Replaces the PDEV made in SetUp. The settings must follow this call, as they live in the new
    // PDEV's devmode.
    ASSERT_TRUE(Enable(TRUE));
    ASSERT_TRUE(pdev->dwDevState & PDEVSTATE_BANDING);
    pdev->dm.ext.dwStampNumber = 7;
    memcpy(pdev->dm.ext.abStampRecord + STAMPREC_ON, "\x01\x00\x00\x00", 4);
    pdev->dm.ext.dwLabelOn = 1;
    pdev->dm.ext.dwLabelKind = 8;
    SetText(pdev->dm.ext.szLabelText, 66, u"Draft");
    // Builds the label from the devmode's label fields. It has to run after they are set and
    // before the fetch; changing the fields alone is not enough.
    BuildPageLabelText(pdev);
    pdev->psCur.iPage = 2;
    const STAMPRECORD stamp = Fetch(DRVESC_GETSTAMPBAND);
    EXPECT_EQ(stamp.wNumber, 7);
    EXPECT_EQ(stamp.dwOn, 1u);
    EXPECT_EQ(stamp.dwPageNumber, 2u);
    EXPECT_EQ(stamp.rclPage.right, 4764);
    const STAMPRECORD label = Fetch(DRVESC_GETPAGELABELBAND);
    EXPECT_EQ(label.dwOn, 1u);
    EXPECT_EQ(Text(label.szText), u"Draft");
    EXPECT_EQ(label.dwPageNumber, 2u);
}

// ---------------------------------------------------------------------------
// Page labels
// ---------------------------------------------------------------------------

TEST_F(EscapeTest, GetPageLabelFillsTheLabelRecord) {
    pdev->dm.ext.dwStampNumber = 5;
    // Only the name is planted in the stamp record. Finding it in the label's answer shows that
    // the label fields are laid over a copy of the job's record.
    SetText(reinterpret_cast<WCHAR*>(pdev->dm.ext.abStampRecord + STAMPREC_NAME), 65, u"base");
    pdev->dm.ext.dwLabelOn = 1;
    pdev->dm.ext.dwLabelKind = 8;
    pdev->dm.ext.dwLabelPosition = 6;
    SetText(pdev->dm.ext.szLabelText, 66, u"Draft");
    BuildPageLabelText(pdev);
    pdev->psCur.iPage = 9;
    const STAMPRECORD rec = Fetch(DRVESC_GETPAGELABEL);
    EXPECT_EQ(Text(rec.szName), u"base") << "the job's stamp record is the base";
    // The record's kind is 0 although the label's kind is 8: the label's kind chooses the text,
    // and the answer carries the finished text.
    EXPECT_EQ(rec.dwKind, 0u) << "kind (132)";
    EXPECT_EQ(Text(rec.szText), u"Draft") << "text (136)";
    EXPECT_EQ(rec.dwPosition, 6u) << "position (652)";
    EXPECT_EQ(rec.wSize, 105) << "size (656)";
    EXPECT_EQ(rec.wAngle, 2) << "angle (660)";
    EXPECT_EQ(rec.wWeight, 400) << "weight (662)";
    EXPECT_EQ(rec.dwItalic, 0u) << "italic (664)";
    EXPECT_EQ(Text(rec.szFaceName), u"ＭＳ Ｐゴシック") << "face (668)";
    EXPECT_EQ(rec.dwDrawMode, 0u) << "drawing mode (732)";
    EXPECT_EQ(rec.wDensity, 3046) << "density (736)";
    EXPECT_EQ(rec.dwFirstPageOnly, 0u) << "first page only (740)";
    EXPECT_EQ(rec.dwFrame, 3065u) << "frame (744)";
    EXPECT_EQ(rec.dwOn, 1u) << "on (748)";
    EXPECT_EQ(rec.rclPage.right, 4764) << "page area (752)";
    EXPECT_EQ(rec.rclPage.bottom, 6819);
    EXPECT_EQ(rec.dwResolution, 600u) << "resolution (768)";
    EXPECT_EQ(rec.dwPageNumber, 9u) << "page number (772)";
    pdev->dm.ext.dwLabelOn = 0;
    // Builds the label anew so that the changed switch reaches the fetch.
    BuildPageLabelText(pdev);
    EXPECT_EQ(Fetch(DRVESC_GETPAGELABEL).dwOn, 0u) << "the label switch off";
}

TEST_F(EscapeTest, PageLabelTextByKind) {
    // An hour and a minute of one digit show the zero padding: 5 and 7 become "05:07".
    SetClock(2026, 12, 19, 5, 7);
    SetText(pdev->dm.ext.szUserName, 21, u"tanaka");
    SetText(pdev->dm.ext.szComputerName, 16, u"PC01");
    SetText(pdev->dm.ext.szLabelText, 66, u"Draft");
    SetText(pdev->szDocName, MAX_PATH, u"Report");
    pdev->psCur.iPage = 3;
    // Kinds 2 and 5 join two others with a slash: 0 and 1 give "tanaka/PC01", 3 and 4 give the
    // date and time. Kinds outside 0 to 8 give an empty text, yet Fetch still expects the escape
    // to answer 1.
    const struct {
        DWORD dwKind;
        std::u16string text;
    } cases[] = {
        {0, u"tanaka"},     {1, u"PC01"},  {2, u"tanaka/PC01"}, {3, u"2026-12-19"}, {4, u"05:07"},
        {5, u"2026-12-19/05:07"}, {6, u"Report"}, {7, u"-3-"},  {8, u"Draft"},      {9, u""},
        {42, u""},
    };
    for (const auto& c : cases) {
        pdev->dm.ext.dwLabelKind = c.dwKind;
        pdev->dm.ext.dwLabelOn = 1;
        BuildPageLabelText(pdev);
        EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), c.text) << "kind " << c.dwKind;
    }
}

TEST_F(EscapeTest, DocumentNameAndPageNumberAreTakenWhenTheLabelIsFetched) {
    pdev->dm.ext.dwLabelKind = 7;
    // Built before the page is set to 3, and not built again between pages 3 and 12. The number in
    // the text must therefore be put in by each fetch.
    BuildPageLabelText(pdev);
    pdev->psCur.iPage = 3;
    EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), u"-3-");
    pdev->psCur.iPage = 12;
    EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), u"-12-");
    pdev->dm.ext.dwLabelKind = 6;
    BuildPageLabelText(pdev);
    // Set after the build, so a name copied while building would give the wrong text.
    SetText(pdev->szDocName, MAX_PATH, u"First");
    EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), u"First");
    // A document name longer than the record's text is cut to 128 characters.
    SetText(pdev->szDocName, MAX_PATH, std::u16string(200, u'd'));
    EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), std::u16string(128, u'd'));
}

TEST_F(EscapeTest, AClockBeforeTheModelsDateOrNotValidShowsTheModelsDate) {
    // K4A20's model data: *DefaultLocalDay 20050401, *DefaultLocalTime 0900.
    pdev->dm.ext.dwLabelKind = 5;
    // The comparison runs down to the minute: on the model's own day 08:59 falls back and 09:01 is
    // kept. The rows with a bad month, day, hour or minute lie in 2030, after the model's date, so
    // only the validity check can reject them. The last row, 23:59, is the latest valid time of a
    // day.
    const struct {
        WORD y, mo, d, h, mi;
        std::u16string text;
    } cases[] = {
        {2001, 1, 1, 10, 0, u"2005-04-01/09:00"},   // earlier day
        {2005, 4, 1, 8, 59, u"2005-04-01/09:00"},   // same day, earlier time
        {2005, 4, 1, 9, 0, u"2005-04-01/09:00"},    // the model's own moment is not earlier
        {2005, 4, 1, 9, 1, u"2005-04-01/09:01"},
        {2030, 13, 1, 9, 0, u"2005-04-01/09:00"},   // month 13
        {2030, 1, 0, 9, 0, u"2005-04-01/09:00"},    // day 0
        {2030, 1, 32, 9, 0, u"2005-04-01/09:00"},   // day 32
        {2030, 1, 5, 24, 0, u"2005-04-01/09:00"},   // hour 24
        {2030, 1, 5, 23, 60, u"2005-04-01/09:00"},  // minute 60
        {2030, 1, 5, 23, 59, u"2030-01-05/23:59"},
    };
    for (const auto& c : cases) {
        SetClock(c.y, c.mo, c.d, c.h, c.mi);
        // Runs after the clock is set and before the fetch, so each row's label is built under its
        // own clock.
        BuildPageLabelText(pdev);
        EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), c.text)
            << "clock " << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
    }
}

TEST_F(EscapeTest, TheUserNameIsCutToTwentyAnsiBytesOnlyWhenThePdevBuildsTheLabel) {
    const std::u16string name(20, u'佐');  // 40 bytes in the double-byte ANSI code page
    SetText(pdev->dm.ext.szUserName, 21, name);
    pdev->dm.ext.dwLabelKind = 0;
    BuildPageLabelText(pdev);
    // 20 bytes hold 10 characters of 2 bytes each. The limit is in ANSI bytes, so a name of 20
    // single-byte characters would pass whole.
    EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), std::u16string(10, u'佐')) << "built with the PDEV";
    // Still carries the full 20 characters: the cut is made in the label text and leaves
    // szUserName alone.
    DRVDEVMODE dm = pdev->dm;
    ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    // No BuildPageLabelText call is needed here, because SETLAYOUT builds the label itself, and it
    // does so without the 20-byte limit.
    EXPECT_EQ(Text(Fetch(DRVESC_GETPAGELABEL).szText), name) << "built by the layout escape";
}

// ---------------------------------------------------------------------------
// Settings handed over at print time
// ---------------------------------------------------------------------------

TEST_F(EscapeTest, SetLayoutMarginsPastThePaperShiftNoFurtherThanItsEdge) {
    DRVDEVMODE dm = pdev->dm;
    dm.ext.wNup = 1;
    // A4: a margin of the paper's whole height and width, then values past it.
    const DWORD edge[4] = {2970, 2100, 2970, 2100};
    memcpy(dm.ext.aLayoutMargins, edge, sizeof edge);
    ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    // The shifts at the paper's edge are the reference for the larger margins below.
    const POINTL front = pdev->ptlShiftFront, back = pdev->ptlShiftBack;
    // Guards the comparisons that follow: if the shifts were 0, equal values would prove nothing.
    EXPECT_GT(front.x, 0);
    EXPECT_GT(front.y, 0);
    // 0x80000000 and 0xFFFFFFFF turn negative when read as signed, and all three values could
    // overflow when scaled to dots. The margins must be limited as unsigned numbers before the
    // conversion.
    for (DWORD huge : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        for (DWORD& m : dm.ext.aLayoutMargins) m = huge;
        ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
        EXPECT_EQ(pdev->ptlShiftFront.x, front.x) << "margin " << huge;
        EXPECT_EQ(pdev->ptlShiftFront.y, front.y) << "margin " << huge;
        EXPECT_EQ(pdev->ptlShiftBack.x, back.x) << "margin " << huge;
        EXPECT_EQ(pdev->ptlShiftBack.y, back.y) << "margin " << huge;
    }
}

TEST_F(EscapeTest, SetLayoutTakesTheLayoutFieldsAndRecomputesTheGeometry) {
    // The checks on zoom and turned cells below are only meaningful if the job starts as 1-up.
    ASSERT_EQ(pdev->dm.ext.wNup, 1);
    // Kept because the layout escape recomputes both values in the PDEV.
    const DWORD cxBefore = pdev->cxPrintDots, cyBefore = pdev->cyPrintDots;
    // Starts as a copy of the job's devmode, so just the fields changed below differ from it.
    DRVDEVMODE dm = pdev->dm;
    dm.ext.wNup = 2;
    dm.ext.wNupFrame = 1;
    dm.ext.wNupOrder = 1;
    dm.dm.dmCopies = 3;
    dm.ext.dwFeatures |= DXF_COLLATE;
    dm.ext.dwLabelOn = 1;
    dm.ext.dwLabelKind = 8;
    dm.ext.dwLabelPosition = 2;
    // A custom text that runs to the end of its field: it is cut and terminated.
    for (WCHAR& ch : dm.ext.szLabelText) ch = u'x';
    memcpy(dm.ext.abStampRecord + STAMPREC_ON, "\x01\x00\x00\x00", 4);
    dm.ext.dwStampNumber = 4;
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;  // not a layout field
    SetText(dm.ext.szComputerName, 16, u"OTHER");  // nor this

    ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    EXPECT_TRUE(pdev->dwJobState & JOBSTATE_LAYOUTSET) << "JOBSTATE_LAYOUTSET";
    EXPECT_EQ(pdev->dm.ext.wNup, 2) << "wNup";
    EXPECT_EQ(pdev->dm.ext.wNupFrame, 1) << "wNupFrame";
    EXPECT_EQ(pdev->dm.dm.dmCopies, 3) << "dmCopies";
    EXPECT_TRUE(pdev->dm.ext.dwFeatures & DXF_COLLATE) << "DXF_COLLATE";
    EXPECT_EQ(pdev->dm.ext.dwStampNumber, 4u) << "dwStampNumber";
    EXPECT_EQ(pdev->dm.dm.dmOrientation, DMORIENT_PORTRAIT) << "the orientation is not taken";
    EXPECT_NE(Text(pdev->dm.ext.szComputerName), u"OTHER") << "the computer name is not taken";
    EXPECT_EQ(Text(pdev->dm.ext.szLabelText), std::u16string(65, u'x')) << "szLabelText terminated in its field";
    // The label built from the new fields must be in place when the escape returns, as no separate
    // build follows.
    EXPECT_TRUE(pdev->label.bLabelOn);
    EXPECT_EQ(pdev->label.dwPosition, 2u);
    EXPECT_EQ(Text(pdev->label.szText), std::u16string(65, u'x'));
    // 100 would mean no scaling, as with 1-up.
    EXPECT_NE(pdev->wZoomPct, 100) << "the N-up zoom of 2-up";
    EXPECT_EQ(pdev->cxPrintDots, cyBefore) << "2-up cells are turned: width and height exchange";
    EXPECT_EQ(pdev->cyPrintDots, cxBefore);
    const STAMPRECORD stamp = Fetch(DRVESC_GETSTAMP);
    EXPECT_EQ(stamp.wNumber, 4);
    EXPECT_EQ(stamp.dwOn, 1u);

    // Copies from the layout keep the limits of SETCOPYCOUNT.
    dm.dm.dmCopies = 5000;
    ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    EXPECT_EQ(pdev->dm.dm.dmCopies, 999) << "dmCopies above the limit";
    dm.dm.dmCopies = -3;
    ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    // The 999 is what the step before stored. The refused count leaves the older one in force, so
    // the order of these two steps matters.
    EXPECT_EQ(pdev->dm.dm.dmCopies, 999) << "a count below 1 is not taken";

    // A kind other than 8 leaves the custom text as it was.
    dm.ext.dwLabelKind = 1;
    SetText(dm.ext.szLabelText, 66, u"ignored");
    ASSERT_EQ(Escape(DRVESC_SETLAYOUT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    // Still the text from the first layout: "ignored" came with kind 1 and was passed over.
    EXPECT_EQ(Text(pdev->dm.ext.szLabelText), std::u16string(65, u'x'));
}

TEST_F(EscapeTest, SetJobAccountTakesOnlyThePrintTimeCredentialsTerminated) {
    DRVDEVMODE dm = pdev->dm;
    // Fills the field to its last character, 33 in all, so the result must be 32 characters and a
    // zero.
    for (WCHAR& ch : dm.ext.szPopUserId) ch = u'u';
    SetText(dm.ext.szPopPassword, 26, u"c2VjcmV0MTI=");
    // The copy count and the other user id are changed only to prove that the escape ignores them.
    // Copying the whole devmode would carry both over.
    dm.dm.dmCopies = 9;
    SetText(dm.ext.szSetUserId, 33, u"other");
    ASSERT_EQ(Escape(DRVESC_SETJOBACCOUNT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    EXPECT_EQ(Text(pdev->dm.ext.szPopUserId), std::u16string(32, u'u')) << "szPopUserId cut within its field";
    EXPECT_EQ(Text(pdev->dm.ext.szPopPassword), u"c2VjcmV0MTI=") << "szPopPassword in its encoded form";
    EXPECT_NE(pdev->dm.dm.dmCopies, 9) << "nothing else is taken";
    EXPECT_NE(Text(pdev->dm.ext.szSetUserId), u"other");
    for (WCHAR& ch : dm.ext.szPopPassword) ch = u'p';
    ASSERT_EQ(Escape(DRVESC_SETJOBACCOUNT, DRVDEVMODE_SIZE, &dm, 0, nullptr), 1u);
    // The field holds 26 characters, so 25 remain beside the zero.
    EXPECT_EQ(Text(pdev->dm.ext.szPopPassword), std::u16string(25, u'p')) << "szPopPassword terminated";
}

TEST_F(EscapeTest, SetHostInfoAndSetAppDcKeepWhatTheyAreGiven) {
    BYTE host[HOSTINFO_SIZE];
    // Each byte follows its position, starting again at 0 after 255, so a block copied at a wrong
    // offset would not compare equal.
    for (size_t i = 0; i < sizeof host; ++i) host[i] = static_cast<BYTE>(i);
    // 295 + 33 = 328, the end of the block. No zero follows within it, so a reader must stop by
    // length.
    memset(host + 295, 'h', 33);  // a host text that fills the block, without a terminator
    ASSERT_EQ(Escape(DRVESC_SETHOSTINFO, sizeof host, host, 0, nullptr), 1u);
    EXPECT_TRUE(pdev->dwJobState & JOBSTATE_HOSTINFO) << "JOBSTATE_HOSTINFO";
    EXPECT_EQ(memcmp(pdev->abHostInfo, host, sizeof host), 0) << "abHostInfo";

    // The job header reads the host text within the block.
    const std::string block = PassBlock("");
    // An empty block: two bytes with count 0. The 0 answered is the number of data bytes and not a
    // failure, and the call makes the waiting header go out.
    ASSERT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(block.size()), block.data(), 0, nullptr), 0u);
    const std::string text = CapturedText();
    // The quote directly after the 33rd 'h' shows that the text ends with the block. Reading on to
    // some later zero would put other bytes before the quote.
    EXPECT_NE(text.find("@HOAD=" + std::string(33, 'h') + "\""), std::string::npos) << "@HOAD of 33 bytes";

    // Both halves of the value are non-zero and differ, so a handle cut to 32 bits would not
    // compare equal.
    const HDC hdc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1122334455667788ull));
    ASSERT_EQ(Escape(DRVESC_SETAPPDC, sizeof hdc, &hdc, 0, nullptr), 1u);
    EXPECT_EQ(pdev->hdcApp, hdc) << "hdcApp";
}

}  // namespace
