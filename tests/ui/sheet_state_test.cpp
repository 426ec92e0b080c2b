// The sheet state: the job user name cut at whole characters, the sheet's
// paper list and the four devmode copies of a sheet and of a call without one.
#include <quillctl/kernel.h>

#include <cstring>

#include "sheet_state.h"
#include "ui_printer_fixture.h"
#include "user_name.h"

namespace {

TEST(UserNameTest, JobUserNameIsCutAtWholeCharacters) {
    struct Case {
        const char16_t* name;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Administrator", u"Administrator"},
        {u"abcdefghijklmnop", u"abcdefghijklmnop"},      // 16 bytes: whole
        {u"abcdefghijklmnopqrst", u"abcdefghijklm..."},  // 20 letters: 13 and "..."
        {u"ab~cd", u""},                                 // '~' in the name
        {u"abcdefghijkl~nopqrst", u""},                  // the 13th byte is a "~"
        {u"abcdefghijklmn~pqrst", u"abcdefghijklm..."},  // '~' only in the cut part
        {u"say\"hi\"", u""},
        {u"山田太郎", u"山田太郎"},                   // 8 bytes
        {u"山田太郎山田太郎山", u"山田太郎山田..."},  // 18 bytes: 6 whole, not 6.5
        {u"a山田太郎山田太郎", u"a山田太郎山田..."},  // 17 bytes: 13 kept exactly
        {u"", u""},
    };
    // The length limit counts bytes, and in code page 932 each of these Japanese characters takes
    // two. With another code page the expected cuts would be different.
    ASSERT_TRUE(QuillSetAnsiCodePage(932));
    for (const Case& c : cases) {
        WCHAR out[17];
        // Filled with a non-zero pattern, so that a missing terminator does not pass for the end
        // of the string. The 17 units are the 16 that may be kept and the terminator.
        memset(out, 0xAB, sizeof out);
        TruncateUserName(out, c.name);
        EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
    }
}

TEST(UserNameTest, OnlyTheFirst21UnitsCount) {
    ASSERT_TRUE(QuillSetAnsiCodePage(932));
    WCHAR out[17];
    // A '~' past the 21st unit is never seen; the kept part is the same cut.
    TruncateUserName(out, u"abcdefghijklmnopqrstu~");
    EXPECT_EQ(std::u16string(out), u"abcdefghijklm...");
    // A null name is accepted and gives an empty string.
    TruncateUserName(out, nullptr);
    EXPECT_EQ(out[0], 0);
}

TEST(SheetPaperTest, TheFilterFollowsTheModelVersion) {
    struct Case {
        LONG cx, cy;
        const char16_t* name;
        DWORD version;
        BOOL listed;
    };
    // Sizes are in thousandths of a millimetre, so 69999 is one step below a 70 mm width and
    // 594001 one above 594 mm. The long paper is listed for version 3 by its name: the same size
    // called "LP->A4" is not.
    const Case cases[] = {
        {210000, 297000, u"A4", 3, TRUE},      {210000, 297000, u"A4", 4, TRUE},
        {100000, 75000, u"Short", 4, TRUE},    {100000, 75000, u"Short", 3, FALSE},
        {297000, 900000, u"長尺紙", 3, TRUE},  {297000, 900000, u"長尺紙", 4, FALSE},
        {297000, 900000, u"LP->A4", 3, FALSE}, {69999, 297000, u"Narrow", 4, FALSE},
        {594001, 297000, u"Wide", 3, FALSE},   {210000, 840001, u"Long", 4, FALSE},
    };
    for (const Case& c : cases) {
        FORM_INFO_1W form = {};
        // FORM_INFO_1W has a non-const name pointer although the test only lends it a literal.
        form.pName = const_cast<LPWSTR>(c.name);
        form.Size.cx = c.cx;
        form.Size.cy = c.cy;
        EXPECT_EQ(IsSheetPaper(&form, c.version), c.listed) << c.cx << " x " << c.cy << " v" << c.version;
    }
}

class SheetStateTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        ASSERT_TRUE(QuillSetAnsiCodePage(932));
        // 20 letters, longer than the 16 bytes a job user name may take, so the tests can tell the
        // cut name from the whole one.
        QuillSetUserName(u"abcdefghijklmnopqrst");
        ASSERT_TRUE(QuillSetComputerName(u"BENCH-7"));
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }
    void TearDown() override {
        // Both names are set outside the sheet, so they are reset here lest a later test start
        // with them.
        QuillSetUserName(nullptr);
        QuillSetComputerName(nullptr);
        UiPrinterTest::TearDown();
    }
};

