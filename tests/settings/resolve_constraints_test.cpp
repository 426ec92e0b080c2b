// ResolveDevmodeConstraints on an installed printer with the fixture model:
// the form and output paper from the spooler, conversion forms, derived output
// papers and zoom, long paper, N-up, sources by installed trays, output choice,
// duplex and feature bits; each case as the resolver's rules state it.
#include "devmode_printer_fixture.h"

#include "constraints.h"
#include "device_info.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

class ResolveTest : public DevmodePrinterTest {
protected:
    void SetUp() override {
        DevmodePrinterTest::SetUp();
        ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt"));
        dm = Defaults();
    }

    void Resolve(const DEVICEINFO* pInfo = nullptr) { ResolveDevmodeConstraints(&dm, pInfo, m_hPrinter, m_pModel); }

    static void SetText(WCHAR* field, const char16_t* text) {
        std::u16string t = text;
        std::memcpy(field, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
    }

    void SetForm(const char16_t* name) { SetText(dm.dm.dmFormName, name); }
    void SetOutPaper(const char16_t* name) {
        SetText(dm.ext.szOutPaperName, name);
        dm.ext.wOutPaperIndex = 1;
    }

    DRVDEVMODE dm;
    DEVICEINFO info = {};
};

}  // namespace

TEST_F(ResolveTest, FormTakesItsSpoolerPositionAndSize) {
    SetForm(u"A3");
    dm.dm.dmPaperSize = 1;
    dm.dm.dmPaperWidth = 1;
    Resolve();
    EXPECT_EQ(dm.dm.dmPaperSize, static_cast<SHORT>(FormPosition(u"A3")));
    EXPECT_EQ(dm.dm.dmPaperWidth, 2970);
    EXPECT_EQ(dm.dm.dmPaperLength, 4200);
}

TEST_F(ResolveTest, UnknownFormBecomesTheDefaultForm) {
    SetForm(u"No Such Form");
    Resolve();
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"A4");
    EXPECT_EQ(dm.dm.dmPaperSize, static_cast<SHORT>(FormPosition(u"A4")));
    EXPECT_EQ(dm.dm.dmPaperWidth, 2100);

    // An unknown output paper becomes the default form too.
    SetOutPaper(u"No Such Paper");
    Resolve();
    EXPECT_EQ(std::u16string(dm.ext.szOutPaperName), u"A4");
    EXPECT_EQ(dm.ext.wOutPaperIndex, FormPosition(u"A4"));
    EXPECT_EQ(dm.ext.wOutPaperLength, 2970);
}

class ResolveModelTest : public DevmodePrinterTest {};

TEST_F(ResolveModelTest, DefaultFormMissingFromTheSpoolerGivesPosition9) {
    // A model whose *DefaultForm the spooler does not have either.
    ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt", {{"*DefaultForm \"A4\"", "*DefaultForm \"Model Form\""}}));
    DRVDEVMODE dm = Defaults();
    std::memcpy(dm.dm.dmFormName, u"No Such Form", 26);
    dm.dm.dmPaperSize = 3;
    ResolveDevmodeConstraints(&dm, nullptr, m_hPrinter, m_pModel);
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"Model Form");
    EXPECT_EQ(dm.dm.dmPaperSize, 9);
    EXPECT_EQ(dm.dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dm.dmPaperLength, 2970);
}

TEST_F(ResolveTest, ListedConversionFormClearsFreeZoomAndNup) {
    AddSpoolerForm(u"A4->A3", 210000, 297000);
    SetForm(u"A4->A3");
    dm.ext.dwFeatures |= DXF_MANUALZOOM | DXF_USEROUTPAPER | DXF_NUPFRAME;
    dm.ext.wNup = 4;
    dm.ext.wNupFrame = 2;
    dm.ext.wNupOrder = 3;
    Resolve();
    EXPECT_NE(dm.ext.dwOptions & DXO_CONVERSIONFORM, 0u);
    EXPECT_EQ(dm.ext.dwFeatures & (DXF_MANUALZOOM | DXF_USEROUTPAPER | DXF_NUPFRAME), 0u);
    EXPECT_EQ(dm.ext.wNup, 1);
    EXPECT_EQ(dm.ext.wNupFrame, 0);
    EXPECT_EQ(dm.ext.wNupOrder, 0);

    // A conversion name the model does not list is not a conversion form.
    AddSpoolerForm(u"B4->A3", 257000, 364000);
    dm = Defaults();
    dm.ext.dwOptions |= DXO_CONVERSIONFORM;
    SetForm(u"B4->A3");
    Resolve();
    EXPECT_EQ(dm.ext.dwOptions & DXO_CONVERSIONFORM, 0u);
}

