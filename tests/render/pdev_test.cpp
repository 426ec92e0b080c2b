// DrvEnablePDEV and DrvDisablePDEV: what GDI is told (GDIINFO and DEVINFO per
// mode and resolution), the halftone description, the PDEV's checks, the
// job's user name, and that nothing is left behind, also when memory runs out.
#include <quillctl/kernel.h>

#include <cstring>

#include "device_fonts.h"
#include "render_fixture.h"

namespace {

// The checks read m_gi and m_di straight after a PDEV is enabled, because they describe that one
// call. Each test disables its PDEV before it judges the next, except where two are needed at
// once.
class PdevTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallRenderModel("K4A20"));
    }
    // Returns the new PDEV, which the caller must pass to DrvDisablePDEV, or null after a recorded
    // failure. The checks in here are EXPECTs because googletest's ASSERT macros need a void
    // function, so callers repeat the null check with ASSERT_NE before they use the pointer.
    PDEV* Enable(WORD wResolution, BOOL bBanding) {
        DRVDEVMODE dm = JobDevmode(wResolution, bBanding);
        PDEV* pPdev = EnablePdev(&dm.dm);
        EXPECT_NE(pPdev, nullptr) << wResolution << " dpi, banding " << bBanding;
        if (pPdev != nullptr) {
            // Looks at the devmode kept in the PDEV, not at the local dm, so a resolution changed
            // while the job's settings are taken over shows up here.
            EXPECT_EQ(pPdev->dm.dm.dmPrintQuality, static_cast<SHORT>(wResolution)) << "the job keeps its resolution";
        }
        return pPdev;
    }
};

// A4 portrait of the K4A20 (printable 4233..205767 by 4233..292767 um) at
// three resolutions, by the unit rules.
struct GdiInfoCase {
    WORD wDpi;
    // Do not recompute these with a plain um x dpi / 25400: for the width at 600 dpi that gives
    // 4760.6, while the driver's unit rules give 4763.
    ULONG ulHorzRes, ulVertRes;  // printable 201534 x 288534 um in dots
    // 4233 x 600 / 25400 is 99.99, so the offset is rounded to 100 and not cut to 99.
    LONG lOffset;                // 4233 um in dots
    LONG cxPhys, cyPhys;         // 210000 x 297000 um in dots
    // The diagonal of a square of wDpi dots, cut to a whole number: 600 x 1.41421 = 848.5 gives
    // 848, and 240 gives 339.
    ULONG ulAspectXY;
    // One fiftieth of an inch in dots, cut to a whole number: 600 / 50 = 12, and 240 / 50 = 4.8
    // gives 4.
    LONG denStyleStep;
    LONG lGamma;  // the model's gamma for the resolution (second pair)
};
const GdiInfoCase kGdiInfoCases[] = {
    {600, 4763, 6818, 100, 4963, 7018, 848, 12, 12000},
    {300, 2381, 3409, 50, 2481, 3509, 424, 6, 11500},
    {240, 1905, 2727, 40, 1985, 2807, 339, 4, 11000},
};

