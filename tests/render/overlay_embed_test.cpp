// The form overlay in the rendering module: the overlay start with the body
// embedded and the environment from the head, body bounds that do not fit the
// file, the overlay path built within its buffer, the head reader, and the
// settings the head lays into the job's devmode.
#include "overlay_embed.h"
#include "page_setup.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "pjl_job_fixture.h"

// The printer's line-spacing command, as the decoder names it: ESC and its letter.
static const std::string kEscLineSpacing = std::string("ESC ") + static_cast<char>(0x4C);

namespace {

// A FillRect command: the overlay body of the fixtures.
const uint8_t kBody[] = {0xDB, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};

// An overlay file in memory: a 256-byte head, zero unless set below, with the body right behind
// it. The constructor builds a file that embeds without trouble; a test then changes single bytes
// or numbers and hands the result to WriteForm, so a different outcome can be traced to that one
// change.
struct OverlayFile {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(256, 0);

    OverlayFile()
    {
        const char tag[] = "ZEV TX-PLATEN Form Object\n";
        memcpy(bytes.data(), tag, sizeof(tag) - 1);
        // The head reader wants exactly 2 in this number. HeadReader puts 1 here, and 1 into byte
        // 113 (giving 0x102), and gets OVERLAYSTATUS_BADTAG both times.
        Put32(112, 2);
        // Form bits at 136 and output bits at 152. 512 for both maps to paper code 101, the code
        // PageSetupStartsTheOverlay gives its page.
        Put32(136, 512);
        Put32(152, 512);
        bytes[148] = 'P';
        // From here to byte 216 the head holds the environment, which is sent after the body: byte
        // 184 gives ESC E, 188 the line spacing 123, 192 the ESC / value 456, 196 the ESC T value
        // 78, 202 the F1 number, 204 the S2 text, 208 to 211 the digits 1235 of FS p, 212 the F2
        // number and 216 the bit list of FS c.
        bytes[184] = 'E';
        memcpy(&bytes[188], "123", 3);
        memcpy(&bytes[192], "456", 3);
        memcpy(&bytes[196], "78", 2);
        bytes[202] = '2';
        memcpy(&bytes[204], "abcd", 4);
        memcpy(&bytes[208], "123", 3);
        bytes[211] = '5';
        bytes[212] = '2';
        bytes[216] = 0xA0;
        // The margin byte: 0x10 clears DXO_COMPATMARGIN in the job's devmode and 0x01 sets it.
        bytes[217] = 0x10;
        // The vector must grow before the copy, since it ends at byte 256 until then and the copy
        // would write past its end.
        bytes.resize(256 + sizeof(kBody));
        memcpy(&bytes[256], kBody, sizeof(kBody));
        // Body bounds as offsets from the start of the file, the end being one past the last byte:
        // 256 and 264 for the eight bytes of kBody.
        Put32(168, 256);
        Put32(172, 256 + sizeof(kBody));
    }
    // Stores v with the low byte first, so 0x100 becomes 00 01 00 00. The four bytes must already
    // exist in the vector; the index is not checked.
    void Put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// Fixture for a job with overlay printing on and C:\Forms\form1.tq2 as its form. WriteForm puts
// the file into the Forms directory under QuillDriveRoot(), where the driver code finds it by its
// C: path.
class OverlayTest : public JobStreamTest {
protected:
    std::string ModelName() const override { return "QVK4A40"; }

    // The base SetUp has to run first because pdev is used right after it. The status starts at 0
    // since a status left over from an earlier failure would keep the overlay from starting.
    void SetUp() override
    {
        JobStreamTest::SetUp();
        DRVEXTRA& ext = pdev->dm.ext;
        ext.wOverlayFlags = OVERLAY_ON;
        ext.dwOverlayStatus = 0;
        SetFolder("C:\\Forms");
        SetName("form1");
        // The feeders are present but not installed, which is enough for a tray in the head to be
        // chosen: the source test reaches Feeder3 to Feeder5 with these flags. The loop needs the
        // five feeder slots to have consecutive numbers.
        for (DWORD i = SLOT_FEEDER1; i <= SLOT_FEEDER5; ++i) ext.aDevSlots[i].wFlags = DEVSLOT_PRESENT;
        ext.aDevSlots[SLOT_MANUAL].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
        std::filesystem::create_directories(QuillDriveRoot() + "/Forms");
    }