TEST_F(ResolveTest, LargeCustomFormPrintsOnTheDefaultForm) {
    AddSpoolerForm(u"Big", 300000, 450000);
    SetForm(u"Big");
    Resolve();
    EXPECT_EQ(std::u16string(dm.ext.szOutPaperName), u"A4");
    EXPECT_EQ(dm.ext.wOutPaperIndex, FormPosition(u"A4"));
    // Form: 5 mm margins, 290 x 440 mm -> 2741 x 4158 (240 dpi, rounded up).
    // A4 row: 202 x 289 mm -> 1909 x 2731. Zoom min(2731*100/4158, 1909*100/2741) = 65.
    EXPECT_EQ(dm.ext.wZoom, 65);
}

// The derivation looks at the form, not at an output paper left from an
// earlier choice: the long paper prints as itself even when the devmode still
// names A4 as its output paper, and a form too large for any tray prints on
// the default form even when the old output paper was the long paper.
TEST_F(ResolveTest, TheDerivedOutputPaperFollowsTheFormNotAnOldOne) {
    AddSpoolerForm(u"長尺紙", 297000, 900000);
    AddSpoolerForm(u"Big", 300000, 450000);
    const struct {
        const char16_t* form;
        const char16_t* oldOut;
        WORD oldWidth, oldLength;
        const char16_t* out;  // empty: none
    } cases[] = {
        {u"長尺紙", u"A4", 2100, 2970, u""},
        {u"Big", u"長尺紙", 2970, 9000, u"A4"},
    };
    for (const auto& c : cases) {
        dm = Defaults();
        SetForm(c.form);
        SetOutPaper(c.oldOut);
        dm.ext.wOutPaperWidth = c.oldWidth;
        dm.ext.wOutPaperLength = c.oldLength;
        dm.ext.dwFeatures &= ~DXF_USEROUTPAPER;
        Resolve();
        EXPECT_EQ(std::u16string(dm.ext.szOutPaperName), std::u16string(c.out)) << Utf8(c.form);
        EXPECT_EQ(dm.ext.wOutPaperIndex == 0, c.out[0] == 0) << Utf8(c.form);
    }
}

TEST_F(ResolveTest, OutPaperTableGivesTheOutputPaper) {
    dm.ext.dwFeatures &= ~DXF_USEROUTPAPER;
    const char16_t table[] = u"B5 (JIS)\0A4\0A4\0A3\0";
    ASSERT_TRUE(PutPrinterData(u"TBL_OutPaperTable", REG_BINARY, table, sizeof(table)));
    Resolve();
    EXPECT_EQ(std::u16string(dm.ext.szOutPaperName), u"A3");
    EXPECT_EQ(dm.ext.wOutPaperIndex, FormPosition(u"A3"));
    EXPECT_EQ(dm.ext.wZoom, 142) << "A4 portrait rows onto A3: min(3893*100/2731, 2731*100/1909)";

    // A pair naming a form the spooler does not have leaves the output paper cleared.
    const char16_t missing[] = u"A4\0Nowhere\0";
    ASSERT_TRUE(PutPrinterData(u"TBL_OutPaperTable", REG_BINARY, missing, sizeof(missing)));
    Resolve();
    EXPECT_EQ(dm.ext.wOutPaperIndex, 0);
    EXPECT_EQ(dm.ext.szOutPaperName[0], 0);

    // A value whose last string lacks its terminator is read up to it only.
    const char16_t cut[] = {u'A', u'4', 0, u'A', u'3'};
    ASSERT_TRUE(PutPrinterData(u"TBL_OutPaperTable", REG_BINARY, cut, sizeof(cut)));
    Resolve();
    EXPECT_EQ(dm.ext.wOutPaperIndex, 0);
}

