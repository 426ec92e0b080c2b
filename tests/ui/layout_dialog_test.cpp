// The layout adjustment dialog worked as a person works it: offsets typed in
// millimetres and inches, the one-sided and pages-per-sheet arrangements,
// centring, the zoom check on OK, and the preview's frames dragged and
// resized with the mouse; and the papers it falls back to when the sheet's
// list lacks the form.
#include <commctrl.h>
#include <prsht.h>
#include <quillctl/spooler.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "layout_dialog.h"
#include "property_pages.h"
#include "qrix.h"
#include "typing.h"
#include "ui_printer_fixture.h"

namespace {

// Fixture that opens the document sheet, starts the layout dialog from it and hands control to the
// test while the dialog is modal. Windows and live state must be read inside that callback.
// Afterwards a test has m_out, the devmode the sheet returned, and m_state, a copy of the dialog's
// geometry.
class LayoutDialogTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        // The tests compare English captions, so the language is fixed here; a test that needs
        // another one sets it again before opening the dialog.
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        memset(&m_out, 0, sizeof m_out);
    }

    // Opens the document sheet, lays prepare() into its working copy, runs
    // the layout dialog with work() (which ends it), then presses the
    // sheet's OK. The dialog's answer; the state it left in m_state.
    INT_PTR RunDialog(std::function<void(DRVDEVMODE&)> prepare, std::function<void(HWND, PAGECONTEXT*)> work) {
        // Neither of the answers the tests expect, 1 for OK and 0 for Cancel, so a dialog that
        // never opened cannot pass.
        INT_PTR result = -5;
        // Registered before DocumentPropertiesW is called, because that call returns only when the
        // sheet has closed. The callback runs inside its modal loop.
        QuillUserWhenModal([&](HWND hSheet) {
            PAGECONTEXT* pCtx = PageContextOf(PropSheet_GetCurrentPageHwnd(hSheet));
            // A failed ASSERT leaves just this lambda, not the test. The result then stays at -5
            // and the caller's comparison fails too.
            ASSERT_NE(pCtx, nullptr);
            prepare(pCtx->pSheet->dmWorking);
            // The same arrangement one level deeper: ShowLayoutDialog blocks, so the work has to
            // be registered first, and work() must end the dialog or the call below never returns
            // normally.
            QuillUserWhenModal([&, pCtx](HWND hDlg) {
                m_hDlg = hDlg;
                work(hDlg, pCtx);
            });
            result = ShowLayoutDialog(pCtx, hSheet);
            // Copied while the sheet is still open; the tests look at the geometry after it has
            // closed.
            m_state = *LayoutStateOf(pCtx);
            // The sheet is closed with OK even when the layout dialog was cancelled. So m_out
            // shows what the dialog left in the sheet, and a cancelled change must be absent from
            // it.
            QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
        });
        EXPECT_EQ(DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, nullptr,
                                      DM_IN_PROMPT | DM_OUT_BUFFER),
                  IDOK);
        EXPECT_EQ(QuillUserStuckLoops(), 0);
        return result;
    }

    static void Press(HWND hDlg, int id) { QuillUserClick(GetDlgItem(hDlg, id)); }

    // The picture of the dialog, when QUILL_PICTURES names a folder.
    static void Picture(HWND hDlg, const char* name) {
        const char* dir = std::getenv("QUILL_PICTURES");
        if (dir != nullptr) QuillUserCapture(hDlg, (std::string(dir) + "/" + name + ".png").c_str());
    }

    // Margin 0 is the front's top and 1 its left, in 0.1 mm; 2 and 3 are the back's. The array
    // holds DWORDs, so a negative offset is stored by its bit pattern and must be cast back to
    // LONG when read.
    static void SimplexAt(DRVDEVMODE& dm, LONG top, LONG left) {
        dm.dm.dmDuplex = DMDUP_SIMPLEX;
        dm.ext.aLayoutMargins[0] = static_cast<DWORD>(top);
        dm.ext.aLayoutMargins[1] = static_cast<DWORD>(left);
    }

    DRVDEVMODE m_out;
    LAYOUTSTATE m_state = {};
    HWND m_hDlg = nullptr;
};

// Rounds halves away from zero. The cast cuts towards zero, so the half is added with the sign of
// x: 2.5 gives 3 and -2.5 gives -3.
LONG HalfAway(double x) { return static_cast<LONG>(x + (x >= 0 ? 0.5 : -0.5)); }