// Both modes run against the same table row, so the page geometry and the colour description must
// not depend on the mode. Of the values checked here only flTextCaps differs.
TEST_F(PdevTest, GdiInfoDescribesThePrintablePageAtEachResolution) {
    for (const GdiInfoCase& c : kGdiInfoCases) {
        for (BOOL bBanding : {FALSE, TRUE}) {
            SCOPED_TRACE(std::to_string(c.wDpi) + " dpi" + (bBanding ? ", banding" : ", vector"));
            PDEV* pPdev = Enable(c.wDpi, bBanding);
            ASSERT_NE(pPdev, nullptr);
            EXPECT_EQ(m_gi.ulVersion, 0x400u);
            EXPECT_EQ(m_gi.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
            // Whole millimetres: 201.534 goes up to 202, and the height of 288.534 goes up to 289.
            EXPECT_EQ(m_gi.ulHorzSize, 202u) << "201534 um: 201 mm and a remainder";
            EXPECT_EQ(m_gi.ulVertSize, 289u);
            EXPECT_EQ(m_gi.ulHorzRes, c.ulHorzRes);
            EXPECT_EQ(m_gi.ulVertRes, c.ulVertRes);
            // One plane of one bit gives two colours. These three must stay in step with each
            // other and with the 1 bpp halftone format checked below.
            EXPECT_EQ(m_gi.cBitsPixel, 1u);
            EXPECT_EQ(m_gi.cPlanes, 1u);
            EXPECT_EQ(m_gi.ulNumColors, 2u);
            EXPECT_EQ(m_gi.flRaster, 0u);
            EXPECT_EQ(m_gi.ulLogPixelsX, c.wDpi);
            EXPECT_EQ(m_gi.ulLogPixelsY, c.wDpi);
            EXPECT_EQ(m_gi.ulAspectX, c.wDpi);
            EXPECT_EQ(m_gi.ulAspectY, c.wDpi);
            EXPECT_EQ(m_gi.ulAspectXY, c.ulAspectXY);
            // Text capabilities are zero in banding mode, where the DEVINFO also offers no device
            // fonts.
            EXPECT_EQ(m_gi.flTextCaps, bBanding ? 0u : 0x1FFFu) << "flTextCaps";
            EXPECT_EQ(m_gi.xStyleStep, 1);
            EXPECT_EQ(m_gi.yStyleStep, 1);
            // With a step of 1 in x and y, one unit of a styled line is denStyleStep dots long, so
            // dashes keep their physical length when the resolution changes.
            EXPECT_EQ(m_gi.denStyleStep, c.denStyleStep);
            EXPECT_EQ(m_gi.ptlPhysOffset.x, c.lOffset);
            EXPECT_EQ(m_gi.ptlPhysOffset.y, c.lOffset);
            EXPECT_EQ(m_gi.szlPhysSize.cx, c.cxPhys);
            EXPECT_EQ(m_gi.szlPhysSize.cy, c.cyPhys);
            EXPECT_EQ(m_gi.ulPrimaryOrder, static_cast<ULONG>(PRIMARY_ORDER_CBA));
            EXPECT_EQ(m_gi.ulHTOutputFormat, static_cast<ULONG>(HT_FORMAT_1BPP));
            EXPECT_EQ(m_gi.flHTFlags, static_cast<ULONG>(HT_FLAG_HAS_BLACK_DYE));
            // No halftone value in printer data: the model's pattern
            // "HT_PATSIZE_SUPERCELL_M" (17) and gamma over the built-in block.
            EXPECT_EQ(m_gi.ulHTPatternSize, 17u);
            EXPECT_EQ(m_gi.ulDevicePelsDPI, 0u);
            // COLORINFO holds its decimals times 10000, so 6700 is a chromaticity of 0.67 and a
            // gamma of 12000 is 1.2.
            EXPECT_EQ(m_gi.ciDevice.Red.x, 6700);
            EXPECT_EQ(m_gi.ciDevice.Cyan.Y, 65534);
            EXPECT_EQ(m_gi.ciDevice.AlignmentWhite.Y, 10000);
            EXPECT_EQ(m_gi.ciDevice.RedGamma, c.lGamma);
            EXPECT_EQ(m_gi.ciDevice.GreenGamma, c.lGamma);
            EXPECT_EQ(m_gi.ciDevice.BlueGamma, c.lGamma);
            EXPECT_EQ(m_gi.ciDevice.MagentaInCyanDye, 1648);
            EXPECT_EQ(m_gi.ciDevice.MagentaInYellowDye, 129);
            // The halftone state of the bitmap calls.
            const HALFTONESTATE* pht = pPdev->pHalftone;
            ASSERT_NE(pht, nullptr);
            EXPECT_EQ(pht->bFlags, 0);
            EXPECT_EQ(pht->cMaxColors, 2);
            EXPECT_EQ(pht->bSrcFormat1, 1);
            EXPECT_EQ(pht->bSrcFormat2, 0xFF);
            EXPECT_EQ(pht->dwReserved, 0u);
            EXPECT_EQ(pht->pShadowBits, nullptr);
            EXPECT_EQ(pht->abColorCodes[0], 0xFF);
            // The colour adjustment must equal the one in the PDEV's own job devmode, byte for
            // byte, so that bitmap calls use the job's settings.
            EXPECT_EQ(memcmp(&pht->ca, &pPdev->dm.ext.caColorAdjust, sizeof pht->ca), 0);
            DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
        }
    }
}

TEST_F(PdevTest, DevInfoDiffersBetweenBandingAndVectorMode) {
    for (WORD wDpi : {600, 300}) {
        // Adding 36, half of 72, rounds to the nearest dot: 6636 / 72 gives 92 and 3336 / 72 gives
        // 46. The height is negative because GDI then reads it as character height, without
        // internal leading.
        const LONG lHeight = wDpi == 600 ? -92 : -46;  // -(11 x dpi + 36) / 72
        SCOPED_TRACE(std::to_string(wDpi) + " dpi");

        PDEV* pPdev = Enable(wDpi, FALSE);
        ASSERT_NE(pPdev, nullptr);
        // GCAPS_DONTJOURNAL is masked out here and for banding because it follows the stamp and
        // the journal option, which have a test of their own. Of the remaining bits the two modes
        // share just 0x10.
        EXPECT_EQ(m_di.flGraphicsCaps & ~GCAPS_DONTJOURNAL, 0x11Fu) << "vector flGraphicsCaps";
        // The count told to GDI and the PDEV's own count must agree.
        EXPECT_EQ(m_di.cFonts, 29u);
        EXPECT_EQ(pPdev->cDevFonts, 29);
        EXPECT_EQ(m_di.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
        EXPECT_EQ(m_di.cxDither, 0);
        EXPECT_EQ(m_di.cyDither, 0);
        EXPECT_EQ(m_di.lfDefaultFont.lfHeight, lHeight);
        EXPECT_EQ(m_di.lfDefaultFont.lfWeight, 400);
        EXPECT_EQ(m_di.lfDefaultFont.lfCharSet, 128);
        EXPECT_EQ(m_di.lfDefaultFont.lfPitchAndFamily, 0x31);
        EXPECT_EQ(m_di.lfDefaultFont.lfFaceName[0], 0);
        EXPECT_EQ(std::u16string(m_di.lfAnsiVarFont.lfFaceName), u"Helv");
        EXPECT_EQ(m_di.lfAnsiVarFont.lfCharSet, 0);
        EXPECT_EQ(m_di.lfAnsiVarFont.lfPitchAndFamily, 0x22);
        EXPECT_EQ(m_di.lfAnsiVarFont.lfHeight, lHeight);
        EXPECT_EQ(std::u16string(m_di.lfAnsiFixFont.lfFaceName), u"Courier");
        EXPECT_EQ(m_di.lfAnsiFixFont.lfPitchAndFamily, 0x31);
        EXPECT_NE(m_di.hpalDefault, nullptr);
        // GDI gets the very handle that the PDEV keeps, not a second palette.
        EXPECT_EQ(m_di.hpalDefault, pPdev->hpal);
        ASSERT_NE(pPdev->apFontMetrics, nullptr);
        // Index i holds font i + 1, so 29 fonts fill indexes 0 to 28 and the closing null sits at
        // 29.
        for (ULONG i = 0; i < 29; ++i) EXPECT_NE(pPdev->apFontMetrics[i], nullptr) << "font " << i + 1;
        EXPECT_EQ(pPdev->apFontMetrics[29], nullptr) << "the array ends in a null";
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));

        pPdev = Enable(wDpi, TRUE);
        ASSERT_NE(pPdev, nullptr);
        EXPECT_TRUE(pPdev->dwDevState & PDEVSTATE_BANDING);
        EXPECT_EQ(m_di.flGraphicsCaps & ~GCAPS_DONTJOURNAL, 0x430u) << "banding flGraphicsCaps";
        EXPECT_EQ(m_di.cFonts, 0u);
        EXPECT_EQ(pPdev->apFontMetrics, nullptr) << "no font is loaded in banding mode";
        // Banding mode dithers into 1 bpp with a real cell size, whereas vector mode reports 24
        // bpp and a size of zero.
        EXPECT_EQ(m_di.iDitherFormat, static_cast<ULONG>(BMF_1BPP));
        // Pattern 17 (the supercell) has no side of its own: the largest, 16.
        EXPECT_EQ(m_di.cxDither, 16);
        EXPECT_EQ(m_di.cyDither, 16);
        EXPECT_EQ(m_di.lfDefaultFont.lfHeight, lHeight);
        EXPECT_EQ(m_di.lfDefaultFont.lfCharSet, 128);
        EXPECT_EQ(m_di.lfDefaultFont.lfPitchAndFamily, 0x11);
        EXPECT_EQ(m_di.lfAnsiVarFont.lfCharSet, 0);
        EXPECT_EQ(m_di.lfAnsiVarFont.lfPitchAndFamily, 0x11);
        EXPECT_EQ(m_di.lfAnsiFixFont.lfPitchAndFamily, 0x12);
        EXPECT_EQ(m_di.lfAnsiVarFont.lfFaceName[0], 0);
        EXPECT_NE(m_di.hpalDefault, nullptr);
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
    }
}

