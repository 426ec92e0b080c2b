// A sheet state for an installed K4A40 in English.
#include "sheet_fixture.h"

void SheetTest::SetUp() {
    UiPrinterTest::SetUp();
    // Set before CreateSheetState, which takes its language from it.
    SetUiLocale(u"409");
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    m_pSheet = CreateSheetState(m_hPrinter, nullptr);
    ASSERT_NE(m_pSheet, nullptr);
    ASSERT_NE(m_pSheet->hLanguage, nullptr);
    m_ctx.pSheet = m_pSheet;
}

void SheetTest::TearDown() {
    // Null if SetUp stopped early. The sheet goes before the printer it was made for.
    if (m_pSheet != nullptr) FreeSheetState(m_pSheet);
    m_pSheet = nullptr;
    UiPrinterTest::TearDown();
}