    // Clears the field, then copies no more than its size. A text as long as the field or longer
    // leaves no terminator, which PathIsBuiltWithinItsBuffer relies on for its 128-byte folder.
    void SetFolder(const std::string& folder)
    {
        memset(pdev->dm.ext.szOverlayFolder, 0, sizeof(pdev->dm.ext.szOverlayFolder));
        memcpy(pdev->dm.ext.szOverlayFolder, folder.data(), std::min(folder.size(), sizeof(pdev->dm.ext.szOverlayFolder)));
    }
    void SetName(const std::string& name)
    {
        memset(pdev->dm.ext.szOverlayName, 0, sizeof(pdev->dm.ext.szOverlayName));
        memcpy(pdev->dm.ext.szOverlayName, name.data(), std::min(name.size(), sizeof(pdev->dm.ext.szOverlayName)));
    }
    // The stream is a temporary, so the file is closed at the end of the statement and can be read
    // at once. Opening it cuts off any older content, which lets the loops write one name again
    // and again.
    static void WriteForm(const OverlayFile& f, const std::string& name = "form1.tq2")
    {
        std::ofstream(QuillDriveRoot() + "/Forms/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }

    // Runs the overlay start and returns the bytes it wrote. A wrong result is noted but does not
    // stop the test, so the caller's checks of the bytes still run.
    std::vector<uint8_t> Embed(BOOL expected = TRUE)
    {
        EXPECT_EQ(EmbedFormOverlay(pdev), expected);
        return Output();
    }

    static const std::string kStart;
    static const std::string kEnd;
};

// What goes out ahead of the body whatever the head says; its line spacing of 000 is replaced
// later by the one from the head. kEnd closes the overlay even when no body could be embedded.
const std::string OverlayTest::kStart = "\x1C<1/240,i.\x1BL000\x1Cu1,1.";
const std::string OverlayTest::kEnd = "\x1Cu2,1,S.";

// Checks the whole stream twice: byte for byte, and through the decoder, which shows that the
// commands are well formed and that the body counts as a single FillRect between the opening FS u
// and FS U.
TEST_F(OverlayTest, StartEmbedsTheBodyAndRestoresTheEnvironment)
{
    WriteForm(OverlayFile());
    const std::vector<uint8_t> out = Embed();
    // The literals are split because a hex escape takes in every hex digit after it: "\x1BE",
    // "\x1C06" and "\x1Cc" would each be read as one number instead of a control byte and its
    // text.
    const std::string expected = kStart + std::string(std::begin(kBody), std::end(kBody)) +
                                 "\x1CU\x1BL123\x1B/456\x1BT78\x1B" "E\x1C" "06F1-002\x1C" "07S2-abcd\x1Cp2,1235.\x1C"
                                 "06F2-200\x1C" "c,,0,1,3." + kEnd;
    EXPECT_EQ(Hex(out), Hex(Bytes(expected)));
    const QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"FS <", kEscLineSpacing, "FS u", "FillRect", "FS U", kEscLineSpacing, "ESC /",
                                                   "ESC T", "ESC E", "FS nn", "FS nn", "FS p", "FS nn", "FS c",
                                                   "FS u"}));
    EXPECT_EQ(s.commands[0].text, "1/240,i");
    EXPECT_EQ(s.commands[1].text, "000");
    EXPECT_EQ(s.commands[2].text, "1,1");
    EXPECT_EQ(s.commands[9].text, "F1-002");
    EXPECT_EQ(s.commands[10].text, "S2-abcd");
    EXPECT_EQ(s.commands[11].text, "2,1235");
    EXPECT_EQ(s.commands[12].text, "F2-200");
    // The list starts with 0, then names the set bits counted from the top: 0xA0 is 1010 0000, so
    // the first and third bits give 1 and 3. Bit 0 adds nothing, as the 0x01 row of
    // EnvironmentVariants shows.
    EXPECT_EQ(Hex(s.Raw(s.commands[13])), "1C 63 2C 2C 30 2C 31 2C 33 2E") << "byte 216 of 0xA0";
    EXPECT_EQ(s.commands[14].text, "2,1,S");
}

// Changes one byte of the good head per row, then looks for one text that must be in the output
// and one that must not. Each stream must also still decode, so a field that is left out may not
// leave half a command behind.
TEST_F(OverlayTest, EnvironmentVariants)
{
    struct Case {
        size_t at;
        uint8_t value;
        const char* present;  // a text that must appear
        const char* absent;   // a text that must not
    };
    // Fields differ in how they treat a value they do not know. Byte 184 falls back to ESC H and
    // byte 202 to 000, byte 211 just loses its digit (7 turns 1235 into 123), and a 1 in byte 212
    // drops the F2 command altogether, while a 0 there still sends 000. A blank at 192 drops ESC
    // /, so ESC T follows the line spacing directly.
    const Case cases[] = {
        {188, ' ', "\x1BL000\x1Cu1,1.", "\x1BL 23"},
        {192, ' ', "\x1CU\x1BL123\x1BT78", "\x1B/"},
        {184, 'Q', "\x1BQ", "\x1B" "E"},
        {184, 'x', "\x1BH", "\x1BQ"},
        {202, '1', "\x1C" "06F1-001", "06F1-002"},
        {202, '3', "\x1C" "06F1-003", "06F1-002"},
        {202, '9', "\x1C" "06F1-000", "06F1-002"},
        {211, '0', "\x1Cp2,1230.", "p2,1235."},
        {211, '7', "\x1Cp2,123.", "p2,1237"},
        {212, '0', "\x1C" "06F2-000", "06F2-200"},
        {212, '1', "\x1Cp2,1235.\x1C" "c,,0", "06F2-"},
        {216, 0xFE, "\x1C" "c,,0,1,2,3,4,5,6,7.", "c,,0."},
        {216, 0x01, "\x1C" "c,,0.", "c,,0,"},
    };
    for (const Case& c : cases) {
        OverlayFile f;
        f.bytes[c.at] = c.value;
        WriteForm(f);
        const std::vector<uint8_t> out = Embed();
        const std::string text = Text(out);
        const std::string label = "byte " + std::to_string(c.at) + " = " + std::to_string(c.value);
        EXPECT_NE(text.find(c.present), std::string::npos) << label << ": " << Hex(out);
        EXPECT_EQ(text.find(c.absent), std::string::npos) << label << ": " << Hex(out);
        const QrixStream s = QrixDecode(out);
        EXPECT_TRUE(s.ok()) << label << ": " << s.ErrorText();
    }
}

// A body is embedded when 256 <= start <= end <= file size. Otherwise "NOT Create" takes its place
// and no environment is sent, but the overlay is still opened and closed and the call still
// returns TRUE.
TEST_F(OverlayTest, BodyBoundsMustLieInTheFile)
{
    struct Case {
        uint32_t start, end;
        size_t extra;  // bytes added after the body
        bool embedded;
    };
    // The plain file has 264 bytes, so an end of 264 fits and 265 does not. The last row adds 36
    // bytes, which makes an end of 300 fit exactly. In the 0xFFFFFFF0 row start and end are in
    // order, so only the comparison with the file size can refuse it.
    const Case cases[] = {
        {256, 264, 0, true},
        {256, 256, 0, true},   // an empty body
        {260, 264, 0, true},
        {255, 264, 0, false},  // starts inside the head
        {0, 264, 0, false},
        {264, 256, 0, false},  // ends before it starts
        {256, 265, 0, false},  // ends past the file
        {256, 0xFFFFFFFF, 0, false},
        {0xFFFFFFF0, 0xFFFFFFFF, 0, false},
        {256, 300, 36, true},
    };
    for (const Case& c : cases) {
        OverlayFile f;
        f.Put32(168, c.start);
        f.Put32(172, c.end);
        f.bytes.resize(f.bytes.size() + c.extra, 0xDB);
        WriteForm(f);
        const std::string text = Text(Embed());
        const std::string label = "body " + std::to_string(c.start) + ".." + std::to_string(c.end) + " of " +
                                  std::to_string(f.bytes.size()) + " bytes";
        if (c.embedded) {
            // Built only for rows that embed, because the bounds of the other rows would put these
            // iterators outside the vector.
            const std::string body(f.bytes.begin() + c.start, f.bytes.begin() + c.end);
            // Compares only the front of the output, since the environment and kEnd follow the
            // body.
            EXPECT_EQ(text.substr(0, kStart.size() + body.size()), kStart + body) << label;
            EXPECT_EQ(text.find("NOT Create"), std::string::npos) << label;
        } else {
            EXPECT_EQ(text, kStart + "NOT Create\x1CU" + kEnd) << label;
        }
    }
}

// A missing file, a cut-off head and a wrong tag all end in the same stream. EmbedFormOverlay
// returns TRUE for each of them, so its result does not tell whether a body went out.
TEST_F(OverlayTest, UnreadableFileSaysNotCreate)
{
    // No file at all.
    std::vector<uint8_t> out = Embed();
    EXPECT_EQ(Text(out), kStart + "NOT Create\x1CU" + kEnd);
    const QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"FS <", kEscLineSpacing, "FS u", "OverlayMissing", "FS U", "FS u"}));

    // A file shorter than its head.
    OverlayFile f;
    // 100 bytes end before the body bounds at 168 and 172, so these must not be looked up in what
    // was read.
    f.bytes.resize(100);
    WriteForm(f);
    EXPECT_EQ(Text(Embed()), kStart + "NOT Create\x1CU" + kEnd);

    // A head that lost its tag since the job started.
    OverlayFile g;
    g.bytes[1] = 'X';
    WriteForm(g);
    EXPECT_EQ(Text(Embed()), kStart + "NOT Create\x1CU" + kEnd);
}

