// Reading the files the tools are given (print streams, model data): only a
// regular file, and no more of it than a bound, so a folder, a device or a
// pipe gives one clear error instead of an endless read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qrix.h"

bool QrixReadInputFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *error = path + " is not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        close(fd);
        *error = path + " is larger than the " + std::to_string(maxBytes >> 20) + " MB this reads";
        return false;
    }
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out->size()) {
        ssize_t n = read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            *error = "cannot read " + path + ": " + strerror(errno);
            out->clear();
            return false;
        }
        if (n == 0) break;  // the file shrank while it was read
        got += static_cast<size_t>(n);
    }
    out->resize(got);
    close(fd);
    return true;
}
