// Page setup: the paper command over trays, papers, orientations and the
// MP-compatible mode (with the examples' bytes), custom and long papers, the
// duplex command, and the page-setup block with its overlay end, long-paper
// resolution change and command mode.
#include "media_tables.h"
#include "page_setup.h"

#include "pjl_job_fixture.h"

namespace {

// K4A40 lists every tray: AutoSelect 7, Feeder1 1, Feeder2 3, Feeder3 2,
// Feeder4 256, Feeder5 11, MSF 257, Manual 4, ENV 5, MP 14, GroupA 281, GroupB 282.
class PageSetupTest : public JobStreamTest {
protected:
    std::string ModelName() const override { return "QVK4A40"; }

    // Sets a plain baseline: Feeder1, portrait, one-sided, 600 dpi, no N-up or overlay. The
    // feeders are present but not installed, which matters for Feeder2 because the MP-compatible
    // mode requires it installed; the manual feed and the duplex unit are installed.
    void SetUp() override
    {
        JobStreamTest::SetUp();
        DRVDEVMODE& dm = pdev->dm;
        dm.ext.dwFeatures = 0;
        dm.ext.dwOptions = 0;
        dm.ext.wOverlayFlags = 0;
        dm.ext.wNup = 1;
        dm.ext.dwPaperDetail = 0;
        dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        dm.dm.dmDuplex = DMDUP_SIMPLEX;
        dm.dm.dmDefaultSource = 1;
        dm.dm.dmPrintQuality = 600;
        for (DWORD i = SLOT_FEEDER1; i <= SLOT_FEEDER5; ++i) dm.ext.aDevSlots[i].wFlags = DEVSLOT_PRESENT;
        dm.ext.aDevSlots[SLOT_MANUAL].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
        dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
    }

    // The page settings being built, as page control fills them.
    void FillCurrent()
    {
        PAGESETTINGS& ps = pdev->psCur;
        ps.wPaperCode = static_cast<WORD>(pdev->prSheet.dwPaperCode);
        ps.sizPaper = pdev->prSheet.sizPaper;
        ps.wOrientation = static_cast<WORD>(pdev->dm.dm.dmOrientation);
        ps.wSource = static_cast<WORD>(pdev->dm.dm.dmDefaultSource);
        ps.wDuplex = static_cast<WORD>(pdev->dm.dm.dmDuplex);
        ps.bBinding = (pdev->dm.ext.dwFeatures & DXF_BINDING) ? 1 : 0;
        ps.wNup = pdev->dm.ext.wNup;
        ps.wResolution = static_cast<WORD>(pdev->dm.dm.dmPrintQuality);
    }
    // What page control does after a page setup.
    void Sent() { pdev->psLast = pdev->psCur; }

    // The paper comes from pdev->prSheet, so SetSheet has to be called first. Output() hands back
    // what was written since it was last read, so each call returns its own bytes alone.
    std::string PaperCommand(WORD source, WORD orientCode)
    {
        SendPaperSelect(pdev, m_pModel, source, &pdev->prSheet, orientCode);
        return Text(Output());
    }