// Digits beyond the unit's resolution are cut, not rounded, and the stored value is made from the
// cut text. In inches 0.123 becomes 0.12, and 0.12 x 254 = 30.48 is stored as 30.
TEST_F(LayoutDialogTest, TypedOffsetsAreCutToTheirUnitAndHeldToTheLimits) {
    struct Case {
        bool inch;
        const char16_t* typed;
        const char16_t* shown;  // after the focus left the edit
        LONG stored;            // 0.1 mm
        bool offPage = false;   // OK then warns first
    };
    // The limits are those of a signed 16-bit count of 0.1 mm. In millimetres that is 3276.7. In
    // inches -129.00 x 254 = -32766 still fits, while -129.01 would come to about -32768.5, so the
    // edit stops at -129.00. Text after the number, as in 5x, is dropped.
    const Case cases[] = {
        {false, u"12.34", u"12.3", 123},
        {false, u"-7", u"-7.0", -70},
        {false, u"99999", u"3276.7", 32767, true},
        {false, u"5x", u"5.0", 50},
        {true, u"1.5", u"1.50", 381},
        {true, u"0.123", u"0.12", 30},
        {true, u"-200", u"-129.00", -32766, true},
    };
    for (const Case& c : cases) {
        std::u16string shown;
        EXPECT_EQ(RunDialog(
                      [&](DRVDEVMODE& dm) {
                          SimplexAt(dm, 100, 100);
                          if (c.inch) dm.ext.dwFeatures |= DXF_INCHUNITS;
                      },
                      [&](HWND hDlg, PAGECONTEXT*) {
                          TypeInto(hDlg, IDC_LAYOUT_FRONT_TOP, c.typed);
                          // Tab takes the focus out of the edit, which is when the text is put
                          // into its final form. It has to be read before OK, as the control is
                          // gone afterwards.
                          QuillUserKey(VK_TAB, 0);
                          shown = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP);
                          // The answer is laid ready before OK is pressed, because the press does
                          // not return while the warning is open.
                          if (c.offPage) QuillUserAnswerMessageBox(IDOK);
                          Press(hDlg, IDOK);
                      }),
                  1);
        const std::string what(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        EXPECT_EQ(shown, c.shown) << what;
        // The cast brings negative offsets back: -70 is held in the DWORD as 4294967226.
        EXPECT_EQ(static_cast<LONG>(m_out.ext.aLayoutMargins[0]), c.stored) << what;
    }
}

// Showing a value in inches loses precision: 123 is 0.484 inch and appears as 0.48, which converts
// back to 121.92, rounded 122. Leaving an edit that was not changed must therefore not write its
// text back.
TEST_F(LayoutDialogTest, InchesShowTheStoredValueAndLeaveItExactWhenNotEdited) {
    std::u16string top, caption, unit;
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      SimplexAt(dm, 123, 100);
                      dm.ext.dwFeatures |= DXF_INCHUNITS;
                  },
                  [&](HWND hDlg, PAGECONTEXT*) {
                      top = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP);
                      unit = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP_UNIT);
                      caption = DlgItemText(hDlg, IDC_LAYOUT_PAPER);
                      QuillUserClick(GetDlgItem(hDlg, IDC_LAYOUT_FRONT_TOP));
                      QuillUserKey(VK_TAB, 0);  // through the edit without a change
                      Press(hDlg, IDOK);
                  }),
              1);
    EXPECT_EQ(top, u"0.48");
    EXPECT_EQ(unit, u"inch");
    // The caption cuts too: 210.0 mm is 8.268 inch and is shown as 8.26, not 8.27.
    EXPECT_EQ(caption, u"A4 (8.26 x 11.69 inch)");
    EXPECT_EQ(m_out.ext.aLayoutMargins[0], 123u) << "0.48 inch would store 122";
    EXPECT_NE(m_out.ext.dwFeatures & DXF_INCHUNITS, 0u);
}

TEST_F(LayoutDialogTest, AOneSidedSheetHidesTheBackAndCentresTheFront) {
    // Collected while the dialog is open, since the windows no longer exist when the checks run.
    // The three flags start as TRUE, the opposite of what is expected, so a callback that never
    // ran fails the test.
    struct Seen {
        BOOL backVisible = TRUE, backEnabled = TRUE, copyVisible = TRUE;
        std::u16string frontTitle, caption;
        LONG frontLeft = 0, expectedLeft = 0;
    } seen;
    EXPECT_EQ(RunDialog([](DRVDEVMODE& dm) { SimplexAt(dm, 100, 100); },
                        [&](HWND hDlg, PAGECONTEXT*) {
                            seen.backVisible = IsWindowVisible(GetDlgItem(hDlg, IDC_LAYOUT_BACKGROUP));
                            seen.backEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_LAYOUT_BACK_TOP));
                            seen.copyVisible = IsWindowVisible(GetDlgItem(hDlg, IDC_LAYOUT_MIRROR));
                            seen.frontTitle = DlgItemText(hDlg, IDC_LAYOUT_FRONTGROUP);
                            seen.caption = DlgItemText(hDlg, IDC_LAYOUT_PAPER);
                            RECT rc;
                            GetWindowRect(GetDlgItem(hDlg, IDC_LAYOUT_FRONTGROUP), &rc);
                            // GetWindowRect gives screen coordinates. Mapping two points converts
                            // both corners of the rectangle into the dialog's client coordinates.
                            MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
                            seen.frontLeft = rc.left;
                            // The template puts the front group at x 7 and the back
                            // group's right edge 160 units past the front's.
                            RECT expected = {7 + 80, 0, 0, 0};
                            // Turns dialog units into pixels for the dialog's font, so the check
                            // holds at any font size. The front group moves from 7 by 80, half of
                            // 160.
                            MapDialogRect(hDlg, &expected);
                            seen.expectedLeft = expected.left;
                            Picture(hDlg, "layout-one-sided");
                            Press(hDlg, IDCANCEL);
                        }),
              0);
    EXPECT_FALSE(seen.backVisible);
    EXPECT_FALSE(seen.backEnabled);
    EXPECT_FALSE(seen.copyVisible);
    EXPECT_EQ(seen.frontTitle, u"Image position");
    EXPECT_EQ(seen.caption, u"A4 (210.0 x 297.0 mm)");
    // One pixel of play, because the dialog and the test may round the conversion from dialog
    // units at different steps.
    EXPECT_LE(std::abs(seen.frontLeft - seen.expectedLeft), 1) << "moved right by half the groups' offset";
    const RECT none = {};
    EXPECT_TRUE(EqualRect(&m_state.back.rcSheet, &none) && EqualRect(&m_state.back.rcFrame, &none))
        << "no back side is drawn";
}