// The form on disk is good, so the refusal comes from the devmode alone. Unlike an unreadable
// file, a refused start returns FALSE and writes not a single byte.
TEST_F(OverlayTest, StatusForbidsTheStart)
{
    WriteForm(OverlayFile());
    pdev->dm.ext.dwOverlayStatus = OVERLAYSTATUS_BADPAPER;
    EXPECT_TRUE(Embed(FALSE).empty());
    // Cleared so that the next refusal comes from the empty folder, which the call itself finds
    // and records as OVERLAYSTATUS_NOFOLDER.
    pdev->dm.ext.dwOverlayStatus = 0;
    SetFolder("");
    EXPECT_TRUE(Embed(FALSE).empty());
    EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, static_cast<DWORD>(OVERLAYSTATUS_NOFOLDER));
}

TEST_F(OverlayTest, PageSetupStartsTheOverlay)
{
    WriteForm(OverlayFile());
    PAGESETTINGS& cur = pdev->psCur;
    cur.wPaperCode = 101;
    cur.wOrientation = 1;
    cur.wSource = static_cast<WORD>(pdev->dm.dm.dmDefaultSource);
    cur.wDuplex = 1;
    cur.wNup = 1;
    // With the last settings equal to the current ones, the page setup has no change of its own to
    // send, and the output runs from the first overlay command to the last.
    pdev->psLast = cur;
    ASSERT_TRUE(WritePageSetup(pdev));
    EXPECT_EQ(pdev->psCur.bOverlayStarted, 1u);
    QrixStream s = DecodeOutput();
    EXPECT_EQ(s.commands.front().name, "FS <");
    EXPECT_EQ(s.commands.back().text, "2,1,S");

    // An overlay that cannot start is not counted as started.
    pdev->psCur.bOverlayStarted = 0;
    // The page setup still succeeds when the overlay is refused. The flag was put back to 0 above
    // so that it shows what this second call did.
    pdev->dm.ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
    ASSERT_TRUE(WritePageSetup(pdev));
    EXPECT_EQ(pdev->psCur.bOverlayStarted, 0u);
    EXPECT_TRUE(Output().empty());
}

