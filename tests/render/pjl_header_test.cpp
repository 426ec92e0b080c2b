// The job header: its lines in order, the bytes that open and close it, the
// lines each setting adds or drops, the MSW097 turn of the envelope, the
// declared resolution, and the PJL text kept out of the store file.
#include "media_tables.h"
#include "pjl_header.h"
#include "spool_stream.h"

#include <algorithm>

#include "pjl_job_fixture.h"

namespace {

// Fixture that writes one job header from fixed settings and decodes it. SetUp pins the settings,
// the clock and the computer name that the expected lines depend on; each test then changes just
// the fields it is about and calls Header, in many cases several times on the same device.
class JobHeaderTest : public JobStreamTest {
protected:
    void SetUp() override {
        JobStreamTest::SetUp();
        DRVEXTRA& ext = pdev->dm.ext;
        ext.dwFeatures = 0;
        ext.dwOptions = DXO_QKATYPE | DXO_JOBOWNERTYPE;
        ext.wOverlayFlags = 0;
        ext.wNup = 1;
        ext.dwHoldMode = 0;
        ext.wOutputChoice = 0;
        ext.wAutoMediaType = 1;
        // Tray type 5 is THICK in the @APSP table and automatic type 1 is NORMAL, so the name in
        // the header shows whether the tray's type was used.
        ext.wTrayMediaType = 5;
        ext.wManualMediaType = 0;
        CopyText(ext.szComputerName, 16, u"QUILL-PC");
        pdev->dm.dm.dmCopies = 1;
        pdev->dm.dm.dmDefaultSource = 7;
        pdev->dm.dm.dmPrintQuality = 600;
        pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        // The third field is the day of the week, so this is 5 March 2024, 09:07:02.
        SYSTEMTIME st = {2024, 3, 2, 5, 9, 7, 2, 0};
        QuillSetTestLocalTime(&st);
    }

    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    QrixStream Header() {
        EXPECT_TRUE(WriteJobHeader(pdev));
        return DecodeOutput();
    }

