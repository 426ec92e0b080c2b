// The device fonts of a PDEV: loading and freeing the 29 metrics copies, the
// two glyph sets, the DDI font queries through a font transform, and the
// width and length helpers text output shares.
#include <atomic>
#include <climits>
#include <map>
#include <thread>
#include <vector>

#include <gdi/engine/engine_objects.h>
#include <quillctl/kernel.h>

#include "font_fixture.h"

namespace {

// Font indexes are 1-based and double as resource ids: MakePdev stores the font of id n in
// apFontMetrics[n - 1]. With 29 fonts, 0 and 30 are therefore the nearest indexes outside the
// range.
constexpr ULONG kOcrB = 1, kCourier = 2, kHelv = 6, kTmsRmn = 10, kMinchou = 14, kGothic = 22, kGothicV = 26;

// 0.24 of a notional unit per pixel: a 240-pixel em, 28.8 points at 600 dpi.
// The scale is chosen so no transformed value falls on a half.
const XFORML kScale024 = {0.24f, 0, 0, 0.24f, 0, 0};

// The PDEV is made on the first call of Pdev(), directly or through Dh() or Font(), so a test that
// counts heap blocks or makes allocations fail has to settle first whether the PDEV already
// exists. Engine fonts are collected in m_fonts and live until TearDown.
class FontQueryTest : public DeviceFontTest {
protected:
    // The order matters: the engine fonts were created from IFIMETRICS that lie inside the PDEV's
    // metrics copies, so they go before the PDEV. The base class comes last because it frees the
    // glyph sets and unloads the module the PDEV refers to. A test that never made a PDEV passes
    // null, which DestroyPdev accepts.
    void TearDown() override {
        for (FONTOBJ* pfo : m_fonts) eng::DeleteFont(pfo);
        DestroyPdev(m_pdev);
        DeviceFontTest::TearDown();
    }
    // The banding argument counts on the first call alone; later calls return the existing PDEV
    // whatever they pass. A banding test must therefore call Pdev(true) before anything that uses
    // Dh() or Font().
    PDEV* Pdev(bool banding = false) {
        if (!m_pdev) m_pdev = MakePdev(true, banding);
        return m_pdev;
    }
    // A device font of the engine with the PDEV's metrics; an index outside
    // the fonts borrows Courier's.
    FONTOBJ* Font(ULONG iFace, const XFORML& xf = kScale024) {
        const FONTMETRICSRES* pfm = GetDeviceFont(Pdev(), iFace);
        // Just the metrics are borrowed: the FONTOBJ is still created with the iFace asked for, so
        // fonts with index 0 or 30 can be handed to the driver to test its index check. In banding
        // mode the lookup of Courier fails as well and the result is null.
        if (!pfm) pfm = GetDeviceFont(Pdev(), kCourier);
        if (!pfm) return nullptr;
        FONTOBJ* pfo = eng::CreateDeviceFont(nullptr, iFace, FontIfiMetrics(pfm), xf, 0, {600, 600});
        if (pfo) m_fonts.push_back(pfo);
        return pfo;
    }
    DHPDEV Dh() { return reinterpret_cast<DHPDEV>(Pdev()); }

    PDEV* m_pdev = nullptr;
    std::vector<FONTOBJ*> m_fonts;
};

// ---------------------------------------------------------------- loading and freeing

TEST_F(FontQueryTest, AllFontsLoadIntoThePdevAndFreeWithoutLeftovers) {
    // This test keeps its own PDEV instead of m_pdev, because it must destroy it before the last
    // count. The baseline is taken ahead of MakePdev so that the list, the PDEV, the pointer array
    // and the font copies are all part of the balance.
    const size_t before = QuillHeapLiveBlocks();
    PDEV* pPdev = MakePdev();
    ASSERT_NE(pPdev, nullptr);
    for (ULONG id = 1; id <= DEVICE_FONT_COUNT; ++id) {
        const FONTMETRICSRES* pfm = GetDeviceFont(pPdev, id);
        ASSERT_NE(pfm, nullptr) << "font " << id;
        // The comparison covers the cjThis bytes the copy itself declares. Resource bytes beyond
        // that length are ignored, while a resource shorter than cjThis gives a shorter string and
        // fails.
        std::string res = ResourceBytes(RT_FONTMETRICS, static_cast<WORD>(id));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pfm), pfm->cjThis), res.substr(0, pfm->cjThis))
            << "copy of font " << id;
    }
    // Index 29 is within the array, since MakePdev allocates cDevFonts + 1 pointers and fills the
    // first 29.
    EXPECT_EQ(pPdev->apFontMetrics[DEVICE_FONT_COUNT], nullptr) << "the array ends in a null entry";
    EXPECT_GT(QuillHeapLiveBlocks(), before + DEVICE_FONT_COUNT);
    DestroyPdev(pPdev);
    EXPECT_EQ(QuillHeapLiveBlocks(), before) << "blocks left after the PDEV's fonts and list were freed";
}