// ---------------------------------------------------------------------------
// The path and the head
// ---------------------------------------------------------------------------

TEST_F(OverlayTest, PathIsBuiltWithinItsBuffer)
{
    struct Case {
        std::string folder, name;
        WORD flags;
        DWORD result;
        const char* path;
        DWORD status;
    };
    // A trailing backslash in the folder is not doubled. The two rows with an empty folder return
    // the same code, but only the one with OVERLAY_ON stores it in the status. A name with a step
    // to the parent folder and a device path as folder are both refused as unreadable.
    const Case cases[] = {
        {"C:\\Forms", "form1", OVERLAY_ON, 0, "C:\\Forms\\form1.tq2", 0},
        {"C:\\Forms\\", "form1", OVERLAY_ON, 0, "C:\\Forms\\form1.tq2", 0},
        {"", "form1", OVERLAY_ON, OVERLAYSTATUS_NOFOLDER, "", OVERLAYSTATUS_NOFOLDER},
        {"", "form1", 0, OVERLAYSTATUS_NOFOLDER, "", 0},
        {"C:\\Forms", "", OVERLAY_ON, OVERLAYSTATUS_NONAME, "", OVERLAYSTATUS_NONAME},
        {"C:\\Forms", "..\\x", OVERLAY_ON, OVERLAYSTATUS_UNREADABLE, "", OVERLAYSTATUS_UNREADABLE},
        {"\\\\.\\pipe", "form1", OVERLAY_ON, OVERLAYSTATUS_UNREADABLE, "", OVERLAYSTATUS_UNREADABLE},
        // Fields filled to their last byte (no terminator) are refused, not overrun.
        {std::string(128, 'F'), "form1", OVERLAY_ON, OVERLAYSTATUS_UNREADABLE, "", OVERLAYSTATUS_UNREADABLE},
        {"C:\\Forms", std::string(14, 'n'), OVERLAY_ON, OVERLAYSTATUS_UNREADABLE, "", OVERLAYSTATUS_UNREADABLE},
    };
    for (const Case& c : cases) {
        SetFolder(c.folder);
        SetName(c.name);
        pdev->dm.ext.wOverlayFlags = c.flags;
        pdev->dm.ext.dwOverlayStatus = 0;
        // Larger than the 142 bytes the function may use and filled with 0x5A, so the loop below
        // can see a write into bytes 142 to 159. The fill also means that the empty string
        // expected on failure must have been written by the call.
        CHAR buf[160];
        memset(buf, 0x5A, sizeof(buf));
        const DWORD result = BuildOverlayFilePath(&pdev->dm, buf);
        const std::string label = "folder '" + c.folder + "' name '" + c.name + "'";
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, c.status) << label;
        if (c.result == 0) {
            EXPECT_STREQ(buf, c.path) << label;
        } else {
            EXPECT_EQ(buf[0], '\0') << label;
        }
        for (size_t i = OVERLAY_PATH_BYTES; i < sizeof(buf); ++i) {
            ASSERT_EQ(buf[i], 0x5A) << label << ": byte " << i << " is past the 142-byte buffer";
        }
    }
    // The longest path that fits: 127 bytes of folder, a backslash, 8 of name and ".tq2".
    SetFolder(std::string(127, 'F'));
    SetName("12345678");
    pdev->dm.ext.wOverlayFlags = OVERLAY_ON;
    pdev->dm.ext.dwOverlayStatus = 0;
    CHAR buf[OVERLAY_PATH_BYTES];
    EXPECT_EQ(BuildOverlayFilePath(&pdev->dm, buf), 0u);
    EXPECT_EQ(strlen(buf), 140u);
}