    static bool HasLine(const QrixStream& s, const std::string& line) {
        for (const std::string& l : s.PjlLines()) {
            if (l == line) return true;
        }
        return false;
    }
    // Matches only the head of a line, so a test can rule out a line whatever value follows.
    static bool HasLineStarting(const QrixStream& s, const std::string& head) {
        for (const std::string& l : s.PjlLines()) {
            if (l.compare(0, head.size(), head) == 0) return true;
        }
        return false;
    }
};

// The same settings on a model that has the SET feature, so its header carries a RET line.
class JobHeaderV4Test : public JobHeaderTest {
protected:
    std::string ModelName() const override { return "QVK4A40"; }
};

// The same settings on a model that writes neither RET nor ECONOMODE.
class JobHeaderV3Test : public JobHeaderTest {
protected:
    std::string ModelName() const override { return "QVK4V3"; }
};

TEST_F(JobHeaderTest, LinesInOrder) {
    const QrixStream s = Header();
    // The whole list is compared, so a line that is added, dropped or moved in the header has to
    // be changed here too.
    const std::vector<std::string> expected = {
        "@PJL JOB MODE=PRINTER",
        "@PJL COMMENT DNAME=Report",
        "@PJL SET JOBATTR=\"@JOAU=owner\"",
        "@PJL SET JOBATTR=\"@JOEP=\"",
        "@PJL SET JOBATTR=\"@HOAD=\"",
        "@PJL SET JOBATTR=\"@NLPP=1\"",
        "@PJL SET JOBATTR=\"@LUNA=owner\"",
        "@PJL SET JOBATTR=\"@CNAM=QUILL-PC\"",
        "@PJL SET JOBATTR=\"@ACNA=Report\"",
        "@PJL COMMENT DATE=03/05/2024",
        "@PJL COMMENT TIME=09:07:02",
        "@PJL SET RENDERMODE=GRAYSCALE",
        "@PJL SET JOBATTR=\"@AOTB=OFF\"",
        "@PJL SET JOBATTR=\"@TSCR=4\"",
        "@PJL SET JOBATTR=\"@GSCR=4\"",
        "@PJL SET JOBATTR=\"@ISCR=4\"",
        "@PJL SET COPIES=1",
        "@PJL SET QTY=1",
        "@PJL SET PAPERSORT=OFF",
        // K4A20: "SET" is 0 (no RET line), "TONERSAVE" is 1.
        "@PJL SET LPARM:QRIX MSW068=ON",
        "@PJL SET LPARM:QRIX MSW097=OFF",
        "@PJL SET LPARM:QRIX MSW044=OFF",
        "@PJL SET JOBATTR=\"@APSP=NORMAL\"",
        "@PJL SET JOBATTR=\"@MSIP=NORMAL\"",
        "@PJL SET ECONOMODE=OFF",
        "@PJL SET OUTBIN=MAINTRAY",
        "@PJL ENTER LANGUAGE=QRIX",
    };
    EXPECT_EQ(s.PjlLines(), expected);
    ASSERT_FALSE(s.commands.empty());
    EXPECT_EQ(s.commands.front().name, "UniversalExit");
    // After the language entry: the printer reset and the declared resolution.
    const std::vector<std::string> names = s.Names();
    // Fewer than three names would put end() - 3 before the start of the vector.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"Reset", "Resolution", "Units"}));
    EXPECT_EQ(s.Find("Resolution")->Int(0), 600);
    EXPECT_EQ(s.Find("Units")->Int(0), 240);
    // The flag has to be down once the header is done, or the page data after it would still be
    // marked as PJL text.
    EXPECT_FALSE(pdev->bPjlText);
}

TEST_F(JobHeaderTest, OpeningAndClosingBytes) {
    ASSERT_TRUE(WriteJobHeader(pdev));
    const std::string out = Text(Output());
    const std::string head = "\x1B%-12345X@PJL JOB MODE=PRINTER\r\n@PJL COMMENT DNAME=Report\r\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    // The literal is split after \x1B and \x1C because a hex escape takes in every hex digit that
    // follows: "\x1Bc1" would be read as one character. Before '&' no split is needed.
    const std::string tail = "@PJL ENTER LANGUAGE=QRIX\r\n\x1B"
                             "c1\x1C&600.\x1C"
                             "d240.";
    // The sizes are unsigned, so with output shorter than the tail the subtraction below would
    // wrap around and substr would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // Every PJL line ends with CR LF and no bare LF appears.
    size_t lf = 0;
    // The search begins at offset 1, so out[lf - 1] is always inside the string.
    while ((lf = out.find('\n', lf + 1)) != std::string::npos) {
        EXPECT_EQ(out[lf - 1], '\r') << "LF without CR at offset " << lf;
    }
}

TEST_F(JobHeaderTest, DeclaredResolution) {
    const struct {
        SHORT dpi;
        int declared;
    } cases[] = {{600, 600}, {300, 600}, {200, 400}, {400, 400}, {240, 240}, {1200, 1200}};
    // 200 and 300 dpi are declared at twice their value, in line with the doubled coordinates of
    // the vector scale; the others are declared as they are.
    for (const auto& c : cases) {
        pdev->dm.dm.dmPrintQuality = c.dpi;
        const QrixStream s = Header();
        const QrixCommand* res = s.Find("Resolution");
        ASSERT_NE(res, nullptr) << c.dpi << " dpi";
        EXPECT_EQ(res->Int(0), c.declared) << "resolution declared for " << c.dpi << " dpi";
    }
}

TEST_F(JobHeaderTest, OverlayAndMarginSwitches) {
    struct Case {
        WORD overlayFlags;
        DWORD options;
        DWORD sheetCode;
        const char* msw047;  // null: no line
        const char* msw068;
    };
    // MSW047 is written only with OVERLAY_ON, and OVERLAY_SWITCH then picks ON or OFF; the switch
    // alone adds no line. MSW068 is always written and is OFF only when DXO_COMPATMARGIN meets
    // sheet 101; sheet 124 keeps it ON despite the option.
    const Case cases[] = {
        {0, 0, 101, nullptr, "ON"},
        {OVERLAY_ON, 0, 101, "OFF", "ON"},
        {OVERLAY_ON | OVERLAY_SWITCH, 0, 101, "ON", "ON"},
        {OVERLAY_SWITCH, 0, 101, nullptr, "ON"},
        {0, DXO_COMPATMARGIN, 101, nullptr, "OFF"},
        {0, DXO_COMPATMARGIN, 124, nullptr, "ON"},
    };
    for (const Case& c : cases) {
        pdev->dm.ext.wOverlayFlags = c.overlayFlags;
        pdev->dm.ext.dwOptions = c.options;
        SetSheet(c.sheetCode);
        const QrixStream s = Header();
        const auto v047 = s.PjlSet("LPARM:QRIX MSW047");
        const std::string label = "flags " + std::to_string(c.overlayFlags) + " options " + std::to_string(c.options) +
                                  " code " + std::to_string(c.sheetCode);
        // A missing line and a line reading OFF are different results, so the optional is tested
        // before its value.
        if (c.msw047 == nullptr) {
            EXPECT_FALSE(v047.has_value()) << label;
        } else {
            EXPECT_EQ(v047.value_or("(none)"), c.msw047) << label;
        }
        EXPECT_EQ(s.PjlSet("LPARM:QRIX MSW068").value_or("(none)"), c.msw068) << label;
    }
}

TEST_F(JobHeaderTest, EnvelopeTurnInvertsRotation) {
    struct Case {
        DWORD code;
        SHORT orient;
        WORD nup;
        BOOL rotate;
        const char* expected;
    };
    // On sheet 108 the rotation is inverted for portrait with 1 or 4 pages per sheet and for
    // landscape with 2, 6 or 8; the other combinations send it unchanged. Landscape 2-up without
    // rotation therefore gives ON, while portrait 2-up without rotation gives OFF.
    const Case cases[] = {
        {101, 1, 1, FALSE, "OFF"}, {101, 1, 1, TRUE, "ON"},   {108, 1, 1, FALSE, "ON"}, {108, 1, 1, TRUE, "OFF"},
        {108, 2, 1, FALSE, "OFF"}, {108, 1, 2, FALSE, "OFF"}, {108, 2, 2, FALSE, "ON"}, {108, 2, 6, TRUE, "OFF"},
        {108, 1, 4, FALSE, "ON"},  {108, 2, 8, FALSE, "ON"},
    };
    for (const Case& c : cases) {
        SetSheet(c.code);
        pdev->dm.dm.dmOrientation = c.orient;
        pdev->dm.ext.wNup = c.nup;
        pdev->bRotate180 = c.rotate;
        const QrixStream s = Header();
        EXPECT_EQ(s.PjlSet("LPARM:QRIX MSW097").value_or("(none)"), c.expected)
            << "code " << c.code << " orientation " << c.orient << " nup " << c.nup << " rotate " << c.rotate;
        EXPECT_EQ(pdev->bRotate180, c.rotate) << "the setting itself is not changed";
    }
}

TEST_F(JobHeaderTest, SourceMediaAndOutputBin) {
    // THICK means the media type came from wTrayMediaType; sources 4, 7 and 14 do not use it.
    const struct {
        SHORT source;
        const char* apsp;
    } sources[] = {{1, "THICK"},   {2, "THICK"},  {3, "THICK"},  {11, "THICK"},
                   {256, "THICK"}, {4, "NORMAL"}, {7, "NORMAL"}, {14, "NORMAL"}};
    for (const auto& c : sources) {
        pdev->dm.dm.dmDefaultSource = c.source;
        EXPECT_EQ(Header().JobAttr("@APSP").value_or("(none)"), c.apsp) << "source " << c.source;
    }
    // Choice 3 names no bin, so the OUTBIN line is left out rather than sent with a default.
    const struct {
        WORD choice;
        const char* outbin;
    } bins[] = {{0, "MAINTRAY"}, {1, "SIDETRAY"}, {2, "MAINTRAY2"}, {3, nullptr}};
    for (const auto& c : bins) {
        pdev->dm.ext.wOutputChoice = c.choice;
        const auto v = Header().PjlSet("OUTBIN");
        if (c.outbin == nullptr) {
            EXPECT_FALSE(v.has_value()) << "output choice " << c.choice;
        } else {
            EXPECT_EQ(v.value_or("(none)"), c.outbin) << "output choice " << c.choice;
        }
    }
}

TEST_F(JobHeaderTest, MediaNameTables) {
    const char* apsp[] = {"OFF",        "NORMAL",     "USED",     "RECYCLE",      "HIGHQUALITY",
                          "THICK",      "SUPERTHICK", "THIN",     "TRANSPARENCY", "NORMAL",
                          "LABELPAPER", "POSTCARD",   "ENVELOPE", "NORMAL",       "NORMAL"};
    for (DWORD i = 0; i < 15; ++i) {
        EXPECT_STREQ(GetApspMediaName(i), apsp[i]) << "@APSP media type " << i;
    }
    // This table is numbered differently from the one above, with reverse sides as entries of
    // their own: THICK is 6 here and 5 there. An index for one must not be used with the other.
    const char* msip[] = {"NORMAL",         "NORMALREV",    "RECYCLE",     "RECYCLEREV", "HIGHQUALITY",
                          "HIGHQUALITYREV", "THICK",        "THICKSIDE2",  "SUPERTHICK", "SUPERTHICKSIDE2",
                          "THIN",           "TRANSPARENCY", "NORMAL",      "LABELPAPER", "POSTCARD",
                          "POSTCARDREV",    "ENVELOPE",     "ENVELOPEREV", "NORMAL",     "NORMAL"};
    for (DWORD i = 0; i < 20; ++i) {
        EXPECT_STREQ(GetMsipMediaName(i), msip[i]) << "@MSIP media type " << i;
    }
    // The default source is still 7, so @MSIP follows the manual type even when another source is
    // selected.
    pdev->dm.ext.wManualMediaType = 17;
    EXPECT_EQ(Header().JobAttr("@MSIP").value_or("(none)"), "ENVELOPEREV");
}

TEST_F(JobHeaderTest, EconomodeFollowsItsFeatureBit) {
    // Bit 0x20000 switches ECONOMODE; 0x10000 is the one for RET.
    pdev->dm.ext.dwFeatures = 0x20000;
    const QrixStream s = Header();
    EXPECT_EQ(s.PjlSet("ECONOMODE").value_or("(none)"), "ON");
    EXPECT_FALSE(s.PjlSet("RET").has_value()) << "K4A20's SET feature is 0";
}

TEST_F(JobHeaderV4Test, RetLineWhenTheModelHasSet) {
    pdev->dm.ext.dwFeatures = 0x10000;
    QrixStream s = Header();
    EXPECT_EQ(s.PjlSet("RET").value_or("(none)"), "ON");
    EXPECT_EQ(s.PjlSet("ECONOMODE").value_or("(none)"), "OFF");
    // RET stands after MSW044 and before the media attributes.
    const std::vector<std::string> lines = s.PjlLines();
    // A line that is not found gets the index lines.size(), which is less than no other index, so
    // it cannot pass as the earlier of two.
    auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
    EXPECT_LT(at("@PJL SET LPARM:QRIX MSW044=OFF"), at("@PJL SET RET=ON"));
    EXPECT_LT(at("@PJL SET RET=ON"), at("@PJL SET JOBATTR=\"@APSP=NORMAL\""));
    // The model decides whether the RET line exists and the bit only its value, so clearing the
    // bit gives OFF and not a missing line.
    pdev->dm.ext.dwFeatures = 0;
    EXPECT_EQ(Header().PjlSet("RET").value_or("(none)"), "OFF");
}

TEST_F(JobHeaderV3Test, NoRetNorEconomodeWithoutTheFeatures) {
    // Both the RET and the ECONOMODE bit are set, so only the model can be keeping the lines out.
    pdev->dm.ext.dwFeatures = 0x30000;
    const QrixStream s = Header();
    EXPECT_FALSE(s.PjlSet("RET").has_value());
    EXPECT_FALSE(s.PjlSet("ECONOMODE").has_value());
}

TEST_F(JobHeaderTest, SkippedJobLineComesBackOnTheNextHeader) {
    // The flag works once: writing the header clears it, and the next header has its JOB line
    // again.
    pdev->bSkipJobMode = TRUE;
    QrixStream s = Header();
    EXPECT_FALSE(HasLineStarting(s, "@PJL JOB")) << "the header after PASSTHROUGH has no JOB line";
    EXPECT_EQ(s.commands.front().name, "UniversalExit");
    EXPECT_FALSE(pdev->bSkipJobMode);
    s = Header();
    EXPECT_TRUE(HasLine(s, "@PJL JOB MODE=PRINTER"));
}

TEST_F(JobHeaderTest, SecondDocumentSendsTheSameRotation) {
    SetSheet(108);
    pdev->bRotate180 = TRUE;
    // Sheet 108 in portrait inverts TRUE to OFF. If the header stored the inverted value in
    // bRotate180, the second document would invert it back and send ON.
    const auto first = Header().PjlSet("LPARM:QRIX MSW097");
    const auto second = Header().PjlSet("LPARM:QRIX MSW097");
    EXPECT_EQ(first.value_or("(none)"), "OFF");
    EXPECT_EQ(second, first);
}

TEST_F(JobHeaderTest, PjlTextStaysOutOfTheStoreFile) {
    const std::u16string path = u"C:\\store.tmp";
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    pdev->hStoreFile = hFile;
    pdev->bStoreMode = TRUE;
    // Three collated copies are asked for, yet the header must say 1 for both COPIES and QTY, or
    // the printer would multiply the repeated bodies.
    pdev->dm.dm.dmCopies = 3;
    pdev->dm.ext.dwFeatures = DXF_COLLATE;
    ASSERT_TRUE(WriteJobHeader(pdev));
    const QrixStream s = DecodeOutput();
    EXPECT_EQ(s.PjlSet("COPIES").value_or("(none)"), "1");
    EXPECT_EQ(s.PjlSet("QTY").value_or("(none)"), "1") << "the driver re-sends the body for each copy";
    CloseHandle(hFile);
    std::string posix;
    // The driver opened the file by its Windows path; fopen needs the host path it maps to.
    ASSERT_TRUE(QuillMapWindowsPath(path.c_str(), &posix));
    FILE* f = fopen(posix.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string stored;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) stored.append(buf, n);
    fclose(f);
    // These are the reset, resolution and units commands that follow the language entry, the same
    // bytes that end the spooled header.
    EXPECT_EQ(stored, "\x1B"
                      "c1\x1C&600.\x1C"
                      "d240.")
        << "only the job body goes into the store file";
}

TEST_F(JobHeaderTest, AbortedOutputWritesNothingMore) {
    QuillSpoolerFailWritesAfter(0);
    // A block larger than the buffer goes to the spooler at once and fails.
    std::vector<char> big(5000, 'x');
    // The last byte becomes the terminator %s needs, leaving a string of 4999 characters.
    big.back() = 0;
    EXPECT_LT(SpoolPrintf(pdev, "%s", big.data()), 0);
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_ABORTED);
    const DWORD cbHeld = pdev->cbOutBufUsed;
    // An invalid count of 0 serves as a marker: the header corrects it to 1 while formatting,
    // which shows below that the code ran although nothing was buffered.
    pdev->dm.dm.dmCopies = 0;
    // The header reports success even after an abort, so a caller learns of the failure from
    // PDEVSTATE_ABORTED and not from this result.
    EXPECT_TRUE(WriteJobHeader(pdev));
    EXPECT_EQ(pdev->cbOutBufUsed, cbHeld) << "after the abort nothing more is buffered";
    EXPECT_EQ(pdev->dm.dm.dmCopies, 1) << "the header is still formatted";
}

}  // namespace