TEST_F(LayoutDialogTest, TheJapaneseModuleGivesTheDialogItsJapaneseTexts) {
    // Set after the fixture's English and before the dialog opens. The two-sided devmode matters
    // as well: a one-sided sheet gives the front group another title.
    SetUiLocale(u"411");
    std::u16string title, unit;
    EXPECT_EQ(RunDialog([](DRVDEVMODE& dm) { dm.dm.dmDuplex = DMDUP_VERTICAL; },
                        [&](HWND hDlg, PAGECONTEXT*) {
                            title = DlgItemText(hDlg, IDC_LAYOUT_FRONTGROUP);
                            Picture(hDlg, "layout-ja-two-sided");
                            Press(hDlg, IDC_LAYOUT_INCH);
                            unit = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP_UNIT);
                            Picture(hDlg, "layout-ja-inches");
                            Press(hDlg, IDCANCEL);
                        }),
              0);
    EXPECT_EQ(title, u"表面");
    EXPECT_EQ(unit, u"inch");
    // The inch button was pressed and the unit text did change, but that lived in the dialog's own
    // copy. Cancel must not carry it to the sheet.
    EXPECT_EQ(m_out.ext.dwFeatures & DXF_INCHUNITS, 0u) << "Cancel keeps the units";
}

// With two pages on a sheet the zoom cannot be set: its edit shows dashes and the manual zoom box
// is disabled. The source is then the sheet itself, with margins of 100 (10 mm).
TEST_F(LayoutDialogTest, TwoPagesPerSheetLeaveTheZoomAlone) {
    std::u16string zoom, bottom, right;
    BOOL zoomEnabled = TRUE;
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      SimplexAt(dm, 120, 150);
                      dm.ext.wNup = 2;
                      dm.ext.aShadow.wNup = 2;
                      dm.ext.dwFeatures &= ~DXF_MANUALZOOM;
                  },
                  [&](HWND hDlg, PAGECONTEXT*) {
                      zoom = DlgItemText(hDlg, IDC_LAYOUT_ZOOM);
                      bottom = DlgItemText(hDlg, IDC_LAYOUT_FRONT_BOTTOM);
                      right = DlgItemText(hDlg, IDC_LAYOUT_FRONT_RIGHT);
                      zoomEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_LAYOUT_MANUALZOOM));
                      Picture(hDlg, "layout-two-up");
                      Press(hDlg, IDCANCEL);
                  }),
              0);
    EXPECT_NE(m_state.dwFlags & LAYOUT_NUPMODE, 0u);
    EXPECT_EQ(zoom, u"---");
    // The gap opposite an offset is what remains of the two margins, 100 + 100. A top of 120
    // leaves 80, shown as 8.0, and a left of 150 leaves 50, shown as 5.0.
    EXPECT_EQ(bottom, u"8.0") << "200 - top";
    EXPECT_EQ(right, u"5.0") << "200 - left";
    EXPECT_FALSE(zoomEnabled);
    EXPECT_EQ(m_state.lSourceWidth, m_state.lSheetWidth) << "the source is the sheet itself";
    EXPECT_EQ(m_state.alSourceMargins[MARGIN_LEFT], 100);
}

// Centring makes the offset and the gap on the opposite side equal, so the new offset is half
// their sum. The gaps are read from the dialog rather than worked out here, which keeps the test
// free of the model's margins.
TEST_F(LayoutDialogTest, CentringTakesTheMeanOfOffsetAndGap) {
    LONG top = 0, bottom = 0, left = 0, right = 0;
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      // An odd left offset is used so that the sum may be odd and the rounding of
                      // halves comes into play: 100 and 201, for instance, would give 150.5 and be
                      // stored as 151.
                      SimplexAt(dm, 100, 31);
                      dm.ext.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.wZoom = dm.ext.aShadow.wZoom = 80;
                  },
                  [&](HWND hDlg, PAGECONTEXT*) {
                      auto read = [&](int id) {
                          const std::u16string t = DlgItemText(hDlg, id);
                          // The text is plain digits, so narrowing it character by character is
                          // enough for stod. Multiplying by 10 may miss the whole number by a tiny
                          // fraction, which HalfAway takes out.
                          return HalfAway(std::stod(std::string(t.begin(), t.end())) * 10);
                      };
                      top = read(IDC_LAYOUT_FRONT_TOP);
                      bottom = read(IDC_LAYOUT_FRONT_BOTTOM);
                      left = read(IDC_LAYOUT_FRONT_LEFT);
                      right = read(IDC_LAYOUT_FRONT_RIGHT);
                      Press(hDlg, IDC_LAYOUT_FRONT_CENTRE);
                      Press(hDlg, IDOK);
                  }),
              1);
    // Checks that the texts read back as the offsets that were put in. If they did not, the means
    // below would prove nothing.
    ASSERT_EQ(top, 100);
    ASSERT_EQ(left, 31);
    EXPECT_EQ(static_cast<LONG>(m_out.ext.aLayoutMargins[0]), HalfAway((top + bottom) / 2.0));
    EXPECT_EQ(static_cast<LONG>(m_out.ext.aLayoutMargins[1]), HalfAway((left + right) / 2.0));
}

