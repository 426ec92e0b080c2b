// The form-overlay head and its application: the head read only from a file
// long enough to hold it, and ApplyFormOverlay over (paper, output paper, tray)
// cases with their statuses.
#include "devmode_printer_fixture.h"

#include "form_overlay.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/paths.h"

namespace {

// Members are in the order the case tables list them, as aggregate initialisation needs. The last
// two have defaults, so a case names them only to test a wrong first line or a short file.
struct HeadSpec {
    DWORD paper;
    DWORD outPaper;
    DWORD tray;
    char orientation;
    BYTE margin;
    const char* firstLine = "ZEV TX-PLATEN Form Object\n";
    // Length of the file as finally written. It may be less than the last field's offset, since
    // WriteOverlay fills a full buffer first and cuts it afterwards.
    size_t fileSize = 256;
};

// Gives each test a devmode with the overlay on and pointing at C:\forms\FORM1.tq2. The file
// itself does not exist until the test calls WriteOverlay.
class OverlayTest : public DevmodePrinterTest {
protected:
    void SetUp() override
    {
        DevmodePrinterTest::SetUp();
        // The model goes in before Defaults() is taken below. A failed assertion in SetUp makes
        // the test framework skip the test body, so no test runs on a half-built fixture.
        ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt"));
        // The directory under the drive root is where the code under test finds C:\forms, so files
        // written here are read back through the Windows path.
        std::filesystem::create_directories(QuillDriveRoot() + "/forms");
        dm = Defaults();
        dm.ext.wOverlayFlags |= OVERLAY_ON;
        std::strcpy(dm.ext.szOverlayFolder, "C:\\forms");
        std::strcpy(dm.ext.szOverlayName, "FORM1");
    }

