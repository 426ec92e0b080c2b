// The decoder on the job frame: the PJL job header with its attribute lines, the
// first QRIX commands after the language entry, the end of job, and faults in PJL
// text (a line without CR, a cut line, bytes that are not PJL).
#include <gtest/gtest.h>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

const Bytes kUel = Cat(Hex("1B"), Ascii("%-12345X"));

// A job header laid out as the driver writes it: the universal exit, the job line,
// attribute lines, the language switches, the language entry, then ESC "c1",
// FS "&600." and FS "d240.".
Bytes JobHeader() {
    return Cat(kUel, Ascii("@PJL JOB MODE=PRINTER\r\n"), Ascii("@PJL COMMENT DNAME=report.txt\r\n"),
               Ascii("@PJL SET JOBATTR=\"@JOAU=user1\"\r\n"), Ascii("@PJL SET JOBATTR=\"@HOAD=\"\r\n"),
               Ascii("@PJL SET JOBATTR=\"@NLPP=N4\"\r\n"), Ascii("@PJL COMMENT DATE=03/07/2024\r\n"),
               Ascii("@PJL SET COPIES=1\r\n"), Ascii("@PJL SET QTY=3\r\n"), Ascii("@PJL SET LPARM:QRIX MSW068=ON\r\n"),
               Ascii("@PJL SET JOBATTR=\"@APSP=NORMAL\"\r\n"), Ascii("@PJL ENTER LANGUAGE=QRIX\r\n"), Hex("1B"),
               Ascii("c1"), Hex("1C"), Ascii("&600."), Hex("1C"), Ascii("d240."));
}

TEST(QrixPjl, JobHeaderLinesAndFirstCommands) {
    QrixStream s = QrixDecode(JobHeader());
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    std::vector<std::string> names = s.Names();
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[0], "UniversalExit");
    for (size_t i = 1; i <= 11; ++i) EXPECT_EQ(names[i], "PJL") << "command " << i;
    EXPECT_EQ(names[12], "Reset");
    EXPECT_EQ(names[13], "Resolution");
    EXPECT_EQ(names[14], "Units");

    std::vector<std::string> lines = s.PjlLines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "@PJL JOB MODE=PRINTER");
    EXPECT_EQ(lines[10], "@PJL ENTER LANGUAGE=QRIX");
    EXPECT_EQ(s.PjlSet("COPIES"), "1");
    EXPECT_EQ(s.PjlSet("QTY"), "3");
    EXPECT_EQ(s.PjlSet("LPARM:QRIX MSW068"), "ON");
    EXPECT_EQ(s.PjlSet("HOLD"), std::nullopt);
    EXPECT_EQ(s.JobAttr("@APSP"), "NORMAL");
    EXPECT_EQ(s.JobAttr("@NLPP"), "N4");
    EXPECT_EQ(s.JobAttr("@HOAD"), "") << "an empty attribute is present with an empty value";
    EXPECT_EQ(s.JobAttr("@JCID"), std::nullopt);
    EXPECT_EQ(s.PjlComment("DNAME"), "report.txt");
    EXPECT_EQ(s.PjlComment("DATE"), "03/07/2024");

    const QrixCommand* reset = s.Find("Reset");
    EXPECT_EQ(reset->kind, QrixKind::Escape);
    EXPECT_EQ(reset->text, "1");
    EXPECT_EQ(s.Find("Resolution")->Int(0), 600);
    EXPECT_EQ(s.Find("Units")->Int(0), 240);
    // Offsets and lengths cover the bytes exactly.
    EXPECT_EQ(s.commands[0].offset, 0u);
    EXPECT_EQ(s.commands[0].length, 9u);
    EXPECT_EQ(s.commands[1].offset, 9u);
    EXPECT_EQ(s.commands[1].length, 23u) << "\"@PJL JOB MODE=PRINTER\" and CR LF";
    size_t end = 0;
    for (const QrixCommand& c : s.commands) {
        EXPECT_EQ(c.offset, end) << c.name;
        end = c.offset + c.length;
    }
    EXPECT_EQ(end, s.data.size());
}

