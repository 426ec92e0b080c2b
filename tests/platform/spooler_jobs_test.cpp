// Jobs: a document from StartDocPrinterW to EndDocPrinter with its record in
// GetJobW and its bytes in the spool file, and the sinks tests swap in.
#include <fstream>
#include <iterator>

#include <quillctl/kernel.h>
#include <quillctl/root.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "spooler_fixture.h"

namespace {

// Runs print jobs through the spooler and checks the job record, the spool file and the error
// codes at each stage. StartJob() opens a document on a printer handle, ReadJob() fetches its
// record and SpoolFile() its bytes; the tests do the writing and ending in between. A handle
// carries one document at a time, so it must be ended or aborted before the next start. The fault
// and capture sinks act on the writes and closes that follow them, and the restart test forks a
// child that dies in mid-job.
DWORD StartJob(HANDLE h, const char16_t* doc, const char16_t* datatype = nullptr) {
    DOC_INFO_1W di = {const_cast<LPWSTR>(doc), nullptr, const_cast<LPWSTR>(datatype)};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
}

// Use this only for a job that exists, since SizeOf() expects the first call to fail for lack of
// space. Callers cast the returned bytes to the record and must keep the vector as long as they
// use its strings.
std::vector<BYTE> ReadJob(HANDLE h, DWORD id, DWORD level) {
    DWORD need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, level, b, cb, n); });
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetJobW(h, id, level, buf.data(), need, &need));
    return buf;
}