    // The high word holds the flags and the low word must be 8001 for them to count. Switching the
    // mode off clears the flags but leaves Feeder2 installed, since the slot bit is set here and
    // not removed.
    void SetMpCompatible(bool on, bool feeder2Installed = true)
    {
        SetPrinterDword(u"DEV_MPCOMPATIBLE", on ? ((0x8u << 16) | 8001u) : 8001u);
        if (feeder2Installed) pdev->dm.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
    }
};

TEST_F(PageSetupTest, ExamplesByteForByte)
{
    // 1C 66 opens the command, 50 is the letter P for portrait and 4C is L for landscape. A named
    // tray shares one command with the paper, while the automatic choice sends a command for C0
    // and then a second one for the paper.
    EXPECT_EQ(Hex(Bytes(PaperCommand(1, 1))), "1C 66 50 43 31 41 34 2E") << "A4 portrait from FEEDER1";
    EXPECT_EQ(Hex(Bytes(PaperCommand(7, 2))), "1C 66 4C 43 30 2E 1C 66 4C 41 34 2E") << "A4 landscape, automatic";
    SetSheet(124, 100000, 200000);
    const std::string custom = PaperCommand(7, 1);
    // Nine bytes take in the whole C0 command, six bytes, and the opening three of the paper
    // command. The rest is plain text, with 100000 micrometres sent as 1000 tenths of a
    // millimetre.
    EXPECT_EQ(Hex(Bytes(custom.substr(0, 9))), "1C 66 50 43 30 2E 1C 66 50");
    EXPECT_EQ(custom.substr(9), "UNDF,1000,2000,1/10,m.") << "100 x 200 mm custom paper, automatic, portrait";
}

TEST_F(PageSetupTest, TrayPaperOrientationAndMpMode)
{
    struct Case {
        bool mp;
        WORD source;
        DWORD code;
        WORD orient;
        const char* expected;
        const char* tray;  // as the decoder reads it from the (last) paper command
    };
    // The literals are split after \x1C because a hex escape runs on over every hex digit, and the
    // f that follows would be read as part of it.
    const Case cases[] = {
        {false, 7, 101, 1, "\x1C" "fPC0.\x1C" "fPA4.", ""},
        {false, 7, 100, 2, "\x1C" "fLC0.\x1C" "fLA3.", ""},
        {false, 1, 101, 1, "\x1C" "fPC1A4.", "C1"},
        {false, 3, 103, 2, "\x1C" "fLC2B4.", "C2"},
        {false, 2, 100, 1, "\x1C" "fPC3A3.", "C3"},
        {false, 256, 105, 1, "\x1C" "fPC4LT.", "C4"},
        {false, 11, 102, 2, "\x1C" "fLC5A5.", "C5"},
        {false, 4, 106, 1, "\x1C" "fPM0PC.", "M0"},
        {false, 14, 104, 1, "\x1C" "fPMPB5.", "MP"},
        {false, 281, 101, 1, "\x1C" "fPGAA4.", "GA"},
        {false, 282, 101, 2, "\x1C" "fLGBA4.", "GB"},
        {false, 257, 101, 1, "\x1C" "fPA4.", ""},  // MSF has no word
        {false, 5, 101, 1, "\x1C" "fPA4.", ""},    // nor ENV
        {false, 999, 101, 1, "\x1C" "fPC0.\x1C" "fPA4.", ""},  // unknown source: the default slot
        {true, 7, 101, 1, "\x1C" "fPC0.\x1C" "fPA4.", ""},
        {true, 1, 101, 1, "\x1C" "fPC2A4.", "C2"},
        {true, 3, 111, 1, "\x1C" "fPC3A4A3.", "C3"},
        {true, 2, 101, 2, "\x1C" "fLC4A4.", "C4"},
        {true, 256, 101, 1, "\x1C" "fPC5A4.", "C5"},
        {true, 11, 101, 1, "\x1C" "fPC5A4.", "C5"},
        {true, 4, 101, 1, "\x1C" "fPM0A4.", "M0"},
        {true, 14, 101, 1, "\x1C" "fPC1A4.", "C1"},
        {true, 281, 101, 1, "\x1C" "fPA4.", ""},
        {true, 282, 101, 1, "\x1C" "fPA4.", ""},
    };
    // In MP mode source 14 takes C1 and the feeders move up by one, so Feeder1 becomes C2. Feeder4
    // and Feeder5 then share C5, and the two groups have no word.
    for (const Case& c : cases) {
        SetMpCompatible(c.mp);
        SetSheet(c.code);
        const std::string out = PaperCommand(c.source, c.orient);
        const std::string label = std::string(c.mp ? "MP mode, " : "") + "source " + std::to_string(c.source) +
                                  " code " + std::to_string(c.code) + " orientation " + std::to_string(c.orient);
        EXPECT_EQ(out, c.expected) << label;
        const QrixStream s = QrixDecode(Bytes(out));
        ASSERT_TRUE(s.ok()) << label << ": " << s.ErrorText();
        const auto all = s.FindAll("PaperSelect");
        ASSERT_FALSE(all.empty()) << label;
        // The last command is the one that names the paper. For the automatic tray it follows the
        // C0 command and carries no tray, so the expected tray is empty there.
        QrixPaperSelect ps;
        ASSERT_TRUE(QrixParsePaperSelect(all.back()->text, &ps)) << label;
        EXPECT_EQ(ps.tray, c.tray) << label;
        EXPECT_EQ(ps.orientation, c.orient == 2 ? kQrixLandscape : kQrixPortrait) << label;
    }
}

TEST_F(PageSetupTest, MpModeNeedsItsTagAndFeeder2)
{
    // Written directly instead of through SetMpCompatible, which would also install Feeder2 and
    // hide the condition tested here.
    SetPrinterDword(u"DEV_MPCOMPATIBLE", (0x8u << 16) | 8001u);
    EXPECT_EQ(GetMpFlags(m_hPrinter, &pdev->dm), 0u) << "Feeder2 is not installed";
    EXPECT_EQ(PaperCommand(1, 1), "\x1C" "fPC1A4.");
    pdev->dm.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
    EXPECT_EQ(GetMpFlags(m_hPrinter, &pdev->dm), 0x8u);
    EXPECT_EQ(PaperCommand(1, 1), "\x1C" "fPC2A4.");
    SetPrinterDword(u"DEV_MPCOMPATIBLE", (0x8u << 16) | 8000u);
    EXPECT_EQ(GetMpFlags(m_hPrinter, &pdev->dm), 0u) << "the low word must be 8001";
    SetPrinterDword(u"DEV_MPCOMPATIBLE", (0x3u << 16) | 8001u);
    // The flags come back as stored. 0x3 lacks the 0x8 bit that renumbers the trays, so Feeder1
    // stays C1 below although the tag and Feeder2 are in order.
    EXPECT_EQ(GetMpFlags(m_hPrinter, &pdev->dm), 0x3u);
    EXPECT_EQ(PaperCommand(1, 1), "\x1C" "fPC1A4.");
}

TEST_F(PageSetupTest, ManualWithoutItsSlotGoesAutomatic)
{
    pdev->dm.ext.aDevSlots[SLOT_MANUAL].wFlags = 0;
    EXPECT_EQ(PaperCommand(4, 1), "\x1C" "fPC0.\x1C" "fPA4.");
}

// A custom size the asked tray cannot take goes to the automatic tray as UNDF with its size,
// instead of failing. The limits show in pairs: source 14 takes a length of 432 mm but not 433,
// and Feeder1 passes on a 140 mm length.
TEST_F(PageSetupTest, CustomAndLongPapers)
{
    struct Case {
        WORD source;
        DWORD code, cx, cy;
        WORD orient;
        const char* expected;
    };
    const Case cases[] = {
        // 70 mm across is too narrow for a feeder: the automatic tray takes it.
        {3, 124, 70000, 200000, 1, "\x1C" "fPC0.\x1C" "fPUNDF,700,2000,1/10,m."},
        {3, 124, 100000, 200000, 1, "\x1C" "fPC2,1000,2000,1/10,m."},
        {14, 124, 297000, 432000, 1, "\x1C" "fPMP,2970,4320,1/10,m."},
        {14, 124, 297000, 433000, 1, "\x1C" "fPC0.\x1C" "fPUNDF,2970,4330,1/10,m."},
        {1, 124, 100000, 140000, 1, "\x1C" "fPC0.\x1C" "fPUNDF,1000,1400,1/10,m."},
        // Landscape: across is the length; the size goes length first.
        {1, 124, 300000, 200000, 2, "\x1C" "fLC1,2000,3000,1/10,m."},
        {1, 124, 200000, 300000, 2, "\x1C" "fLC0.\x1C" "fLUNDF,3000,2000,1/10,m."},
        // The manual feed takes any custom size.
        {4, 124, 70000, 100000, 1, "\x1C" "fPM0,700,1000,1/10,m."},
        // Long paper keeps its tray and sends its size.
        {1, 123, 297000, 900000, 1, "\x1C" "fPC1,2970,9000,1/10,m."},
        // The envelope is fed the other way: its letter and its size test are reversed.
        {7, 108, 105000, 235000, 1, "\x1C" "fLC0.\x1C" "fL,2350,1050,1/10,m."},
        {7, 108, 105000, 235000, 2, "\x1C" "fPC0.\x1C" "fP,1050,2350,1/10,m."},
        // The turned envelope is the same sheet, landscape-shaped: it sends its
        // size too (the paper word "," alone would leave the command open), with
        // the envelope's letter and size test. Its orientation code comes
        // inverted from the page setup: 2 for a portrait page.
        {7, 141, 235000, 105000, 2, "\x1C" "fPC0.\x1C" "fP,2350,1050,1/10,m."},
        {7, 141, 105000, 235000, 1, "\x1C" "fLC0.\x1C" "fL,2350,1050,1/10,m."},
    };
    // The tray test follows the side that lies across. In landscape that is cy, so 300 x 200 mm
    // stays in Feeder1 with 200 across, while 200 x 300 mm has 300 across and goes automatic.
    for (const Case& c : cases) {
        SetSheet(c.code, c.cx, c.cy);
        const std::string out = PaperCommand(c.source, c.orient);
        EXPECT_EQ(out, c.expected) << "source " << c.source << " code " << c.code << " " << c.cx << " x " << c.cy
                                   << " orientation " << c.orient;
        const QrixStream s = QrixDecode(Bytes(out));
        ASSERT_TRUE(s.ok()) << s.ErrorText();
        const QrixCommand* last = s.FindAll("PaperSelect").back();
        QrixPaperSelect ps;
        ASSERT_TRUE(QrixParsePaperSelect(last->text, &ps)) << last->text;
        // None of these rows sends a paper name that stands by itself. The decoder reports a paper
        // given by its size as a comma, with or without UNDF in front.
        EXPECT_EQ(ps.paper, ",") << out;
    }
}

// With paper sort on, the automatic source sends no C0 command either. The custom paper then has
// no UNDF, which appears only together with the automatic tray.
TEST_F(PageSetupTest, PaperSortLeavesOutTheTray)
{
    pdev->dm.ext.dwFeatures = DXF_PAPERSORT;
    EXPECT_EQ(PaperCommand(1, 1), "\x1C" "fPA4.");
    EXPECT_EQ(PaperCommand(7, 2), "\x1C" "fLA4.");
    SetSheet(124, 100000, 200000);
    EXPECT_EQ(PaperCommand(7, 1), "\x1C" "fP,1000,2000,1/10,m.");
}

TEST_F(PageSetupTest, PaperWords)
{
    // The entry for a code is at code - 100, so 100 is A3 and 141 the last comma. Most words carry
    // their own closing full stop; the bare comma leaves the command open for the size that must
    // follow.
    const char* words[] = {"A3.",   "A4.",   "A5.",   "B4.",   "B5.",   "LT.",   "PC.",   "UPPC.", ",",
                           "A3A4.", "A3B4.", "A4A3.", "UPA4.", "A4B4.", "A4B5.", "B4A3.", "B4A4.", "B4B5.",
                           "B5A4.", "B5B4.", "UPB5.", "LPA4.", "LPB4.", ",",     ",",     "A3.",   "A3.",
                           "A4.",   "A4.",   "A4.",   "A5.",   "A5.",   "B4.",   "B5.",   "B5.",   "LT.",
                           "LT.",   "LT.",   "LT.",   "PC.",   "UPPC.", ","};
    for (DWORD code = 100; code <= 141; ++code) {
        const LPCSTR word = GetPaperWord(code, 4);
        ASSERT_NE(word, nullptr) << "code " << code;
        EXPECT_STREQ(word, words[code - 100]) << "code " << code;
        // Codes from 125 up exist for model version 4. An older version gets null for them, while
        // the codes below 125 give the same word in both.
        if (code >= 125) {
            EXPECT_EQ(GetPaperWord(code, 3), nullptr) << "code " << code << " before *Version 4";
        } else {
            EXPECT_STREQ(GetPaperWord(code, 3), words[code - 100]) << "code " << code;
        }
    }
    EXPECT_EQ(GetPaperWord(99, 4), nullptr);
    EXPECT_EQ(GetPaperWord(142, 4), nullptr);
    SetSheet(142);
    EXPECT_EQ(PaperCommand(1, 1), "\x1C" "fPC1") << "a paper without a word adds nothing";
}

TEST_F(PageSetupTest, TrayWordsAndNames)
{
    EXPECT_EQ(GetTrayOfName(u"AutoSelect"), static_cast<DWORD>(TRAY_AUTO));
    EXPECT_EQ(GetTrayOfName(u"FEEDERAUTO"), static_cast<DWORD>(TRAY_AUTO));
    EXPECT_EQ(GetTrayOfName(u"Feeder3"), static_cast<DWORD>(TRAY_FEEDER3));
    EXPECT_EQ(GetTrayOfName(u"GroupB"), static_cast<DWORD>(TRAY_GROUPB));
    EXPECT_EQ(GetTrayOfName(u"MSF"), static_cast<DWORD>(TRAY_OTHER));
    // The name has to match as a whole: "Feeder" without a number is not taken for one of the
    // feeders. The same result for MSF is why source 257 sends a paper command without a tray.
    EXPECT_EQ(GetTrayOfName(u"Feeder"), static_cast<DWORD>(TRAY_OTHER));
    // The second argument selects the MP-compatible words, where the groups have none. Null means
    // that the tray part is left out of the command.
    EXPECT_EQ(GetTrayWord(TRAY_GROUPA, TRUE), nullptr);
    EXPECT_EQ(GetTrayWord(TRAY_OTHER, FALSE), nullptr);
}

TEST_F(PageSetupTest, DuplexForms)
{
    struct Case {
        SHORT duplex;
        bool binding;
        SHORT orient;
        DWORD paperDetail;
        const char* expected;
    };
    // 1C 27 opens the command; 53 is S for one side and 42 is B for both. Then comes F, or B with
    // the binding flag, and the edge: 33 for duplex 2 and 32 for duplex 3. Without a known
    // orientation or duplex value the edge is dropped and the final 0 stays.
    const Case cases[] = {
        {1, false, 1, 0, "1C 27 53 2E"},
        {1, true, 1, 0, "1C 27 53 2E"},  // simplex with the binding flag stays one-sided
        {2, false, 1, 0, "1C 27 42 2C 46 2C 33 2C 30 2E"},
        {2, true, 1, 0, "1C 27 42 2C 42 2C 33 2C 30 2E"},
        {3, false, 2, 0, "1C 27 42 2C 46 2C 32 2C 30 2E"},
        {3, true, 1, 0, "1C 27 42 2C 42 2C 32 2C 30 2E"},
        {2, false, 0, 0, "1C 27 42 2C 46 2C 30 2E"},  // no orientation: no edge
        {4, true, 1, 0, "1C 27 42 2C 42 2C 30 2E"},
        {2, true, 1, 1, "1C 27 53 2E"},  // a paper-detail choice forces one side
        {3, false, 2, 0x10000, "1C 27 42 2C 46 2C 32 2C 30 2E"},  // only the low word counts
    };
    for (const Case& c : cases) {
        pdev->dm.dm.dmDuplex = c.duplex;
        pdev->dm.dm.dmOrientation = c.orient;
        pdev->dm.ext.dwFeatures = c.binding ? DXF_BINDING : 0;
        pdev->dm.ext.dwPaperDetail = c.paperDetail;
        SendDuplexMode(pdev);
        const std::vector<uint8_t> out = Output();
        const std::string label = "duplex " + std::to_string(c.duplex) + (c.binding ? " binding" : "") +
                                  " orientation " + std::to_string(c.orient) + " detail " +
                                  std::to_string(c.paperDetail);
        EXPECT_EQ(Hex(out), c.expected) << label;
        const QrixStream s = QrixDecode(out);
        ASSERT_TRUE(s.ok()) << label << ": " << s.ErrorText();
        ASSERT_EQ(s.commands.size(), 1u) << label;
        // Character 6 is the first digit of the third byte. 53 therefore stands for the one-sided
        // form, and 42 for the two-sided one.
        EXPECT_EQ(s.commands[0].name, c.expected[6] == '5' ? "OneSided" : "Duplex") << label;
    }
}

TEST_F(PageSetupTest, FirstSetupSendsPaperAndDuplex)
{
    FillCurrent();
    ASSERT_TRUE(WritePageSetup(pdev));
    EXPECT_EQ(Text(Output()), "\x1C" "fPC1A4.\x1C'S.") << "already in command mode: no FS Z";
    EXPECT_EQ(pdev->wCurOrient, DMORIENT_PORTRAIT);
    Sent();

    // The same settings again: nothing to send.
    FillCurrent();
    ASSERT_TRUE(WritePageSetup(pdev));
    EXPECT_EQ(Text(Output()), "");

    // Out of command mode, with a sub-mode owed, the block opens with FS R and FS Z.
    pdev->dwDevState = (pdev->dwDevState & ~PDEVSTATE_COMMANDMODE) | PDEVSTATE_SUBMODE;
    // Any nonzero rectangle will do: it makes the clearing visible when its right edge is read
    // back as 0.
    pdev->clip.rclClipSent = RECTL{1, 2, 3, 4};
    pdev->dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    FillCurrent();
    ASSERT_TRUE(WritePageSetup(pdev));
    const std::vector<uint8_t> out = Output();
    // The sub-mode is closed before command mode is entered, and the paper command comes last.
    // Only the orientation changed, so no duplex command follows.
    EXPECT_EQ(Text(out), "\x1CR\x1CZ\x1C" "fLC1A4.");
    const QrixStream s = QrixDecode(out);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"CloseSubMode", "EnterCommandMode", "PaperSelect"}));
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_COMMANDMODE);
    // Both state bits must follow the bytes sent; a stale one would open the next block with the
    // wrong commands.
    EXPECT_FALSE(pdev->dwDevState & PDEVSTATE_SUBMODE);
    EXPECT_EQ(pdev->clip.rclClipSent.right, 0) << "the clip rectangle must be sent again";
    EXPECT_EQ(pdev->wCurOrient, DMORIENT_LANDSCAPE);
}

