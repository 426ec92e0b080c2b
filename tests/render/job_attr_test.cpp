// The job attributes: copies and quantity, held jobs, the accounting user and
// where it comes from, the document name check, values that try to end their
// quotes or their line, the host text, the job-client id from the companion,
// and the text check and printf writer the header goes through.
#include "media_tables.h"
#include "pjl_header.h"
#include "pjl_text.h"
#include "spool_stream.h"

#include <algorithm>

#include "pjl_job_fixture.h"

namespace {

// Fixture for tests that change a few fields of pdev, write the header and look at the decoded
// lines. SetUp gives a plain job of one copy, 1-up, not held, at a fixed local time, so a test
// sets just the fields it is about.
class JobAttrTest : public JobStreamTest {
protected:
    void SetUp() override {
        JobStreamTest::SetUp();
        DRVEXTRA& ext = pdev->dm.ext;
        ext.dwFeatures = 0;
        // With both flags set, @JOAU carries the job owner and @JOEP the szSetPassword text.
        // AccountUserComesFromTheSystem goes through the other combinations.
        ext.dwOptions = DXO_QKATYPE | DXO_JOBOWNERTYPE;
        ext.wNup = 1;
        ext.dwHoldMode = 0;
        CopyText(ext.szComputerName, 16, u"QUILL-PC");
        pdev->dm.dm.dmCopies = 1;
        pdev->dm.dm.dmPrintQuality = 600;
        // SYSTEMTIME has the day of the week before the day, so this is 31 December 2025,
        // 23:59:58. A fixed clock makes the DATE and TIME lines comparable.
        SYSTEMTIME st = {2025, 12, 3, 31, 23, 59, 58, 0};
        QuillSetTestLocalTime(&st);
    }

    // Writes the attributes from the present state of pdev and decodes only that output, so a test
    // may call it again after changing a field. The call also changes pdev: it writes the copy
    // count back to dmCopies, so a loop over copy counts must set that field on each pass.
    QrixStream Attributes() {
        WriteJobAttributes(pdev);
        return DecodeOutput();
    }

    // An absent line gives lines.size(). In a comparison such as Position(a) + 1 == Position(b), a
    // missing first line therefore fails, as no position is above the size.
    static size_t Position(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }

    // Gives the bytes a text has in the current ANSI code page, for comparing with what the header
    // holds. The length is passed without the terminator, so none is written or counted. An empty
    // text makes the conversion return 0, which becomes an empty string.
    static std::string Ansi(const std::u16string& text) {
        char buf[1024];
        const int cb = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), buf, sizeof(buf),
                                           nullptr, nullptr);
        return std::string(buf, cb > 0 ? static_cast<size_t>(cb) : 0);
    }

    // Stores the id for the current user. RegCreateKeyExW opens the key if it exists, so a later
    // call replaces the id and leaves a stored result in place. The byte count includes the
    // terminator, as REG_SZ data should.
    void SetClientId(const std::u16string& id) {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, QUILL_JOBCLIENT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(hKey, QUILL_JOBCLIENT_ID, 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                                 static_cast<DWORD>((id.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }

    // Stores the answer value beside the id, in the same key. The id stays as it was, which lets a
    // test show that a non-zero answer alone suppresses the line.
    void SetClientResult(DWORD result) {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, QUILL_JOBCLIENT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(hKey, QUILL_JOBCLIENT_RESULT, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&result),
                                 sizeof(result)),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }
};

// The count is held to 1 through 999 and then goes to one of the two lines, the other staying at
// 1: COPIES when uncollated, QTY when collated or when a proof is held. In store mode both lines
// stay at 1.
TEST_F(JobAttrTest, CopiesAndQuantity) {
    struct Case {
        SHORT copies;
        BOOL collate;
        DWORD holdMode;
        BOOL storeMode;
        int copiesLine, qtyLine;
        // What dmCopies holds after the call. It is the limited count rather than the number on a
        // line: five copies in store mode give COPIES=1 and QTY=1 but leave 5 here.
        SHORT written;
    };
    // For example, 1500 uncollated copies become COPIES=999 and QTY=1, and collated ones COPIES=1
    // and QTY=999. Two uncollated copies with hold mode 2 still go to QTY, while four with hold
    // mode 1 stay on COPIES.
    const Case cases[] = {
        {0, FALSE, 0, FALSE, 1, 1, 1},       {-5, TRUE, 0, FALSE, 1, 1, 1}, {1, TRUE, 0, FALSE, 1, 1, 1},
        {3, FALSE, 0, FALSE, 3, 1, 3},       {3, TRUE, 0, FALSE, 1, 3, 3},  {1500, FALSE, 0, FALSE, 999, 1, 999},
        {1500, TRUE, 0, FALSE, 1, 999, 999}, {5, TRUE, 0, TRUE, 1, 1, 5},   {5, FALSE, 0, TRUE, 1, 1, 5},
        {2, FALSE, 2, FALSE, 1, 2, 2},       {1, FALSE, 2, FALSE, 1, 1, 1}, {4, FALSE, 1, FALSE, 4, 1, 4},
    };
    for (const Case& c : cases) {
        pdev->dm.dm.dmCopies = c.copies;
        pdev->dm.ext.dwFeatures = c.collate ? DXF_COLLATE : 0;
        pdev->dm.ext.dwHoldMode = c.holdMode;
        pdev->bStoreMode = c.storeMode;
        const QrixStream s = Attributes();
        const std::string label = "copies " + std::to_string(c.copies) + " collate " + std::to_string(c.collate) +
                                  " hold " + std::to_string(c.holdMode) + " store " + std::to_string(c.storeMode);
        // The "(none)" default makes an absent line fail with a readable text, and keeps it apart
        // from a line that is there with an empty value.
        EXPECT_EQ(s.PjlSet("COPIES").value_or("(none)"), std::to_string(c.copiesLine)) << label;
        EXPECT_EQ(s.PjlSet("QTY").value_or("(none)"), std::to_string(c.qtyLine)) << label;
        EXPECT_EQ(pdev->dm.dm.dmCopies, c.written) << label << ": dmCopies written back";
    }
}

// Hold mode 2 asks for a proof, which takes effect from two copies on. With one copy the hold
// lines are left out even though the user and job names are filled in.
TEST_F(JobAttrTest, ProofJobNeedsTwoCopies) {
    pdev->dm.ext.dwHoldMode = 2;
    CopyText(pdev->dm.ext.szHoldUserId, 25, u"tanaka");
    CopyText(pdev->dm.ext.szHoldJobName, 25, u"weekly");
    pdev->dm.dm.dmCopies = 1;
    QrixStream s = Attributes();
    EXPECT_FALSE(s.PjlSet("HOLD").has_value()) << "a proof of one copy is an ordinary job";
    EXPECT_FALSE(s.PjlSet("USERNAME").has_value());

    pdev->dm.dm.dmCopies = 2;
    s = Attributes();
    const std::vector<std::string> lines = s.PjlLines();
    // Guards the iterator arithmetic below, since end() - 6 on a shorter list would be undefined.
    ASSERT_GE(lines.size(), 6u);
    const std::vector<std::string> tail(lines.end() - 6, lines.end());
    // The hold lines close the attributes, straight after PAPERSORT. The two copies appear as QTY
    // although collation is off.
    EXPECT_EQ(tail, (std::vector<std::string>{"@PJL SET COPIES=1", "@PJL SET QTY=2", "@PJL SET PAPERSORT=OFF",
                                              "@PJL SET HOLD=PROOF", "@PJL SET USERNAME=\"tanaka\"",
                                              "@PJL SET JOBNAME=\"weekly\""}));
    // HOLDTYPE belongs to the stored private job of hold mode 1. A proof has none.
    EXPECT_FALSE(s.PjlSet("HOLDTYPE").has_value());
}

// Hold mode 1 stores the job even with a single copy, unlike a proof. The key goes out as it
// stands in the devmode, and the order of the five lines is part of what is checked.
TEST_F(JobAttrTest, PrivateHoldLines) {
    DRVEXTRA& ext = pdev->dm.ext;
    ext.dwHoldMode = 1;
    CopyText(ext.szHoldUserId, 25, u"suzuki");
    CopyText(ext.abHoldKey, 26, u"MDAwMA==");
    // Filled in to show that it is not used: with name mode 1 the JOBNAME line takes the document
    // name, "Report", instead.
    CopyText(ext.szHoldJobName, 25, u"ignored");
    ext.wHoldJobNameMode = 1;  // the document name
    const QrixStream s = Attributes();
    const std::vector<std::string> lines = s.PjlLines();
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"@PJL SET HOLD=STORE", "@PJL SET HOLDTYPE=PRIVATE",
                                              "@PJL SET HOLDENCRYPTKEY=\"MDAwMA==\"", "@PJL SET USERNAME=\"suzuki\"",
                                              "@PJL SET JOBNAME=\"Report\""}));
}