// Runs in banding mode because vector mode reports a dither size of 0 whatever the pattern is.
TEST_F(PdevTest, TheHalftonePatternGivesTheBandingDitherSize) {
    const struct {
        const char* pattern;
        USHORT side;
    } cases[] = {{"HT_PATSIZE_2x2", 2}, {"HT_PATSIZE_6x6_M", 6}, {"HT_PATSIZE_16x16_M", 16}};
    for (const auto& c : cases) {
        // A halftone value in printer data decides the pattern.
        DWORD adw[33] = {};
        // DWORD 1 of the value is the pattern size. The array has 33 DWORDs because the value
        // counts only at exactly 132 bytes; the others can stay zero, as only the dither size is
        // checked.
        adw[1] = 0;
        for (DWORD k = 0; k < 19; ++k) {
            // The position in this list is the number stored, so the order matters:
            // HT_PATSIZE_6x6_M is 5 and HT_PATSIZE_SUPERCELL_M is 17, the model's pattern in the
            // other tests.
            static const char* kNames[] = {
                "HT_PATSIZE_2x2",       "HT_PATSIZE_2x2_M",       "HT_PATSIZE_4x4",   "HT_PATSIZE_4x4_M",
                "HT_PATSIZE_6x6",       "HT_PATSIZE_6x6_M",       "HT_PATSIZE_8x8",   "HT_PATSIZE_8x8_M",
                "HT_PATSIZE_10x10",     "HT_PATSIZE_10x10_M",     "HT_PATSIZE_12x12", "HT_PATSIZE_12x12_M",
                "HT_PATSIZE_14x14",     "HT_PATSIZE_14x14_M",     "HT_PATSIZE_16x16", "HT_PATSIZE_16x16_M",
                "HT_PATSIZE_SUPERCELL", "HT_PATSIZE_SUPERCELL_M", "HT_PATSIZE_USER"};
            if (std::string(kNames[k]) == c.pattern) adw[1] = k;
        }
        // The value name ends in the resolution it applies to, and it has to be stored before the
        // PDEV is enabled. Each round overwrites the value of the round before.
        ASSERT_TRUE(PutPrinterData(u"DAT_CurDevHTInfo600", REG_BINARY, adw, sizeof adw));
        PDEV* pPdev = Enable(600, TRUE);
        ASSERT_NE(pPdev, nullptr);
        EXPECT_EQ(m_di.cxDither, c.side) << c.pattern;
        EXPECT_EQ(m_di.cyDither, c.side) << c.pattern;
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
    }
}

