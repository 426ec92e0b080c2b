// End to end: `quill print` of a multi-page PDF this program writes (lines of
// text, rules and a grey image on every page) into a print stream, run as the
// built binary on a system root of its own. Reports wall time, pages per
// second, CPU per page, peak memory and bytes per page, and where Ghostscript
// is installed the same for its ljet4 device on the same file as ratios.
//   bench_print [--pages N] [--dpi D] [--jobs N] [--runs N] [--keep DIR]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf_objects.h"

namespace fs = std::filesystem;

namespace {

// A page's content stream: a heading, 50 lines of body text in two sizes, a
// rule under the heading and a box round a grey-ramp image.
std::string PageContent(int page) {
    // Coordinates are PDF points from the bottom left of the 595 x 842 page that MakePdf declares.
    // The page number feeds both the captions and the word generator, so pages differ from one
    // another, yet the same page count gives the same text again and runs stay comparable.
    std::string c;
    c += "BT /F1 20 Tf 56 780 Td (Chapter " + std::to_string(page + 1) + ": Print stream layout) Tj ET\n";
    c += "1.5 w 56 770 m 539 770 l S\n";
    static const char* const kWords[] = {"the",    "printer", "band",  "raster", "stream", "page",   "driver",
                                         "spool",  "glyph",   "paper", "tray",   "duplex", "toner",  "sheet",
                                         "format", "device",  "mode",  "image",  "font",   "margin", "quality"};
    // Page 0 starts at 12345 and page 1 at 20264. The unsigned arithmetic wraps, and the generator
    // relies on that.
    uint32_t seed = 12345u + static_cast<uint32_t>(page) * 7919u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo a power of two repeat after short periods, so they
        // are shifted away before the caller takes a remainder.
        return seed >> 8;
    };
    c += "BT /F2 10 Tf 12 TL 56 750 Td\n";
    // The quote operator moves down by the 12-point leading before it shows its string. The first
    // line therefore sits at 750 - 12 = 738 and the last at 750 - 32 * 12 = 366, above the image's
    // top edge at 170 + 160 = 330.
    for (int line = 0; line < 32; ++line) {
        std::string text;
        // The word that reaches 88 characters ends the line. Words have at most 7 letters plus the
        // space, so a line holds 88 to 95 characters. No word contains a parenthesis or backslash,
        // which a PDF string would need escaped.
        while (text.size() < 88) {
            text += kWords[next() % (sizeof kWords / sizeof kWords[0])];
            text += ' ';
        }
        c += "(" + text + ") '\n";
    }
    c += "ET\n";
    // The image, with a frame and a caption.
    c += "q 240 0 0 160 56 170 cm /Im1 Do Q\n";
    // Q has restored the matrix by now, so the frame is given in page points again. Inside q and
    // Q, cm stretched the image's unit square to 240 x 160 points at (56, 170).
    c += "0.5 w 56 170 240 160 re S\n";
    c += "BT /F1 9 Tf 56 158 Td (Figure " + std::to_string(page + 1) + ". A grey ramp) Tj ET\n";
    c += "BT /F2 8 Tf 12 TL 320 320 Td\n";
    // The notes start at x = 320, right of the frame's edge at 56 + 240 = 296, and run from y =
    // 308 down to 176, beside the picture.
    for (int line = 0; line < 12; ++line) c += "(note " + std::to_string(line + 1) + " on the figure opposite) '\n";
    c += "ET\n";
    c += "0.75 w 56 80 m 539 80 l S\n";
    c += "BT /F2 8 Tf 290 66 Td (" + std::to_string(page + 1) + ") Tj ET\n";
    return c;
}