std::string SpoolFile(DWORD id) {
    char path[512];
    EXPECT_TRUE(QuillSpoolerJobFile(id, path, sizeof path));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SpoolerTest, JobRecordsItsDocumentOwnerPagesAndBytes) {
    QuillSetUserName(u"yamada");
    QuillSetComputerName(u"OFFICE-PC");
    ClosePrinter(AddTestPrinter(u"P"));
    HANDLE h = Open(u"P", PRINTER_ACCESS_USE);
    DWORD id = StartJob(h, u"見積書.pdf");
    ASSERT_NE(id, 0u) << GetLastError();
    // The array ends with a null that must not be printed, hence the size less one: 19 bytes a
    // page and 38 for the job.
    const char kBytes[] = "\x1b%-12345X@PJL JOB\r\n";
    DWORD written = 0;
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(StartPagePrinter(h));
        ASSERT_TRUE(WritePrinter(h, const_cast<char*>(kBytes), sizeof kBytes - 1, &written));
        EXPECT_EQ(written, sizeof kBytes - 1);
        ASSERT_TRUE(EndPagePrinter(h));
    }

    // The document is still open here, so the record must show it as spooling while already
    // counting two finished pages.
    std::vector<BYTE> b2 = ReadJob(h, id, 2);
    auto* j = reinterpret_cast<JOB_INFO_2W*>(b2.data());
    EXPECT_EQ(j->JobId, id);
    EXPECT_EQ(std::u16string(j->pDocument), u"見積書.pdf");
    EXPECT_EQ(std::u16string(j->pUserName), u"yamada");
    EXPECT_EQ(std::u16string(j->pMachineName), u"\\\\OFFICE-PC");
    EXPECT_EQ(std::u16string(j->pPrinterName), u"P");
    EXPECT_EQ(std::u16string(j->pDriverName), kTestDriver);
    EXPECT_EQ(std::u16string(j->pDatatype), u"RAW");
    EXPECT_TRUE(j->Status & JOB_STATUS_SPOOLING);
    EXPECT_EQ(j->TotalPages, 2u);
    EXPECT_EQ(j->Size, 2 * (sizeof kBytes - 1));
    EXPECT_EQ(j->Position, 1u);

    ASSERT_TRUE(EndDocPrinter(h));
    std::vector<BYTE> b1 = ReadJob(h, id, 1);
    auto* j1 = reinterpret_cast<JOB_INFO_1W*>(b1.data());
    EXPECT_EQ(std::u16string(j1->pDocument), u"見積書.pdf");
    EXPECT_FALSE(j1->Status & JOB_STATUS_SPOOLING);
    EXPECT_TRUE(j1->Status & JOB_STATUS_PRINTED);
    EXPECT_EQ(j1->PagesPrinted, 2u);
    // The file is exactly the two writes joined; starting and ending a page adds no bytes.
    EXPECT_EQ(SpoolFile(id), std::string(kBytes) + kBytes);

    DWORD need = 0;
    // SizeOf() does not fit here, because an unknown job fails with ERROR_INVALID_PARAMETER and
    // not with a request for space.
    EXPECT_FALSE(GetJobW(h, id + 100, 2, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, SinksFailWriteShortOrCapture) {
    HANDLE h = AddTestPrinter(u"P");
    DWORD id = StartJob(h, u"doc");
    ASSERT_NE(id, 0u);
    char data[100];
    // Each byte holds its own index, so a lost or misplaced byte shows in the capture check below.
    for (int i = 0; i < 100; ++i) data[i] = static_cast<char>(i);
    DWORD written = 0;

    // One more write passes whole, then a write takes only 10 bytes. The short write still returns
    // TRUE, so a caller learns of it only from written.
    QuillSpoolerShortWritesAfter(1, 10);
    ASSERT_TRUE(WritePrinter(h, data, 100, &written));
    EXPECT_EQ(written, 100u) << "the write before the fault goes through";
    ASSERT_TRUE(WritePrinter(h, data, 100, &written));
    EXPECT_EQ(written, 10u) << "a short write reports the bytes it took";

    QuillSpoolerFailWritesAfter(0);
    // The old value 55 makes sure that the 0 comes from the failed call.
    written = 55;
    SetLastError(0);
    EXPECT_FALSE(WritePrinter(h, data, 100, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));

    // Ends the write fault, so that the two captured writes can succeed.
    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    ASSERT_TRUE(WritePrinter(h, data, 3, &written));
    ASSERT_TRUE(WritePrinter(h, data + 3, 4, &written));
    size_t size = 0;
    const unsigned char* captured = QuillSpoolerCapturedBytes(&size);
    ASSERT_EQ(size, 7u);
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(captured[i], i) << "captured byte " << i;
    // Writes are recorded one by one as well as joined: 7 bytes in all, from a write of 3 and a
    // write of 4.
    ASSERT_EQ(QuillSpoolerWriteCount(), 2u);
    EXPECT_EQ(QuillSpoolerWriteSize(0), 3u);
    EXPECT_EQ(QuillSpoolerWriteSize(1), 4u);
    QuillSpoolerResetSinks();
    ASSERT_TRUE(EndDocPrinter(h));
    // The file has 110 bytes, 100 from the whole write and 10 from the short one. The failed write
    // and the 7 captured bytes did not reach it.
    EXPECT_EQ(SpoolFile(id), std::string(data, 100) + std::string(data, 10)) << "spool file holds what was taken";
    ClosePrinter(h);
}

TEST_F(SpoolerTest, JobCallsNeedAStartedDocument) {
    HANDLE h = AddTestPrinter(u"Raw", u"127.0.0.1", PRINTER_ATTRIBUTE_RAW_ONLY);
    DWORD written = 0;
    char byte = 0;
    EXPECT_FALSE(WritePrinter(h, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    EXPECT_FALSE(EndDocPrinter(h));
    // A raw-only printer refuses this datatype with job id 0, and the handle stays free, as the
    // next start shows.
    EXPECT_EQ(StartJob(h, u"emf", u"NT EMF 1.008"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));

    DWORD id = StartJob(h, u"doc");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(StartJob(h, u"second"), 0u) << "one document at a time per handle";
    // The refused second start leaves the first document open and writable.
    ASSERT_TRUE(WritePrinter(h, &byte, 1, &written));
    char path[512];
    // The path is fetched before the abort, while the job still has a record to look it up by.
    ASSERT_TRUE(QuillSpoolerJobFile(id, path, sizeof path));
    ASSERT_TRUE(AbortPrinter(h));
    DWORD need = 0;
    EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need)) << "an aborted job is gone";
    EXPECT_FALSE(std::ifstream(path).good()) << "its spool file too";
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AJobWhoseSpoolFileCannotBeClosedIsAbortedNotPrinted) {
    HANDLE h = AddTestPrinter(u"P");
    DWORD id = StartJob(h, u"doc");
    ASSERT_NE(id, 0u);
    char byte = 'x';
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, &byte, 1, &written));
    char path[512];
    ASSERT_TRUE(QuillSpoolerJobFile(id, path, sizeof path));
    // This affects one close only; the last EndDocPrinter below succeeds without a reset.
    QuillSpoolerFailNextClose();
    SetLastError(0);
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    DWORD need = 0;
    EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need)) << "the job is not kept as printed";
    EXPECT_FALSE(std::ifstream(path).good()) << "its spool file is removed";
    // The handle is free for the next document.
    DWORD next = StartJob(h, u"next");
    EXPECT_NE(next, 0u);
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, JobIdsStayPositiveAndPassOverJobsStillQueued) {
    HANDLE h = AddTestPrinter(u"P");
    // Jobs 1 and 2 stay in the queue (printed).
    DWORD first = StartJob(h, u"one");
    ASSERT_EQ(first, 1u);
    ASSERT_TRUE(EndDocPrinter(h));
    ASSERT_EQ(StartJob(h, u"two"), 2u);
    ASSERT_TRUE(EndDocPrinter(h));
    // The order of the cases matters, because each one leaves its job in the queue. The third
    // wraps to 1, finds 1 and 2 taken and gets 3. The fourth is cut to 0x7FFFFFFF, wraps the same
    // way and now finds 3 taken too, so it gets 4.
    struct Case {
        DWORD last, expected;
    } cases[] = {
        {0x7FFFFFFD, 0x7FFFFFFE},
        {0x7FFFFFFE, 0x7FFFFFFF},  // the largest positive int
        {0x7FFFFFFF, 3},           // wraps, passing over 1 and 2
        {0xFFFFFFFF, 4},           // a setting past the range counts as its end
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QuillSpoolerSetLastJobId(c.last));
        DWORD id = StartJob(h, u"doc");
        EXPECT_EQ(id, c.expected) << "after " << c.last;
        EXPECT_TRUE(EndDocPrinter(h)) << "after " << c.last;
        EXPECT_EQ(SpoolFile(id).size(), 0u) << "job " << id << " has its own file";
    }
    // The job after the wrap did not take the place of job 1.
    std::vector<BYTE> b = ReadJob(h, first, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(b.data())->pDocument), u"one");
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AJobLeftSpoolingByADeadProcessIsMarkedFailedAtTheNextStart) {
    ClosePrinter(AddTestPrinter(u"P"));
    const std::string root = RootPath();
    // This process's own job stays as it is through a restart.
    HANDLE mine = Open(u"P", PRINTER_ACCESS_USE);
    // This job stays open to the end of the test, as the counterpart to the one whose process
    // dies.
    DWORD live = StartJob(mine, u"live");
    ASSERT_NE(live, 0u);
    char livePath[512];
    ASSERT_TRUE(QuillSpoolerJobFile(live, livePath, sizeof livePath));

    // Another process starts a job and is killed in the middle of it.
    int pipefd[2];
    // The pipe must exist before the fork so that both processes hold it. The killed child has no
    // exit code to pass a result in, so its job id travels this way.
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        QuillSetSystemRoot((root + "/elsewhere").c_str());  // no connection of the parent's is used
        QuillSetSystemRoot(root.c_str());
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW def = {nullptr, nullptr, PRINTER_ACCESS_USE};
        DWORD id = 0;
        if (OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, &def)) {
            DOC_INFO_1W di = {const_cast<LPWSTR>(u"killed"), nullptr, nullptr};
            id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
            DWORD written = 0;
            char bytes[] = "partial";
            WritePrinter(h, bytes, 7, &written);
        }
        // The id is sent only after the partial write, so once the parent has read it the spool
        // file has its bytes. If the printer or document could not be opened, the id is 0 and the
        // parent's check fails.
        if (write(pipefd[1], &id, sizeof id) != sizeof id) _exit(2);
        // SIGKILL cannot be caught, so no cleanup runs and the job stays marked as spooling.
        kill(getpid(), SIGKILL);
    }
    // With the parent's write end closed, a child that dies before writing makes the read end at
    // once instead of waiting forever.
    close(pipefd[1]);
    DWORD dead = 0;
    ASSERT_EQ(read(pipefd[0], &dead, sizeof dead), static_cast<ssize_t>(sizeof dead));
    close(pipefd[0]);
    int status = 0;
    // The child must be gone before the restart below, or its job would still belong to a running
    // process.
    waitpid(pid, &status, 0);
    ASSERT_NE(dead, 0u);
    char deadPath[512];
    ASSERT_TRUE(QuillSpoolerJobFile(dead, deadPath, sizeof deadPath));
    // The file has to exist now, or its absence after the restart would prove nothing.
    ASSERT_TRUE(std::ifstream(deadPath).good()) << deadPath;

    // The next start of the spooler in this process.
    QuillSetSystemRoot((root + "/elsewhere").c_str());
    QuillSetSystemRoot(root.c_str());
    HANDLE h = Open(u"P", 0);
    std::vector<BYTE> b = ReadJob(h, dead, 1);
    auto* j = reinterpret_cast<JOB_INFO_1W*>(b.data());
    EXPECT_FALSE(j->Status & JOB_STATUS_SPOOLING) << "status " << j->Status;
    EXPECT_TRUE(j->Status & JOB_STATUS_ERROR) << "status " << j->Status;
    EXPECT_FALSE(std::ifstream(deadPath).good()) << "the partial file is removed";
    std::vector<BYTE> l = ReadJob(h, live, 1);
    EXPECT_TRUE(reinterpret_cast<JOB_INFO_1W*>(l.data())->Status & JOB_STATUS_SPOOLING) << "a live job is left alone";
    EXPECT_TRUE(std::ifstream(livePath).good());
    ClosePrinter(h);
    ClosePrinter(mine);
}

