// Jobs: StartDocPrinterW to EndDocPrinter, AbortPrinter, WritePrinter and
// GetJobW, with the sinks tests swap in (quillctl/spooler.h). A job's bytes go
// to its spool file <root>/spool/NNNNN.SPL. There is no port to send them to, so
// a finished job stays in the queue as printed, its file kept for the tools, as
// a printer that keeps printed jobs would; AbortPrinter removes it.
#include <quillctl/root.h>
#include <quillctl/spooler.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>

#include "kernel/paths.h"
#include "kernel/text.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

// ---------------------------------------------------------------- sinks

enum class Fault { None, Fail, Short };

// The state of the test sinks, one for the whole process: a fault or capture set here applies to
// writes on every handle. Its lock guards all the other fields.
struct SinkState {
    std::mutex lock;
    Fault fault = Fault::None;
    unsigned okWrites = 0;  // writes still to let through before the fault
    // The most bytes a write may take under Fault::Short.
    DWORD shortMax = 0;
    bool capture = false;
    bool failClose = false;  // closing the next job's spool file fails
    std::vector<unsigned char> captured;
    // The size each write asked for, in order, including writes that then failed or were cut
    // short.
    std::vector<DWORD> log;
};

// A local static, so it is ready even when first used during static initialization.
SinkState& Sink() {
    static SinkState s;
    return s;
}

// Puts back everything but the lock itself: no fault, no capture, and nothing recorded.
void ResetSinks() {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fault = Fault::None;
    s.okWrites = 0;
    s.shortMax = 0;
    s.capture = false;
    s.failClose = false;
    s.captured.clear();
    s.log.clear();
}

// Registers the reset at load time, so sinks set under one root do not carry over to the next.
const bool g_hooked = [] {
    QuillOnRootChange(ResetSinks);
    return true;
}();

// Goes on after partial writes until all n bytes are out. An interrupted write is retried; a
// result of 0 counts as failure, since retrying it could loop forever. On false some of the bytes
// may already be in the file.
bool WriteAll(int fd, const void* p, size_t n) {
    const char* at = static_cast<const char*>(p);
    while (n) {
        ssize_t w = write(fd, at, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// ---------------------------------------------------------------- jobs

std::string SpoolFolder() { return std::string(QuillGetSystemRoot()) + "/spool"; }

// Job 7 gives 00007.SPL. The width is a minimum, so job 123456 gives 123456.SPL and ids stay
// distinct. The longest id has 10 digits, which fits the buffer easily.
std::string SpoolFilePath(DWORD id) {
    char name[32];
    snprintf(name, sizeof name, "/%05u.SPL", id);
    return SpoolFolder() + name;
}

// A job as the queue stores it. A running job's own counters live in the handle's JobState and
// reach the row only through UpdateJobProgress.
struct JobRow {
    DWORD id = 0;
    int64_t printer = 0;
    std::u16string document, user, machine, datatype, file, output;
    DWORD status = 0, pages = 0, size = 0;
    SYSTEMTIME submitted = {};
    std::vector<uint8_t> devmode;
};

// The read order follows the column list of the query, so the two must be changed together.
std::optional<JobRow> LoadJob(sqlite3* db, DWORD id) {
    Stmt s(db, "SELECT id, printer, document, user, machine, datatype, status, pages, size, submitted, devmode, file,"
               " output FROM spool_jobs WHERE id = ?");
    s.Bind(1, static_cast<int64_t>(id));
    if (!s.Step()) return std::nullopt;
    JobRow j;
    j.id = static_cast<DWORD>(s.Int(0));
    j.printer = s.Int(1);
    j.document = s.Text(2);
    j.user = s.Text(3);
    j.machine = s.Text(4);
    j.datatype = s.Text(5);
    j.status = static_cast<DWORD>(s.Int(6));
    j.pages = static_cast<DWORD>(s.Int(7));
    j.size = static_cast<DWORD>(s.Int(8));
    std::vector<uint8_t> st = s.Blob(9);
    // A stored time of any other length is ignored, leaving the submitted time all zero.
    if (st.size() == sizeof(SYSTEMTIME)) memcpy(&j.submitted, st.data(), sizeof(SYSTEMTIME));
    j.devmode = s.Blob(10);
    CheckStoredDevmode(&j.devmode);
    j.file = s.Text(11);
    j.output = s.Text(12);
    return j;
}

// Stores the job's running totals, not increments, so repeating a call does no harm. The status
// replaces the old one whole, which is how a finished job loses its spooling flag.
bool UpdateJobProgress(const JobState& job, DWORD status) {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db) return false;
    Stmt up(db, "UPDATE spool_jobs SET pages = ?, size = ?, status = ? WHERE id = ?");
    up.Bind(1, static_cast<int64_t>(job.pages)).Bind(2, static_cast<int64_t>(job.bytes));
    up.Bind(3, static_cast<int64_t>(status)).Bind(4, static_cast<int64_t>(job.id));
    return up.Run();
}

// The active job of a handle, or nullptr with ERROR_SPL_NO_STARTDOC.
JobState* ActiveJob(PrinterHandle* h) {
    if (!h->job) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return nullptr;
    }
    // Points into the handle, so it is dead once FinishJob or DropJob has reset the job.
    return &*h->job;
}

// Hands the job's bytes on to the output file its document named, as the
// port would despool them: a copy of the spool file.
bool DespoolToOutput(const std::u16string& output, const std::string& spoolFile) {
    std::string target;
    if (!QuillMapWindowsPath(output.c_str(), &target, true)) return false;
    int in = open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // An existing output file is emptied first, so the result holds this job alone.
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buf[65536];
    while (ok) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the file, and the copy is whole; a negative count is a read
            // error.
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, buf, static_cast<size_t>(n));
    }
    close(in);
    // Closing can report a write error that came late, so it counts towards the result.
    if (out >= 0 && close(out) != 0) ok = false;
    return ok;
}