// The limits count ANSI bytes, not characters, so the texts here use characters of two bytes each
// in code page 932 to tell the two apart.
TEST_F(JobAttrTest, HoldNamesAreCut) {
    DRVEXTRA& ext = pdev->dm.ext;
    ext.dwHoldMode = 1;
    // A key whose ANSI form is longer than the 26 bytes the line takes.
    CopyText(ext.abHoldKey, 26, std::u16string(25, u'鍵'));
    // 24 double-byte characters: 48 bytes, within 50.
    CopyText(ext.szHoldUserId, 25, std::u16string(24, u'あ'));
    // The document as job name: 30 double-byte characters are cut to 25 (50 bytes).
    ext.wHoldJobNameMode = 1;
    CopyText(pdev->szDocName, MAX_PATH, std::u16string(30, u'漢'));
    const QrixStream s = Attributes();
    // The 25 characters of the key would be 50 bytes. The 26 bytes allowed hold 13 of them.
    EXPECT_EQ(s.PjlSet("HOLDENCRYPTKEY").value_or("(none)"), "\"" + Ansi(std::u16string(13, u'鍵')) + "\"");
    EXPECT_EQ(s.PjlSet("USERNAME").value_or("(none)"), "\"" + Ansi(std::u16string(24, u'あ')) + "\"");
    EXPECT_EQ(s.PjlSet("JOBNAME").value_or("(none)"), "\"" + Ansi(std::u16string(25, u'漢')) + "\"");
    // The document name line itself takes up to 512 bytes.
    EXPECT_EQ(s.PjlComment("DNAME").value_or("(none)"), Ansi(std::u16string(30, u'漢')));
}

// Full-width spaces count as blank too. Name mode 0 takes szHoldJobName, and when that is blank
// only the JOBNAME line goes; the job is still held under its user.
TEST_F(JobAttrTest, BlankJobNameLeavesOutItsLine) {
    DRVEXTRA& ext = pdev->dm.ext;
    ext.dwHoldMode = 1;
    ext.wHoldJobNameMode = 0;
    CopyText(ext.szHoldJobName, 25, u"  \u3000 ");
    const QrixStream s = Attributes();
    EXPECT_TRUE(s.PjlSet("USERNAME").has_value());
    EXPECT_FALSE(s.PjlSet("JOBNAME").has_value());
}

// A name that fails the check is left out whole, from DNAME and @ACNA alike, rather than being
// repaired. The rest of the header must be unaffected.
TEST_F(JobAttrTest, DocumentNameCheck) {
    struct Case {
        std::u16string name;
        bool sent;
    };
    const Case cases[] = {
        {u"Report", true},
        {u"  \u3000\u3000 ", false},  // blanks and full-width blanks only
        {u"", false},
        {u"\uFF71\uFF72 memo", true},  // half-width katakana (0xB1 0xB2)
        {u"月報 2024", true},
        {u"quote\"d", false},                    // would end the quoted ACNA value
        {u"two\r\n@PJL SET HOLD=STORE", false},  // a line break
        {u"tab\there", false},
    };
    for (const Case& c : cases) {
        CopyText(pdev->szDocName, MAX_PATH, c.name);
        const QrixStream s = Attributes();
        const auto dname = s.PjlComment("DNAME");
        const auto acna = s.JobAttr("@ACNA");
        EXPECT_EQ(dname.has_value(), c.sent) << "DNAME for the name '" << Ansi(c.name) << "'";
        EXPECT_EQ(acna.has_value(), c.sent) << "ACNA for the name '" << Ansi(c.name) << "'";
        if (c.sent) {
            EXPECT_EQ(dname.value_or(""), Ansi(c.name));
            EXPECT_EQ(acna.value_or(""), Ansi(c.name));
        }
        // SetUp leaves the job unheld, so a HOLD line here could only come from the text inside
        // the document name.
        EXPECT_FALSE(s.PjlSet("HOLD").has_value()) << "no value may add a line";
        EXPECT_TRUE(s.JobAttr("@LUNA").has_value()) << "the other lines are written";
    }
}