TEST_F(FontQueryTest, LoadFontMetricsFailures) {
    // Without loaded fonts cDevFonts is still 29 but apFontMetrics stays null. The test can call
    // LoadFontMetrics itself, and DestroyPdev skips its loop over the copies.
    PDEV* pPdev = MakePdev(false);
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(LoadFontMetrics(pPdev, 0), nullptr) << "id 0";
    EXPECT_EQ(LoadFontMetrics(pPdev, 30), nullptr) << "id 30: no such resource";
    EXPECT_EQ(LoadFontMetrics(nullptr, 1), nullptr) << "no PDEV";

    // Memory running out: nothing is left behind in the list.
    const size_t before = QuillHeapLiveBlocks();
    // The baseline was taken after MakePdev, so it shows just what the failed load leaves behind.
    // The failure must be switched off with 0 again before other code allocates.
    QuillHeapFailAfter(1);
    EXPECT_EQ(LoadFontMetrics(pPdev, 2), nullptr);
    QuillHeapFailAfter(0);
    EXPECT_EQ(QuillHeapLiveBlocks(), before);

    // A module without the resources.
    pPdev->hModule = LoadLibraryW(u"Kernel32.dll");
    EXPECT_EQ(LoadFontMetrics(pPdev, 1), nullptr);
    // This releases the handle loaded a few lines above. The fixture's own module handle is still
    // in m_hModule and is freed in TearDown, so the PDEV's field may be overwritten here.
    FreeLibrary(pPdev->hModule);
    DestroyPdev(pPdev);
}

TEST_F(FontQueryTest, GlyphSetsAreFreedWithTheirOwnAllocators) {
    // With the fixture's set still in place, CreateAnsiGlyphSet would keep it and add no block,
    // and the later count would be one above the baseline instead of two.
    FreeGlyphSets();  // the fixture enabled the driver: start from no sets
    const size_t before = QuillHeapLiveBlocks();
    ASSERT_TRUE(CreateAnsiGlyphSet());
    ASSERT_NE(pAnsiGlyphSet, nullptr);
    PDEV* pPdev = MakePdev(false);
    ASSERT_NE(GetDbcsGlyphSet(pPdev), nullptr);
    DestroyPdev(pPdev);
    // The PDEV that caused the double-byte set to load is already destroyed here. The set is
    // shared by the PDEVs and does not belong to any one's ALLOCLIST, so it must survive until
    // FreeGlyphSets.
    EXPECT_EQ(QuillHeapLiveBlocks(), before + 2) << "the two sets";
    FreeGlyphSets();
    EXPECT_EQ(pAnsiGlyphSet, nullptr);
    EXPECT_EQ(pDbcsGlyphSet, nullptr);
    EXPECT_EQ(QuillHeapLiveBlocks(), before) << "blocks left after FreeGlyphSets";
    FreeGlyphSets();  // nothing left to free: harmless
}

TEST_F(FontQueryTest, SingleByteGlyphSetOfTheAnsiCodePage) {
    ASSERT_TRUE(CreateAnsiGlyphSet());
    const FD_GLYPHSET* pgs = pAnsiGlyphSet;
    ASSERT_NE(pgs, nullptr);
    // Every handle is the byte of its character.
    std::map<char16_t, HGLYPH> handles;
    const WCRUN* runs = pgs->awcrun;
    ULONG total = 0;
    for (ULONG r = 0; r < pgs->cRuns; ++r) {
        for (USHORT k = 0; k < runs[r].cGlyphs; ++k) {
            // A run without a handle array stands for handles equal to the character codes. That
            // suits ASCII, but U+FF71 with handle 0xB1 needs an explicit array: its own code would
            // break the below-256 check further down.
            HGLYPH hg = runs[r].phg ? runs[r].phg[k] : static_cast<HGLYPH>(runs[r].wcLow + k);
            handles[static_cast<char16_t>(runs[r].wcLow + k)] = hg;
        }
        total += runs[r].cGlyphs;
    }
    EXPECT_EQ(total, pgs->cGlyphsSupported);
    // Indexing the map with an absent character inserts handle 0, so a missing character shows up
    // here as a mismatch.
    EXPECT_EQ(handles[u'A'], 0x41u);
    EXPECT_EQ(handles[u'~'], 0x7Eu);
    EXPECT_EQ(handles[0xFF71], 0xB1u) << "half-width katakana of code page 932";
    for (const auto& [wc, hg] : handles) EXPECT_LT(hg, 256u) << "handle of U+" << std::hex << unsigned(wc);
    // A second DrvEnableDriver keeps the set.
    EXPECT_TRUE(CreateAnsiGlyphSet());
    EXPECT_EQ(pAnsiGlyphSet, pgs);
}