// Closes a job's spool file; false when the file may not hold what was written.
bool CloseSpoolFile(JobState& job) {
    bool ok = true;
    {
        SinkState& s = Sink();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.failClose) {
            // Applies to one close only, so the next job closes normally.
            s.failClose = false;
            ok = false;
        }
    }
    // The real close happens even when a failure is simulated, so the descriptor is not leaked.
    if (job.fd >= 0 && close(job.fd) != 0) ok = false;
    // Marks the file as closed, so that DropJob, which may follow, does not close the same number
    // again after it has been reused.
    job.fd = -1;
    return ok;
}

// Removes a job that will not be printed: its spool file and its queue entry.
void DropJob(PrinterHandle* h) {
    // Callers must have made sure that the handle has a job.
    JobState& job = *h->job;
    if (job.fd >= 0) close(job.fd);
    job.fd = -1;
    unlink(SpoolFilePath(job.id).c_str());
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (sqlite3* db = Db()) {
            Stmt del(db, "DELETE FROM spool_jobs WHERE id = ?");
            del.Bind(1, static_cast<int64_t>(job.id));
            del.Run();
        }
    }
    // Closing this descriptor releases the lock on the spool file, which is done once the queue
    // entry has been dealt with.
    if (job.lockFd >= 0) close(job.lockFd);
    // Leaves the handle free for another StartDocPrinterW; the reference job must not be used
    // after this.
    h->job.reset();
}