// Covers a byte that the code page of the other tests cannot produce, hence the switch to 1252. A
// name containing it is refused as a whole.
TEST_F(JobAttrTest, DocumentNameWithTheByte0x80) {
    // No character gives the byte 0x80 in code page 932; in 1252 the euro sign does.
    ASSERT_TRUE(QuillSetAnsiCodePage(1252));
    // Confirms that the conversion really gives 0x80 before the check is tried. The literal is in
    // two parts because a hex escape would take the following b as another digit.
    ASSERT_EQ(Ansi(u"a\u20ACb"), std::string("a\x80"
                                             "b"));
    CopyText(pdev->szDocName, MAX_PATH, u"a\u20ACb");
    const QrixStream s = Attributes();
    EXPECT_FALSE(s.PjlComment("DNAME").has_value());
    EXPECT_FALSE(s.JobAttr("@ACNA").has_value());
    EXPECT_FALSE(IsPjlNameValid(u"a\u20ACb"));
    // Back to the code page whose double-byte forms the other tests count on.
    QuillSetAnsiCodePage(932);
}

// Unlike the document name, these values are kept, with each quote, carriage return and line feed
// turned into one blank. For example, ow"ner followed by CR LF and @PJL X is sent as "ow ner  @PJL
// X", two blanks standing for the line break.
TEST_F(JobAttrTest, ValuesCannotEndTheirQuotesOrLines) {
    DRVEXTRA& ext = pdev->dm.ext;
    CopyText(pdev->szJobOwner, 21, u"ow\"ner\r\n@PJL X");
    CopyText(ext.szComputerName, 16, u"PC\"\n@PJL");
    CopyText(ext.szSetPassword, 26, u"pw\"\r");
    ext.dwHoldMode = 1;
    CopyText(ext.szHoldUserId, 25, u"u\"\r\n@PJL SET HOLD=X");
    CopyText(ext.abHoldKey, 26, u"k\"ey");
    // Without this flag the host text below would not be sent at all, and its case would prove
    // nothing.
    pdev->dwJobState |= JOBSTATE_HOSTINFO;
    const char host[] = "host\"\r\n@PJL EOJ";
    memcpy(pdev->abHostInfo + 295, host, sizeof(host));
    std::vector<uint8_t> out;
    WriteJobAttributes(pdev);
    // The raw bytes are kept besides the decoded stream, because the line feed count at the end
    // needs them.
    out = Output();
    const QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    for (const std::string& line : s.PjlLines()) {
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        // rfind with position 0 is a test for a prefix: each line has to begin as one of the two
        // kinds of line the driver writes.
        EXPECT_TRUE(line.rfind("@PJL SET ", 0) == 0 || line.rfind("@PJL COMMENT ", 0) == 0) << line;
        // A quoted value holds no quote of its own.
        const size_t open = line.find('"');
        if (open != std::string::npos) {
            // The next quote after the opening one must be the last character of the line. A
            // missing closing quote fails too, since npos does not equal size() - 1.
            EXPECT_EQ(line.find('"', open + 1), line.size() - 1) << line;
        }
    }
    EXPECT_EQ(s.JobAttr("@JOAU").value_or("(none)"), "ow ner  @PJL X");
    EXPECT_EQ(s.JobAttr("@LUNA").value_or("(none)"), "ow ner  @PJL X");
    EXPECT_EQ(s.JobAttr("@CNAM").value_or("(none)"), "PC  @PJL");
    EXPECT_EQ(s.JobAttr("@JOEP").value_or("(none)"), "pw  ");
    EXPECT_EQ(s.JobAttr("@HOAD").value_or("(none)"), "host   @PJL EOJ");
    EXPECT_EQ(s.PjlSet("USERNAME").value_or("(none)"), "\"u   @PJL SET HOLD=X\"");
    EXPECT_EQ(s.PjlSet("HOLDENCRYPTKEY").value_or("(none)"), "\"k ey\"");
    EXPECT_EQ(s.PjlSet("HOLD").value_or("(none)"), "STORE") << "the only HOLD line is the driver's";
    // Each line feed in the output must end one decoded line. One that had slipped through in a
    // value would make the counts differ.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(s.PjlLines().size()));
}

