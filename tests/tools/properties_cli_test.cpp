// quill properties, run as the real binary on a printer installed with quill
// install: the document and device sheets open with their pages, pictures of
// each page, OK and Cancel, rights, the dialogs a page button opens, the
// devmode saved for the printer, and the errors of a bad script.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "system_root.h"

namespace fs = std::filesystem;

namespace {

// A status of -1 means the run did not end by exiting, so it can't match the 0, 1 or 2 the tests
// expect.
struct Result {
    int status = -1;
    std::string out, err;
};

// Each call to Quill is a process of its own, so whatever one run leaves for a later one, such as
// the installed printer, a saved devmode or printer data, has to be on disk below the root the
// runs share.
class PropertiesCliTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        m_bin = fs::path(QUILL_BINARY_DIR) / "bin" / "quill";
        // The binary, two modules and a model file are all needed before install can be tried.
        // GTEST_SKIP returns from SetUp, so a partial build skips the test instead of failing it.
        for (const fs::path& p : {m_bin, fs::path(QUILL_BINARY_DIR) / "modules" / "qv7TK4u.so",
                                  fs::path(QUILL_BINARY_DIR) / "modules" / "qv7TK4d.so",
                                  fs::path(QUILL_BINARY_DIR) / "models" / "QVK4A40.QMD"}) {
            if (!fs::is_regular_file(p)) GTEST_SKIP() << p << " is not built";
        }
        // The root given to quill is a subfolder. The captured output files and the pictures lie
        // beside it, outside the tree quill works on.
        m_windowsRoot = fs::path(RootPath()) / "win";
        Result r = Quill({"install", "--model", "K4A40", "--name", "K4"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Forks, runs quill in the child and waits for it. Output goes to files, not pipes, because
    // the parent reads nothing until waitpid returns and a child with much to say would block on a
    // full pipe. O_TRUNC drops the text of the run before, so a Result holds one run's output.
    Result Quill(const std::vector<std::string>& args) {
        fs::path outFile = fs::path(RootPath()) / "out.txt", errFile = fs::path(RootPath()) / "err.txt";
        pid_t pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::string bin = m_bin.string();
            std::vector<char*> argv = {bin.data()};
            // execv wants pointers to writable characters and args is const, so the strings are
            // copied. Both bin and copy must stay alive and unchanged until execv, since argv only
            // points into them.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            // Set after the fork, so the variable reaches quill and the test process keeps its own
            // environment.
            setenv("QUILL_ROOT", m_windowsRoot.c_str(), 1);
            execv(bin.c_str(), argv.data());
            // Reached only when execv fails. _exit leaves out the exit handlers and the flushing
            // of buffers inherited from the test process, which would otherwise print its pending
            // output twice.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Result r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream o(outFile), e(errFile);
        r.out.assign(std::istreambuf_iterator<char>(o), {});
        r.err.assign(std::istreambuf_iterator<char>(e), {});
        return r;
    }

    fs::path m_bin, m_windowsRoot;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PropertiesCliTest, TheDocumentSheetOpensWithItsPagesAndIsPictured) {
    const std::string pattern = (fs::path(RootPath()) / "page-%d.png").string();
    // The script visits pages 3 and 5, one by number and one by title, yet five pictures are
    // expected below: the pattern's %d runs over all the pages, not just the ones visited.
    Result r =
        Quill({"properties", "--printer", "K4", "--lang", "en", "--png", pattern, "--do", "page 3; page Details"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "document sheet of 'K4' (administer rights): pages [Basic] [Paper] [Image Adjustment] "
                           "[Stamps and Overlays] [Details]"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "pictures: 5 written")) << r.out;
    EXPECT_TRUE(Has(r.out, "closed with OK")) << r.out;
    for (int i = 1; i <= 5; ++i) {
        fs::path png = fs::path(RootPath()) / ("page-" + std::to_string(i) + ".png");
        ASSERT_TRUE(fs::is_regular_file(png)) << png;
        EXPECT_GT(fs::file_size(png), 1000u);
    }
}

TEST_F(PropertiesCliTest, TheDeviceSheetWritesNothingWithoutTheRight) {
    // Lacking the right is no error: the sheet still opens and the exit status is 0, and only the
    // empty list of changes shows that nothing was written.
    Result r = Quill({"properties", "--printer", "K4", "--lang", "ja", "--device", "--user"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "device sheet of 'K4' (user rights): pages [装置構成] [オプション]")) << r.out;
    EXPECT_TRUE(Has(r.out, "printer data changes:\n  (nothing)")) << r.out;
}

TEST_F(PropertiesCliTest, ABadScriptIsAnErrorAndCancelsTheSheet) {
    struct Case {
        std::string script, error;
    };
    // Each error is matched as a part of stderr. Some scripts are wrong in their wording, others
    // only against the open sheet, such as page 9 of 5. A dialog left open at the end of the
    // script is an error too.
    const Case cases[] = {
        {"frob 3", "unknown action 'frob'"},
        {"click", "action 'click' needs a control"},
        {"click \"Copies", "unclosed quote"},
        {"page 9", "no page 9 (the sheet has 5); the sheet was cancelled"},
        {"click 4711", "no control '4711' on the current page; the sheet was cancelled"},
        {"key nosuchkey", "unknown key 'nosuchkey'"},
        {"page 2; open 2901; check 2921", "'open 2901' without its 'close'"},
        {"page 2; close ok", "'close' without an 'open'"},
        {"page 2; open 1144; close ok", "'1144' opened no dialog"},
        {"answer maybe", "answer takes ok, cancel, yes, no or a button id"},
        {"page 3; drag 1097 1 2 3", "drag takes a control and four numbers"},
    };
    for (const Case& c : cases) {
        Result r = Quill({"properties", "--printer", "K4", "--do", c.script});
        EXPECT_EQ(r.status, 1) << c.script;
        EXPECT_TRUE(Has(r.err, c.error)) << c.script << ": " << r.err;
    }
    Result r = Quill({"properties", "--printer", "nobody"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "no printer named 'nobody'")) << r.err;
    // Leaving out --printer altogether gives status 2, apart from the 1 for a bad script or an
    // unknown printer.
    EXPECT_EQ(Quill({"properties"}).status, 2);
}

// A dialog opened from a page takes the actions up to its close; with
// --save the devmode the sheet handed back is the one the next print starts
// from.
TEST_F(PropertiesCliTest, ADialogIsWorkedAndTheDevmodeIsSaved) {
    const std::string png = (fs::path(RootPath()) / "cover.png").string();
    // The page and the dialog are named by their English captions here, which is why --lang en is
    // given. The later runs set no language and use numbers instead: page 2 is Paper, and 2901
    // opens the same dialog.
    Result r = Quill(
        {"properties", "--printer", "K4", "--lang", "en", "--save", "--do",
         "page Paper; open \"Cover Sheets...\"; check 2921; choose 2907 \"Bypass Tray\"; png " + png + "; close ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "saved as the printer's default devmode")) << r.out;
    EXPECT_TRUE(Has(r.out, "private bytes 2148..2148 changed")) << "the cover-sheet switch: " << r.out;
    ASSERT_TRUE(fs::is_regular_file(png));
    EXPECT_GT(fs::file_size(png), 1000u);

    // The next sheet starts from the saved devmode: the switch is on there, so
    // turning it off is a change.
    Result again = Quill({"properties", "--printer", "K4", "--do", "page 2; open 2901; uncheck 2921; close ok"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Without --save the change is reported but not kept.
    EXPECT_FALSE(Has(again.out, "saved as")) << again.out;
    EXPECT_TRUE(Has(again.out, "private bytes 2148..2148 changed")) << again.out;
    // There is no --device here, so this is the document sheet: saving its devmode as the
    // printer's default is refused to a plain user with status 1.
    Result device = Quill({"properties", "--printer", "K4", "--user", "--save", "--do", "page 2"});
    EXPECT_EQ(device.status, 1);
    EXPECT_TRUE(Has(device.err, "it takes administer rights")) << device.err;
}

TEST_F(PropertiesCliTest, TheDeviceSheetsSettingsReachTheNextPrintedJob) {
    // The text mode of the printer's fonts: 2 for JIS90 glyphs, 0 for JIS78.
    Result before = Quill({"print", "--printer", "K4", "--test-page", "-o", (fs::path(RootPath()) / "a.prn").string()});
    ASSERT_EQ(before.status, 0) << before.err;
    // The printed job is binary, so it is read through quill dump. The spaces in the text searched
    // for are the listing's column padding and must match it exactly.
    Result dumpBefore = Quill({"dump", (fs::path(RootPath()) / "a.prn").string()});
    EXPECT_TRUE(Has(dumpBefore.out, "TextMode           [C2] 2")) << dumpBefore.out.substr(0, 2000);

    const std::string png = (fs::path(RootPath()) / "tables.png").string();
    // The order matters: JIS78 is chosen on the page before the dialog opens, and "close cancel"
    // ends only that dialog. The sheet itself still closes with OK, so the choice is written, as
    // the 0 -> 256 line shows.
    Result r = Quill({"properties", "--printer", "K4", "--device", "--lang", "en", "--do",
                      "choose 1295 JIS78; open 3315; png " + png + "; close cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "DAT_PrinterFontJIS78: 0 -> 256")) << r.out;
    EXPECT_TRUE(fs::is_regular_file(png)) << "the output-paper editor was pictured";

    // Printed with the same arguments as the first job apart from the file name, so the change
    // from 2 to 0 comes from the printer data written in between.
    Result after = Quill({"print", "--printer", "K4", "--test-page", "-o", (fs::path(RootPath()) / "b.prn").string()});
    ASSERT_EQ(after.status, 0) << after.err;
    Result dumpAfter = Quill({"dump", (fs::path(RootPath()) / "b.prn").string()});
    EXPECT_TRUE(Has(dumpAfter.out, "TextMode           [C2] 0")) << dumpAfter.out.substr(0, 2000);
}

}  // namespace