// IsOverlayHeaderValid judges bytes already in memory, while ReadOverlayHeader opens the file,
// needs a full 256-byte head and records the reason for a failure in the devmode's status.
TEST_F(OverlayTest, HeadReader)
{
    OverlayFile good;
    WriteForm(good);
    EXPECT_TRUE(IsOverlayHeaderValid(good.bytes.data()));
    EXPECT_TRUE(ReadOverlayHeader(pdev, "C:\\Forms\\form1.tq2", &pdev->dm));
    EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, 0u);

    struct Case {
        size_t at;
        uint8_t value;
        size_t size;
        DWORD status;
    };
    // A size of 0 keeps the full file. The last row writes the 'Z' that is already there, so its
    // length of 255 is the only thing wrong with it.
    const Case cases[] = {
        {2, 'X', 0, OVERLAYSTATUS_BADTAG},
        {0, 'z', 0, OVERLAYSTATUS_BADTAG},
        {112, 1, 0, OVERLAYSTATUS_BADTAG},  // QRIX, not Level 2
        {113, 1, 0, OVERLAYSTATUS_BADTAG},
        {0, 'Z', 255, OVERLAYSTATUS_UNREADABLE},  // shorter than a head
    };
    for (const Case& c : cases) {
        OverlayFile f;
        f.bytes[c.at] = c.value;
        if (c.size != 0) f.bytes.resize(c.size);
        WriteForm(f);
        // Reset for each row, so a status left by the row before cannot pass for this one's.
        pdev->dm.ext.dwOverlayStatus = 0;
        EXPECT_FALSE(ReadOverlayHeader(pdev, "C:\\Forms\\form1.tq2", &pdev->dm)) << "byte " << c.at;
        EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, c.status) << "byte " << c.at;
    }
    pdev->dm.ext.dwOverlayStatus = 0;
    EXPECT_FALSE(ReadOverlayHeader(pdev, "C:\\Forms\\none.tq2", &pdev->dm));
    EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, static_cast<DWORD>(OVERLAYSTATUS_UNREADABLE));
    // Only the three bytes "ZEV" are the tag here.
    OverlayFile loose;
    memcpy(loose.bytes.data(), "ZEVxxxxxxx", 10);
    EXPECT_TRUE(IsOverlayHeaderValid(loose.bytes.data()));
}