// Without DXO_QKATYPE the szPop pair is used, whatever DXO_JOBOWNERTYPE says. With it the password
// is szSetPassword, and DXO_JOBOWNERTYPE decides whether the user is the job owner or szSetUserId.
// @LUNA is the job owner in all four cases, and szUserName is used in none.
TEST_F(JobAttrTest, AccountUserComesFromTheSystem) {
    DRVEXTRA& ext = pdev->dm.ext;
    CopyText(ext.szUserName, 21, u"mallory");  // what an application's devmode may claim
    CopyText(ext.szSetUserId, 33, u"acct-set");
    CopyText(ext.szPopUserId, 33, u"acct-pop");
    CopyText(ext.szSetPassword, 26, u"U0VU");
    CopyText(ext.szPopPassword, 26, u"UE9Q");
    struct Case {
        DWORD options;
        const char* joau;
        const char* joep;
    };
    const Case cases[] = {
        {DXO_QKATYPE | DXO_JOBOWNERTYPE, "owner", "U0VU"},
        {DXO_QKATYPE, "acct-set", "U0VU"},
        {DXO_JOBOWNERTYPE, "acct-pop", "UE9Q"},
        {0, "acct-pop", "UE9Q"},
    };
    for (const Case& c : cases) {
        ext.dwOptions = c.options;
        const QrixStream s = Attributes();
        EXPECT_EQ(s.JobAttr("@JOAU").value_or("(none)"), c.joau) << "options " << c.options;
        EXPECT_EQ(s.JobAttr("@JOEP").value_or("(none)"), c.joep) << "options " << c.options;
        EXPECT_EQ(s.JobAttr("@LUNA").value_or("(none)"), "owner") << "options " << c.options;
        // Searches the stream data, as the name could turn up on a line that the lookups above do
        // not ask for.
        EXPECT_EQ(Text(std::vector<uint8_t>(s.data.begin(), s.data.end())).find("mallory"), std::string::npos);
    }
}

// @JOAU is limited to 32 bytes, while @LUNA takes the same owner at its full 40 bytes.
TEST_F(JobAttrTest, OwnerIsCutToWholeCharactersForAccounting) {
    // 20 double-byte characters (40 bytes): 16 of them fit the 32 bytes of @JOAU.
    const std::u16string name(20, u'佐');
    CopyText(pdev->szJobOwner, 21, name);
    const QrixStream s = Attributes();
    EXPECT_EQ(s.JobAttr("@JOAU").value_or("(none)"), Ansi(name.substr(0, 16)));
    EXPECT_EQ(s.JobAttr("@LUNA").value_or("(none)"), Ansi(name));
    // A mix that would split a character at byte 32 keeps it whole.
    const std::u16string mixed = u"a" + std::u16string(16, u'佐');
    CopyText(pdev->szJobOwner, 21, mixed);
    // The letter and 15 double-byte characters make 31 bytes. The next character would need bytes
    // 32 and 33, so the value ends at 31 bytes, which is 16 characters.
    EXPECT_EQ(Attributes().JobAttr("@JOAU").value_or("(none)"), Ansi(mixed.substr(0, 16)));
}

// The text is taken from the block only when JOBSTATE_HOSTINFO is set. Until then the @HOAD line
// is still written, with an empty value.
TEST_F(JobAttrTest, HostTextOnlyFromTheEscape) {
    const char host[] = "192.0.2.7";
    memcpy(pdev->abHostInfo + 295, host, sizeof(host));
    EXPECT_EQ(Attributes().JobAttr("@HOAD").value_or("(none)"), "") << "without DRVESC_SETHOSTINFO";
    pdev->dwJobState |= JOBSTATE_HOSTINFO;
    EXPECT_EQ(Attributes().JobAttr("@HOAD").value_or("(none)"), "192.0.2.7");
    // A text filling the block to its last byte is read within the block.
    memset(pdev->abHostInfo + 295, 'h', 33);
    // The 33 bytes from offset 295 reach the end of the block and leave no room for a terminator,
    // so the length must come from the block's size.
    EXPECT_EQ(Attributes().JobAttr("@HOAD").value_or("(none)"), std::string(33, 'h'));
}