TEST(QrixPjl, EmptyDocumentIsUniversalExitAndEndOfJob) {
    QrixStream s = QrixDecode(Cat(kUel, Ascii("@PJL EOJ\r\n")));
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"UniversalExit", "PJL"}));
    EXPECT_EQ(s.PjlLines()[0], "@PJL EOJ");
    EXPECT_TRUE(QrixSheets(s).empty());
}

TEST(QrixPjl, TrailerThenEndOfJobSwitchesBackToPjl) {
    // The trailer FS "fPC0." FS "&0." ESC "c1" in QRIX mode, then the end of job.
    Bytes b = Cat(JobHeader(), Hex("1C"), Ascii("Z"), Hex("1C"), Ascii("fPC0."), Hex("1C"), Ascii("&0."), Hex("1B"),
                  Ascii("c1"), kUel, Ascii("@PJL EOJ\r\n"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    std::vector<std::string> n = s.Names();
    std::vector<std::string> tail(n.end() - 6, n.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"EnterCommandMode", "PaperSelect", "Resolution", "Reset", "UniversalExit",
                                              "PJL"}));
    EXPECT_EQ(s.commands[s.commands.size() - 5].text, "PC0");
    EXPECT_EQ(s.commands[s.commands.size() - 4].Int(0), 0);
    EXPECT_EQ(s.PjlLines().back(), "@PJL EOJ");
}

TEST(QrixPjl, ShiftJisTextIsKeptAsBytes) {
    // PJL text is in the ANSI code page; the decoder keeps the bytes as sent.
    Bytes b = Cat(kUel, Ascii("@PJL COMMENT DNAME="), Hex("95 B6 8F 91 B1"), Ascii("\r\n"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.PjlComment("DNAME"), std::string("\x95\xB6\x8F\x91\xB1"));
}

TEST(QrixPjl, FaultsInPjlText) {
    struct Case {
        const char* what;
        Bytes bytes;
        QrixErrorKind kind;
        size_t offset;
    } cases[] = {
        {"line ended by LF alone", Cat(kUel, Ascii("@PJL SET COPIES=1\n")), QrixErrorKind::Malformed, 9},
        {"line cut at the end", Cat(kUel, Ascii("@PJL SET COPIES=1")), QrixErrorKind::Truncated, 9},
        {"text that is not PJL", Cat(kUel, Ascii("@PJL EOJ\r\n"), Ascii("hello")), QrixErrorKind::Unknown, 19},
        {"universal exit cut short", Cat(Hex("1B"), Ascii("%-1234")), QrixErrorKind::Truncated, 0},
        {"ESC that is not the universal exit", Cat(kUel, Hex("1B"), Ascii("E")), QrixErrorKind::Unknown, 9},
        {"line broken off by a new job", Cat(kUel, Ascii("@PJL SET COP"), kUel, Ascii("@PJL EOJ\r\n")),
         QrixErrorKind::Malformed, 9},
    };
    for (const Case& c : cases) {
        QrixStream s = QrixDecode(c.bytes);
        ASSERT_FALSE(s.errors.empty()) << c.what;
        EXPECT_EQ(s.errors[0].kind, c.kind) << c.what << ": " << s.ErrorText();
        EXPECT_EQ(s.errors[0].offset, c.offset) << c.what << ": " << s.ErrorText();
    }
    // The malformed line is still listed with its text.
    QrixStream lf = QrixDecode(cases[0].bytes);
    EXPECT_EQ(lf.PjlSet("COPIES"), "1");
    // The broken line does not swallow the job after it.
    QrixStream broken = QrixDecode(cases[5].bytes);
    EXPECT_EQ(broken.Names(), (std::vector<std::string>{"UniversalExit", "PJL", "UniversalExit", "PJL"}));
    EXPECT_EQ(broken.errors.size(), 1u);
    // Unknown bytes merge into one error covering all of them.
    QrixStream junk = QrixDecode(cases[2].bytes);
    ASSERT_EQ(junk.errors.size(), 1u);
    EXPECT_EQ(junk.errors[0].length, 5u);
}

}  // namespace
