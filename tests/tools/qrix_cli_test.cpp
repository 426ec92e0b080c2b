// quill dump and quill render run as the built binary on small streams: the
// listing and its exit status, pictures named by sheet, and one-line errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "artefacts.h"
#include "qrix_test_bytes.h"

namespace fs = std::filesystem;

namespace {

// Every test gets a scratch folder for its streams, its pictures and the captured output. Run
// replaces m_out and m_err each time, so checks on them must come before the next Run.
class QrixCli : public ::testing::Test {
protected:
    void SetUp() override {
        m_quill = fs::path(QUILL_BINARY_DIR) / "bin" / "quill";
        // Returning here leaves m_dir empty, which TearDown relies on to know there is no folder
        // to remove.
        if (SkipOrFailWhenMissing(m_quill, "quill is not built")) return;
        // The process id keeps test processes running side by side out of each other's folder.
        // Removing it first clears what an earlier process with the same id may have left.
        m_dir = fs::path(testing::TempDir()) / ("qrix_cli_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    fs::path Write(const std::string& name, const Bytes& b) {
        fs::path p = m_dir / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before quill is started on the path returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
        return p;
    }

    // A file that can't be opened reads as an empty string, not as an error.
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs quill with the arguments (quoted for the shell); returns the exit status.
    int Run(const std::string& args) {
        // Single quotes let paths hold spaces, but not a single quote. Input comes from /dev/null
        // so that a run can't wait on the terminal.
        std::string cmd = "'" + m_quill.string() + "' " + args + " >'" + (m_dir / "out").string() + "' 2>'" +
                          (m_dir / "err").string() + "' </dev/null";
        int st = std::system(cmd.c_str());
        m_out = Slurp(m_dir / "out");
        m_err = Slurp(m_dir / "err");
        // A run ended by a signal gives -1, or a status above 128 when the shell reports it, so a
        // crash is never taken for the plain failure status 1.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // The smallest whole sheet used here, 37 bytes: resolution (6), paper (8), brush and move (8),
    // an 8 x 1 image with one data byte (13) and the closing 0D 0C (2). Tests depend on this
    // length and on the resolution of 100.
    static Bytes Sheet() {
        return Cat(Hex("1C"), Ascii("&100."), Hex("1C"), Ascii("fPC1PC."), Hex("A5 01 10 00 B7 0A 00 0A"),
                   Hex("F2 00 00 00 00 08 00 01 00 00 00 01 81 0D 0C"));
    }

    fs::path m_quill, m_dir;
    std::string m_out, m_err;
};

TEST_F(QrixCli, DumpListsCommandsWithOffsets) {
    fs::path p = Write("job.prn", Sheet());
    ASSERT_EQ(Run("dump '" + p.string() + "'"), 0) << m_err;
    EXPECT_NE(m_out.find("00000000     6  Resolution"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("Image"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("1 sheets, 0 errors"), std::string::npos) << m_out;
    EXPECT_TRUE(m_err.empty()) << m_err;
}

TEST_F(QrixCli, DumpOfAFaultyStreamFailsWithOneLine) {
    // The two bad bytes follow the 37 good ones, so the error is at 0x25: the listing gives it in
    // hexadecimal, the message on stderr in decimal. Both bytes together make one error line.
    fs::path p = Write("bad.prn", Cat(Sheet(), Hex("99 98")));
    EXPECT_EQ(Run("dump '" + p.string() + "'"), 1);
    EXPECT_NE(m_out.find("error at 00000025"), std::string::npos) << m_out;
    EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << m_err;
    EXPECT_NE(m_err.find("offset 37"), std::string::npos) << m_err;
    EXPECT_NE(Run("dump '" + (m_dir / "missing.prn").string() + "'"), 0);
    EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << m_err;
}

TEST_F(QrixCli, RenderWritesOnePicturePerSheet) {
    fs::path p = Write("two.prn", Cat(Sheet(), Sheet()));
    ASSERT_EQ(Run("render '" + p.string() + "' -o '" + (m_dir / "PAGE-%d.png").string() + "'"), 0) << m_err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "PAGE-1.png"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "PAGE-2.png"));
    EXPECT_FALSE(fs::exists(m_dir / "PAGE-3.png"));
    std::string png = Slurp(m_dir / "PAGE-2.png");
    // Must be an ASSERT, since bytes up to 23 are read next. A PNG holds its width at 16 to 19 and
    // its height at 20 to 23, high byte first; the low two are enough below 65536. The casts
    // matter: 394 is 1 * 256 + 138, and 138 would be negative as a signed char.
    ASSERT_GT(png.size(), 24u);
    // A postcard (100 x 148 mm) at 100 dpi: 394 x 583.
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 394);
    EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]), 583);
}

TEST_F(QrixCli, RenderErrorsAreOneLine) {
    fs::path p = Write("two.prn", Cat(Sheet(), Sheet()));
    struct Case {
        std::string args;
        const char* what;
    } cases[] = {
        {"render '" + p.string() + "' -o '" + (m_dir / "one.png").string() + "'", "two sheets, no %d"},
        {"render '" + p.string() + "' -o '" + (m_dir / "p-%s.png").string() + "'", "a per-cent sequence other than %d"},
        {"render '" + p.string() + "' --frobnicate", "an unknown option"},
        {"render '" + (m_dir / "missing.prn").string() + "'", "a missing stream"},
        {"render '" + p.string() + "' -o '" + (m_dir / "no" / "such" / "P-%d.png").string() + "'",
         "an unwritable folder"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Run(c.args), 0) << c.what;
        EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << c.what << ": " << m_err;
        // rfind with position 0 can only match at the start, so this checks the prefix.
        EXPECT_EQ(m_err.rfind("quill: render: ", 0), 0u) << c.what << ": " << m_err;
    }
}

TEST_F(QrixCli, AFolderADeviceOrAPipeIsRefusedWithOneLine) {
    fs::path folder = m_dir / "folder.prn";
    fs::create_directories(folder);
    fs::path fifo = m_dir / "pipe.prn";
    // Nothing ever opens the pipe for writing, so a plain blocking open for reading would hang the
    // test. /dev/zero is the other trap: reading it to the end never finishes.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string command, file, prefix;
    } cases[] = {
        {"dump", folder.string(), "quill: dump: "},         {"dump", "/dev/zero", "quill: dump: "},
        {"dump", fifo.string(), "quill: dump: "},           {"render", folder.string(), "quill: render: "},
        {"render", "/dev/zero", "quill: render: "},         {"model dump", folder.string(), "quill: model dump: "},
        {"model dump", "/dev/zero", "quill: model dump: "}, {"model dump", fifo.string(), "quill: model dump: "},
    };
    for (const Case& c : cases) {
        std::string args = c.command + " '" + c.file + "'";
        // render gets a valid picture pattern, so the input file is the only thing left to refuse.
        if (c.command == "render") args += " -o '" + (m_dir / "P-%d.png").string() + "'";
        EXPECT_EQ(Run(args), 1) << args;
        EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << args << ": " << m_err;
        EXPECT_EQ(m_err.rfind(c.prefix, 0), 0u) << args << ": " << m_err;
        EXPECT_NE(m_err.find("not a regular file"), std::string::npos) << args << ": " << m_err;
    }
}

}  // namespace