TEST_F(LayoutDialogTest, TheBackTakesTheFrontMirroredAtTheBindingEdgeOrAsItIs) {
    // One two-sided arrangement and the button pressed in it. For the copy button sideBinding has
    // no meaning, as the checks look at the button first.
    struct Case {
        short duplex;
        short orientation;
        int button;
        bool sideBinding;  // back left from the front's right gap, else back top from its bottom gap
    };
    // Which edge is bound depends on duplex and orientation together: vertical duplex in portrait
    // and horizontal duplex in landscape both bind at the side, while horizontal duplex in
    // portrait binds at the top.
    const Case cases[] = {
        {DMDUP_VERTICAL, DMORIENT_PORTRAIT, IDC_LAYOUT_MIRROR, true},
        {DMDUP_HORIZONTAL, DMORIENT_PORTRAIT, IDC_LAYOUT_MIRROR, false},
        {DMDUP_HORIZONTAL, DMORIENT_LANDSCAPE, IDC_LAYOUT_MIRROR, true},
        {DMDUP_VERTICAL, DMORIENT_PORTRAIT, IDC_LAYOUT_COPY, false},
    };
    for (const Case& c : cases) {
        LONG bottom = 0, right = 0;
        EXPECT_EQ(RunDialog(
                      [&](DRVDEVMODE& dm) {
                          dm.dm.dmDuplex = c.duplex;
                          dm.ext.aShadow.wDuplex = c.duplex;
                          dm.dm.dmOrientation = c.orientation;
                          dm.ext.aShadow.wOrientation = c.orientation;
                          dm.ext.aLayoutMargins[0] = 120;
                          dm.ext.aLayoutMargins[1] = 80;
                          // The back starts at zero, so every expected value must have been put
                          // there by the button.
                          dm.ext.aLayoutMargins[2] = 0;
                          dm.ext.aLayoutMargins[3] = 0;
                      },
                      [&](HWND hDlg, PAGECONTEXT*) {
                          auto read = [&](int id) {
                              const std::u16string t = DlgItemText(hDlg, id);
                              return HalfAway(std::stod(std::string(t.begin(), t.end())) * 10);
                          };
                          // The gaps are read before the button is pressed, since they are the
                          // front's values that a mirrored back takes over.
                          bottom = read(IDC_LAYOUT_FRONT_BOTTOM);
                          right = read(IDC_LAYOUT_FRONT_RIGHT);
                          Press(hDlg, c.button);
                          Press(hDlg, IDOK);
                      }),
                  1);
        // The sheet could turn a combination into one it accepts. If it did, the expectations
        // chosen by sideBinding would belong to another case, so the test stops here.
        ASSERT_EQ(m_out.dm.dmDuplex, c.duplex) << "the sheet stays two-sided";
        ASSERT_EQ(m_out.dm.dmOrientation, c.orientation);
        const DWORD* m = m_out.ext.aLayoutMargins;
        if (c.button == IDC_LAYOUT_COPY) {
            EXPECT_EQ(m[2], 120u);
            EXPECT_EQ(m[3], 80u);
        } else if (c.sideBinding) {
            // Turning the sheet over a side edge swaps left and right: the back keeps the front's
            // top of 120 and takes the front's right gap as its left.
            EXPECT_EQ(static_cast<LONG>(m[2]), 120) << "duplex " << c.duplex << " orientation " << c.orientation;
            EXPECT_EQ(static_cast<LONG>(m[3]), right) << "duplex " << c.duplex << " orientation " << c.orientation;
        } else {
            // Turning over the top edge swaps top and bottom instead, so the left stays 80 and the
            // front's bottom gap becomes the back's top.
            EXPECT_EQ(static_cast<LONG>(m[2]), bottom) << "duplex " << c.duplex << " orientation " << c.orientation;
            EXPECT_EQ(static_cast<LONG>(m[3]), 80) << "duplex " << c.duplex << " orientation " << c.orientation;
        }
    }
}

// Starts from far offsets, inches and a zoom set by hand, so the button has to undo each of them.
TEST_F(LayoutDialogTest, DefaultsPutTheImageOnThePrintableCornerInMillimetres) {
    std::u16string top, unit;
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      SimplexAt(dm, 555, 444);
                      dm.ext.dwFeatures |= DXF_INCHUNITS | DXF_MANUALZOOM;
                      dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
                  },
                  [&](HWND hDlg, PAGECONTEXT*) {
                      Press(hDlg, IDC_LAYOUT_DEFAULTS);
                      top = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP);
                      unit = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP_UNIT);
                      Press(hDlg, IDOK);
                  }),
              1);
    // The A4 rows of the model: 4233 um from the top and the left edge, 0.1 mm rounded up.
    EXPECT_EQ(m_out.ext.aLayoutMargins[0], 43u);
    // The same sum as for the top: 4233 um are 42.33 tenths of a millimetre, and rounding up to 43
    // keeps the image inside the printable area, where 42 would lie just outside.
    EXPECT_EQ(m_out.ext.aLayoutMargins[1], 43u);
    // Read while the dialog was open, so the button must have refreshed the edit and its unit at
    // once and not merely changed the values stored on OK.
    EXPECT_EQ(top, u"4.3");
    EXPECT_EQ(unit, u"mm");
    EXPECT_EQ(m_out.ext.dwFeatures & DXF_INCHUNITS, 0u);
    EXPECT_EQ(m_out.ext.dwFeatures & DXF_MANUALZOOM, 0u) << "as the driver's defaults have it";
}