TEST_F(ResolveTest, LandscapeZoomUsesTheLandscapeAreas) {
    SetOutPaper(u"A3");
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    Resolve();
    // Landscape rows with right and bottom exchanged: A4 289 x 202 mm -> 2731 x 1909;
    // A3 408 x 285 mm -> 3856 x 2693. Zoom min(2693*100/1909, 3856*100/2731) = 141.
    EXPECT_EQ(dm.ext.wZoom, 141);
    dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    Resolve();
    EXPECT_EQ(dm.ext.wZoom, 142);
    // Compatible margins take the compatible portrait rows: A4 197.3 x 284.3 mm
    // -> 1865 x 2687; A3 284.3 x 407.3 mm -> 2687 x 3849.
    dm.ext.dwOptions |= DXO_COMPATMARGIN;
    Resolve();
    EXPECT_EQ(dm.ext.wZoom, 143);
}

TEST_F(ResolveTest, ZoomIsKeptWhenItCannotBeComputed) {
    AddSpoolerForm(u"Zero", 100000, 148000);
    SetForm(u"Zero");
    SetOutPaper(u"A4");
    dm.ext.wZoom = 77;
    Resolve();
    EXPECT_EQ(dm.ext.wZoom, 100) << "the model's zero-size row for the form";

    dm.ext.wNup = 4;
    dm.ext.dwFeatures |= DXF_MANUALZOOM;
    SetForm(u"A4");
    Resolve();
    EXPECT_EQ(dm.ext.wZoom, 100) << "N-up: 100 whatever the papers";
    EXPECT_EQ(dm.ext.dwFeatures & DXF_MANUALZOOM, 0u) << "no free zoom with N-up";

    dm = Defaults();
    dm.ext.dwFeatures |= DXF_MANUALZOOM;
    dm.ext.wZoom = 77;
    SetOutPaper(u"A3");
    Resolve();
    EXPECT_EQ(dm.ext.wZoom, 77) << "a typed zoom stays";
}

