// The module's face towards GDI: DrvEnableDriver's table and refusals, and
// DrvQueryDriverInfo.
#include <windows.h>
#include <winddi.h>

#include "system_root.h"

namespace {

// Calls the driver's entry points directly, without a device context, and checks what GDI would
// get back: the function table, the refusals and the user-mode answer. A successful
// DrvEnableDriver is paired with DrvDisableDriver at the end of its test, while a refused one is
// not. Before a refusal the outputs are preset to values the driver would not give, so a write to
// them shows.
class DriverEntryTest : public SystemRootTest {};

TEST_F(DriverEntryTest, EnableDriverHandsGdiThe28FunctionsInOrder) {
    DRVENABLEDATA ded = {};
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded));
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    // Fatal on a mismatch, because the loop below reads 28 entries of the driver's table.
    ASSERT_EQ(ded.c, 28u);
    // The position counts as well as the index: a function added to or moved in the driver's table
    // has to change here at the same place.
    const ULONG aIndex[28] = {
        INDEX_DrvEnablePDEV,    INDEX_DrvResetPDEV,         INDEX_DrvCompletePDEV,  INDEX_DrvDisablePDEV,
        INDEX_DrvEnableSurface, INDEX_DrvDisableSurface,    INDEX_DrvGetGlyphMode,  INDEX_DrvTextOut,
        INDEX_DrvQueryFont,     INDEX_DrvQueryFontTree,     INDEX_DrvQueryFontData, INDEX_DrvQueryAdvanceWidths,
        INDEX_DrvBitBlt,        INDEX_DrvStretchBlt,        INDEX_DrvCopyBits,      INDEX_DrvStartDoc,
        INDEX_DrvStartPage,     INDEX_DrvSendPage,          INDEX_DrvEndDoc,        INDEX_DrvStrokePath,
        INDEX_DrvFillPath,      INDEX_DrvStrokeAndFillPath, INDEX_DrvPaint,         INDEX_DrvRealizeBrush,
        INDEX_DrvEscape,        INDEX_DrvDitherColor,       INDEX_DrvStartBanding,  INDEX_DrvNextBand,
    };
    for (ULONG i = 0; i < 28; ++i) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, aIndex[i]) << "table entry " << i + 1;
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << "table entry " << i + 1;
    }
    // The loop shows only that the pointers are not null; the first and last are also compared
    // with the real functions, through void* because their types differ.
    EXPECT_EQ(reinterpret_cast<void*>(ded.pdrvfn[0].pfn), reinterpret_cast<void*>(&DrvEnablePDEV));
    EXPECT_EQ(reinterpret_cast<void*>(ded.pdrvfn[27].pfn), reinterpret_cast<void*>(&DrvNextBand));
    DrvDisableDriver();
}

TEST_F(DriverEntryTest, EnableDriverRefusesAnOldEngineOrAShortBuffer) {
    const struct {
        const char* what;
        ULONG iEngineVersion;
        ULONG cj;
    } cases[] = {
        {"engine 0x1FFFF", 0x1FFFF, sizeof(DRVENABLEDATA)},
        {"a 15-byte buffer", DDI_DRIVER_VERSION_NT4, 15},
        {"an empty buffer", DDI_DRIVER_VERSION_NT5, 0},
    };
    // Each case breaks one condition: 0x1FFFF is one below the NT4 version 0x20000, and 15 bytes
    // is one short of the record with 8-byte pointers (4 + 4 + 8).
    for (const auto& c : cases) {
        DRVENABLEDATA ded = {0xAAAA, 0xBBBB, nullptr};
        // Cleared so that an error left by the case before cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(DrvEnableDriver(c.iEngineVersion, c.cj, &ded)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL)) << c.what;
        EXPECT_EQ(ded.iDriverVersion, 0xAAAAu) << c.what << ": the record stays untouched";
        EXPECT_EQ(ded.c, 0xBBBBu) << c.what;
    }
    DRVENABLEDATA ded = {};
    EXPECT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof ded, &ded)) << "a newer engine is taken";
    DrvDisableDriver();
}

TEST_F(DriverEntryTest, QueryDriverInfoAnswersUserModeOnly) {
    DWORD dw = 0, cbNeeded = 0;
    EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &dw, sizeof dw, &cbNeeded));
    EXPECT_EQ(dw, 1u);
    BYTE ab[3] = {};
    EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, ab, sizeof ab, &cbNeeded)) << "a 3-byte buffer";
    // 7 differs from the answer 1, so a refused call that still wrote its answer would be seen.
    dw = 7;
    EXPECT_FALSE(DrvQueryDriverInfo(2, &dw, sizeof dw, &cbNeeded)) << "another mode";
    EXPECT_EQ(dw, 7u);
}

}  // namespace