TEST_F(FontQueryTest, DoubleByteGlyphSetLoadsWithItsRunPointers) {
    // LoadDbcsGlyphSet hands the block to its caller without installing it in pDbcsGlyphSet. This
    // test therefore owns it and releases it with GlobalFree; the FreeGlyphSets call in TearDown
    // does not cover it.
    FD_GLYPHSET* pgs = LoadDbcsGlyphSet(Pdev());
    ASSERT_NE(pgs, nullptr);
    EXPECT_EQ(pgs->cGlyphsSupported, 7484u);
    ASSERT_EQ(pgs->cRuns, 4247u);
    const WCRUN* runs = pgs->awcrun;
    const BYTE* base = reinterpret_cast<const BYTE*>(pgs);
    // The block is a 16-byte head, 16 bytes for each run, then the handles of 4 bytes each. With
    // 4247 runs the handles start at 16 + 67952 = 67968, and 7484 of them take 29936 bytes, which
    // gives the 97904 checked below.
    const HGLYPH* cursor = reinterpret_cast<const HGLYPH*>(base + 16 + 16 * pgs->cRuns);
    for (ULONG r = 0; r < pgs->cRuns; ++r) {
        // The handle arrays must follow one another in run order without gaps. Each pointer has to
        // equal the end of the previous run's handles, so one wrong glyph count also shifts every
        // later run.
        ASSERT_EQ(runs[r].phg, cursor) << "handle pointer of run " << r;
        cursor += runs[r].cGlyphs;
    }
    EXPECT_EQ(reinterpret_cast<const BYTE*>(cursor), base + 97904) << "the handles end with the block";
    // 'A' is in the first run of printable ASCII.
    ASSERT_LE(runs[0].wcLow, u'A');
    EXPECT_EQ(runs[0].phg[u'A' - runs[0].wcLow], 0x41u);
    GlobalFree(pgs);
}

TEST_F(FontQueryTest, DoubleByteGlyphSetLoadFailsAndIsRetried) {
    // The PDEV has to exist before the allocation failure is armed. Dh() would otherwise create it
    // inside the query, and the failure would hit MakePdev instead of the glyph set load.
    PDEV* pPdev = Pdev();
    QuillHeapFailAfter(1);
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kMinchou, QFT_GLYPHSET, nullptr), nullptr) << "the failed load";
    QuillHeapFailAfter(0);
    EXPECT_EQ(pDbcsGlyphSet, nullptr);
    // A failed load must leave no mark: pDbcsGlyphSet stays null, so the same query tries again
    // and installs the set.
    FD_GLYPHSET* pgs = static_cast<FD_GLYPHSET*>(DrvQueryFontTree(Dh(), 0, kMinchou, QFT_GLYPHSET, nullptr));
    ASSERT_NE(pgs, nullptr) << "the next query loads it";
    EXPECT_EQ(pgs, pDbcsGlyphSet);
    (void)pPdev;
}

TEST_F(FontQueryTest, TwoPdevsAskingAtOnceInstallOneSet) {
    PDEV* a = MakePdev(false);
    PDEV* b = MakePdev(false);
    // Both PDEVs are made before the baseline, so the glyph set is the one block that may be
    // added.
    const size_t before = QuillHeapLiveBlocks();
    std::atomic<bool> go{false};
    FD_GLYPHSET* got[2] = {};
    // Each thread spins until go is set, so that both ask at nearly the same moment even if one
    // was started earlier. They write to separate elements of got, which are read after both
    // joins.
    std::thread t1([&] {
        while (!go) {
        }
        got[0] = GetDbcsGlyphSet(a);
    });
    std::thread t2([&] {
        while (!go) {
        }
        got[1] = GetDbcsGlyphSet(b);
    });
    go = true;
    t1.join();
    t2.join();
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    // Both callers get the same pointer, and a second copy loaded by the thread that came too late
    // must have been released; otherwise the count would be two above the baseline.
    EXPECT_EQ(QuillHeapLiveBlocks(), before + 1) << "one set loaded";
    DestroyPdev(a);
    DestroyPdev(b);
}