TEST_F(SpoolerTest, JobCarriesTheDevmodeItsHandleWasOpenedWith) {
    ClosePrinter(AddTestPrinter(u"P"));
    // The buffer is the public structure plus 8 private bytes, and dmSize and dmDriverExtra must
    // add up to its length. The private bytes run from 0xA0 to 0xA7, so a copy that stops at the
    // public part fails the memcmp.
    std::vector<BYTE> dm(sizeof(DEVMODEW) + 8, 0);
    auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
    d->dmSize = sizeof(DEVMODEW);
    d->dmDriverExtra = 8;
    d->dmCopies = 3;
    for (int i = 0; i < 8; ++i) dm[sizeof(DEVMODEW) + i] = static_cast<BYTE>(0xA0 + i);
    PRINTER_DEFAULTSW def = {nullptr, d, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, &def));
    DWORD id = StartJob(h, u"copies");
    ASSERT_NE(id, 0u);
    std::vector<BYTE> b = ReadJob(h, id, 2);
    auto* j = reinterpret_cast<JOB_INFO_2W*>(b.data());
    ASSERT_NE(j->pDevMode, nullptr);
    EXPECT_EQ(memcmp(j->pDevMode, dm.data(), dm.size()), 0);
    ClosePrinter(h);  // ends the job
    // Closing h without EndDocPrinter still counts as finishing the job, so it must be found as
    // printed. A new handle is needed to ask, and access 0 makes Open() pass no defaults.
    HANDLE again = Open(u"P", 0);
    std::vector<BYTE> b1 = ReadJob(again, id, 1);
    EXPECT_TRUE(reinterpret_cast<JOB_INFO_1W*>(b1.data())->Status & JOB_STATUS_PRINTED);
    ClosePrinter(again);
}

}  // namespace