TEST_F(OverlayTest, PaperCodesOfTheHead)
{
    struct Case {
        DWORD form, output, code;
    };
    // Equal form and output bits give codes 100 to 106, listed pairs of different sizes 109 to
    // 122, and anything else falls back to 101. The top bit of the output makes a pair of its own:
    // 0x80000200 is 512 with that bit, so form 512 gives 112 instead of 101, and 0x80001000 with
    // form 4096 gives 120 instead of 104.
    const Case cases[] = {
        {1, 1, 106},         {2, 2, 105},         {256, 256, 102},     {512, 512, 101},       {1024, 1024, 100},
        {4096, 4096, 104},   {8192, 8192, 103},   {1024, 512, 109},    {1024, 8192, 110},     {512, 1024, 111},
        {512, 0x80000200, 112}, {512, 8192, 113}, {512, 4096, 114},    {8192, 1024, 115},     {8192, 512, 116},
        {8192, 4096, 117},   {4096, 512, 118},    {4096, 8192, 119},   {4096, 0x80001000, 120}, {32, 512, 121},
        {32, 8192, 122},     {16, 16, 101},       {0, 0, 101},         {32, 32, 101},         {512, 256, 101},
        {1, 2, 101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapOverlayPaperCode(c.form, c.output), c.code) << "form " << c.form << " output " << c.output;
    }
}

// ---------------------------------------------------------------------------
// The head's settings laid into the job's devmode
// ---------------------------------------------------------------------------

TEST_F(OverlayTest, InvalidHeadSwitchesOverlayOff)
{
    OverlayFile f;
    f.bytes[0] = 'X';
    WriteForm(f);
    // A form name and source of the job's own, to show that a head which fails its check changes
    // neither.
    CopyText(pdev->dm.dm.dmFormName, CCHFORMNAME, u"B5 (JIS)");
    pdev->dm.dm.dmDefaultSource = 3;
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.ext.wOverlayFlags & OVERLAY_ON, 0);
    EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, static_cast<DWORD>(OVERLAYSTATUS_BADTAG));
    EXPECT_EQ(std::u16string(pdev->dm.dm.dmFormName), u"B5 (JIS)") << "the job keeps its own paper";
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 3);

    // Overlay printing off: nothing is read and the status is cleared.
    pdev->dm.ext.dwOverlayStatus = 0x100;
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, 0u);

    // No folder: overlay printing goes off too.
    pdev->dm.ext.wOverlayFlags = OVERLAY_ON;
    SetFolder("");
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.ext.wOverlayFlags & OVERLAY_ON, 0);
    EXPECT_TRUE(pdev->dm.ext.dwOverlayStatus & OVERLAYSTATUS_NOFOLDER);
}