// A single page is written as a plain 1, the other supported counts with an N before them. An
// unsupported count such as 3 or 0 leaves the value empty but keeps the line.
TEST_F(JobAttrTest, PagesPerSheet) {
    const struct {
        WORD nup;
        const char* value;
    } cases[] = {{1, "1"}, {2, "N2"}, {4, "N4"}, {6, "N6"}, {8, "N8"}, {9, "N9"}, {16, "N16"}, {3, ""}, {0, ""}};
    for (const auto& c : cases) {
        pdev->dm.ext.wNup = c.nup;
        EXPECT_EQ(Attributes().JobAttr("@NLPP").value_or("(none)"), c.value) << "pages per sheet " << c.nup;
    }
}

TEST_F(JobAttrTest, DateTimeAndScreens) {
    QrixStream s = Attributes();
    EXPECT_EQ(s.PjlComment("DATE").value_or("(none)"), "12/31/2025");
    EXPECT_EQ(s.PjlComment("TIME").value_or("(none)"), "23:59:58");
    EXPECT_EQ(s.PjlSet("RENDERMODE").value_or("(none)"), "GRAYSCALE");
    EXPECT_EQ(s.JobAttr("@AOTB").value_or("(none)"), "OFF");
    // The three screen values change together with DXO_FORCE600: 4 without it, 12 with it, along
    // with @AOTB going from OFF to ON.
    for (const char* key : {"@TSCR", "@GSCR", "@ISCR"}) EXPECT_EQ(s.JobAttr(key).value_or("(none)"), "4") << key;

    // Month, day, hour, minute and second are single digits here, to show that each is padded to
    // two.
    SYSTEMTIME st = {2026, 1, 4, 2, 3, 4, 5, 0};
    QuillSetTestLocalTime(&st);
    pdev->dm.ext.dwOptions |= DXO_FORCE600;
    s = Attributes();
    EXPECT_EQ(s.PjlComment("DATE").value_or("(none)"), "01/02/2026");
    EXPECT_EQ(s.PjlComment("TIME").value_or("(none)"), "03:04:05");
    EXPECT_EQ(s.JobAttr("@AOTB").value_or("(none)"), "ON");
    for (const char* key : {"@TSCR", "@GSCR", "@ISCR"}) EXPECT_EQ(s.JobAttr(key).value_or("(none)"), "12") << key;
}

// ON takes both the DXF_PAPERSORT feature and an A4 sheet code. The last row has an A4 sheet
// without the feature and must give OFF.
TEST_F(JobAttrTest, PaperSortNeedsAnA4Sheet) {
    const struct {
        DWORD features;
        DWORD code;
        const char* value;
    } cases[] = {
        {DXF_PAPERSORT, 101, "ON"},
        {DXF_PAPERSORT, 109, "ON"},
        {DXF_PAPERSORT, 112, "ON"},
        {DXF_PAPERSORT, 116, "ON"},
        {DXF_PAPERSORT, 118, "ON"},
        {DXF_PAPERSORT, 121, "ON"},
        {DXF_PAPERSORT, 100, "OFF"},
        {DXF_PAPERSORT, 111, "OFF"},
        {DXF_PAPERSORT, 124, "OFF"},
        {DXF_PAPERSORT, 128, "ON"},  // K4A20 is of *Version 4
        {0, 101, "OFF"},
    };
    for (const auto& c : cases) {
        pdev->dm.ext.dwFeatures = c.features;
        SetSheet(c.code);
        EXPECT_EQ(Attributes().PjlSet("PAPERSORT").value_or("(none)"), c.value)
            << "features " << c.features << " sheet code " << c.code;
    }
    // The second argument changes which codes count as A4: 129 does with 4 but not with 3.
    EXPECT_FALSE(IsA4SheetCode(127, 3));
    EXPECT_FALSE(IsA4SheetCode(129, 3));
    EXPECT_TRUE(IsA4SheetCode(129, 4));
}

