// A sheet state for an installed K4A40 with the built interface module, in
// English, and a page context on it: what the tests of the sheet's stores,
// lists and summary work on.
#pragma once

#include "sheet_state.h"
#include "ui_printer_fixture.h"

class SheetTest : public UiPrinterTest {
protected:
    // Derived fixtures return at once when this fails (HasFatalFailure).
    void SetUp() override;
    void TearDown() override;

    SHEETSTATE* m_pSheet = nullptr;
    PAGECONTEXT m_ctx = {};
};