TEST_F(PdevTest, AHalftoneValueOfExactly132BytesReplacesTheModelsTable) {
    BYTE ab[132];
    for (DWORD i = 0; i < 33; ++i) {
        // Each DWORD holds 1000 plus its own index, so a field read from the wrong place shows
        // which DWORD it came from. All values fit in 16 bits, which is why the two upper bytes
        // are zero.
        const DWORD v = 1000 + i;  // stored little-endian
        ab[4 * i] = static_cast<BYTE>(v);
        ab[4 * i + 1] = static_cast<BYTE>(v >> 8);
        ab[4 * i + 2] = ab[4 * i + 3] = 0;
    }
    ab[4] = 3, ab[5] = 0;        // DWORD 1: pattern size 3
    // 0x012C is 300. Only the low two bytes need replacing, since the loop left the upper ones at
    // zero.
    ab[8] = 0x2C, ab[9] = 0x01;  // DWORD 2: 300 device pels
    ASSERT_TRUE(PutPrinterData(u"DAT_CurDevHTInfo600", REG_BINARY, ab, sizeof ab));
    PDEV* pPdev = Enable(600, FALSE);
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(m_gi.ulHTPatternSize, 3u);
    EXPECT_EQ(m_gi.ulDevicePelsDPI, 300u);
    EXPECT_EQ(m_gi.ciDevice.Red.x, 1003) << "COLORINFO is DWORDs 3 to 32";
    // The last of COLORINFO's 30 values, at DWORD 3 + 29 = 32, shows that the block is taken to
    // its end.
    EXPECT_EQ(m_gi.ciDevice.MagentaInYellowDye, 1032);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));

    // The value of another resolution is not read at 300 dpi.
    pPdev = Enable(300, FALSE);
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(m_gi.ulHTPatternSize, 17u) << "the model's pattern at 300 dpi";
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));

    // 131 bytes are not a halftone value.
    ASSERT_TRUE(PutPrinterData(u"DAT_CurDevHTInfo600", REG_BINARY, ab, 131));
    // The short value has replaced the good one under the same name, so the PDEV must fall back to
    // the model's table.
    pPdev = Enable(600, FALSE);
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(m_gi.ulHTPatternSize, 17u) << "a 131-byte value is ignored";
    EXPECT_EQ(m_gi.ciDevice.Red.x, 6700);
    // The gamma is the model's again too, so nothing of the rejected value is mixed in.
    EXPECT_EQ(m_gi.ciDevice.RedGamma, 12000);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
}

