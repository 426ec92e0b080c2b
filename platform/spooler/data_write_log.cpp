// The printer-data write log: which values were written, for tests of the
// drivers' write-only-what-differs rules. Per process, off by default.
#include "spooler/data_write_log.h"

#include <quillctl/spooler.h>

#include <mutex>
#include <string>
#include <vector>

namespace spool {

namespace {

// Keeps an in-memory list of value names behind one mutex, added to only while the switch is on
// and read back by count and index.
struct WriteLog {
    std::mutex lock;
    bool on = false;
    std::vector<std::u16string> names;
};

WriteLog& Log() {
    // Allocated once and never freed, so the log stays usable during static destruction.
    static WriteLog* log = new WriteLog;
    return *log;
}

}  // namespace

void RecordDataWrite(std::u16string_view valueName) {
    WriteLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.on) log.names.emplace_back(valueName);
}

}  // namespace spool

QUILL_CTL_API void QuillSpoolerLogDataWrites(BOOL on) {
    spool::WriteLog& log = spool::Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.on = on != FALSE;
    // Switching either way empties the list, so names must be read before logging is turned off.
    log.names.clear();
}

QUILL_CTL_API size_t QuillSpoolerDataWriteCount() {
    spool::WriteLog& log = spool::Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.names.size();
}

QUILL_CTL_API const char16_t* QuillSpoolerDataWriteName(size_t index) {
    spool::WriteLog& log = spool::Log();
    std::lock_guard<std::mutex> guard(log.lock);
    // The pointer belongs to the log, and a later clear or append can invalidate it.
    return index < log.names.size() ? log.names[index].c_str() : nullptr;
}
