// The print stream: how blocks are cut between the buffer and the spooler,
// the output abort after a failed or short WritePrinter, and the store file
// of the driver-side copies.
#include <quillctl/kernel.h>
#include <quillctl/spooler.h>

#include <numeric>

#include "render_fixture.h"
#include "spool_stream.h"

namespace {

// Checks the buffered print stream against a spooler that records the size and bytes of its
// WritePrinter calls. The fixture installs a model and starts a captured job; a test then puts a
// StreamPdev on the printer handle, writes patterned blocks through it, flushes, and compares the
// recorded calls with the buffer's fill. Injected write faults drive the abort path, where
// PDEVSTATE_ABORTED stops later output. StoreFileTest adds a file that receives a second copy of
// the stream.
class SpoolStreamTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A20"));
        ASSERT_TRUE(StartJob());
    }
};

// Steps by 7 modulo 256, so neighbouring bytes differ and a lost or doubled byte shifts what
// follows. Seed 100 gives 100, 107, 114 and wraps from 254 to 5.
std::vector<BYTE> Pattern(DWORD cb, BYTE seed) {
    std::vector<BYTE> v(cb);
    for (DWORD i = 0; i < cb; ++i) v[i] = static_cast<BYTE>(seed + i * 7);
    return v;
}

// {100, 4000} becomes "[100, 4000]" and an empty list "[]", so one string comparison covers the
// number, sizes and order of the calls.
std::string Sizes(const std::vector<DWORD>& v) {
    std::string s;
    for (DWORD n : v) s += (s.empty() ? "" : ", ") + std::to_string(n);
    return "[" + s + "]";
}

// In each row cbBuffered + cbBlock equals the sum of writes plus cbLeft, and cbBuffered must fit
// the 4096-byte buffer, because the test requires that the first block causes no write.
struct CutCase {
    const char* what;
    DWORD cbBuffered;           // held before the block
    DWORD cbBlock;              // the block written
    std::vector<DWORD> writes;  // WritePrinter calls the block causes
    DWORD cbLeft;               // bytes held afterwards
};

// A block that fits is buffered, even when it fills the buffer to the last byte. Otherwise the
// held bytes go out first and full 4096-byte pieces follow. Of what then remains, 808 and 1000
// bytes are buffered while 1025 and 4000 go out directly, so the limit lies between 1000 and 1025.
const CutCase kCutCases[] = {
    {"a block exactly as large as the free space is only buffered", 96, 4000, {}, 4096},
    {"100 held + 4000: the 100 go out, then the 4000 as one direct piece", 100, 4000, {100, 4000}, 0},
    {"3500 held + 1000: the 3500 go out, the 1000 are buffered", 3500, 1000, {3500}, 1000},
    {"10 held + 9000: flush, two pieces of 4096, 808 buffered", 10, 9000, {10, 4096, 4096}, 808},
    {"9000 on an empty buffer: no empty flush, two pieces, 808 buffered", 0, 9000, {4096, 4096}, 808},
    {"1025 that do not fit go out whole", 3500, 1025, {3500, 1025}, 0},
};

TEST_F(SpoolStreamTest, BlocksAreCutBetweenBufferAndSpooler) {
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.what);
        // The recorded calls are compared as a whole, so those of the previous case have to be
        // gone.
        QuillSpoolerResetSinks();
        QuillSpoolerCaptureWrites(TRUE);
        StreamPdev pdev(m_hPrinter);
        const std::vector<BYTE> first = Pattern(c.cbBuffered, 1), block = Pattern(c.cbBlock, 100);
        // With nothing held this is a write of zero bytes, which must succeed too.
        ASSERT_TRUE(WriteSpoolData(pdev.get(), first.data(), c.cbBuffered));
        ASSERT_TRUE(WriteSizes().empty()) << "the first block fits and is only buffered";

        EXPECT_TRUE(WriteSpoolData(pdev.get(), block.data(), c.cbBlock));
        EXPECT_EQ(Sizes(WriteSizes()), Sizes(c.writes)) << "WritePrinter calls";
        EXPECT_EQ(pdev->cbOutBufUsed, c.cbLeft) << "cbOutBufUsed";
        // Fill count and write pointer are separate fields that must move together; with 808 bytes
        // left the pointer stands at abOutBuf + 808.
        EXPECT_EQ(pdev->pOutBufPtr, pdev->abOutBuf + c.cbLeft) << "pOutBufPtr";

        // Whatever the cut, the spooler receives the bytes in order.
        EXPECT_TRUE(FlushSpoolData(pdev.get()));
        std::vector<BYTE> expected = first;
        expected.insert(expected.end(), block.begin(), block.end());
        EXPECT_EQ(Captured(), expected) << "stream bytes";
        EXPECT_EQ(pdev->cbOutBufUsed, 0u);
    }
}