TEST_F(PageSetupTest, WhatMakesAPaperCommand)
{
    FillCurrent();
    Sent();
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(PDEV*);
        const char* expected;
    };
    // Each row changes one thing from the A4 portrait baseline, except the landscape 2-up. 2-up
    // reverses the letter, which gives L in portrait and P in landscape, and the turned code 129
    // reverses it as well. Duplex and binding bring their own command without repeating the paper.
    const Case cases[] = {
        {"source", [](PDEV* p) { p->dm.dm.dmDefaultSource = 3; }, "\x1C" "fPC2A4."},
        {"paper", [](PDEV* p) { p->prSheet.dwPaperCode = 100; }, "\x1C" "fPC1A3."},
        {"2-up turns the cell", [](PDEV* p) { p->dm.ext.wNup = 2; }, "\x1C" "fLC1A4."},
        {"2-up in landscape", [](PDEV* p) { p->dm.ext.wNup = 2; p->dm.dm.dmOrientation = 2; }, "\x1C" "fPC1A4."},
        {"4-up", [](PDEV* p) { p->dm.ext.wNup = 4; }, "\x1C" "fPC1A4."},
        {"the turned A4 of the later models", [](PDEV* p) { p->prSheet.dwPaperCode = 129; }, "\x1C" "fLC1A4."},
        {"custom size", [](PDEV* p) { p->prSheet.dwPaperCode = 124; p->prSheet.sizPaper = {100000, 200000}; },
         "\x1C" "fPC1,1000,2000,1/10,m."},
        {"resolution only", [](PDEV* p) { p->dm.dm.dmPrintQuality = 300; }, ""},
        {"duplex only", [](PDEV* p) { p->dm.dm.dmDuplex = 2; }, "\x1C'B,F,3,0."},
        {"binding only", [](PDEV* p) { p->dm.ext.dwFeatures = DXF_BINDING; }, "\x1C'S."},
    };
    const DRVDEVMODE base = pdev->dm;
    const PAPERRECORD sheet = pdev->prSheet;
    for (const Case& c : cases) {
        // Starts every row from the same settings, so that changes do not add up from row to row.
        // The baseline is recorded as sent before the change is made, which leaves that change as
        // the only difference.
        pdev->dm = base;
        pdev->prSheet = sheet;
        FillCurrent();
        Sent();
        c.change(pdev);
        FillCurrent();
        ASSERT_TRUE(WritePageSetup(pdev));
        EXPECT_EQ(Text(Output()), c.expected) << c.what;
    }
    // A custom paper whose size alone changes is sent again.
    pdev->dm = base;
    SetSheet(124, 100000, 200000);
    FillCurrent();
    Sent();
    // The paper code stays 124, so the comparison has to include the size. The 110000 micrometres
    // appear as 1100 in the command.
    pdev->prSheet.sizPaper = {110000, 200000};
    FillCurrent();
    WritePageSetup(pdev);
    EXPECT_EQ(Text(Output()), "\x1C" "fPC1,1100,2000,1/10,m.");
}