TEST_F(LayoutDialogTest, TheUpDownStepsTheOffsetByOneUnit) {
    std::u16string after;
    EXPECT_EQ(RunDialog([](DRVDEVMODE& dm) { SimplexAt(dm, 100, 100); },
                        [&](HWND hDlg, PAGECONTEXT*) {
                            HWND hUpDown = GetDlgItem(hDlg, IDC_LAYOUT_FRONT_LEFT_UD);
                            RECT rc;
                            GetClientRect(hUpDown, &rc);
                            // A quarter of the height is the middle of the upper arrow. Two clicks
                            // take 100 to 102, that is 10.0 to 10.2, so a step is the smallest
                            // unit shown.
                            QuillUserClickAt(hUpDown, rc.right / 2, rc.bottom / 4);  // the upper arrow
                            QuillUserClickAt(hUpDown, rc.right / 2, rc.bottom / 4);
                            after = DlgItemText(hDlg, IDC_LAYOUT_FRONT_LEFT);
                            Press(hDlg, IDOK);
                        }),
              1);
    EXPECT_EQ(after, u"10.2");
    EXPECT_EQ(m_out.ext.aLayoutMargins[1], 102u);
}

TEST_F(LayoutDialogTest, OkRefusesAZoomBeyond400) {
    // Boxes are compared with the count at the start, because other boxes may have been shown
    // before this test.
    const int boxesBefore = QuillUserMessageBoxCount();
    int boxesAfter401 = 0;
    int focusAfter401 = 0;
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      SimplexAt(dm, 100, 100);
                      dm.ext.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
                  },
                  [&](HWND hDlg, PAGECONTEXT*) {
                      TypeInto(hDlg, IDC_LAYOUT_ZOOM, u"401");
                      QuillUserAnswerMessageBox(IDOK);
                      // This OK must not close the dialog. The next lines depend on it, as they
                      // type into the same edit and press OK again.
                      Press(hDlg, IDOK);
                      boxesAfter401 = QuillUserMessageBoxCount();
                      // After the refusal the focus has to be in the zoom edit, so the person can
                      // correct the value straight away.
                      focusAfter401 = GetDlgCtrlID(GetFocus());
                      TypeInto(hDlg, IDC_LAYOUT_ZOOM, u"400");
                      Press(hDlg, IDOK);
                  }),
              1);
    EXPECT_EQ(boxesAfter401, boxesBefore + 1) << "message 809";
    EXPECT_EQ(focusAfter401, IDC_LAYOUT_ZOOM);
    WCHAR text[256] = {};
    // Boxes are numbered from zero, so the count taken at the start is the index of the first box
    // this test caused.
    QuillUserMessageBoxInfo(boxesBefore, text, 256, nullptr, 0, nullptr);
    EXPECT_EQ(std::u16string(text), u"Enter a zoom from 10 to 400 percent.");
    // 400 itself is accepted, so the upper limit is inclusive.
    EXPECT_EQ(m_out.ext.wZoom, 400);
    EXPECT_EQ(QuillUserMessageBoxCount(), boxesBefore + 1) << "400 closes without a word";
}

// The offset a frame edge stands for, by the preview's own scale.
LONG OffsetOfEdge(const LAYOUTSTATE& s, LONG edge, double centre, bool top) {
    // S pixels stand for the sheet's longer side L, so L / S is 0.1 mm per pixel. The distance
    // from centre to edge in that unit is taken off half the sheet. With H = L = 2970, S = 297,
    // centre 200 and edge 80, the distance is 1200 and the offset 1485 - 1200 = 285.
    const double W = s.lSheetWidth, H = s.lSheetHeight, L = W < H ? H : W, S = s.wScale;
    return HalfAway(((top ? H : W) - 2 * (centre - edge) * L / S) / 2);
}