    // Writes C:\forms\<name>.tq2 with the head's fields at their offsets.
    void WriteOverlay(const HeadSpec& h, const char* name = "FORM1")
    {
        // At least 256 bytes whatever the case asks for, because the stores below reach offset 217
        // and would overrun a 40-byte buffer.
        std::string bytes(h.fileSize < 256 ? 256 : h.fileSize, '\0');
        std::memcpy(bytes.data(), h.firstLine, std::strlen(h.firstLine));
        // Stores a DWORD low byte first, whatever the host's byte order: 0x80000200 becomes 00 02
        // 00 80.
        auto put32 = [&](size_t off, DWORD v) {
            for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        put32(100, 0);
        put32(112, OVERLAYLANG_QRIXLEVEL2);
        put32(132, h.tray);
        put32(136, h.paper);
        // The orientation is written twice, 12 bytes after each paper code: 136 + 12 = 148 here
        // and 152 + 12 = 164 below.
        bytes[148] = h.orientation;
        put32(152, h.outPaper);
        bytes[164] = h.orientation;
        bytes[217] = static_cast<char>(h.margin);
        // Cutting comes last, so a short file holds the same leading bytes as a full one and
        // differs only in where it ends.
        bytes.resize(h.fileSize);
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the next read. Opening it for output also discards the previous case's contents.
        std::ofstream(QuillDriveRoot() + "/forms/" + name + ".tq2", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    DRVDEVMODE dm;
};

}  // namespace

TEST_F(OverlayTest, PaperOutputAndTrayCases)
{
    // The form and outPaper pointers are null for refused cases, while an empty outPaper means the
    // overlay applies and the output paper name must be empty.
    struct Case {
        HeadSpec head;
        WORD trayNumbering;
        DWORD status;
        const char16_t* form;
        const char16_t* outPaper;
        SHORT source;
        SHORT orientation;
        // Expected DXO_COMPATMARGIN. In the table a margin byte of 0x10 leaves it clear, while
        // 0x11 and 0x00 set it.
        bool compat;
    };
    // Equal paper codes give a plain form and no output paper; different ones give a conversion
    // form and its target, so 1024 with 512 is A3->A4. The output code 0x80000200 is 512 with the
    // top bit set, and that bit turns A4 into A4x2->A4.
    const Case cases[] = {
        {{512, 512, OVERLAYTRAY_1, OVERLAYORIENT_PORTRAIT, 0x10}, 0, 0, u"A4", u"", 1, 1, false},
        {{512, 0x80000200, OVERLAYTRAY_2, OVERLAYORIENT_LANDSCAPE, 0x11}, 0, 0, u"A4x2->A4", u"A4", 2, 2, true},
        {{1024, 512, OVERLAYTRAY_3, OVERLAYORIENT_PORTRAIT, 0x00}, 0, 0, u"A3->A4", u"A4", 3, 1, true},
        {{8192, 8192, OVERLAYTRAY_4, OVERLAYORIENT_LANDSCAPE, 0x10}, 0, 0, u"B4 (JIS)", u"", 256, 2, false},
        {{2, 2, OVERLAYTRAY_AUTO, OVERLAYORIENT_PORTRAIT, 0x10}, 0, 0, u"Letter", u"", 7, 1, false},
        // A postcard form takes the automatic source whatever its tray.
        {{1, 1, OVERLAYTRAY_1, OVERLAYORIENT_PORTRAIT, 0x10}, 0, 0, u"はがき", u"", 7, 1, false},
        // Tray 5 has no *InputSlot row here: the *DefaultInputSlot value stays.
        {{4096, 8192, OVERLAYTRAY_5, OVERLAYORIENT_PORTRAIT, 0x10}, 0, 0, u"B5->B4", u"B4 (JIS)", 7, 1, false},
        // The first further inlet: manual feed while Manual is installed and
        // the numbering is not shifted, else the MP slot.
        {{512, 512, OVERLAYTRAY_INLET1, OVERLAYORIENT_PORTRAIT, 0x10}, 0, 0, u"A4", u"", 4, 1, false},
        {{512, 512, OVERLAYTRAY_INLET1, OVERLAYORIENT_PORTRAIT, 0x10}, 0x8, 0, u"A4", u"", 11, 1, false},
        // The second further inlet: automatic, or manual feed when shifted.
        {{512, 512, OVERLAYTRAY_INLET2, OVERLAYORIENT_PORTRAIT, 0x10}, 0, 0, u"A4", u"", 7, 1, false},
        {{512, 512, OVERLAYTRAY_INLET2, OVERLAYORIENT_PORTRAIT, 0x10}, 0x8, 0, u"A4", u"", 4, 1, false},
        {{32, 512, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10}, 0, 0, u"LP->A4", u"A4", 1, 2, false},
        // Unsupported pairs, and a pair whose paper the model does not offer.
        {{16, 16, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10}, 0, OVERLAYSTATUS_BADPAPER, nullptr, nullptr, 0, 0, false},
        {{512, 2, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10}, 0, OVERLAYSTATUS_BADPAPER, nullptr, nullptr, 0, 0, false},
        {{256, 256, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10}, 0, OVERLAYSTATUS_BADPAPER, nullptr, nullptr, 0, 0, false},
        // Heads that are not the form-design product's.
        {{512, 512, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10, "ZEV TX-PLATEN Form Object\r\n"}, 0, OVERLAYSTATUS_BADTAG, nullptr,
         nullptr, 0, 0, false},
        {{512, 512, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10, "ZEV TX-PLATEN Form Objec\n"}, 0, OVERLAYSTATUS_BADTAG, nullptr, nullptr,
         0, 0, false},
        // A file shorter than the head is unreadable, never read past its end.
        {{512, 512, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10, "ZEV TX-PLATEN Form Object\n", 219}, 0, OVERLAYSTATUS_UNREADABLE, nullptr,
         nullptr, 0, 0, false},
        {{512, 512, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10, "ZEV TX-PLATEN Form Object\n", 220}, 0, 0, u"A4", u"", 1, 2, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": paper " + std::to_string(c.head.paper) + " output " +
                     std::to_string(c.head.outPaper) + " tray " + std::to_string(c.head.tray));
        WriteOverlay(c.head);
        // A fresh copy for each case, so nothing one overlay sets can make the next case pass.
        DRVDEVMODE d = dm;
        // A known starting source. Refused cases must leave it at 2, and the tray 5 case must move
        // it to 7, which shows that the default is really stored.
        d.dm.dmDefaultSource = 2;
        // Cleared first, so a set bit afterwards can only come from the call.
        d.ext.dwOptions &= ~DXO_COMPATMARGIN;
        const BOOL applied = ApplyFormOverlay(&d, m_hPrinter, m_pModel, c.trayNumbering);
        EXPECT_EQ(d.ext.dwOverlayStatus, c.status);
        EXPECT_EQ(applied, c.status == 0 ? TRUE : FALSE);
        if (c.status != 0) {
            // Paper, source and orientation stay as they were.
            EXPECT_EQ(std::u16string(d.dm.dmFormName), std::u16string(dm.dm.dmFormName));
            EXPECT_EQ(d.dm.dmDefaultSource, 2);
            EXPECT_EQ(d.dm.dmOrientation, dm.dm.dmOrientation);
            // Refused cases must stop here, since their null names cannot be passed to the
            // std::u16string constructors below.
            continue;
        }
        EXPECT_EQ(std::u16string(d.dm.dmFormName), std::u16string(c.form));
        EXPECT_EQ(std::u16string(d.ext.szOutPaperName), std::u16string(c.outPaper));
        EXPECT_EQ(d.dm.dmDefaultSource, c.source);
        EXPECT_EQ(d.dm.dmOrientation, c.orientation);
        EXPECT_EQ((d.ext.dwOptions & DXO_COMPATMARGIN) != 0, c.compat);
    }
}

TEST_F(OverlayTest, PaperFieldsComeFromTheSpoolerForms)
{
    WriteOverlay({512, 1024, OVERLAYTRAY_1, OVERLAYORIENT_PORTRAIT, 0x10});
    // The conversion form is registered with A4's size in thousandths of a millimetre. The devmode
    // counts tenths, so 210000 becomes 2100, while the output words must carry A3's own 2970 x
    // 4200.
    const DWORD a3 = AddSpoolerForm(u"A4->A3", 210000, 297000);
    ASSERT_TRUE(ApplyFormOverlay(&dm, m_hPrinter, m_pModel, 0));
    EXPECT_EQ(dm.dm.dmPaperSize, static_cast<SHORT>(a3));
    EXPECT_EQ(dm.dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dm.dmPaperLength, 2970);
    EXPECT_EQ(dm.ext.wOutPaperIndex, FormPosition(u"A3"));
    EXPECT_EQ(dm.ext.wOutPaperWidth, 2970);
    EXPECT_EQ(dm.ext.wOutPaperLength, 4200);

    // Without an output paper the three words are cleared.
    WriteOverlay({512, 512, OVERLAYTRAY_1, OVERLAYORIENT_PORTRAIT, 0x10});
    // Applied to the same devmode, which still holds the A3 output values from the first call, so
    // the zeros prove that they were cleared.
    ASSERT_TRUE(ApplyFormOverlay(&dm, m_hPrinter, m_pModel, 0));
    EXPECT_EQ(dm.ext.wOutPaperIndex, 0);
    EXPECT_EQ(dm.ext.wOutPaperWidth, 0);
    EXPECT_EQ(dm.ext.wOutPaperLength, 0);
    EXPECT_EQ(dm.dm.dmPaperSize, static_cast<SHORT>(FormPosition(u"A4")));
}

TEST_F(OverlayTest, StatusWithoutAFile)
{
    struct Case {
        const char* what;
        WORD flags;
        const char* folder;
        const char* name;
        DWORD status;
    };
    // With both fields empty the folder is reported, so it takes precedence over the name.
    const Case cases[] = {
        {"overlay off", 0x4, "C:\\forms", "FORM1", 0},
        {"no folder", 0x5, "", "FORM1", OVERLAYSTATUS_NOFOLDER},
        {"no folder, no name", 0x5, "", "", OVERLAYSTATUS_NOFOLDER},
        {"no name", 0x5, "C:\\forms", "", OVERLAYSTATUS_NONAME},
        {"missing file", 0x5, "C:\\forms", "NONE", OVERLAYSTATUS_UNREADABLE},
        {"device namespace folder", 0x5, "\\\\.\\C:\\forms", "FORM1", OVERLAYSTATUS_UNREADABLE},
    };
    // A valid FORM1 is in place, so the cases naming it do not get their status from a missing
    // file.
    WriteOverlay({512, 512, OVERLAYTRAY_1, OVERLAYORIENT_LANDSCAPE, 0x10});
    for (const Case& c : cases) {
        DRVDEVMODE d = dm;
        d.ext.wOverlayFlags = c.flags;
        // A value no case expects, so the overlay-off case passes only if the call writes 0.
        d.ext.dwOverlayStatus = 0x12345;
        std::strcpy(d.ext.szOverlayFolder, c.folder);
        std::strcpy(d.ext.szOverlayName, c.name);
        ApplyFormOverlay(&d, m_hPrinter, m_pModel, 0);
        EXPECT_EQ(d.ext.dwOverlayStatus, c.status) << c.what;
        EXPECT_EQ(d.dm.dmOrientation, dm.dm.dmOrientation) << c.what;
    }

    // A folder filled to its last byte by another application.
    DRVDEVMODE d = dm;
    // No terminator is left in the field, so reading it as a plain C string would run on into the
    // members behind it.
    std::memset(d.ext.szOverlayFolder, 'C', sizeof(d.ext.szOverlayFolder));
    ApplyFormOverlay(&d, m_hPrinter, m_pModel, 0);
    EXPECT_EQ(d.ext.dwOverlayStatus, static_cast<DWORD>(OVERLAYSTATUS_UNREADABLE)) << "unterminated folder";
}

TEST_F(OverlayTest, ReadHeaderNeedsAWholeHead)
{
    OVERLAYHEADER h;
    // 220 bytes is the shortest length accepted, as 219 is refused in the case table. The two
    // paper codes differ, so reading one in place of the other would show.
    WriteOverlay({512, 1024, OVERLAYTRAY_2, OVERLAYORIENT_LANDSCAPE, 0x10, "ZEV TX-PLATEN Form Object\n", 220});
    ASSERT_TRUE(ReadFormOverlayHeader(&h, "C:\\forms\\FORM1.tq2"));
    EXPECT_EQ(h.dwPaperCode, 512u);
    EXPECT_EQ(h.dwOutPaperCode, 1024u);
    EXPECT_EQ(h.dwTrayCode, static_cast<DWORD>(OVERLAYTRAY_2));
    EXPECT_EQ(h.bOrientation, OVERLAYORIENT_LANDSCAPE);
    EXPECT_EQ(h.bMarginFlag, 0x10);
    EXPECT_EQ(h.dwLanguage, static_cast<DWORD>(OVERLAYLANG_QRIXLEVEL2));

    // 40 bytes still hold the whole 26-byte first line but none of the fields from offset 100 on,
    // so a matching tag alone must not be enough.
    WriteOverlay({512, 1024, OVERLAYTRAY_2, OVERLAYORIENT_LANDSCAPE, 0x10, "ZEV TX-PLATEN Form Object\n", 40});
    EXPECT_FALSE(ReadFormOverlayHeader(&h, "C:\\forms\\FORM1.tq2")) << "40-byte file";
    EXPECT_FALSE(ReadFormOverlayHeader(&h, "C:\\forms\\NONE.tq2"));
    // 3 + 150 = 153 bytes, past the limit of 142.
    std::string longPath = "C:\\" + std::string(150, 'a');
    EXPECT_FALSE(ReadFormOverlayHeader(&h, longPath.c_str())) << "a path over 142 bytes";
}