TEST_F(ResolveTest, LongPaper) {
    AddSpoolerForm(u"長尺紙", 297000, 900000);
    SetForm(u"長尺紙");
    dm.dm.dmPrintQuality = 1200;
    dm.ext.wOutputChoice = 1;
    dm.dm.dmDefaultSource = 1;
    Resolve();
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(dm.ext.wOutputChoice, 0);
    EXPECT_EQ(dm.dm.dmDefaultSource, SOURCE_MANUAL);
    EXPECT_EQ(dm.dm.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(dm.ext.wOutPaperIndex, 0) << "297 x 900 mm gets no output paper";
    EXPECT_EQ(dm.ext.dwBackCoverSource, static_cast<DWORD>(SOURCE_MANUAL)) << "not a layout paper";

    // With device information: manual feed when it is installed, else 14.
    dm.dm.dmDefaultSource = 1;
    Resolve(&info);
    EXPECT_EQ(dm.dm.dmDefaultSource, SOURCE_MANUAL);
    dm.ext.aDevSlots[SLOT_MANUAL].wFlags &= ~DEVSLOT_INSTALLED;
    Resolve(&info);
    EXPECT_EQ(dm.dm.dmDefaultSource, SOURCE_UI_LONGPAPER);
}

TEST_F(ResolveTest, SourceFallsBackWhenItsTrayIsNotInstalled) {
    struct Case {
        const char* what;
        SHORT source;
        WORD numbering;
        SHORT expected;
    };
    // Fixture slots: Feeder1, Manual and MP installed; Feeder2 present only;
    // sources 1, 2, 3 and 256 are keys 201-204, 4 is 207, 11 is 219, 20 is 226.
    const Case cases[] = {
        {"Feeder1 installed", 1, 0, 1},
        {"Feeder1, shifted: Feeder2 decides", 1, 0x8, 7},
        {"Feeder2 not installed", 2, 0, 7},
        {"Feeder3 not installed", 3, 0, 7},
        {"key 204, Feeder4 not installed", 256, 0, 7},
        {"key 204 shifted: always auto", 256, 0x8, 7},
        {"Manual installed", 4, 0, 4},
        {"MP, not shifted: auto while Manual is installed", 11, 0, 7},
        {"MP, shifted: Feeder1 installed", 11, 0x8, 11},
        {"group A not chosen", 20, 0, 7},
        {"a source the model does not name", 5, 0, 5},
    };
    for (const Case& c : cases) {
        dm = Defaults();
        dm.dm.dmDefaultSource = c.source;
        info.wTrayNumbering = c.numbering;
        Resolve(&info);
        EXPECT_EQ(dm.dm.dmDefaultSource, c.expected) << c.what;
    }
    // Without device information the source is left to the tables.
    dm = Defaults();
    dm.dm.dmDefaultSource = 2;
    Resolve();
    EXPECT_EQ(dm.dm.dmDefaultSource, 2);
    // With the overlay on the installed trays do not move the source.
    dm.dm.dmDefaultSource = 2;
    dm.ext.wOverlayFlags |= OVERLAY_ON;
    Resolve(&info);
    EXPECT_EQ(dm.dm.dmDefaultSource, 2);
    // Group A chosen.
    dm = Defaults();
    dm.dm.dmDefaultSource = 20;
    dm.ext.bGroupA = 1;
    Resolve(&info);
    EXPECT_EQ(dm.dm.dmDefaultSource, 20);
}

TEST_F(ResolveTest, TrayChainWithoutDeviceData) {
    dm.ext.aDevSlots[SLOT_FEEDER1].wFlags &= ~DEVSLOT_INSTALLED;
    dm.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
    dm.ext.aDevSlots[SLOT_FEEDER3].wFlags |= DEVSLOT_INSTALLED;
    DRVDEVMODE before = dm;
    Resolve(&info);
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_FEEDER2].wFlags & DEVSLOT_INSTALLED, 0) << "Feeder2 without Feeder1";
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_FEEDER3].wFlags & DEVSLOT_INSTALLED, 0) << "Feeder3 without Feeder1";
    dm = before;
    info.dwFlags = DEVINFO_DEVICEDATA;
    Resolve(&info);
    EXPECT_NE(dm.ext.aDevSlots[SLOT_FEEDER2].wFlags & DEVSLOT_INSTALLED, 0) << "device data are taken as they are";
    dm = before;
    Resolve();
    EXPECT_NE(dm.ext.aDevSlots[SLOT_FEEDER2].wFlags & DEVSLOT_INSTALLED, 0) << "no device information";
}

TEST_F(ResolveTest, OutputChoiceAndDuplex) {
    // Output 1 needs FUT (present, not installed); output 2 needs HCS (installed).
    dm.dm.dmDefaultSource = 1;
    dm.ext.wOutputChoice = 1;
    Resolve();
    EXPECT_EQ(dm.ext.wOutputChoice, 0) << "output 1 without FUT";
    dm.ext.wOutputChoice = 2;
    Resolve();
    EXPECT_EQ(dm.ext.wOutputChoice, 2) << "output 2 with HCS on A4 from tray 1";
    EXPECT_EQ(dm.ext.dwFinishing, 1u);
    dm.ext.wTrayMediaType = 6;
    Resolve();
    EXPECT_EQ(dm.ext.wOutputChoice, 0) << "tray paper type 6 refuses output 2";
    EXPECT_EQ(dm.dm.dmDuplex, DMDUP_SIMPLEX) << "tray 1 with paper type 6 turns duplex off";

    dm = Defaults();
    dm.ext.dwPaperDetail = 1;
    Resolve();
    EXPECT_EQ(dm.dm.dmDuplex, DMDUP_SIMPLEX) << "paper detail 1";

    dm = Defaults();
    dm.ext.aDevSlots[SLOT_DUPLEX].wFlags &= ~DEVSLOT_INSTALLED;
    dm.ext.dwFeatures |= DXF_BINDING;
    Resolve();
    EXPECT_EQ(dm.dm.dmDuplex, DMDUP_VERTICAL) << "without device information the slot is not asked";
    Resolve(&info);
    EXPECT_EQ(dm.dm.dmDuplex, DMDUP_SIMPLEX) << "Duplex not installed";
    EXPECT_EQ(dm.ext.dwFeatures & DXF_BINDING, 0u);
}