// Follows one drag through the whole chain: the frame's pixels, the offsets in the dialog's
// working devmode, the text of the edit and, after OK, the devmode the sheet returns.
TEST_F(LayoutDialogTest, DraggingTheFrameMovesTheImageAndSnapsToThePrintableCorner) {
    // A move by (12, 8) pixels, then a move onto the snap point.
    RECT before = {}, after = {};
    POINT snap = {};
    LONG topAfterMove = 0, leftAfterMove = 0;
    std::u16string shownTop;
    EXPECT_EQ(RunDialog([](DRVDEVMODE& dm) { SimplexAt(dm, 300, 250); },
                        [&](HWND hDlg, PAGECONTEXT* pCtx) {
                            HWND hPreview = GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW);
                            const LAYOUTSTATE* s = LayoutStateOf(pCtx);
                            before = s->front.rcFrame;
                            // The frame is taken at its centre, away from the corners, so the drag
                            // moves it and does not resize it.
                            const int x = (before.left + before.right) / 2, y = (before.top + before.bottom) / 2;
                            QuillUserDrag(hPreview, x, y, x + 12, y + 8);
                            // s points at the live state, so reading it again after the drag gives
                            // the new frame, while before is a copy and keeps the old one.
                            after = s->front.rcFrame;
                            // While the dialog is open its values are in dmScratch; m_out is
                            // filled only when the sheet closes.
                            topAfterMove = static_cast<LONG>(pCtx->pSheet->dmScratch.ext.aLayoutMargins[0]);
                            leftAfterMove = static_cast<LONG>(pCtx->pSheet->dmScratch.ext.aLayoutMargins[1]);
                            shownTop = DlgItemText(hDlg, IDC_LAYOUT_FRONT_TOP);
                            Picture(hDlg, "layout-dragged");
                            snap = s->ptSnapFront;
                            // Starts where the first drag ended and moves by the distance from the
                            // frame's top-left corner to the snap point, so the corner lands
                            // exactly on it.
                            QuillUserDrag(hPreview, x + 12, y + 8, x + 12 + snap.x - after.left,
                                          y + 8 + snap.y - after.top);
                            Press(hDlg, IDOK);
                        }),
              1);
    EXPECT_EQ(after.left - before.left, 12);
    EXPECT_EQ(after.top - before.top, 8);
    // The middle of the drawn sheet rounded to a whole pixel. The offset is measured from this
    // centre, so leaving out the rounding would shift the result by up to half a pixel.
    const double cx =
        std::floor(m_state.front.rcSheet.left + (m_state.front.rcSheet.right - m_state.front.rcSheet.left) / 2.0 + 0.5);
    EXPECT_NEAR(leftAfterMove, OffsetOfEdge(m_state, after.left, cx, false), 1);
    EXPECT_GT(leftAfterMove, 250);
    EXPECT_GT(topAfterMove, 300);
    const double perPixel = 2970.0 / m_state.wScale;  // 0.1 mm per pixel along the A4 sheet's length
    // Eight pixels down must add eight pixels' worth of length, give or take one pixel, since an
    // offset can be told from the screen no more finely than that.
    EXPECT_NEAR(topAfterMove - 300, 8 * perPixel, perPixel);
    WCHAR sz[16] = {};
    FormatFixedPoint(sz, topAfterMove, 10);
    EXPECT_EQ(shownTop, std::u16string(sz)) << "the edit follows the drag";
    // On the snap point the offsets are exactly the sheet's printable margins.
    EXPECT_EQ(static_cast<LONG>(m_out.ext.aLayoutMargins[0]), m_state.alSheetMargins[MARGIN_TOP]);
    // Working the offset back from pixels could miss by part of a pixel. Snapping has to store the
    // margin itself, so this check is exact where the ones above allow a tolerance.
    EXPECT_EQ(static_cast<LONG>(m_out.ext.aLayoutMargins[1]), m_state.alSheetMargins[MARGIN_LEFT]);
}

// Prints one page with the devmode; where the page's origin lands (the
// position of its first clip), in device dots.
QrixPoint PrintedOrigin(const std::u16string& printer, const DRVDEVMODE& dm) {
    // Capturing is turned on before the device context exists, so the stream is complete from its
    // first byte.
    QuillSpoolerCaptureWrites(TRUE);
    HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, &dm.dm);
    EXPECT_NE(hdc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Layout", nullptr, nullptr, 0};
    if (hdc != nullptr && StartDocW(hdc, &di) > 0) {
        StartPage(hdc);
        // Draws something so that the page has content; the shape itself is not looked at.
        Rectangle(hdc, 100, 100, 400, 300);
        EndPage(hdc);
        EndDoc(hdc);
    }
    if (hdc != nullptr) DeleteDC(hdc);
    size_t n = 0;
    const unsigned char* p = QuillSpoolerCapturedBytes(&n);
    // Decoded before the sinks are reset below, because p refers to the captured bytes.
    const QrixStream stream = QrixDecode(p, n);
    QuillSpoolerResetSinks();
    EXPECT_TRUE(stream.ok()) << stream.ErrorText();
    const QrixCommand* clip = stream.Find("ClipRect");
    EXPECT_NE(clip, nullptr);
    // Without a clip that carries a position the answer is (-1, -1). The caller must test for it,
    // or two failed prints would compare as equal.
    return clip != nullptr && clip->penValid ? clip->pen : QrixPoint{-1, -1};
}

// Compares two prints of the same devmode that differ only in the front's offsets, so whatever
// else places the page on the paper cancels out in the difference.
TEST_F(LayoutDialogTest, ADraggedFrameMovesThePrintedPage) {
    EXPECT_EQ(RunDialog([](DRVDEVMODE& dm) { SimplexAt(dm, 300, 250); },
                        [&](HWND hDlg, PAGECONTEXT* pCtx) {
                            const RECT f = LayoutStateOf(pCtx)->front.rcFrame;
                            const int x = (f.left + f.right) / 2, y = (f.top + f.bottom) / 2;
                            QuillUserDrag(GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW), x, y, x + 15, y + 20);
                            Press(hDlg, IDOK);
                        }),
              1);
    const LONG top = static_cast<LONG>(m_out.ext.aLayoutMargins[0]);
    const LONG left = static_cast<LONG>(m_out.ext.aLayoutMargins[1]);
    ASSERT_GT(top, 300);
    ASSERT_GT(left, 250);
    // A copy of the returned devmode with the offsets from before the drag put back.
    DRVDEVMODE before = m_out;
    before.ext.aLayoutMargins[0] = 300;
    before.ext.aLayoutMargins[1] = 250;
    const QrixPoint moved = PrintedOrigin(m_printerName, m_out);
    const QrixPoint still = PrintedOrigin(m_printerName, before);
    ASSERT_GE(still.x, 0) << "the page has a clip where it starts";
    // An inch is 254 tenths of a millimetre. At 600 dots per inch that is about 2.36 dots each, so
    // a move of 50, which is 5 mm, comes to about 118 dots.
    const double dotsPerTenthMm = m_out.dm.dmPrintQuality / 254.0;
    EXPECT_NEAR(moved.x - still.x, (left - 250) * dotsPerTenthMm, 2) << "across, in dots";
    EXPECT_NEAR(moved.y - still.y, (top - 300) * dotsPerTenthMm, 2) << "down, in dots";
}