TEST_F(SpoolStreamTest, NoWritePrinterCarriesMoreThan4096Bytes) {
    StreamPdev pdev(m_hPrinter);
    const std::vector<BYTE> block = Pattern(20000, 3);
    for (DWORD cb : {700u, 4096u, 1u, 20000u, 3000u, 5000u}) ASSERT_TRUE(WriteSpoolData(pdev.get(), block.data(), cb));
    ASSERT_TRUE(FlushSpoolData(pdev.get()));
    const std::vector<DWORD> sizes = WriteSizes();
    for (DWORD n : sizes) EXPECT_LE(n, 4096u) << Sizes(sizes);
    // The sizes must add up to 32797, so a dropped or repeated piece fails even if no call is too
    // large. The 20000-byte block alone needs at least five calls.
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), 0u), 700u + 4096 + 1 + 20000 + 3000 + 5000);
}

TEST_F(SpoolStreamTest, WriteBigEndian32WritesTheMostSignificantByteFirst) {
    StreamPdev pdev(m_hPrinter);
    ASSERT_TRUE(WriteBigEndian32(pdev.get(), 0x12345678));
    ASSERT_TRUE(WriteBigEndian16(pdev.get(), 0xABCD));
    ASSERT_TRUE(FlushSpoolData(pdev.get()));
    // Both writers append to the same buffer, so the two values follow each other without padding.
    EXPECT_EQ(Captured(), (std::vector<BYTE>{0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD}));
}

TEST_F(SpoolStreamTest, FlushOfAnEmptyBufferWritesNothing) {
    StreamPdev pdev(m_hPrinter);
    EXPECT_TRUE(FlushSpoolData(pdev.get()));
    EXPECT_TRUE(WriteSizes().empty());
}

// A flush that fails inside WriteSpoolData ends that call: the block is not
// sent in pieces after it, and the call does not report success.
TEST_F(SpoolStreamTest, AFailedFlushAbortsTheWriteThatCausedIt) {
    StreamPdev pdev(m_hPrinter);
    const std::vector<BYTE> block = Pattern(4000, 9);
    // 100 held bytes leave 3996 free, so the block of 4000 below cannot fit and forces the flush
    // that fails.
    ASSERT_TRUE(WriteSpoolData(pdev.get(), block.data(), 100));
    QuillSpoolerFailWritesAfter(0);

    EXPECT_FALSE(WriteSpoolData(pdev.get(), block.data(), 4000));
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_ABORTED) << "PDEVSTATE_ABORTED";
    // The spooler records a failed call as well, which is why the 100 shows up here.
    EXPECT_EQ(Sizes(WriteSizes()), Sizes({100})) << "only the flush was tried";
    EXPECT_EQ(pdev->cbOutBufUsed, 0u) << "the flush empties the buffer";

    // From now on nothing is written anywhere and writes report failure.
    EXPECT_FALSE(WriteSpoolData(pdev.get(), block.data(), 10));
    EXPECT_FALSE(WriteBigEndian32(pdev.get(), 1));
    EXPECT_EQ(pdev->cbOutBufUsed, 0u);
    EXPECT_TRUE(FlushSpoolData(pdev.get())) << "a flush after the abort has nothing to fail";
    EXPECT_EQ(WriteSizes().size(), 1u) << "no WritePrinter after the abort";
}

TEST_F(SpoolStreamTest, AShortWriteAbortsLikeAFailedOne) {
    StreamPdev pdev(m_hPrinter);
    const std::vector<BYTE> block = Pattern(200, 9);
    ASSERT_TRUE(WriteSpoolData(pdev.get(), block.data(), 200));
    // The first write takes 150 of the 200 bytes. The other 50 are not kept for a retry: the
    // buffer ends up empty and the stream aborted.
    QuillSpoolerShortWritesAfter(0, 150);
    EXPECT_FALSE(FlushSpoolData(pdev.get()));
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_ABORTED);
    EXPECT_EQ(pdev->cbOutBufUsed, 0u);
    EXPECT_FALSE(WriteSpoolData(pdev.get(), block.data(), 1));
}

TEST_F(SpoolStreamTest, AFailedDirectPieceAbortsAndBuffersNothing) {
    StreamPdev pdev(m_hPrinter);
    const std::vector<BYTE> block = Pattern(9000, 9);
    // One call succeeds and the next fails. The buffer is empty, so no flush uses up the good
    // call: the first 4096 bytes go out, the second piece fails, and the last 808 are neither sent
    // nor buffered.
    QuillSpoolerFailWritesAfter(1);
    EXPECT_FALSE(WriteSpoolData(pdev.get(), block.data(), 9000));
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_ABORTED);
    EXPECT_EQ(Sizes(WriteSizes()), Sizes({4096, 4096})) << "the second piece failed; the rest was not sent";
    EXPECT_EQ(pdev->cbOutBufUsed, 0u);
}