// The duplex slot is present but not installed, so asking for duplex 2 sends nothing about sides,
// not even the one-sided command that a first setup normally contains.
TEST_F(PageSetupTest, DuplexNeedsItsUnit)
{
    pdev->dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = DEVSLOT_PRESENT;
    pdev->dm.dm.dmDuplex = 2;
    FillCurrent();
    WritePageSetup(pdev);
    EXPECT_EQ(Text(Output()), "\x1C" "fPC1A4.");
}

TEST_F(PageSetupTest, OverlayEndWhenOverlayPrintingStops)
{
    FillCurrent();
    Sent();
    // Overlay printing is off in the flags, but the job's state says that it was started, and this
    // mismatch triggers the end sequence. Nothing else changed, so the output is that sequence
    // alone.
    pdev->psCur.bOverlayStarted = 1;
    WritePageSetup(pdev);
    std::vector<uint8_t> out = Output();
    EXPECT_EQ(Text(out), "\x1Cu2,1,E.\x1B" "c8\x1C" "05F2-02");
    QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"FS u", "Reset", "FS nn"}));
    EXPECT_EQ(s.commands[0].text, "2,1,E");
    EXPECT_EQ(s.commands[2].text, "F2-02");
    EXPECT_EQ(pdev->psCur.bOverlayStarted, 0u);

    // The previous setup cleared the marker, so it is set again for the second variant. Only the
    // last part depends on the font option, F2-00 instead of F2-02.
    pdev->psCur.bOverlayStarted = 1;
    pdev->dm.ext.dwOptions = DXO_JIS78FONT;
    WritePageSetup(pdev);
    EXPECT_EQ(Text(Output()), "\x1Cu2,1,E.\x1B" "c8\x1C" "05F2-00");
}

