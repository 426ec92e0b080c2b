// The resource compiler as a command: scripts it refuses (each error names
// the file and line and leaves no output behind), -D and -I, and the
// dependency list. What it writes is read back through a module in
// resource_test.cpp.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Each test writes its input files into a fresh temporary directory, starts the compiler as a
// child process and judges it by exit status, captured standard error and the files it leaves. The
// fixture owns that directory for one test, and a test must write script.rc before it calls Run.
// Every run writes to the same path from Out(), so a later run in a test meets the earlier run's
// file.
extern char** environ;

namespace {

class RcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer; m_dir
        // takes the finished name afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "qrc-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of the fixture.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // child process reads it. A subdirectory in name must already exist.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    }
    // Runs qrc on script.rc; answers its exit status and its error output.
    int Run(std::vector<std::string> extra, std::string* err) {
        std::vector<std::string> args = {QUILL_QRC, m_dir + "/script.rc", "-o", Out()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here until the spawn.
        // The closing null is required by posix_spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid;
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end before reading: read reports end of file only once
        // every writer has closed.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return -1;
        }
        char buf[512];
        ssize_t n;
        // The pipe is drained before waitpid, since a child with more output than the pipe holds
        // would block and never exit.
        err->clear();
        while ((n = read(fds[0], buf, sizeof(buf))) > 0) err->append(buf, n);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal gives -1, like a failed pipe or spawn, so it can't be mistaken for the
        // 0 or 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return m_dir + "/out.cpp"; }
    std::string Read(const std::string& path) const {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string m_dir;
};

}  // namespace

TEST_F(RcTest, RefusedScriptsNameTheLineAndLeaveNoOutput) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", 3, "unterminated string"},
        {"STRINGTABLE\nBEGIN\n 5 \"a\"\n 5 \"b\"\nEND\n", 4, "string 5 defined twice"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  SLIDER \"x\", 1, 0, 0, 1, 1\nEND\n", 3, "unknown control statement"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"x\", IDC_NOPE, 0, 0, 1, 1\nEND\n", 3, "undefined symbol 'IDC_NOPE'"},
        {"\n1 BITMAP \"nope.bmp\"\n", 2, "cannot find file 'nope.bmp'"},
        {"#include \"missing.h\"\n", 1, "cannot find include file 'missing.h'"},
        {"#if 1\n#error stop here\n#endif\n", 2, "#error stop here"},
        {"#pragma code_page(932)\n", 1, "code_page(65001)"},
        {"1 MENUEX\nBEGIN\nEND\n", 1, "MENUEX resources are not supported"},
        {"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", 2, "resource defined twice"},
        {"1 MENU\nBEGIN\nEND\n", 3, "a menu level needs at least one item"},
        {"0 RCDATA { 1 }\n", 1, "resource id must lie in 1..65535"},
        {"#if 1\n1 RCDATA { 1 }\n", 0, "#if without #endif"},
    };
    for (const Case& c : cases) {
        // The cases share one directory, so old output is removed first; otherwise the last check
        // could see another case's file.
        std::filesystem::remove(Out());
        Write("script.rc", c.script);
        std::string err;
        EXPECT_EQ(Run({}, &err), 1) << c.script;
        std::string where = c.line ? "script.rc:" + std::to_string(c.line) + ": error:" : "script.rc: error:";
        EXPECT_NE(err.find(where), std::string::npos) << "expected " << where << " in: " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << "expected '" << c.message << "' in: " << err;
        EXPECT_FALSE(std::filesystem::exists(Out())) << "no output for: " << c.script;
    }
}

TEST_F(RcTest, DefinesIncludePathsAndTheDependencyList) {
    std::filesystem::create_directories(m_dir + "/inc");
    Write("inc/ids.h", "#pragma once\n#define IDS_X 5\nint NotAResource(void);\n");
    Write("data.bin", "xyz");
    Write("script.rc", "#include \"ids.h\"\n"
                       "#ifdef WITH_DATA\n"
                       "IDS_X RCDATA \"data.bin\"\n"
                       "#endif\n");
    std::string err;
    // ids.h lies only under inc, so success depends on -I. The run is asserted because the reads
    // below need its files.
    ASSERT_EQ(Run({"-I", m_dir + "/inc", "-DWITH_DATA", "--depfile", m_dir + "/out.d"}, &err), 0) << err;
    std::string cpp = Read(Out());
    EXPECT_NE(cpp.find("QuillResourceDirectory"), std::string::npos);
    // The bytes of "xyz" in decimal, as they appear in the generated source.
    EXPECT_NE(cpp.find("120, 121, 122,"), std::string::npos) << "the file's bytes: " << cpp;
    std::string dep = Read(m_dir + "/out.d");
    EXPECT_NE(dep.find("ids.h"), std::string::npos) << dep;
    EXPECT_NE(dep.find("data.bin"), std::string::npos) << dep;

    // Without the define the data is left out, and the header's C line
    // (a declaration) is ignored either way.
    ASSERT_EQ(Run({"-I", m_dir + "/inc"}, &err), 0) << err;
    // The first run left these bytes at this same path, so their absence also shows that the file
    // was rewritten.
    EXPECT_EQ(Read(Out()).find("120, 121, 122,"), std::string::npos);
}