// The flag is expected only when there is no stamp and journaling is not allowed; either one alone
// clears it.
TEST_F(PdevTest, DontJournalFollowsTheStampAndTheJournalOption) {
    const struct {
        const char* what;
        DWORD dwStamp;
        BOOL bAllowJournal;
        BOOL bDontJournal;
    } cases[] = {
        {"no stamp, journal option clear", 0, FALSE, TRUE},
        {"a stamp chosen", 3, FALSE, FALSE},
        {"journal allowed", 0, TRUE, FALSE},
    };
    for (const auto& c : cases) {
        DRVDEVMODE dm = JobDevmode(600, FALSE);
        dm.ext.dwStampNumber = c.dwStamp;
        if (c.bAllowJournal) {
            // The option is set or cleared explicitly, so the result does not hang on what
            // JobDevmode puts there.
            dm.ext.dwOptions |= DXO_ALLOWJOURNAL;
        } else {
            dm.ext.dwOptions &= ~DXO_ALLOWJOURNAL;
        }
        // Enable builds its own devmode, so a test that changes one calls EnablePdev directly.
        PDEV* pPdev = EnablePdev(&dm.dm);
        ASSERT_NE(pPdev, nullptr) << c.what;
        // If the stamp were altered on the way into the PDEV, the flag check below would judge a
        // different case.
        ASSERT_EQ(pPdev->dm.ext.dwStampNumber, c.dwStamp) << c.what;
        EXPECT_EQ((m_di.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, c.bDontJournal) << c.what;
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
    }
}

TEST_F(PdevTest, APdevIsMadeAndDestroyedWithoutALeftBlock) {
    for (BOOL bBanding : {FALSE, TRUE}) {
        const size_t cBefore = QuillHeapLiveBlocks();
        PDEV* pPdev = Enable(600, bBanding);
        ASSERT_NE(pPdev, nullptr);
        // Shows that the counter sees the PDEV's memory; without this the equality after the
        // disable could hold for no reason.
        EXPECT_GT(QuillHeapLiveBlocks(), cBefore);
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
        EXPECT_EQ(QuillHeapLiveBlocks(), cBefore) << (bBanding ? "banding" : "vector") << " mode";
    }
}

// Every allocation of DrvEnablePDEV in turn fails: each time the call gives
// no PDEV and leaves nothing behind; once none fails, the PDEV is made.
TEST_F(PdevTest, AnAllocationFailureAnywhereLeavesNothingBehind) {
    // Built once before the loop, so that only allocations made while enabling the PDEV are
    // counted.
    DRVDEVMODE dm = JobDevmode(600, FALSE);
    BOOL bMade = FALSE;
    // Moves the failing allocation one further each round and stops at the first success. The 5000
    // only keeps the loop finite.
    for (unsigned n = 1; n < 5000 && !bMade; ++n) {
        const size_t cBefore = QuillHeapLiveBlocks();
        QuillHeapFailAfter(n);
        PDEV* pPdev = EnablePdev(&dm.dm);
        // Zero switches the failure off again before the PDEV is disabled and the blocks are
        // counted.
        QuillHeapFailAfter(0);
        if (pPdev != nullptr) {
            bMade = TRUE;
            DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
        }
        // Holds in the successful round too, as that PDEV has already been disabled. An ASSERT
        // stops at the first leak, which would otherwise upset the rounds after it.
        ASSERT_EQ(QuillHeapLiveBlocks(), cBefore) << "allocation " << n << " failed";
    }
    // Without this the test would also pass if the PDEV could never be made.
    EXPECT_TRUE(bMade);
}

// Two PDEVs are needed because DrvResetPDEV takes an old and a new one, and each must be checked.
TEST_F(PdevTest, APdevWithABrokenSignatureIsRefused) {
    PDEV* pOld = Enable(600, FALSE);
    PDEV* pNew = Enable(600, FALSE);
    ASSERT_NE(pOld, nullptr);
    ASSERT_NE(pNew, nullptr);
    EXPECT_TRUE(IsValidPdev(pNew));
    EXPECT_FALSE(IsValidPdev(nullptr));

    // Only the closing signature is damaged while the opening one stays whole, so a check of the
    // start alone would not be enough.
    memcpy(pNew->tail.abSignatureEnd, "XXXX", 4);
    EXPECT_FALSE(IsValidPdev(pNew));
    // Cleared before each call, so that the error code read afterwards comes from that call.
    SetLastError(0);
    EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(pNew)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // A refused disable must not free the block: pNew is repaired and used again below.
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pNew));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "DrvDisablePDEV checks first";

    memcpy(pNew->tail.abSignatureEnd, PDEV_SIGNATURE, 4);  // whole again, so it can be freed
    // Now the old PDEV is the broken one, at its opening signature and by a single letter, while
    // the new one is whole.
    memcpy(pOld->abSignature, "K8QY", 4);
    EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
    // Must be restored before the disable, which would otherwise refuse the PDEV and leave its
    // memory behind.
    memcpy(pOld->abSignature, PDEV_SIGNATURE, 4);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pOld));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pNew));
}