// Takes away the conditions for @JCID one at a time: the companion, an id for this user, an id
// that fits, and an answer of zero. The line follows each change at once, so nothing from an
// earlier call may be kept.
TEST_F(JobAttrTest, JobClientIdFromTheCompanion) {
    // No companion beside the rendering module: no line.
    EXPECT_FALSE(Attributes().JobAttr("@JCID").has_value());

    ASSERT_TRUE(InstallCompanion("qv7TK4JI"));
    EXPECT_FALSE(Attributes().JobAttr("@JCID").has_value()) << "the companion has no id for this user";

    SetClientId(u"CID-0042");
    QrixStream s = Attributes();
    EXPECT_EQ(s.JobAttr("@JCID").value_or("(none)"), "CID-0042");
    const std::vector<std::string> lines = s.PjlLines();
    // The two positions must be neighbours, so a line put between them would fail as well.
    EXPECT_EQ(Position(lines, "@PJL SET JOBATTR=\"@JCID=CID-0042\"") + 1,
              Position(lines, "@PJL SET JOBATTR=\"@JOAU=owner\""))
        << "the id stands between DNAME and JOAU";
    EXPECT_EQ(Position(lines, "@PJL COMMENT DNAME=Report") + 1, Position(lines, "@PJL SET JOBATTR=\"@JCID=CID-0042\""));

    // The id is the user's own: another user has none.
    QuillSetUserName(u"someone");
    EXPECT_FALSE(Attributes().JobAttr("@JCID").has_value());
    QuillSetUserName(nullptr);

    // 48 units fit the 49-unit buffer; 49 do not.
    SetClientId(std::u16string(48, u'9'));
    // The terminator takes the last unit: 48 + 1 fills the buffer exactly. An id of 49 would need
    // 50 units and is left out, not cut.
    EXPECT_EQ(Attributes().JobAttr("@JCID").value_or("(none)"), std::string(48, '9'));
    SetClientId(std::u16string(49, u'9'));
    EXPECT_FALSE(Attributes().JobAttr("@JCID").has_value());

    SetClientId(u"id\"\r\nX");
    // The quote, the carriage return and the line feed each become a blank, giving three.
    EXPECT_EQ(Attributes().JobAttr("@JCID").value_or("(none)"), "id   X");

    SetClientId(u"CID-0042");
    SetClientResult(5);
    EXPECT_FALSE(Attributes().JobAttr("@JCID").has_value()) << "a non-zero answer leaves the line out";
}

// ---------------------------------------------------------------------------
// The text check and the printf writer
// ---------------------------------------------------------------------------