TEST_F(PageSetupTest, LongPaperResolutionChange)
{
    // Pretends that the last page was long paper at 600 dpi, while the new one is A4 at 1200. The
    // change of resolution is sent only if one of the two papers is long.
    pdev->psLast.wResolution = 600;
    pdev->psLast.wPaperCode = 123;
    pdev->dm.dm.dmPrintQuality = 1200;
    SetSheet(101);
    // Arbitrary values that differ from the starting ones, so the checks below can tell that the
    // download state was really reset and not merely unused.
    pdev->glyphs.wNextGlyphCode = 77;
    pdev->glyphs.wDownloadFontId = 0xF003;
    pdev->glyphs.cbGlyphMemFree = 5;
    pdev->dwDevState |= PDEVSTATE_GLYPHDEFINED;
    FillCurrent();
    // Brings the remaining fields of psLast into line with psCur, which leaves the paper and the
    // resolution as the differences under test.
    pdev->psLast.wSource = pdev->psCur.wSource;
    pdev->psLast.wOrientation = pdev->psCur.wOrientation;
    pdev->psLast.wNup = pdev->psCur.wNup;
    pdev->psLast.wDuplex = pdev->psCur.wDuplex;
    WritePageSetup(pdev);
    const std::vector<uint8_t> out = Output();
    static const char kExpected[] = "\x1C&1200.\x1C" "d240.\x1CY\xBC\x21\x00\x00\x1CZ\x1C" "fPC1A4.";
    // The reset contains zero bytes, so the length comes from sizeof less the closing NUL; a plain
    // C string would stop at the first zero.
    EXPECT_EQ(Hex(out), Hex(Bytes(std::string(kExpected, sizeof(kExpected) - 1))));
    const QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    // The download reset goes out between leaving and re-entering command mode, and the paper
    // command needs that mode again. FS Z is therefore sent even though the block began in command
    // mode.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Resolution", "Units", "LeaveCommandMode", "ResetDownload",
                                                   "EnterCommandMode", "PaperSelect"}));
    // The printer has dropped its downloaded glyphs, so the counters must start over with it.
    // Keeping the old ones would refer to glyphs that are no longer there.
    EXPECT_EQ(pdev->glyphs.wNextGlyphCode, 0);
    EXPECT_EQ(pdev->glyphs.wDownloadFontId, DOWNLOAD_FONT_FIRST);
    EXPECT_EQ(pdev->glyphs.cbGlyphMemFree, 4000 - DOWNLOAD_FONT_COST);
    EXPECT_FALSE(pdev->dwDevState & PDEVSTATE_GLYPHDEFINED);
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_COMMANDMODE);

    // Back to 600 dpi onto long paper.
    Sent();
    pdev->dm.dm.dmPrintQuality = 600;
    SetSheet(123, 297000, 900000);
    FillCurrent();
    WritePageSetup(pdev);
    const QrixStream back = DecodeOutput();
    ASSERT_NE(back.Find("Resolution"), nullptr);
    EXPECT_EQ(back.Find("Resolution")->Int(0), 600);
    ASSERT_NE(back.Find("ResetDownload"), nullptr);

    // 600 to 1200 dpi on other papers: no change of resolution here.
    Sent();
    pdev->dm.dm.dmPrintQuality = 1200;
    SetSheet(101);
    // Sent() has just recorded the long paper, code 123, so the last code is replaced by hand. Now
    // neither page is long, and the step from 600 to 1200 dpi alone sends no Resolution command.
    pdev->psLast.wPaperCode = 101;
    FillCurrent();
    WritePageSetup(pdev);
    EXPECT_EQ(DecodeOutput().Find("Resolution"), nullptr);
}

TEST_F(PageSetupTest, CoverPageSetupTakesTheGivenSource)
{
    SetSheet(129);  // a turned paper: the cover keeps the plain orientation code
    FillCurrent();
    Sent();
    // The last settings equal the current ones here, and still the paper command goes out. Source
    // 2 gives C3 in place of the job's own Feeder1, and the letter stays P where WritePageSetup
    // would turn it to L for code 129.
    ASSERT_TRUE(WriteCoverPageSetup(pdev, 2));
    EXPECT_EQ(Text(Output()), "\x1C" "fPC3A4.") << "the paper command is always sent";
    pdev->dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    pdev->dm.dm.dmDuplex = 3;
    FillCurrent();
    // The duplex command, unlike the paper command, depends on a change: it was missing from the
    // first cover and appears now that duplex went from 1 to 3.
    ASSERT_TRUE(WriteCoverPageSetup(pdev, 7));
    EXPECT_EQ(Text(Output()), "\x1C" "fLC0.\x1C" "fLA4.\x1C'B,F,2,0.");
    EXPECT_EQ(pdev->wCurOrient, DMORIENT_LANDSCAPE);
}

}  // namespace