// Ends a job. When its spool file cannot be closed whole, the job is aborted
// rather than kept as printed without its last bytes.
bool FinishJob(PrinterHandle* h) {
    JobState& job = *h->job;
    // Closed before anything is marked as printed, because only the close shows whether the last
    // bytes were kept.
    if (!CloseSpoolFile(job)) {
        DropJob(h);
        // Set after DropJob, so that nothing called in there can replace the error.
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    bool ok = true;
    // A page started but never ended still counts: two ended pages and an open one make 3.
    if (job.pageOpen) {
        job.pageOpen = false;
        ++job.pages;
    }
    ok = UpdateJobProgress(job, JOB_STATUS_PRINTED) && ok;
    std::u16string output;
    {
        // The output name is not kept in the JobState; it is read back from the row where
        // StartDocPrinterW put it.
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (sqlite3* db = Db()) {
            if (std::optional<JobRow> row = LoadJob(db, job.id)) output = row->output;
        }
    }
    // Copied only after the spool file is closed and the row updated; a job without an output name
    // is done already.
    if (ok && !output.empty()) ok = DespoolToOutput(output, SpoolFilePath(job.id));
    if (job.lockFd >= 0) close(job.lockFd);
    // The job leaves the handle whatever the outcome, so a failed end does not block the next
    // document.
    h->job.reset();
    if (!ok) SetLastError(ERROR_WRITE_FAULT);
    return ok;
}

// Job ids run from 1 to 0x7FFFFFFF, so that an id is a positive int for the
// callers that take it as one (StartDoc answers it as an int), then start
// again at 1, passing over every id still in the queue. The last id given is
// kept in spool_settings; 0 when no id is free.
DWORD NextJobId(sqlite3* db) {
    constexpr int64_t kMaxJobId = 0x7FFFFFFF;
    int64_t last = 0;
    {
        Stmt s(db, "SELECT value FROM spool_settings WHERE name = 'lastjob'");
        if (s.Step()) {
            // Text that is not a number reads as 0, so numbering starts at 1.
            last = std::strtoll(QuillUtf16ToUtf8(s.Text(0)).c_str(), nullptr, 10);
        } else {
            // Before the setting: where the table's own sequence stands.
            Stmt seq(db, "SELECT seq FROM sqlite_sequence WHERE name = 'spool_jobs'");
            if (seq.Step()) last = seq.Int(0);
        }
    }
    // A value out of range is treated as the highest id, which makes the next one 1.
    if (last < 0 || last > kMaxJobId) last = kMaxJobId;
    Stmt taken(db, "SELECT 1 FROM spool_jobs WHERE id = ?");
    Stmt count(db, "SELECT count(*) FROM spool_jobs");
    int64_t jobs = count.Step() ? count.Int(0) : 0;
    int64_t next = last;
    // Tries one id more than there are jobs, so at least one of them must be free. With last at 5
    // and a queue holding 6 and 7, the tries are 6, 7 and 8, and 8 is given.
    for (int64_t tries = 0; tries <= jobs; ++tries) {
        next = next >= kMaxJobId ? 1 : next + 1;
        // The statement is used again for each candidate, and it must be reset before a new value
        // can be bound.
        sqlite3_reset(taken.Raw());
        taken.Bind(1, next);
        if (taken.Step()) continue;
        Stmt save(db, "INSERT INTO spool_settings(name, value) VALUES('lastjob', ?)"
                      " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
        save.Bind(1, QuillUtf8ToUtf16(std::to_string(next)));
        // An id that could not be recorded is not given out; the caller sees 0, as when none is
        // free.
        return save.Run() ? static_cast<DWORD>(next) : 0;
    }
    return 0;
}

// A size of 0 marks a level that GetJobW does not answer.
size_t JobInfoSize(DWORD level) { return level == 1 ? sizeof(JOB_INFO_1W) : level == 2 ? sizeof(JOB_INFO_2W) : 0; }

}  // namespace

// Every byte of a job passes through here: the request is logged, then any fault applied, then the
// bytes go to the capture buffer or to the spool file. The return value is the number of bytes
// taken; failed is set apart from it, because a short write of 0 bytes is still a success.
DWORD SinkWrite(JobState* job, const void* p, DWORD n, bool* failed) {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    // Logged before the fault is looked at, so failed writes are counted too.
    s.log.push_back(n);
    *failed = false;
    DWORD take = n;
    if (s.fault != Fault::None) {
        // With okWrites at 2, two writes pass and the third meets the fault. The fault is not
        // cleared by that, so later writes meet it as well.
        if (s.okWrites > 0) {
            --s.okWrites;
        } else if (s.fault == Fault::Fail) {
            *failed = true;
            return 0;
        } else if (take > s.shortMax) {
            // With a limit of 10, a write of 25 takes 10, while a write of 8 passes whole.
            take = s.shortMax;
        }
    }
    // Captured bytes go to memory instead of the spool file, which then does not grow, though the
    // job's byte count does.
    if (s.capture) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        s.captured.insert(s.captured.end(), b, b + take);
    } else if (take && (job->fd < 0 || !WriteAll(job->fd, p, take))) {
        *failed = true;
        return 0;
    }
    // Reached only on success, so a failed write adds nothing to the job's size.
    job->bytes += take;
    return take;
}

// The result is dropped on purpose of the signature: ClosePrinter closes the handle whether or not
// the job ended well.
void EndJobOnClose(PrinterHandle* h) { FinishJob(h); }