// A resize keeps the frame's proportions and its opposite corner. The test tries a drag that must
// be ignored first and then one that must shrink the frame, and checks the zoom that results.
TEST_F(LayoutDialogTest, CornerHandlesResizeOnlyAlongTheirDiagonalAndOnlyWithZoomByHand) {
    struct Seen {
        RECT start, afterAcross, afterShrink;
        WORD zoomAfterShrink = 0;
        LONG topAfterShrink = 0, leftAfterShrink = 0;
    } seen = {};
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      SimplexAt(dm, 200, 200);
                      dm.ext.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.wZoom = dm.ext.aShadow.wZoom = 100;
                  },
                  [&](HWND hDlg, PAGECONTEXT* pCtx) {
                      HWND hPreview = GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW);
                      const LAYOUTSTATE* s = LayoutStateOf(pCtx);
                      seen.start = s->front.rcFrame;
                      // Refers to the copy in seen, not to the live frame, so both drags use the
                      // corner positions from the start.
                      const RECT& f = seen.start;
                      // Top-left handle to the right and upwards: across its diagonal.
                      QuillUserDrag(hPreview, f.left, f.top, f.left + 10, f.top - 10);
                      seen.afterAcross = s->front.rcFrame;
                      // Bottom-right handle inwards along its diagonal.
                      QuillUserDrag(hPreview, f.right, f.bottom, f.right - 20, f.bottom - 12);
                      seen.afterShrink = s->front.rcFrame;
                      // Read before OK, so that the comparison with m_out at the end shows the
                      // zoom passing unchanged from the dialog to the sheet.
                      seen.zoomAfterShrink = pCtx->pSheet->dmScratch.ext.wZoom;
                      seen.topAfterShrink = static_cast<LONG>(pCtx->pSheet->dmScratch.ext.aLayoutMargins[0]);
                      seen.leftAfterShrink = static_cast<LONG>(pCtx->pSheet->dmScratch.ext.aLayoutMargins[1]);
                      Picture(hDlg, "layout-resized");
                      Press(hDlg, IDOK);
                  }),
              1);
    EXPECT_TRUE(EqualRect(&seen.afterAcross, &seen.start)) << "a drag across the diagonal is ignored";
    EXPECT_EQ(seen.afterShrink.left, seen.start.left) << "the opposite corner stays";
    EXPECT_EQ(seen.afterShrink.top, seen.start.top);
    // The pointer moved 20 across and 12 down, so the width leads and the height follows from the
    // proportions: about 20 x 1.43 = 29 pixels, not 12.
    EXPECT_EQ(seen.afterShrink.right, seen.start.right - 20) << "the corner follows the axis that moved more";
    // 2970 and 2100 less the margins 43 and 42 leave 2885 by 2015, in 0.1 mm.
    const double aspect = 2885.0 / 2015.0;  // the A4 printable area's height by its width
    EXPECT_NEAR(seen.afterShrink.bottom - seen.afterShrink.top,
                (seen.afterShrink.right - seen.afterShrink.left) * aspect, 1.0);
    const double printableHeightPx = m_state.front.rcPrintable.bottom - m_state.front.rcPrintable.top;
    // The first factor equals 2885, so the formula comes down to the frame's height as a
    // percentage of the printable area's height on the screen, rounded to the nearest whole
    // number.
    const LONG expectedZoom = static_cast<LONG>(
        (2970 - 43 - 42) * (seen.afterShrink.bottom - seen.afterShrink.top) * 100 / (2885.0 * printableHeightPx) + 0.5);
    EXPECT_EQ(seen.zoomAfterShrink, expectedZoom);
    EXPECT_LT(seen.zoomAfterShrink, 100);
    // The top-left corner did not move, so the offsets must keep their exact values and not be
    // worked out again from pixels.
    EXPECT_EQ(seen.topAfterShrink, 200) << "the bottom-right handle changes the zoom alone";
    EXPECT_EQ(seen.leftAfterShrink, 200);
    EXPECT_EQ(m_out.ext.wZoom, seen.zoomAfterShrink);
    // The shadow copy must take the new zoom as well; the two started out equal and have to stay
    // so.
    EXPECT_EQ(m_out.ext.aShadow.wZoom, seen.zoomAfterShrink);
}