// The fixture owns the store file and only lends its handle to a StreamPdev, whose destructor does
// not close it, so the handle is closed once, in TearDown.
class StoreFileTest : public SpoolStreamTest {
protected:
    void SetUp() override {
        SpoolStreamTest::SetUp();
        m_hStore = CreateFileW(u"C:\\store.tmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(m_hStore, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        // Lifts a fault the test may have set, so that it does not reach later file writes.
        QuillSetWriteFault(QUILL_WRITE_NORMAL, 0, nullptr);
        if (m_hStore != INVALID_HANDLE_VALUE) CloseHandle(m_hStore);
        SpoolStreamTest::TearDown();
    }
    std::vector<BYTE> StoreBytes() {
        DWORD cb = GetFileSize(m_hStore, nullptr);
        std::vector<BYTE> v(cb);
        // Writing left the file pointer at the end, so it goes back to the start before reading.
        SetFilePointer(m_hStore, 0, nullptr, FILE_BEGIN);
        DWORD cbRead = 0;
        if (cb != 0) {
            EXPECT_TRUE(ReadFile(m_hStore, v.data(), cb, &cbRead, nullptr));
        }
        // Cut to what was really read, so a short read shows up as a mismatch and not as trailing
        // zeros.
        v.resize(cbRead);
        return v;
    }
    HANDLE m_hStore = INVALID_HANDLE_VALUE;
};

TEST_F(StoreFileTest, TheStoreFileTakesEveryBlockWholeButNoPjlText) {
    StreamPdev pdev(m_hPrinter);
    pdev->bStoreMode = TRUE;
    pdev->hStoreFile = m_hStore;
    const std::vector<BYTE> pjl = Pattern(30, 1), body = Pattern(9000, 50), tail = Pattern(40, 200);
    // The flag is looked at per write: the 30 bytes sent while it is set go to the printer only,
    // so the printer receives 9070 bytes and the store file 9040.
    pdev->bPjlText = TRUE;
    ASSERT_TRUE(WriteSpoolData(pdev.get(), pjl.data(), 30));
    pdev->bPjlText = FALSE;
    ASSERT_TRUE(WriteSpoolData(pdev.get(), body.data(), 9000));
    ASSERT_TRUE(WriteSpoolData(pdev.get(), tail.data(), 40));
    ASSERT_TRUE(FlushSpoolData(pdev.get()));

    std::vector<BYTE> stored = body;
    stored.insert(stored.end(), tail.begin(), tail.end());
    EXPECT_EQ(StoreBytes(), stored) << "store file: the body in call order, no PJL text";
    std::vector<BYTE> printed = pjl;
    printed.insert(printed.end(), stored.begin(), stored.end());
    EXPECT_EQ(Captured(), printed) << "the printer gets everything";
    EXPECT_FALSE(pdev->bStoreFailed);
}

TEST_F(StoreFileTest, AfterAnAbortTheStoreFileGetsNothing) {
    StreamPdev pdev(m_hPrinter);
    pdev->bStoreMode = TRUE;
    pdev->hStoreFile = m_hStore;
    // Set by hand with no failing write, so the flag alone must keep the block from both the file
    // and the spooler.
    pdev->dwDevState |= PDEVSTATE_ABORTED;
    const std::vector<BYTE> body = Pattern(100, 1);
    EXPECT_FALSE(WriteSpoolData(pdev.get(), body.data(), 100));
    EXPECT_TRUE(StoreBytes().empty());
    EXPECT_TRUE(WriteSizes().empty());
}

TEST_F(StoreFileTest, AFailedStoreWriteOnlyMarksTheStoreFailed) {
    StreamPdev pdev(m_hPrinter);
    pdev->bStoreMode = TRUE;
    pdev->hStoreFile = m_hStore;
    // The fault is tied to the store file's name, so the spooler still receives all 100 bytes.
    QuillSetWriteFault(QUILL_WRITE_FAIL, 10, u"store.tmp");
    const std::vector<BYTE> body = Pattern(100, 1);
    EXPECT_TRUE(WriteSpoolData(pdev.get(), body.data(), 100)) << "printing goes on";
    EXPECT_TRUE(pdev->bStoreFailed) << "bStoreFailed";
    EXPECT_FALSE(pdev->dwDevState & PDEVSTATE_ABORTED);
    ASSERT_TRUE(FlushSpoolData(pdev.get()));
    EXPECT_EQ(Captured(), body);
}

TEST(WriteAllToFile, ACountOfZeroSucceedsWithoutAFile) {
    // The invalid handle and null pointer are acceptable only because the count is zero: neither
    // may be used.
    EXPECT_TRUE(WriteAllToFile(INVALID_HANDLE_VALUE, nullptr, 0));
}

}  // namespace
