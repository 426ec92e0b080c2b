// quill render: draws each sheet of a print stream as a PNG picture:
// `render JOB.prn -o PAGE-%d.png` (the sheet number, from 1, replaces %d).
// Progress shows on a terminal; errors are one line and a non-zero exit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "qrix.h"

namespace {

const char kUsage[] = "usage: quill render JOB.prn -o PAGE-%d.png [--dpi N]";

// The file name of a sheet: %d becomes the number, %% a per-cent sign; any other
// per-cent sequence is refused so that the pattern never reaches a printf.
bool SheetPath(const std::string& pattern, int number, std::string* out, int* marks) {
    out->clear();
    *marks = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            *out += std::to_string(number);
            ++*marks;
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *out += '%';
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

int Run(const std::vector<std::string>& args) {
    std::string path, pattern = "PAGE-%d.png";
    QrixRenderOptions opt;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            pattern = args[++i];
        } else if (a == "--dpi" && i + 1 < args.size()) {
            char* end = nullptr;
            long v = strtol(args[++i].c_str(), &end, 10);
            if (!end || *end || v < 50 || v > 2400)
                return QuillFail("render: --dpi wants 50..2400, not '%s'", args[i].c_str());
            opt.defaultDpi = static_cast<int>(v);
        } else if (!a.empty() && a[0] == '-') {
            return QuillFail("render: unknown option '%s' (%s)", a.c_str(), kUsage);
        } else if (path.empty()) {
            path = a;
        } else {
            return QuillFail("render: one stream at a time (%s)", kUsage);
        }
    }
    if (path.empty()) return QuillFail("render: no stream given (%s)", kUsage);
    std::string probe;
    int marks = 0;
    if (!SheetPath(pattern, 1, &probe, &marks) || marks > 1)
        return QuillFail("render: the output name '%s' may hold one %%d (and %%%%) only", pattern.c_str());

    QrixStream s;
    std::string why;
    if (!QrixDecodeFile(path, &s, &why)) return QuillFail("render: %s", why.c_str());
    size_t total = QrixSheets(s).size();
    if (total == 0) return QuillFail("render: %s has no sheets to draw", path.c_str());
    if (total > 1 && marks == 0)
        return QuillFail("render: %s has %zu sheets; put %%d in the output name", path.c_str(), total);

    bool tty = isatty(STDERR_FILENO);
    std::string failure;
    size_t written = 0;
    QrixRender(s, opt, [&](const QrixSheet& sh, const QrixCanvas& c) {
        std::string out;
        SheetPath(pattern, sh.index + 1, &out, &marks);
        if (tty) fprintf(stderr, "\rrendering sheet %d of %zu", sh.index + 1, total);
        if (!QrixWritePng(c, out, &failure)) return false;
        ++written;
        return true;
    });
    if (tty) fprintf(stderr, "\r%40s\r", "");
    if (!failure.empty()) return QuillFail("render: %s", failure.c_str());
    printf("%zu sheets rendered", written);
    if (!s.errors.empty()) printf(" (%zu decoding errors; see quill dump)", s.errors.size());
    printf("\n");
    return 0;
}

QuillCommand cmd("render", "draw each sheet of a stream: render JOB.prn -o PAGE-%d.png", Run);

}  // namespace