// A job still spooling whose file no process holds locked was left by a
// process that died mid-job: it is marked failed and its partial file removed,
// as a restarted spooler does. Runs once the store is opened in a process.
void RecoverDeadJobs(sqlite3* db) {
    // Ids are collected first and changed afterwards, so the table is not updated while the query
    // is still walking it.
    std::vector<DWORD> dead;
    {
        Stmt s(db, "SELECT id FROM spool_jobs WHERE (status & ?) != 0");
        s.Bind(1, static_cast<int64_t>(JOB_STATUS_SPOOLING));
        while (s.Step()) {
            const DWORD id = static_cast<DWORD>(s.Int(0));
            const std::string file = SpoolFilePath(id);
            int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            // Only a refused lock proves a living owner; a missing file counts as dead. The lock
            // belongs to the open file, not the process, so a job running in this same process
            // also reads as alive.
            bool alive = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            // Also gives back the lock if the test obtained it.
            if (fd >= 0) close(fd);
            if (!alive) dead.push_back(id);
        }
    }
    for (DWORD id : dead) {
        Stmt up(db, "UPDATE spool_jobs SET status = ? WHERE id = ?");
        up.Bind(1, static_cast<int64_t>(JOB_STATUS_ERROR)).Bind(2, static_cast<int64_t>(id));
        // The file goes only once the new status is stored. With the spooling flag gone, the job
        // is not picked up by a later recovery.
        if (up.Run()) unlink(SpoolFilePath(id).c_str());
    }
}

}  // namespace spool

using namespace spool;

WINBASEAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return 0;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    if (!doc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!(h->access & PRINTER_ACCESS_USE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // A handle carries one job at a time; it must be ended or aborted before the next.
    if (h->job) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    DWORD id = 0;
    std::string file;
    {
        StoreWrite w;
        if (!w.Ok()) return 0;
        sqlite3* db = w.Db();
        std::optional<PrinterRow> printer = LoadPrinter(h->printerId);
        if (!printer) return 0;
        // The document's datatype wins, then the one the handle was opened with, then the
        // printer's own. An empty string from the document counts as not given.
        std::u16string datatype = doc->pDatatype && *doc->pDatatype ? std::u16string(doc->pDatatype)
                                  : !h->datatype.empty()            ? h->datatype
                                                                    : printer->datatype;
        // Only the first three characters are compared, so variants such as "RAW [FF appended]"
        // count as raw too.
        bool raw = QuillCompareU16(datatype.substr(0, 3), u"RAW", true) == 0;
        if ((printer->attributes & PRINTER_ATTRIBUTE_RAW_ONLY) && !raw) {
            SetLastError(ERROR_INVALID_DATATYPE);
            return 0;
        }
        SYSTEMTIME now = {};
        GetSystemTime(&now);
        // A devmode given when the handle was opened takes the place of the printer's as a whole;
        // the two are not merged.
        const std::vector<uint8_t>& devmode = h->devmode.empty() ? printer->devmode : h->devmode;
        id = NextJobId(db);
        if (id == 0) {
            SetLastError(ERROR_CANTWRITE);
            return 0;
        }
        // The id is given explicitly, as NextJobId chose it. The literal values in the list take
        // no parameter number, so the output name is 9 and the id 10.
        Stmt ins(db,
                 "INSERT INTO spool_jobs(printer, document, user, machine, datatype, status, pages, size, submitted,"
                 " devmode, file, output, id) VALUES(?,?,?,?,?,?,0,0,?,?,'',?,?)");
        ins.Bind(1, h->printerId).Bind(2, std::u16string(doc->pDocName ? doc->pDocName : u""));
        ins.Bind(3, UserName()).Bind(4, MachineName()).Bind(5, datatype);
        ins.Bind(6, static_cast<int64_t>(JOB_STATUS_SPOOLING)).BindBlob(7, &now, sizeof now);
        if (devmode.empty())
            ins.BindNull(8);
        else
            ins.BindBlob(8, devmode.data(), devmode.size());
        ins.Bind(9, std::u16string(doc->pOutputFile ? doc->pOutputFile : u""));
        ins.Bind(10, static_cast<int64_t>(id));
        if (!ins.Run()) {
            SetLastError(ERROR_CANTWRITE);
            return 0;
        }
        file = SpoolFilePath(id);
        Stmt setFile(db, "UPDATE spool_jobs SET file = ? WHERE id = ?");
        setFile.Bind(1, QuillUtf8ToUtf16(file)).Bind(2, static_cast<int64_t>(id));
        if (!setFile.Run()) {
            SetLastError(ERROR_CANTWRITE);
            return 0;
        }
        // The result is not checked, since the folder usually exists; if it is truly missing, the
        // open below fails.
        mkdir(SpoolFolder().c_str(), 0700);
        // Empties any file left under a reused id, and refuses to follow a symbolic link at that
        // path.
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            SetLastError(ERROR_CANTWRITE);
            return 0;
        }
        // The lock tells a live job from one whose process died (see RecoverDeadJobs);
        // it is taken on a descriptor of its own, held until the job's state is final.
        int lockFd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // Locked before the commit, so that by the time another process can see the row as
        // spooling, its file is already held and the job is not taken for dead.
        if (lockFd >= 0) flock(lockFd, LOCK_EX | LOCK_NB);
        if (!w.Commit()) {
            close(fd);
            if (lockFd >= 0) close(lockFd);
            // Without a queue entry nothing would ever lead to this file again, so it is removed.
            unlink(file.c_str());
            SetLastError(ERROR_CANTWRITE);
            return 0;
        }
        JobState job;
        job.id = id;
        job.fd = fd;
        job.lockFd = lockFd;
        // Attached only after the commit, so a handle never carries a job that failed to reach the
        // queue.
        h->job = job;
    }
    return id;
}

WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    JobState* job = ActiveJob(h);
    if (!job) return FALSE;
    // Only a flag is set; the page is counted when it ends. Starting twice without an end in
    // between counts as one page.
    job->pageOpen = true;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    JobState* job = ActiveJob(h);
    if (!job) return FALSE;
    // Ending with no open page adds nothing, but the progress is still stored.
    if (job->pageOpen) {
        job->pageOpen = false;
        ++job->pages;
    }
    if (!UpdateJobProgress(*job, JOB_STATUS_SPOOLING)) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    if (!ActiveJob(h)) return FALSE;
    return FinishJob(h) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    if (!ActiveJob(h)) return FALSE;
    DropJob(h);
    return TRUE;
}

WINBASEAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    // A null buffer is accepted when there are no bytes to write.
    if (!pcWritten || (cbBuf && !pBuf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcWritten = 0;
    JobState* job = ActiveJob(h);
    if (!job) return FALSE;
    bool failed = false;
    // A short write is a success with a smaller count, so callers must compare the count with what
    // they asked for.
    DWORD written = SinkWrite(job, pBuf, cbBuf, &failed);
    if (failed) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    *pcWritten = written;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    size_t recSize = JobInfoSize(Level);
    if (!recSize) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::optional<JobRow> j;
    std::optional<PrinterRow> printer;
    std::optional<DriverRow> driver;
    DWORD position = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return FALSE;
        printer = LoadPrinter(h->printerId);
        if (!printer) return FALSE;
        j = LoadJob(db, JobId);
        // A job of another printer is answered just like one that does not exist.
        if (!j || j->printer != h->printerId) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The place in this printer's queue, counted from 1 by id: with jobs 3, 5 and 9, job 5 is
        // at 2. Printed jobs stay in the table and so are counted.
        Stmt pos(db, "SELECT count(*) FROM spool_jobs WHERE printer = ? AND id <= ?");
        pos.Bind(1, h->printerId).Bind(2, static_cast<int64_t>(JobId));
        position = pos.Step() ? static_cast<DWORD>(pos.Int(0)) : 0;
        driver = LoadDriver(printer->driver, u"Windows x64");
    }
    // A job still spooling (perhaps in another process) has the size of its file.
    if (j->status & JOB_STATUS_SPOOLING) {
        struct stat st;
        // If the file cannot be examined, the size last stored in the row is kept.
        if (stat(QuillUtf16ToUtf8(j->file).c_str(), &st) == 0) j->size = static_cast<DWORD>(st.st_size);
    }
    // Pages count as printed only once the whole job is; until then the answer is 0.
    DWORD printed = (j->status & JOB_STATUS_PRINTED) ? j->pages : 0;
    return PackAnswer(pJob, cbBuf, recSize, pcbNeeded, [&](Packer& p) {
        if (Level == 1) {
            JOB_INFO_1W rec = {};
            rec.JobId = j->id;
            rec.pPrinterName = p.String(printer->name);
            rec.pMachineName = p.String(j->machine);
            rec.pUserName = p.String(j->user);
            rec.pDocument = p.String(j->document);
            rec.pDatatype = p.String(j->datatype);
            rec.pStatus = nullptr;
            rec.Status = j->status;
            rec.Priority = DEF_PRIORITY;
            rec.Position = position;
            rec.TotalPages = j->pages;
            rec.PagesPrinted = printed;
            rec.Submitted = j->submitted;
            p.PutRecord(0, &rec, sizeof rec);
            return;
        }
        JOB_INFO_2W rec = {};
        rec.JobId = j->id;
        rec.pPrinterName = p.String(printer->name);
        rec.pMachineName = p.String(j->machine);
        rec.pUserName = p.String(j->user);
        rec.pDocument = p.String(j->document);
        // The user who submitted the job is also the one named for notification.
        rec.pNotifyName = p.String(j->user);
        rec.pDatatype = p.String(j->datatype);
        rec.pPrintProcessor = p.String(printer->printProcessor);
        rec.pParameters = p.String(u"");
        // When the driver row is not found, the name stored with the printer is given instead.
        rec.pDriverName = p.String(driver ? driver->name : printer->driver);
        rec.pDevMode = j->devmode.empty()
                           ? nullptr
                           : reinterpret_cast<LPDEVMODEW>(p.Bytes(j->devmode.data(), j->devmode.size(), 8));
        rec.pStatus = nullptr;
        rec.pSecurityDescriptor = nullptr;
        rec.Status = j->status;
        rec.Priority = DEF_PRIORITY;
        rec.Position = position;
        rec.TotalPages = j->pages;
        rec.Size = j->size;
        rec.Submitted = j->submitted;
        rec.PagesPrinted = printed;
        p.PutRecord(0, &rec, sizeof rec);
    });
}