TEST_F(ResolveTest, MemoryClearsFeatureBit10) {
    struct Case {
        SHORT dpi;
        DWORD memory;
        bool kept;
    };
    const Case cases[] = {{1200, 0x30000, false}, {1200, 0x42000, true}, {600, 0x30000, true}, {600, 0x11000, false}};
    for (const Case& c : cases) {
        dm = Defaults();
        dm.dm.dmPrintQuality = c.dpi;
        dm.ext.dwMemoryKB = c.memory;
        dm.ext.dwFeatures |= DXF_BIT10;
        dm.ext.dwOptions &= ~DXO_BIDI;
        Resolve(&info);
        EXPECT_EQ((dm.ext.dwFeatures & DXF_BIT10) != 0, c.kept) << c.dpi << " dpi with " << c.memory << " KB";
    }
    // Device data from the device, or a bidirectional query, keep it.
    dm = Defaults();
    dm.dm.dmPrintQuality = 1200;
    dm.ext.dwMemoryKB = 0x30000;
    dm.ext.dwFeatures |= DXF_BIT10;
    Resolve(&info);
    EXPECT_NE(dm.ext.dwFeatures & DXF_BIT10, 0u) << "DXO_BIDI set";
}

TEST_F(ResolveTest, FeatureBits) {
    dm.ext.dwFeatures |= DXF_BITMAPMODE | DXF_PATTERNRES | DXF_BIT1000 | DXF_TTSUBST | DXF_WHITETEXT | DXF_OCRPITCH |
                         DXF_NUPFRAME | DXF_BINDING;
    dm.ext.wOverlayFlags = OVERLAY_SWITCH;
    dm.dm.dmDuplex = DMDUP_SIMPLEX;
    Resolve();
    const DWORD f = dm.ext.dwFeatures;
    EXPECT_EQ(f & (DXF_PATTERNRES | DXF_BIT1000 | DXF_TTSUBST | DXF_WHITETEXT | DXF_OCRPITCH), 0u) << "bitmap mode";
    EXPECT_EQ(f & DXF_NUPFRAME, 0u) << "no frame with one page per sheet";
    EXPECT_EQ(f & DXF_BINDING, 0u) << "no binding edge when one-sided";
    EXPECT_EQ(dm.ext.wOverlayFlags & OVERLAY_SWITCH, 0) << "overlay switch while overlay printing is off";

    dm = Defaults();
    dm.ext.dwFeatures |= DXF_BIT1000;
    dm.dm.dmPrintQuality = 1200;
    Resolve();
    EXPECT_EQ(dm.ext.dwFeatures & DXF_BIT1000, 0u) << "0x1000 needs 600 dpi";

    dm = Defaults();
    dm.ext.dwOptions |= DXO_FORCE600;
    dm.ext.dwFeatures |= DXF_TONERSAVE;
    dm.dm.dmPrintQuality = 1200;
    Resolve();
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(dm.ext.dwFeatures & DXF_TONERSAVE, 0u);

    // Paper sort: listed A4 class from the automatic source, and two trays counting.
    dm = Defaults();
    dm.ext.dwFeatures |= DXF_PAPERSORT | DXF_MANUALTRAYCOUNT;
    Resolve();
    EXPECT_NE(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "Feeder1 and Manual count";
    dm.ext.dwFeatures &= ~DXF_MANUALTRAYCOUNT;
    dm.ext.dwFeatures |= DXF_PAPERSORT;
    Resolve();
    EXPECT_EQ(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "one tray counts";
    dm = Defaults();
    dm.ext.dwFeatures |= DXF_PAPERSORT | DXF_MANUALTRAYCOUNT;
    dm.dm.dmDefaultSource = 1;
    Resolve();
    EXPECT_EQ(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "not the automatic source";
    dm = Defaults();
    dm.ext.dwFeatures |= DXF_PAPERSORT | DXF_MANUALTRAYCOUNT;
    SetForm(u"A3");
    Resolve();
    EXPECT_EQ(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "not of the A4 class";

    // Device-information bits: valid device data set DXO_DEVICEINFO.
    dm = Defaults();
    dm.ext.dwFeatures |= DXF_BIT20 | DXF_BIT80;
    info.dwFlags = DEVINFO_DEVICEDATA;
    info.dwDeviceOption = 1;
    Resolve(&info);
    EXPECT_NE(dm.ext.dwOptions & DXO_DEVICEINFO, 0u);
    EXPECT_NE(dm.ext.dwFeatures & DXF_BIT20, 0u);
    EXPECT_NE(dm.ext.dwFeatures & DXF_BIT80, 0u);
    info.dwFlags = DEVINFO_DEVICEDATA | DEVINFO_TRAYSUNUSABLE;
    Resolve(&info);
    EXPECT_EQ(dm.ext.dwOptions & DXO_DEVICEINFO, 0u) << "tray data not usable";
    EXPECT_EQ(dm.ext.dwFeatures & DXF_BIT80, 0u);
    info.dwFlags = 0;
    dm.ext.dwFeatures |= DXF_BIT20;
    Resolve(&info);
    EXPECT_EQ(dm.ext.dwFeatures & DXF_BIT20, 0u) << "not from the device";
    dm.ext.dwFeatures |= DXF_BIT20 | DXF_BIT80;
    dm.ext.dwOptions |= DXO_DEVICEINFO;
    Resolve();
    EXPECT_NE(dm.ext.dwFeatures & DXF_BIT20, 0u) << "without device information the bits stay";
    EXPECT_NE(dm.ext.dwOptions & DXO_DEVICEINFO, 0u);
}

TEST_F(ResolveTest, OverlayAndLayoutRules) {
    dm.ext.wOverlayFlags |= OVERLAY_ON;
    dm.ext.dwFeatures |= DXF_USEROUTPAPER | DXF_MANUALZOOM;
    dm.ext.wNup = 2;
    dm.ext.dwCoverSheets = 1;
    dm.ext.dwPaperDetail = 1;
    Resolve();
    EXPECT_EQ(dm.ext.dwFeatures & (DXF_USEROUTPAPER | DXF_MANUALZOOM), 0u);
    EXPECT_EQ(dm.ext.wNup, 1);
    EXPECT_EQ(dm.ext.dwCoverSheets, 0u);
    EXPECT_EQ(dm.ext.dwPaperDetail, 0u);

    // Covers win over paper detail; paper detail alone stays on a layout paper.
    dm = Defaults();
    dm.ext.dwCoverSheets = 1;
    dm.ext.dwPaperDetail = 0;
    Resolve();
    EXPECT_EQ(dm.ext.dwCoverSheets, 1u);
    dm.ext.dwPaperDetail = 2;
    Resolve();
    EXPECT_EQ(dm.ext.dwCoverSheets, 0u);
    EXPECT_EQ(dm.ext.dwPaperDetail, 2u);

    // An LP conversion form listed by the model turns landscape.
    AddSpoolerForm(u"LP->A4", 297000, 420000);
    dm = Defaults();
    SetForm(u"LP->A4");
    Resolve();
    EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_LANDSCAPE);

    // N-up 2 keeps order 0 or 1 only, in the shadow too.
    dm = Defaults();
    dm.ext.wNup = 2;
    dm.ext.wNupOrder = 3;
    dm.ext.aShadow.wNupOrder = 3;
    Resolve();
    EXPECT_EQ(dm.ext.wNupOrder, 0);
    EXPECT_EQ(dm.ext.aShadow.wNupOrder, 0);
}

TEST_F(ResolveTest, NothingWithoutTheLanguageModule) {
    std::filesystem::remove(DriverDir() + "/qv7TK4J.so");
    SetForm(u"No Such Form");
    dm.ext.wNup = 3;
    DRVDEVMODE before = dm;
    Resolve();
    EXPECT_EQ(0, std::memcmp(&dm, &before, sizeof(dm)));
}