// With the zoom not set by hand the corner handles are out of use, and a press near a corner
// counts as a press on the frame. The frame then moves as a whole.
TEST_F(LayoutDialogTest, WithoutZoomByHandTheHandlesOnlyMoveTheFrame) {
    RECT start = {}, after = {};
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      SimplexAt(dm, 200, 200);
                      dm.ext.dwFeatures &= ~DXF_MANUALZOOM;
                  },
                  [&](HWND hDlg, PAGECONTEXT* pCtx) {
                      const LAYOUTSTATE* s = LayoutStateOf(pCtx);
                      start = s->front.rcFrame;
                      // Just inside the bottom-right corner: the frame is hit.
                      QuillUserDrag(GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW), start.right - 2, start.bottom - 2,
                                    start.right - 12, start.bottom - 6);
                      after = s->front.rcFrame;
                      Press(hDlg, IDCANCEL);
                  }),
              0);
    EXPECT_EQ(after.right - after.left, start.right - start.left);
    // From 2 pixels inside the corner to 12 inside is 10 to the left, and from 2 to 6 is 4 up. The
    // frame moves by exactly what the pointer did.
    EXPECT_EQ(after.left - start.left, -10);
    EXPECT_EQ(after.top - start.top, -4);
}

// There is one zoom for both sides, so pulling the front's corner has to resize the back's frame
// too, although the pointer never touched it.
TEST_F(LayoutDialogTest, TwoSidedFramesResizeTogetherAndShareOneZoom) {
    RECT front = {}, back = {}, backStart = {};
    std::u16string backTop;
    EXPECT_EQ(RunDialog(
                  [](DRVDEVMODE& dm) {
                      dm.dm.dmDuplex = DMDUP_VERTICAL;
                      dm.ext.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
                      dm.ext.wZoom = dm.ext.aShadow.wZoom = 90;
                      // Equal offsets on both sides; the back's top of 150 has to show as 15.0
                      // after the drag, as a resize must not move the back.
                      for (DWORD& m : dm.ext.aLayoutMargins) m = 150;
                  },
                  [&](HWND hDlg, PAGECONTEXT* pCtx) {
                      const LAYOUTSTATE* s = LayoutStateOf(pCtx);
                      backStart = s->back.rcFrame;
                      const RECT f = s->front.rcFrame;
                      QuillUserDrag(GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW), f.right, f.bottom, f.right + 14,
                                    f.bottom + 9);
                      front = s->front.rcFrame;
                      back = s->back.rcFrame;
                      backTop = DlgItemText(hDlg, IDC_LAYOUT_BACK_TOP);
                      Picture(hDlg, "layout-two-sided");
                      Press(hDlg, IDOK);
                  }),
              1);
    ASSERT_NE(m_state.dwFlags & LAYOUT_TWOSIDED, 0u);
    // The sizes are compared in whole pixels without a tolerance, so both frames must be worked
    // out from the same zoom in the same way.
    EXPECT_EQ(front.right - front.left, back.right - back.left);
    EXPECT_EQ(front.bottom - front.top, back.bottom - back.top);
    // The back grows from its own top-left corner, just as the front does when its bottom-right
    // handle is pulled.
    EXPECT_EQ(back.left, backStart.left);
    EXPECT_GT(m_out.ext.wZoom, 90);
    EXPECT_EQ(backTop, u"15.0");
}

TEST_F(LayoutDialogTest, APaperTheListLacksTakesTheDevmodesSize) {
    // A sheet whose paper list does not hold the devmode's form: the sizes
    // come from the devmode, never a zero the preview would divide by.
    SHEETSTATE sheet = {};
    // No dialog and no property sheet here: a zeroed sheet state and context are enough for the
    // geometry, which is called directly with its second argument null.
    PAGECONTEXT ctx = {};
    ctx.pSheet = &sheet;
    // A reference into the sheet, so later changes to dm are seen by the next computation without
    // being copied back.
    DRVDEVMODE& dm = sheet.dmScratch;
    dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dm.dmPaperSize = 42;
    dm.dm.dmPaperWidth = 1820;
    dm.dm.dmPaperLength = 2570;
    dm.ext.wNup = 1;
    dm.ext.wZoom = 100;
    lstrcpynW(dm.dm.dmFormName, u"B5 (JIS)", CCHFORMNAME);
    ComputeLayoutGeometry(&ctx, nullptr, TRUE);
    const LAYOUTSTATE* s = LayoutStateOf(&ctx);
    EXPECT_EQ(s->lSourceWidth, 1820);
    EXPECT_EQ(s->lSourceHeight, 2570);
    EXPECT_EQ(s->lSheetWidth, 1820);
    EXPECT_EQ(s->lSheetHeight, 2570);
    EXPECT_EQ(std::u16string(s->szSheetName), u"B5 (JIS)");
    EXPECT_EQ(s->alSourceMargins[MARGIN_TOP], 50) << "no model table: the default margins";
    // And with no size at all the preview still has a sheet to draw.
    dm.dm.dmPaperWidth = 0;
    // The same context is computed again with both sizes zero. s is not fetched anew, so the
    // checks read the state in place after the second run.
    dm.dm.dmPaperLength = 0;
    ComputeLayoutGeometry(&ctx, nullptr, TRUE);
    EXPECT_GT(s->lSheetWidth, 0);
    EXPECT_GT(s->lSheetHeight, 0);
    // Even with a fallback sheet size the zero offsets must count as lying on the printable area.
    EXPECT_TRUE(IsImageOnPrintableArea(&ctx));
}

}  // namespace