TEST_F(SheetStateTest, ASheetHoldsPapersNamesAndFourCopies) {
    SHEETSTATE* pSheet = CreateSheetState(m_hPrinter, nullptr);
    ASSERT_NE(pSheet, nullptr);
    EXPECT_EQ(pSheet->dwMagic, SHEETSTATE_MAGIC);
    EXPECT_EQ(pSheet->dwFlags, 0u);
    EXPECT_EQ(pSheet->hPrinter, m_hPrinter);
    EXPECT_NE(pSheet->pModel, nullptr);
    EXPECT_EQ(std::u16string(pSheet->szPrinterName), m_printerName);
    EXPECT_EQ(std::u16string(pSheet->szUserName), u"abcdefghijklmnopqrst");

    // A4 is listed at its place in the spooler's forms, in 0.1 mm.
    DWORD a4 = pSheet->cPapers;
    for (DWORD i = 0; i < pSheet->cPapers; ++i) {
        if (std::u16string(pSheet->pszPaperNames[i]) == u"A4") a4 = i;
    }
    ASSERT_LT(a4, pSheet->cPapers);
    EXPECT_EQ(pSheet->pwFormPositions[a4], 9);
    EXPECT_EQ(pSheet->pPaperSizes[a4].lWidth, 2100);
    EXPECT_EQ(pSheet->pPaperSizes[a4].lLength, 2970);
    // Strictly rising positions show that the filter keeps the spooler's order and lists no form
    // twice.
    for (DWORD i = 1; i < pSheet->cPapers; ++i) {
        EXPECT_LT(pSheet->pwFormPositions[i - 1], pSheet->pwFormPositions[i]);
    }

    // The names go into the default and the working copy; applied = working.
    for (const DRVDEVMODE* pdm : {&pSheet->dmDefault, &pSheet->dmWorking, &pSheet->dmApplied}) {
        EXPECT_EQ(std::u16string(pdm->ext.szComputerName), u"BENCH-7");
        EXPECT_EQ(std::u16string(pdm->ext.szJobUserName), u"abcdefghijklm...");
        EXPECT_EQ(std::u16string(pdm->ext.szUserName), u"abcdefghijklmnopqrst");
    }
    // A comparison of all bytes, so any field that is set in one of the two copies only is found.
    EXPECT_EQ(memcmp(&pSheet->dmWorking, &pSheet->dmApplied, sizeof(DRVDEVMODE)), 0);
    EXPECT_EQ(pSheet->dmDefault.dm.dmSize, sizeof(DEVMODEW));
    FreeSheetState(pSheet);
}

TEST_F(SheetStateTest, TheCallersDevmodeIsTheStartOfTheWorkingCopy) {
    SHEETSTATE* pFirst = CreateSheetState(m_hPrinter, nullptr);
    ASSERT_NE(pFirst, nullptr);
    // Copied by value, because the sheet it comes from is freed on the next line.
    DRVDEVMODE dmIn = pFirst->dmWorking;
    FreeSheetState(pFirst);
    dmIn.dm.dmCopies = 7;
    // dmFields tells which members of a devmode are meant, so the bit has to go with the number of
    // copies.
    dmIn.dm.dmFields |= DM_COPIES;
    SHEETSTATE* pSheet = CreateSheetState(m_hPrinter, &dmIn.dm);
    ASSERT_NE(pSheet, nullptr);
    EXPECT_EQ(pSheet->dmWorking.dm.dmCopies, 7);
    EXPECT_EQ(pSheet->dmApplied.dm.dmCopies, 7);
    // The default copy must come from the printer and not from the caller, or the caller's 7
    // copies would be taken for a default.
    EXPECT_NE(pSheet->dmDefault.dm.dmCopies, 7);
    FreeSheetState(pSheet);
}

TEST_F(SheetStateTest, ACallWithoutASheetKeepsNoPrinterAndNoPapers) {
    SHEETSTATE* pState = CreateSheetStateNoUi(m_hPrinter, nullptr);
    ASSERT_NE(pState, nullptr);
    // Here the magic is 0, where a state made for a sheet has SHEETSTATE_MAGIC; the two kinds can
    // be told apart by it.
    EXPECT_EQ(pState->dwMagic, 0u);
    EXPECT_EQ(pState->hPrinter, nullptr);
    EXPECT_EQ(pState->cPapers, 0u);
    EXPECT_EQ(pState->szHelpFile[0], 0);
    EXPECT_EQ(std::u16string(pState->szPrinterName), m_printerName);
    EXPECT_EQ(std::u16string(pState->dmWorking.ext.szJobUserName), u"abcdefghijklm...");
    EXPECT_EQ(std::u16string(pState->dmWorking.ext.szComputerName), u"BENCH-7");
    EXPECT_EQ(pState->dmDefault.dm.dmSize, 0);  // the default copy is not built
    EXPECT_EQ(memcmp(&pState->dmWorking, &pState->dmApplied, sizeof(DRVDEVMODE)), 0);
    FreeSheetState(pState);
}

TEST_F(SheetStateTest, NoStateWithoutThePrintersModel) {
    // Without a printer handle there is no model to find, and both ways of creating a state answer
    // null. Freeing null is allowed, so a caller need not check before it cleans up.
    EXPECT_EQ(CreateSheetState(nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateSheetStateNoUi(nullptr, nullptr), nullptr);
    FreeSheetState(nullptr);
}

}  // namespace
