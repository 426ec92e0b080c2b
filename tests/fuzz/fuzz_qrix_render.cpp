// Fuzz target: whole job files as quill render takes them: written to a file,
// read back through the tools' file reader and decoder, and rendered sheet by
// sheet on canvases of the sheets' own paper size, as quill render draws
// them. Any file must render, or stop, without a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qrix.h"

namespace {

std::string& FilePath() {
    static std::string path;
    return path;
}

void RemoveFile() {
    if (!FilePath().empty()) unlink(FilePath().c_str());
}

const std::string& JobFile() {
    if (FilePath().empty()) {
        // A file of this process's own: another fuzzer process must not see it change.
        std::string p = (std::filesystem::temp_directory_path() / "quill-fuzz-render-XXXXXX").string();
        int fd = mkstemp(p.data());
        if (fd < 0) abort();
        close(fd);
        FilePath() = p;
        atexit(RemoveFile);
    }
    return FilePath();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = JobFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    QrixStream s;
    std::string why;
    if (!QrixDecodeFile(path, &s, &why)) return 0;
    // Two sheets are enough to carry the printer state from one sheet to the next.
    int sheets = 0;
    QrixRender(s, QrixRenderOptions{}, [&](const QrixSheet&, const QrixCanvas&) { return ++sheets < 2; });
    return 0;
}