// ---------------------------------------------------------------- DrvQueryFont and DrvQueryFontTree

TEST_F(FontQueryTest, QueryFontAnswersTheIfiMetricsOfTheCopy) {
    // The value 77 shows that the call really writes *pid: an untouched variable would not be 0
    // afterwards.
    ULONG_PTR id = 77;
    PIFIMETRICS pifi = DrvQueryFont(Dh(), 0, kCourier, &id);
    ASSERT_NE(pifi, nullptr);
    EXPECT_EQ(id, 0u) << "*pid";
    const FONTMETRICSRES* pfm = GetDeviceFont(Pdev(), kCourier);
    // The answer points into the PDEV's own metrics copy, at the byte offset dpIfiMetrics. It is
    // no separate allocation, so it ends with the PDEV and the caller must not free it.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(pifi), reinterpret_cast<const BYTE*>(pfm) + pfm->dpIfiMetrics);
    EXPECT_EQ(pifi->jWinPitchAndFamily, 0x31);
    EXPECT_EQ(pifi->fwdAveCharWidth, 600);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pifi) % 8, 0u) << "IFIMETRICS alignment";

    PIFIMETRICS pMin = DrvQueryFont(Dh(), 0, kMinchou, &id);
    ASSERT_NE(pMin, nullptr);
    EXPECT_EQ(pMin->jWinCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(
        std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(pMin) + pMin->dpwszFaceName)),
        u"明朝");
}