TEST_F(JobAttrTest, StringCheckRangesAndFlags) {
    // Allowed single bytes are given as pairs of lowest and highest, ended by a zero.
    const BYTE digits[] = {'0', '9', 0};
    const BYTE kana[] = {0x82, 0xA0, 0x82, 0xF1, 0};  // hiragana
    // The exclusion lists name single values instead of ranges, also ended by a zero. An exclusion
    // wins over a range that would allow the character.
    const BYTE noFive[] = {'5', 0};
    const WORD noA[] = {0x82A0, 0};
    EXPECT_TRUE(IsPjlStringValid(u"0123", digits, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(IsPjlStringValid(u"01a3", digits, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(IsPjlStringValid(u"0153", digits, nullptr, noFive, nullptr, 0));
    EXPECT_TRUE(IsPjlStringValid(u"1いう", digits, kana, nullptr, nullptr, 0));
    EXPECT_FALSE(IsPjlStringValid(u"1アう", digits, kana, nullptr, nullptr, 0)) << "katakana is outside the range";
    EXPECT_FALSE(IsPjlStringValid(u"1あう", digits, kana, nullptr, noA, 0));
    // A text with nothing but blanks, or nothing at all, passes only with PJLSTR_ALLOWBLANK. A
    // null pointer is refused even then.
    EXPECT_FALSE(IsPjlStringValid(u"", digits, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(IsPjlStringValid(u"", digits, nullptr, nullptr, nullptr, PJLSTR_ALLOWBLANK));
    const BYTE printable[] = {0x20, 0x7E, 0};
    // This double-byte range has a zero byte inside it, so a zero ends the table only where a new
    // range would start.
    const BYTE anyDouble[] = {0x80, 0x00, 0xFF, 0xFF, 0};
    EXPECT_FALSE(IsPjlStringValid(u"  \u3000", printable, anyDouble, nullptr, nullptr, 0));
    EXPECT_TRUE(IsPjlStringValid(u"  \u3000", printable, anyDouble, nullptr, nullptr, PJLSTR_ALLOWBLANK));
    EXPECT_TRUE(IsPjlStringValid(u" x ", printable, anyDouble, nullptr, nullptr, 0));
    EXPECT_FALSE(IsPjlStringValid(nullptr, printable, anyDouble, nullptr, nullptr, PJLSTR_ALLOWBLANK));
}

TEST_F(JobAttrTest, CodePageHelpers) {
    EXPECT_EQ(GetAnsiCodePage(65001), 65001u);
    EXPECT_EQ(GetAnsiCodePage(1252), 1252u);
    // Zero and a code page that does not exist both fall back to the system's ANSI code page.
    EXPECT_EQ(GetAnsiCodePage(0), GetACP());
    EXPECT_EQ(GetAnsiCodePage(12345), GetACP());
    for (int b = 0; b < 256; ++b) {
        // The gap between the two ranges holds the half-width katakana, which are single bytes and
        // must not take the next byte with them.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsShiftJisLeadByte(static_cast<BYTE>(b)) != FALSE, lead) << "byte " << b;
    }
    LPSTR psz = ConvertToMultiByte(932, u"aあ\uFF71");
    ASSERT_NE(psz, nullptr);
    // One, two and one byte: the half-width character stays single. The returned string belongs to
    // the caller, who releases it with GlobalFree.
    EXPECT_STREQ(psz, "a\x82\xA0\xB1");
    GlobalFree(psz);
    // A character outside the BMP: its UTF-8 form takes four bytes.
    psz = ConvertToMultiByte(65001, u"x\U0001F600y");
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "x\xF0\x9F\x98\x80y");
    GlobalFree(psz);
}

TEST_F(JobAttrTest, PrintfConversions) {
    // %l works with or without a following d or u. The unknown %x writes its letter and takes no
    // argument, so the null pointer is left for the last %s, which writes nothing for it.
    const INT cb = SpoolPrintf(pdev, "[%d|%l|%ld|%lu|%u|%s|%c|%b|%b|%%|%x|%s]", -42, static_cast<LONG>(-7),
                               static_cast<LONG>(123456), 4000000000u, 3000000000u, "text", 'Q', TRUE, FALSE,
                               static_cast<LPCSTR>(nullptr));
    const std::string expected = "[-42|-7|123456|4000000000|3000000000|text|Q|true|false|%|x|]";
    EXPECT_EQ(Text(Output()), expected);
    EXPECT_EQ(cb, static_cast<INT>(expected.size()));
    // The lowest INT has no positive counterpart in 32 bits, so it cannot simply be negated before
    // its digits are written. The sign and ten digits make 11.
    EXPECT_EQ(SpoolPrintf(pdev, "%d", static_cast<INT>(0x80000000)), 11);
    EXPECT_EQ(Text(Output()), "-2147483648");
    EXPECT_EQ(SpoolPrintf(pdev, "end%"), 3) << "a lone per-cent sign at the end writes nothing";
    Output();
}

TEST_F(JobAttrTest, PrintfStagesLongText) {
    std::string text(1000, 'a');
    // A running alphabet shows a piece that is out of place, which a run of one letter would hide.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    const size_t before = QuillSpoolerWriteCount();
    EXPECT_EQ(SpoolPrintf(pdev, "<%s>", text.c_str()), 1002);
    EXPECT_EQ(pdev->cbOutBufUsed, 1002u) << "the stage pieces are buffered by the stream";
    EXPECT_EQ(Text(Output()), "<" + text + ">");
    // Counted after Output(), which sends the buffered text on. All the pieces must reach the
    // spooler in a single write.
    EXPECT_EQ(QuillSpoolerWriteCount() - before, 1u);
}

}  // namespace