// An object's number is its position in the vector plus one, and the references inside the strings
// are written to match. Adding or moving an object ahead of the pages means renumbering those
// references.
std::string MakePdf(int pages) {
    std::vector<std::string> objects;
    // 1 catalog, 2 pages, 3 and 4 fonts, 5 image; then a page and its content each.
    std::string kids;
    // Page i is object 6 + 2 * i and its content 7 + 2 * i, so page 0 takes 6 and 7 and page 1
    // takes 8 and 9. The loop that pushes them has to keep this order.
    for (int i = 0; i < pages; ++i) kids += std::to_string(6 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    const int iw = 300, ih = 200;
    std::string img;
    // Grey rises from left to right and slightly from top to bottom. The largest sample is 205 +
    // 199 / 4 = 254, so the sum fits a byte without wrapping.
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) img.push_back(static_cast<char>(x * 205 / (iw - 1) + y / 4));
    objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(iw) + " /Height " +
                      std::to_string(ih) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
                      std::to_string(img.size()) + " >>\nstream\n" + img + "\nendstream");
    for (int i = 0; i < pages; ++i) {
        const std::string content = PageContent(i);
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> "
            "/XObject << /Im1 5 0 R >> >> /Contents " +
            std::to_string(7 + 2 * i) + " 0 R >>");
        // The content ends with a newline that Length counts, so endstream can follow directly.
        // The image data has no such ending and gets a newline outside its Length.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    return PdfFromObjects(objects);
}

// The figures mean something once ok is true; a child that could not be started or waited for
// leaves the zeros in place.
struct RunResult {
    bool ok = false;
    double wall = 0, cpu = 0;  // seconds
    long peakKb = 0;
    uintmax_t bytes = 0;
};

// Runs argv with stdout and stderr into log, QUILL_ROOT set to root.
RunResult Run(const std::vector<std::string>& args, const fs::path& root, const fs::path& out, const fs::path& log) {
    RunResult r;
    // The clock starts before fork, so the wall time includes process start-up.
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Mode w empties the log, so it holds the output of the latest run. If it cannot be
        // opened, the child keeps the inherited streams.
        FILE* f = fopen(log.c_str(), "w");
        if (f != nullptr) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        setenv("QUILL_ROOT", root.c_str(), 1);
        // execvp takes writable pointers ended by a null one. They point into copy, which must
        // stay unchanged until the exec.
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached when execvp fails. _exit skips flushing the stdio buffers inherited from the
        // parent, so pending report lines are not printed twice, and the 127 makes ok false.
        _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    // wait4 also returns the resource use of this one child, together with the descendants it has
    // waited for.
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    // On Linux this is in kilobytes and is the peak of the largest single process, not a sum over
    // several.
    r.peakKb = ru.ru_maxrss;
    std::error_code ec;
    r.bytes = fs::file_size(out, ec);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !ec;
    return r;
}