TEST_F(FontQueryTest, BadFontIndexesAndPdevs) {
    // These fonts carry Courier's metrics under a bad index, which lets the calls that take a
    // FONTOBJ reach the driver with an index outside 1 to 29.
    FONTOBJ* pfo0 = Font(0);
    FONTOBJ* pfo30 = Font(30);
    ASSERT_NE(pfo0, nullptr);
    ASSERT_NE(pfo30, nullptr);
    HGLYPH hg = 0x41;
    USHORT w = 0;
    GLYPHDATA gd;
    for (ULONG iFace : {0u, 30u}) {
        SCOPED_TRACE("font index " + std::to_string(iFace));
        FONTOBJ* pfo = iFace ? pfo30 : pfo0;
        // The last error is cleared before each call, so a code left by the previous failure
        // cannot satisfy the next check.
        SetLastError(0);
        EXPECT_EQ(DrvQueryFont(Dh(), 0, iFace, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "DrvQueryFont";
        SetLastError(0);
        EXPECT_EQ(DrvQueryFontTree(Dh(), 0, iFace, QFT_GLYPHSET, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "DrvQueryFontTree";
        SetLastError(0);
        EXPECT_EQ(DrvQueryFontData(Dh(), pfo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0), static_cast<LONG>(FD_ERROR));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "DrvQueryFontData";
        SetLastError(0);
        EXPECT_FALSE(DrvQueryAdvanceWidths(Dh(), pfo, QAW_GETWIDTHS, &hg, &w, 1));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "DrvQueryAdvanceWidths";
    }
    // A record that is no PDEV.
    char notPdev[64] = "not a PDEV";
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(reinterpret_cast<DHPDEV>(notPdev), 0, kCourier, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DrvQueryFontData(nullptr, pfo0, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), static_cast<LONG>(FD_ERROR));
}

TEST_F(FontQueryTest, BandingModeHasNoDeviceFonts) {
    // This must be the first use of the PDEV in the test: a Dh() before it would create a PDEV
    // with fonts, and the argument true would then be ignored.
    PDEV* pPdev = Pdev(true);
    EXPECT_EQ(pPdev->cDevFonts, 0);
    EXPECT_EQ(pPdev->apFontMetrics, nullptr);
    for (ULONG iFace = 0; iFace <= 30; ++iFace) {
        SetLastError(0);
        EXPECT_EQ(DrvQueryFont(Dh(), 0, iFace, nullptr), nullptr) << "index " << iFace;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "index " << iFace;
    }
}

TEST_F(FontQueryTest, KerningPairs) {
    ULONG_PTR id = 5;
    // Null alone is ambiguous here. A font without pairs returns null with the last error still 0,
    // while a bad index or mode returns null with ERROR_INVALID_PARAMETER.
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kCourier, QFT_KERNPAIRS, &id), nullptr) << "Courier has no pairs";
    EXPECT_EQ(GetLastError(), 0u) << "and that is no error";
    EXPECT_EQ(id, 0u);

    auto* pkp = static_cast<const FD_KERNINGPAIR*>(DrvQueryFontTree(Dh(), 0, kHelv, QFT_KERNPAIRS, &id));
    ASSERT_NE(pkp, nullptr);
    EXPECT_EQ(pkp[0].wcFirst, u'A');
    EXPECT_EQ(pkp[0].wcSecond, u'y');
    EXPECT_EQ(pkp[0].fwdKern, -18);
    // The list carries no length, so its end is the pair whose three members are all zero. A pair
    // of real characters with a kerning of 0 would not stop the count.
    ULONG n = 0;
    while (pkp[n].wcFirst || pkp[n].wcSecond || pkp[n].fwdKern) ++n;
    EXPECT_EQ(n, 105u) << "pairs up to the zeroed end pair";
    EXPECT_EQ(FontIfiMetrics(GetDeviceFont(Pdev(), kHelv))->cKerningPairs, 105u);
    EXPECT_NE(DrvQueryFontTree(Dh(), 0, kTmsRmn, QFT_KERNPAIRS, &id), nullptr);
}

TEST_F(FontQueryTest, GlyphSetQueries) {
    ASSERT_TRUE(CreateAnsiGlyphSet());
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kCourier, QFT_GLYPHSET, nullptr), pAnsiGlyphSet);
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kOcrB, QFT_GLYPHSET, nullptr), pAnsiGlyphSet);
    EXPECT_EQ(pDbcsGlyphSet, nullptr) << "not loaded before a double-byte font asks";
    // The set is loaded by the first double-byte font that asks. Counting from here, the queries
    // for Minchou, Gothic and GothicV may add one block between them.
    const size_t before = QuillHeapLiveBlocks();
    void* minchou = DrvQueryFontTree(Dh(), 0, kMinchou, QFT_GLYPHSET, nullptr);
    ASSERT_NE(minchou, nullptr);
    EXPECT_EQ(minchou, pDbcsGlyphSet);
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kGothic, QFT_GLYPHSET, nullptr), minchou) << "Gothic shares the set";
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kGothicV, QFT_GLYPHSET, nullptr), minchou);
    EXPECT_EQ(QuillHeapLiveBlocks(), before + 1) << "loaded once";

    SetLastError(0);
    EXPECT_EQ(DrvQueryFontTree(Dh(), 0, kCourier, QFT_LIGATURES, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "mode QFT_LIGATURES";
}

// ---------------------------------------------------------------- DrvQueryFontData

TEST_F(FontQueryTest, MaxExtentsNeedsNoBufferToTellItsSize) {
    FONTOBJ* pfo = Font(kCourier);
    ASSERT_NE(pfo, nullptr);
    // A null buffer turns the call into a size query: it returns 124, the size of
    // FD_DEVICEMETRICS. A buffer of 100 bytes is then refused outright instead of being partly
    // filled.
    EXPECT_EQ(DrvQueryFontData(Dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
    FD_DEVICEMETRICS small;
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontData(Dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, &small, 100), static_cast<LONG>(FD_ERROR))
        << "a buffer shorter than FD_DEVICEMETRICS";
    EXPECT_EQ(DrvQueryFontData(Dh(), pfo, 2 /* QFD_GLYPHANDOUTLINE */, 0, nullptr, nullptr, 0),
              static_cast<LONG>(FD_ERROR));
}

TEST_F(FontQueryTest, MaxExtentsOfCourier) {
    FONTOBJ* pfo = Font(kCourier);
    FD_DEVICEMETRICS dm;
    // The fill pattern keeps a field the driver never wrote from passing as one of the expected
    // zeros.
    memset(&dm, 0xCC, sizeof(dm));
    ASSERT_EQ(DrvQueryFontData(Dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    EXPECT_EQ(dm.flRealizedType, 0u);
    EXPECT_FLOAT_EQ(dm.pteBase.x, 1.0f);
    EXPECT_FLOAT_EQ(dm.pteBase.y, 0.0f);
    EXPECT_FLOAT_EQ(dm.pteSide.x, 0.0f);
    EXPECT_FLOAT_EQ(dm.pteSide.y, -1.0f);
    // 600 at 0.24: 144 pixels, every glyph as wide (FM_INFO_CONSTANT_WIDTH).
    EXPECT_EQ(dm.cxMax, 144u) << "cxMax";
    EXPECT_EQ(dm.lD, 144) << "lD";
    // Ascender 795 -> 3052.8 in 28.4 -> 191 pixels; the fixed-pitch descender
    // 290 + (-290 - 795) + 1000 = 205 -> 787.2 -> 49 pixels.
    EXPECT_EQ(dm.fxMaxAscender, 191 * 16) << "fxMaxAscender";
    // The extents are rounded to whole pixels before they go into 28.4: 787.2 / 16 = 49.2 becomes
    // 49, stored as 784. The ink box of a single glyph skips that step, so the same font reports
    // 3053 there and 191 x 16 = 3056 here.
    EXPECT_EQ(dm.fxMaxDescender, 49 * 16) << "fxMaxDescender";
    EXPECT_EQ(dm.lNonLinearExtLeading, 0) << "fixed pitch: no external leading";
    EXPECT_EQ(dm.lNonLinearIntLeading, 0);
    // Underscore at -82 (19.68), strike-out at 265 (63.6), size 40 (9.6).
    EXPECT_EQ(dm.ptlUnderline1.x, 0);
    // Device y grows downwards, so the signs flip: the underscore at -82 lands at +20 below the
    // baseline, and the strike-out at 265 lands at -64 above it.
    EXPECT_EQ(dm.ptlUnderline1.y, 20) << "ptlUnderline1";
    EXPECT_EQ(dm.ptlStrikeOut.y, -64) << "ptlStrikeOut";
    EXPECT_EQ(dm.ptlULThickness.y, 10) << "ptlULThickness";
    EXPECT_EQ(dm.ptlSOThickness.y, 10) << "ptlSOThickness";
    // The transform is kept for text output.
    EXPECT_FLOAT_EQ(Pdev()->text.xfText.eM11, 0.24f);
    EXPECT_FLOAT_EQ(Pdev()->text.xfText.eM22, 0.24f);
}

TEST_F(FontQueryTest, MaxExtentsOfMinchou) {
    FONTOBJ* pfo = Font(kMinchou);
    FD_DEVICEMETRICS dm;
    ASSERT_EQ(DrvQueryFontData(Dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    EXPECT_EQ(dm.cxMax, 240u) << "cxMax: 1000 at 0.24";
    // The two fixed-pitch flags act separately. Minchou mixes half-width glyphs of 500 with
    // full-width ones of 1000, so it has no single advance to report in lD, yet its own flag still
    // suppresses the external leading.
    EXPECT_EQ(dm.lD, 0) << "not FM_INFO_CONSTANT_WIDTH";
    // Ascender 850 -> 3264 (204 pixels); descender |-150| -> 576 (36 pixels).
    EXPECT_EQ(dm.fxMaxAscender, 204 * 16);
    EXPECT_EQ(dm.fxMaxDescender, 36 * 16);
    EXPECT_EQ(dm.lNonLinearExtLeading, 0) << "FM_INFO_DBCS_FIXED_PITCH: no external leading";
    EXPECT_EQ(dm.ptlUnderline1.y, 22) << "underscore at -93 (22.32)";
    EXPECT_EQ(dm.ptlStrikeOut.y, -68) << "strike-out at 283 (67.92)";
    EXPECT_EQ(dm.ptlULThickness.y, 11) << "size 46 (11.04)";
}

TEST_F(FontQueryTest, ExternalLeadingOfAProportionalFont) {
    // Helv with a 100-pixel em at 600 dpi: 12 points, so 2 points of external
    // leading (17 pixels) less the internal leading (944 + 220 - 1000) x 100 /
    // 1000 = 16 pixels: one pixel, 16 in 28.4.
    const XFORML tenth = {0.1f, 0, 0, 0.1f, 0, 0};
    FONTOBJ* pfo = Font(kHelv, tenth);
    FD_DEVICEMETRICS dm;
    ASSERT_EQ(DrvQueryFontData(Dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    // Both leadings are rounded to pixels before the subtraction: 16.67 becomes 17, 16.4 becomes
    // 16, and the difference of 1 is stored as 16. Subtracting first would leave about 0.27 of a
    // pixel, or 4 in 28.4.
    EXPECT_EQ(dm.lNonLinearExtLeading, 16);
    EXPECT_EQ(dm.lD, 0) << "proportional";
    EXPECT_EQ(dm.cxMax, 100u) << "fwdMaxCharInc 1000 at 0.1";
}

TEST_F(FontQueryTest, GlyphMetricsOfCourierAndMinchou) {
    struct Case {
        ULONG iFace;
        HGLYPH hg;
        LONG fxD;  // width x 0.24 x 16
        LONG inkTop, inkBottom;
    };
    const Case cases[] = {
        {kCourier, 0x41, 2304, 3053, -1114},   // 600; box 795 / -290
        {kCourier, 0x86, 2304, 3053, -1114},   // a code not in the list: still 600
        {kMinchou, 0x41, 1920, 3264, -576},    // half width 500; box 850 / -150
        {kMinchou, 0x88A0, 3840, 3264, -576},  // full width 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("font " + std::to_string(c.iFace) + " glyph 0x" + std::to_string(c.hg));
        FONTOBJ* pfo = Font(c.iFace);
        GLYPHDATA gd;
        memset(&gd, 0xCC, sizeof(gd));
        ASSERT_EQ(DrvQueryFontData(Dh(), pfo, QFD_GLYPHANDBITMAP, c.hg, &gd, nullptr, 0), 0);
        EXPECT_EQ(gd.hg, c.hg);
        EXPECT_EQ(gd.gdf.pgb, nullptr) << "no bitmap";
        EXPECT_EQ(gd.fxD, c.fxD) << "fxD";
        EXPECT_EQ(gd.fxAB, c.fxD) << "fxAB";
        EXPECT_EQ(gd.fxA, 0) << "fxA";
        // The ink box comes from the font's ascender and descender, not from the glyph's shape, so
        // 0x41 and 0x86 give the same values. For Courier 795 x 0.24 x 16 = 3052.8 rounds to 3053.
        EXPECT_EQ(gd.fxInkTop, c.inkTop) << "fxInkTop";
        EXPECT_EQ(gd.fxInkBottom, c.inkBottom) << "fxInkBottom";
        // ptqD has 32 more fraction bits than the 28.4 values, so its high part equals fxD when
        // the fraction below is zero.
        EXPECT_EQ(gd.ptqD.x.u.HighPart, c.fxD) << "ptqD.x high part";
        EXPECT_EQ(gd.ptqD.x.u.LowPart, 0u) << "ptqD.x low part";
        EXPECT_EQ(gd.ptqD.y.QuadPart, 0) << "ptqD.y";
    }
    FONTOBJ* pfo = Font(kCourier);
    EXPECT_EQ(DrvQueryFontData(Dh(), pfo, QFD_GLYPHANDBITMAP, 0x41, nullptr, nullptr, 0), 0) << "no GLYPHDATA";
}

TEST_F(FontQueryTest, GlyphAdvanceFollowsARotatedTransform) {
    // 90 degrees: the advance runs along -y in device space.
    const XFORML turned = {0, -0.24f, 0.24f, 0, 0, 0};
    FONTOBJ* pfo = Font(kCourier, turned);
    GLYPHDATA gd;
    ASSERT_EQ(DrvQueryFontData(Dh(), pfo, QFD_GLYPHANDBITMAP, 0x41, &gd, nullptr, 0), 0);
    // fxD is the length of the advance and stays positive under rotation; the direction is in
    // ptqD. The vector (600, 0) times this matrix is (0, -144) pixels, or -2304 in 28.4.
    EXPECT_EQ(gd.fxD, 2304);
    EXPECT_EQ(gd.ptqD.x.u.HighPart, 0);
    EXPECT_EQ(gd.ptqD.y.u.HighPart, -2304);
}

// ---------------------------------------------------------------- DrvQueryAdvanceWidths

TEST_F(FontQueryTest, AdvanceWidths) {
    struct Case {
        ULONG iFace;
        HGLYPH hg;
        USHORT width;  // 12.4
    };
    const Case cases[] = {
        {kMinchou, 0x41, 1920},    // 500 / 1000 em
        {kMinchou, 0x88A0, 3840},  // 1000 / 1000 em
        {kCourier, 0x41, 2304},    // 600
        {kHelv, 0x20, 1068},       // space 278: 1067.52
        {kTmsRmn, 0x21, 1344},     // exclam 350
    };
    for (const Case& c : cases) {
        FONTOBJ* pfo = Font(c.iFace);
        HGLYPH hg = c.hg;
        USHORT w = 0;
        ASSERT_TRUE(DrvQueryAdvanceWidths(Dh(), pfo, QAW_GETWIDTHS, &hg, &w, 1));
        // Widths are design units x 0.24 x 16, rounded to nearest: 278 gives 1067.52 and so 1068.
        EXPECT_EQ(w, c.width) << "font " << c.iFace << " glyph 0x" << std::hex << c.hg;
    }
    FONTOBJ* pfo = Font(kMinchou);
    HGLYPH many[3] = {0x41, 0x82A0, 0xB1};
    USHORT widths[3] = {};
    ASSERT_TRUE(DrvQueryAdvanceWidths(Dh(), pfo, QAW_GETEASYWIDTHS, many, widths, 3));
    EXPECT_EQ(widths[0], 1920);
    EXPECT_EQ(widths[1], 3840);
    EXPECT_EQ(widths[2], 1920) << "half-width katakana";

    SetLastError(0);
    EXPECT_FALSE(DrvQueryAdvanceWidths(Dh(), pfo, 2, many, widths, 1)) << "mode 2";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A count of zero succeeds before the arrays matter, so null pointers are accepted with it.
    EXPECT_TRUE(DrvQueryAdvanceWidths(Dh(), pfo, QAW_GETWIDTHS, nullptr, nullptr, 0)) << "no glyphs";
}

TEST_F(FontQueryTest, GlyphModeIsBitmaps) {
    EXPECT_EQ(DrvGetGlyphMode(Dh(), Font(kCourier)), static_cast<ULONG>(FO_GLYPHBITS));
    EXPECT_EQ(DrvGetGlyphMode(Dh(), Font(kMinchou)), static_cast<ULONG>(FO_GLYPHBITS));
}

// ---------------------------------------------------------------- helpers

TEST(FontHelpers, GetVectorLength) {
    struct Case {
        LONG x, y, length;
    };
    const Case cases[] = {
        {3, 4, 5},
        {0, -7, 7},
        {-7, 0, 7},
        {100, 100, 142},
        {-3, -4, 5},
        {0, 0, 0},
        {1, 1, 2},
        {1600, 0, 1600},
        {0x40000000, 0x40000000, 1518500250},  // no stepping from the longer side
        {INT_MAX, INT_MAX, INT_MAX},           // longer than a LONG holds
        {INT_MIN, 0, INT_MAX},
    };
    // Fractions round up, not to nearest: (100, 100) is 141.42 and gives 142, (1, 1) is 1.41 and
    // gives 2. Results beyond a LONG are held at INT_MAX. INT_MIN is a case of its own, because
    // its magnitude 2147483648 does not fit a LONG and plain negation would overflow.
    for (const Case& c : cases) EXPECT_EQ(GetVectorLength(c.x, c.y), c.length) << "(" << c.x << ", " << c.y << ")";
}

TEST(FontHelpers, LookupCharWidthFallsBackToDefaultThenSpaceThenFirst) {
    const BYTE withAll[3] = {0x41, 0x95, 0x20};
    const BYTE noDefault[2] = {0x41, 0x20};
    const BYTE noSpace[2] = {0x41, 0x42};
    const WORD widths[3] = {10, 20, 30};
    EXPECT_EQ(LookupCharWidth(withAll, widths, 0x41, 3), 10);
    // The codes are not in ascending order, and the fallback goes by code rather than position:
    // 0x95 at index 1 supplies 20, although the space at index 2 is present too.
    EXPECT_EQ(LookupCharWidth(withAll, widths, 0x86, 3), 20) << "absent: the width of 0x95";
    const WORD widths2[2] = {11, 31};
    EXPECT_EQ(LookupCharWidth(noDefault, widths2, 0x86, 2), 31) << "no 0x95: the width of the space";
    const WORD widths3[2] = {12, 22};
    EXPECT_EQ(LookupCharWidth(noSpace, widths3, 0x86, 2), 12) << "neither: the first width";
    // The count of 0 has to be tested before the last fallback, which would otherwise return the
    // first width, 12, from a list said to be empty.
    EXPECT_EQ(LookupCharWidth(noSpace, widths3, 0x86, 0), 0) << "an empty list";
    // The first of two equal codes wins.
    const BYTE twice[2] = {0x27, 0x27};
    EXPECT_EQ(LookupCharWidth(twice, widths3, 0x27, 2), 12);
}

TEST_F(FontQueryTest, ProportionalFontsTakeTheDefaultWidthForAbsentCodes) {
    // 0x86 is not in the single-byte code list; 0x95 is.
    const FONTMETRICSRES* pfm = GetDeviceFont(Pdev(), kHelv);
    ASSERT_NE(pfm, nullptr);
    EXPECT_EQ(GetDeviceCharWidth(pfm, 0x86), GetDeviceCharWidth(pfm, 0x95));
    EXPECT_EQ(GetDeviceCharWidth(pfm, 0x20), 278u);
    // 0x120 is cut to its low byte 0x20 before the lookup. Without the cut it would count as an
    // absent code and get the width of 0x95.
    EXPECT_EQ(GetDeviceCharWidth(pfm, 0x120), 278u) << "the handle's low byte";
}

}  // namespace