// The user name of the job is the system's, whatever the application's
// devmode says.
TEST_F(PdevTest, TheJobsUserNameComesFromTheSystem) {
    // Set before the PDEV is enabled, and different from the name put into the devmode below, so
    // the two sources can be told apart.
    QuillSetUserName(u"Alice");
    DRVDEVMODE dm = JobDevmode(600, FALSE);
    CopyDevmodeText(dm.ext.szUserName, 21, u"Mallory");
    PDEV* pPdev = EnablePdev(&dm.dm);
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(std::u16string(pPdev->szJobOwner), u"Alice") << "szJobOwner";
    // The name is kept in two places, and the one that came in with the devmode must be
    // overwritten as well.
    EXPECT_EQ(std::u16string(pPdev->dm.ext.szUserName), u"Alice") << "the job devmode's szUserName";
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
}

TEST_F(PdevTest, ANewPdevStartsWithTheDocumentStateOfItsRecord) {
    PDEV* pPdev = Enable(600, FALSE);
    ASSERT_NE(pPdev, nullptr);
    // Spelled out instead of using PDEV_SIGNATURE, so that a change of the constant is noticed.
    EXPECT_EQ(memcmp(pPdev->abSignature, "K8QZ", 4), 0);
    // The tail must end exactly where the structure ends; a member or padding after it would break
    // this.
    EXPECT_EQ(memcmp(reinterpret_cast<BYTE*>(pPdev) + sizeof(PDEV) - 4, "K8QZ", 4), 0) << "the last four bytes";
    EXPECT_TRUE(pPdev->dwDevState & PDEVSTATE_COMMANDMODE) << "PDEVSTATE_COMMANDMODE";
    EXPECT_FALSE(pPdev->dwDevState & (PDEVSTATE_ABORTED | PDEVSTATE_SUBMODE | PDEVSTATE_BANDING));
    EXPECT_EQ(pPdev->dwJobState, static_cast<DWORD>(JOBSTATE_HEADEROWED));
    EXPECT_EQ(pPdev->cbOutBufSize, 4096u);
    EXPECT_EQ(pPdev->cbOutBufUsed, 0u);
    // An empty buffer means both a used count of zero and a write pointer at its start.
    EXPECT_EQ(pPdev->pOutBufPtr, pPdev->abOutBuf);
    EXPECT_EQ(pPdev->glyphs.wDownloadFontId, 0xF000);
    EXPECT_FALSE(pPdev->bDownloadReset);
    // The last and the current page settings start out identical.
    for (const PAGESETTINGS* pps : {&pPdev->psLast, &pPdev->psCur}) {
        EXPECT_EQ(pps->bOverlayStarted, 0u);
        EXPECT_EQ(pps->wPaperCode, 0);
        EXPECT_EQ(pps->wOrientation, 255);
        EXPECT_EQ(pps->wDuplex, 255);
        EXPECT_EQ(pps->wNup, 255);
        // Pages count from one, sheets and cells from zero.
        EXPECT_EQ(pps->iPage, 1u);
        EXPECT_EQ(pps->iSheet, 0u);
        EXPECT_EQ(pps->iCell, 0u);
        EXPECT_EQ(pps->szOverlay[0], 0);
        EXPECT_EQ(pps->wResolution, 0);
    }
    EXPECT_EQ(pPdev->hStoreFile, nullptr);
    EXPECT_FALSE(pPdev->bStoreMode);
    EXPECT_EQ(pPdev->hModule, m_hDriverModule);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
}

}  // namespace