// The stream's hash without the job header's date and time lines, so runs
// compare.
uint64_t HashFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    for (const char* line : {"@PJL COMMENT DATE=", "@PJL COMMENT TIME="}) {
        size_t at = s.find(line);
        // Removes the text from the marker up to its newline, which stays. Without this, two equal
        // streams made a second apart would hash differently.
        if (at != std::string::npos) s.erase(at, s.find('\n', at) - at);
    }
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool HaveProgram(const char* name) {
    const char* path = getenv("PATH");
    if (path == nullptr) return false;
    std::string p = path;
    size_t start = 0;
    // The <= lets a PATH that ends in a colon yield a last empty entry. An empty entry leaves the
    // bare name, which means the current directory, as in a shell's search.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        fs::path candidate = fs::path(p.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Needs at least one run, which main ensures. The result is copied whole from the fastest good
// run, so its CPU and memory figures belong to that same run. It is not ok when no run was.
RunResult Best(const std::vector<RunResult>& runs) {
    RunResult best = runs.front();
    for (const RunResult& r : runs)
        if (r.ok && (!best.ok || r.wall < best.wall)) best = r;
    return best;
}

void Report(const char* what, const RunResult& r, int pages) {
    // A cpu/wall above 1 means that several threads or processes worked at once. Bytes per page is
    // a whole-number division, so the fraction is dropped.
    printf("%-22s wall %7.3f s  %6.2f pages/s  cpu/page %6.3f s  cpu/wall %5.2f  peak %7.1f MB  bytes/page %9ju\n",
           what, r.wall, pages / r.wall, r.cpu / pages, r.cpu / r.wall, r.peakKb / 1024.0,
           r.bytes / static_cast<uintmax_t>(pages));
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 12, dpi = 600, runs = 3;
    std::string jobs, keep;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it. A missing value gives an empty string,
        // which atoi turns into 0 for the range check to reject; an empty --jobs is left off the
        // command.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--pages") pages = atoi(value().c_str());
        else if (a == "--dpi") dpi = atoi(value().c_str());
        else if (a == "--runs") runs = atoi(value().c_str());
        else if (a == "--jobs") jobs = value();
        else if (a == "--keep") keep = value();
        else {
            fprintf(stderr, "usage: bench_print [--pages N] [--dpi D] [--jobs N] [--runs N] [--keep DIR]\n");
            return 2;
        }
    }
    if (pages < 1 || dpi < 75 || runs < 1) {
        fprintf(stderr, "bench_print: pages >= 1, dpi >= 75, runs >= 1\n");
        return 2;
    }
    const fs::path quill = fs::path(QUILL_BINARY_DIR) / "bin" / "quill";
    if (access(quill.c_str(), X_OK) != 0) {
        fprintf(stderr, "bench_print: %s is not built\n", quill.c_str());
        return 1;
    }
    std::string tmpl = (fs::temp_directory_path() / "quill-bench-print-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const fs::path work = tmpl;
    const fs::path pdf = work / "bench.pdf", prn = work / "bench.prn", pcl = work / "bench.pcl";
    {
        // The block closes the stream, so the PDF is completely written before a child process
        // reads it.
        std::ofstream f(pdf, std::ios::binary);
        f << MakePdf(pages);
    }
    printf("bench_print: %d pages of text, rules and a grey image, A4 at %d dpi, best of %d runs\n", pages, dpi,
           runs);

    std::vector<std::string> qargs = {quill.string(), "print", pdf.string(), "-o", prn.string(), "--set",
                                      "printquality=" + std::to_string(dpi)};
    if (!jobs.empty()) {
        qargs.push_back("--jobs");
        qargs.push_back(jobs);
    }
    // One run to install the printer in the fresh root, then the measured ones.
    const fs::path root = work / "root";
    // The result is dropped because the measured runs use the same arguments, and a lasting
    // failure shows up there.
    Run(qargs, root, prn, work / "quill.log");
    std::vector<RunResult> qr;
    for (int i = 0; i < runs; ++i) qr.push_back(Run(qargs, root, prn, work / "quill.log"));
    RunResult q = Best(qr);
    if (!q.ok) {
        std::ifstream in(work / "quill.log");
        fprintf(stderr, "bench_print: quill print failed:\n%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        return 1;
    }
    Report("quill print", q, pages);
    // The hash is of the file the last run left, which need not be the fastest one.
    printf("%-22s fnv1a=%016llx\n", "quill stream", static_cast<unsigned long long>(HashFile(prn)));

    if (HaveProgram("gs")) {
        // Resolution and paper size match the quill run, so both programs rasterise the same page
        // area.
        std::vector<std::string> gargs = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=ljet4",
                                          "-r" + std::to_string(dpi), "-sPAPERSIZE=a4", "-sOutputFile=" + pcl.string(),
                                          pdf.string()};
        std::vector<RunResult> gr;
        for (int i = 0; i < runs; ++i) gr.push_back(Run(gargs, root, pcl, work / "gs.log"));
        RunResult g = Best(gr);
        if (g.ok) {
            Report("gs ljet4", g, pages);
            // Ratios below 1 mean that quill used less than Ghostscript.
            printf("%-22s wall %.2f x  cpu %.2f x  peak memory %.2f x  bytes %.2f x\n", "quill / gs", q.wall / g.wall,
                   q.cpu / g.cpu, static_cast<double>(q.peakKb) / g.peakKb,
                   static_cast<double>(q.bytes) / static_cast<double>(g.bytes));
        } else {
            printf("gs ljet4: gs is installed but failed on the file\n");
        }
    } else {
        printf("gs ljet4: Ghostscript (gs) is not installed; no comparison\n");
    }
    std::error_code ec;
    // The copies have to be made before the work directory is removed. Their errors go into ec and
    // leave the exit status at 0.
    if (!keep.empty()) {
        fs::create_directories(keep, ec);
        fs::copy_file(pdf, fs::path(keep) / "bench.pdf", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(prn, fs::path(keep) / "bench.prn", fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(work, ec);
    return 0;
}