TEST_F(OverlayTest, HeadDecidesFormMarginsAndOrientation)
{
    OverlayFile f;
    // Form 1024 with output 512 is paper code 109, which arrives in the devmode as the form name
    // "A3->A4".
    f.Put32(136, 1024);
    f.Put32(152, 512);
    f.Put32(132, 0x1);
    f.bytes[148] = 'l';
    f.bytes[217] = 0x10;
    WriteForm(f);
    // The margin option and the orientation start out opposite to what the head asks for, so both
    // checks below need a real change.
    pdev->dm.ext.dwOptions = DXO_COMPATMARGIN;
    pdev->dm.ext.wOverlayFlags = OVERLAY_ON | OVERLAY_ORIENTFROMFILE;
    pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.ext.dwOverlayStatus, 0u);
    EXPECT_TRUE(pdev->dm.ext.wOverlayFlags & OVERLAY_ON);
    EXPECT_EQ(std::u16string(pdev->dm.dm.dmFormName), u"A3->A4");
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 1) << "Feeder1";
    EXPECT_FALSE(pdev->dm.ext.dwOptions & DXO_COMPATMARGIN) << "standard margins";
    EXPECT_EQ(pdev->dm.dm.dmOrientation, DMORIENT_LANDSCAPE);

    f.bytes[217] = 0x01;
    f.bytes[148] = 'P';
    WriteForm(f);
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_TRUE(pdev->dm.ext.dwOptions & DXO_COMPATMARGIN);
    EXPECT_EQ(pdev->dm.dm.dmOrientation, DMORIENT_PORTRAIT);

    // Without the orientation flag the job keeps its orientation.
    f.bytes[148] = kQrixLandscape;
    WriteForm(f);
    pdev->dm.ext.wOverlayFlags = OVERLAY_ON;
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.dm.dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(OverlayTest, HeadDecidesTheSource)
{
    // K4A40's sources: Feeder1 1, Feeder2 3, Feeder3 2, Feeder4 256, Feeder5 11,
    // Manual 4, MP 14, AutoSelect 7.
    struct Case {
        DWORD trayBits;
        bool mp;
        WORD manualFlags;
        DWORD paper;  // form and output bits
        SHORT source;
    };
    // The tray number is compared as a whole, not bit by bit: 0x3 matches no tray and goes to
    // AutoSelect. Manual flags 9 mean present and installed, 1 present only, 8 installed only. In
    // MP mode 0x1000000 changes from Manual to MP, and 0x10000000 from AutoSelect to Manual,
    // provided the inlet is present.
    const Case cases[] = {
        {0x1, false, 9, 512, 1},          {0x100, false, 9, 512, 3},      {0x10000, false, 9, 512, 2},
        {0x10, false, 9, 512, 256},       {0x1000, false, 9, 512, 11},    {0x100000, false, 9, 512, 7},
        {0x1000000, false, 9, 512, 4},    {0x1000000, false, 1, 512, 14},  // Manual not installed: MP
        {0x10000000, false, 9, 512, 7},   {0, false, 9, 512, 7},          {0x3, false, 9, 512, 7},
        {0x1000000, true, 9, 512, 14},    {0x10000000, true, 9, 512, 4},
        {0x10000000, true, 8, 512, 7},   // Manual inlet without its present bit
        {0x1, false, 9, 1, 7},            // postcards come from the automatic tray
        {0x1000000, false, 9, 1, 4},      // unless a hand-fed inlet is chosen
    };
    for (const Case& c : cases) {
        OverlayFile f;
        f.Put32(132, c.trayBits);
        f.Put32(136, c.paper);
        f.Put32(152, c.paper);
        WriteForm(f);
        // Written for every row, 0 included, so that MP mode does not carry over into the next
        // one.
        SetPrinterDword(u"DEV_MPCOMPATIBLE", c.mp ? ((0x8u << 16) | 8001u) : 0u);
        pdev->dm.ext.aDevSlots[SLOT_FEEDER2].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
        pdev->dm.ext.aDevSlots[SLOT_MANUAL].wFlags = c.manualFlags;
        // No row expects 999, so a source that was left untouched shows up as a failure.
        pdev->dm.dm.dmDefaultSource = 999;
        ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
        EXPECT_EQ(pdev->dm.dm.dmDefaultSource, c.source)
            << "tray bits " << c.trayBits << (c.mp ? " MP mode" : "") << " manual flags " << c.manualFlags
            << " paper " << c.paper;
    }
}

TEST_F(OverlayTest, MissingFeederGoesAutomatic)
{
    OverlayFile f;
    f.Put32(132, 0x100);  // tray 2
    WriteForm(f);
    // Neither present nor installed, so tray 2 gives AutoSelect (7) instead of Feeder2 (3).
    pdev->dm.ext.aDevSlots[SLOT_FEEDER2].wFlags = 0;
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 7);

    // In MP-compatible mode tray 1 is tested against the Feeder2 slot.
    f.Put32(132, 0x1);
    WriteForm(f);
    pdev->dm.ext.aDevSlots[SLOT_FEEDER2].wFlags = DEVSLOT_INSTALLED;  // installed but not present
    SetPrinterDword(u"DEV_MPCOMPATIBLE", (0x8u << 16) | 8001u);
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 7);
    // Only the present bit is new; the file and the mode stay the same. Feeder1 has been present
    // since SetUp, so the 7 before and the 1 now both depend on the Feeder2 slot.
    pdev->dm.ext.aDevSlots[SLOT_FEEDER2].wFlags = DEVSLOT_INSTALLED | DEVSLOT_PRESENT;
    ApplyOverlayFileSettings(pdev, m_hPrinter, &pdev->dm, m_pModel);
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 1);
}

}  // namespace