// With 0 the very next write fails. There is one fault at a time, so this replaces a short-write
// fault set earlier.
QUILL_CTL_API void QuillSpoolerFailWritesAfter(unsigned okWrites) {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fault = Fault::Fail;
    s.okWrites = okWrites;
}

QUILL_CTL_API void QuillSpoolerShortWritesAfter(unsigned okWrites, DWORD maxBytes) {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fault = Fault::Short;
    s.okWrites = okWrites;
    s.shortMax = maxBytes;
}

// Turning capture off keeps the bytes already collected; only a reset clears them.
QUILL_CTL_API void QuillSpoolerCaptureWrites(BOOL on) {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capture = on != FALSE;
}

// The pointer is into the live buffer and holds only until the next captured write or reset.
QUILL_CTL_API const unsigned char* QuillSpoolerCapturedBytes(size_t* size) {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    if (size) *size = s.captured.size();
    return s.captured.data();
}

QUILL_CTL_API size_t QuillSpoolerWriteCount() {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log.size();
}

// Gives the size asked for, not the size taken; an index past the end gives 0, just as an empty
// write does.
QUILL_CTL_API DWORD QuillSpoolerWriteSize(size_t index) {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    return index < s.log.size() ? s.log[index] : 0;
}

QUILL_CTL_API void QuillSpoolerResetSinks() { ResetSinks(); }

// The next job gets the first free id after this one: 41 leads to 42, and 0x7FFFFFFF leads to 1.
QUILL_CTL_API BOOL QuillSpoolerSetLastJobId(DWORD id) {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db) return FALSE;
    Stmt s(db, "INSERT INTO spool_settings(name, value) VALUES('lastjob', ?)"
               " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    s.Bind(1, QuillUtf8ToUtf16(std::to_string(id)));
    return s.Run() ? TRUE : FALSE;
}

// Arms a single failure, which the next job to finish uses up, and that job is then dropped.
QUILL_CTL_API void QuillSpoolerFailNextClose() {
    SinkState& s = Sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failClose = true;
}

QUILL_CTL_API BOOL QuillSpoolerJobFile(DWORD jobId, char* path, size_t cb) {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db || !path) return FALSE;
    std::optional<JobRow> j = LoadJob(db, jobId);
    if (!j) return FALSE;
    std::string file = QuillUtf16ToUtf8(j->file);
    // The terminator must fit too: a path of 20 bytes needs a buffer of 21. A path that does not
    // fit is refused, never cut.
    if (file.size() + 1 > cb) return FALSE;
    memcpy(path, file.c_str(), file.size() + 1);
    return TRUE;
}
