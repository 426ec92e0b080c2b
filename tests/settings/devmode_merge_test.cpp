// MergeDevmode and BuildDevmode on an installed printer: which incoming values
// pass their checks, how the paper is found in the spooler's forms, when a
// private part is taken, and that a foreign private part cannot leave a text
// field without its terminator.
#include "devmode_printer_fixture.h"

#include <quillctl/kernel.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The fixture model's private id (*PrivateID 0x51544D31).
constexpr DWORD kPrivateId = 0x51544D31;

// Checks how an incoming devmode is folded into a full driver record, starting from the defaults
// of the installed fixture model. Most tests shape an incoming devmode, pass it through Merged and
// compare the result with base, the default record that SetUp stores once the printer handle and
// model data exist. Merged works on a copy, so several merges in one test do not build on each
// other, while a test that needs another starting point changes base itself. The final test goes
// through BuildDevmode instead, where the devmode stored with the printer is a further layer
// between the defaults and the caller's.
class DevmodeMergeTest : public DevmodePrinterTest {
protected:
    void SetUp() override {
        DevmodePrinterTest::SetUp();
        ASSERT_TRUE(InstallFixtureModel("test_model.qmd.txt"));
        base = Defaults();
    }

    // A bare 220-byte application devmode with the given fields.
    static DEVMODEW Public(DWORD fields) {
        // Zeroing first means a test sets only the fields it is about, and dmDriverExtra stays 0,
        // so no private part is offered.
        DEVMODEW dm = {};
        dm.dmSpecVersion = 0x401;
        dm.dmSize = sizeof(DEVMODEW);
        dm.dmFields = fields;
        return dm;
    }

    DRVDEVMODE Merged(const DEVMODEW* in) {
        DRVDEVMODE dm = base;
        MergeDevmode(&dm, in, m_hPrinter, m_pModel);
        return dm;
    }

    DRVDEVMODE base;
};

}  // namespace

TEST_F(DevmodeMergeTest, StandardFieldsPassTheirChecks) {
    struct Case {
        const char* what;
        DWORD field;
        // A pointer to member lets one loop write the field in the incoming devmode and read the
        // same field from the result and from base.
        SHORT DEVMODEW::*member;
        SHORT value;
        SHORT expected;
    };
    // The marker works because no case expects a real result of -1.
    const SHORT kBase = -1;  // "unchanged": the default record's value
    const Case cases[] = {
        {"orientation 2", DM_ORIENTATION, &DEVMODEW::dmOrientation, 2, 2},
        {"orientation 3", DM_ORIENTATION, &DEVMODEW::dmOrientation, 3, kBase},
        {"copies 12", DM_COPIES, &DEVMODEW::dmCopies, 12, 12},
        {"copies 1500", DM_COPIES, &DEVMODEW::dmCopies, 1500, 999},
        {"copies 0", DM_COPIES, &DEVMODEW::dmCopies, 0, kBase},
        {"copies -3", DM_COPIES, &DEVMODEW::dmCopies, -3, kBase},
        {"source 4 (an *InputSlot value)", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource, 4, 4},
        {"source 99 (no such slot)", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource, 99, kBase},
        {"quality 1200", DM_PRINTQUALITY, &DEVMODEW::dmPrintQuality, 1200, 1200},
        {"quality 300 (no such resolution)", DM_PRINTQUALITY, &DEVMODEW::dmPrintQuality, 300, kBase},
        {"duplex 1", DM_DUPLEX, &DEVMODEW::dmDuplex, 1, 1},
        {"duplex 3", DM_DUPLEX, &DEVMODEW::dmDuplex, 3, 3},
        {"duplex 4", DM_DUPLEX, &DEVMODEW::dmDuplex, 4, kBase},
        {"copies without DM_COPIES", DM_ORIENTATION, &DEVMODEW::dmCopies, 7, kBase},
    };
    for (const Case& c : cases) {
        DEVMODEW in = Public(c.field);
        // A valid orientation goes in before the tested value, so the orientation cases overwrite
        // it. In the last case DM_ORIENTATION is the only flag, and the 7 in dmCopies must be
        // ignored.
        in.dmOrientation = 1;
        in.*c.member = c.value;
        DRVDEVMODE out = Merged(&in);
        // Copies 1500 must come out as 999, while copies 0 must leave the default 1: too large is
        // cut, too small is refused.
        const SHORT expected = c.expected == kBase ? base.dm.*c.member : c.expected;
        EXPECT_EQ(out.dm.*c.member, expected) << c.what;
    }
}

TEST_F(DevmodeMergeTest, PaperByPositionNameAndSize) {
    const DWORD a3 = FormPosition(u"A3");
    const DWORD a4 = FormPosition(u"A4");
    // FormPosition returns 0 for a form it cannot find, and the checks below would mean nothing
    // with such a position.
    ASSERT_NE(a3, 0u);
    ASSERT_NE(a4, 0u);

    // A position past the list falls through to the form name.
    DEVMODEW in = Public(DM_PAPERSIZE | DM_FORMNAME);
    in.dmPaperSize = 500;
    // Six bytes are two UTF-16 units and the terminator.
    std::memcpy(in.dmFormName, u"A3", 6);
    DRVDEVMODE out = Merged(&in);
    EXPECT_EQ(out.dm.dmPaperSize, static_cast<SHORT>(a3));
    // The record counts in tenths of a millimetre, so A3 is 2970 by 4200.
    EXPECT_EQ(out.dm.dmPaperWidth, 2970);
    EXPECT_EQ(out.dm.dmPaperLength, 4200);
    EXPECT_EQ(std::u16string(out.dm.dmFormName), u"A3");

    // A position inside the window wins over the name.
    in.dmPaperSize = static_cast<SHORT>(a4);
    // dmFormName still says A3 here, so getting A4 shows that the position is tried before the
    // name.
    out = Merged(&in);
    EXPECT_EQ(std::u16string(out.dm.dmFormName), u"A4");

    // By size within 100 micrometres: 210.1 x 297.0 mm is A4, 210.2 mm is not.
    base.dm.dmPaperSize = static_cast<SHORT>(a3);
    // With A3 as the starting paper, a match (A4) and no match (A3 stays) give different results.
    // The default A4 would hide the difference.
    std::memcpy(base.dm.dmFormName, u"A3", 6);
    DEVMODEW bySize = Public(DM_PAPERLENGTH | DM_PAPERWIDTH);
    // 2101 is 210,100 micrometres, exactly 100 away from A4's 210,000 and still accepted. The 2102
    // below is 200 away.
    bySize.dmPaperWidth = 2101;
    bySize.dmPaperLength = 2970;
    out = Merged(&bySize);
    EXPECT_EQ(out.dm.dmPaperSize, static_cast<SHORT>(a4)) << "210.1 x 297.0 mm";
    bySize.dmPaperWidth = 2102;
    out = Merged(&bySize);
    EXPECT_EQ(out.dm.dmPaperSize, static_cast<SHORT>(a3)) << "210.2 x 297.0 mm matches no form";

    // A form outside the paper window is blanked: its position is not taken,
    // and an empty name or a 0 x 0 size never matches it.
    const DWORD esize = FormPosition(u"E size sheet");
    ASSERT_NE(esize, 0u);
    // All four paper flags are set, so each way of finding a form gets its turn and has to fail.
    // The starting paper is still the A3 set above.
    DEVMODEW blanked = Public(DM_PAPERSIZE | DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH);
    blanked.dmPaperSize = static_cast<SHORT>(esize);
    out = Merged(&blanked);
    EXPECT_EQ(out.dm.dmPaperSize, static_cast<SHORT>(a3)) << "blanked entry, empty name, size 0 x 0";
}

TEST_F(DevmodeMergeTest, LongPaperIsTakenOutsideTheWindow) {
    // Both forms have the same size in micrometres and differ only in name, so the name alone
    // decides which one is accepted.
    const DWORD lp = AddSpoolerForm(u"長尺紙", 297000, 900000);
    const DWORD other = AddSpoolerForm(u"Banner", 297000, 900000);
    DEVMODEW in = Public(DM_PAPERSIZE);
    in.dmPaperSize = static_cast<SHORT>(lp);
    EXPECT_EQ(Merged(&in).dm.dmPaperSize, static_cast<SHORT>(lp));
    EXPECT_EQ(Merged(&in).dm.dmPaperLength, 9000);
    in.dmPaperSize = static_cast<SHORT>(other);
    EXPECT_EQ(Merged(&in).dm.dmPaperSize, base.dm.dmPaperSize) << "a 297 x 900 mm form of another name";
}

TEST_F(DevmodeMergeTest, OlderDevmodesMergeTheirStandardFields) {
    for (WORD size : {188, 212}) {
        // The zeroed buffer leaves dmSpecVersion and dmDriverExtra at 0, so the devmode has to be
        // recognised by dmSize and brings no private part.
        std::vector<BYTE> buf(size + 16, 0);
        auto* in = reinterpret_cast<DEVMODEW*>(buf.data());
        in->dmSize = size;
        in->dmFields = DM_COPIES | DM_ORIENTATION;
        in->dmCopies = 3;
        in->dmOrientation = 2;
        DRVDEVMODE out = Merged(in);
        EXPECT_EQ(out.dm.dmCopies, 3) << "dmSize " << size;
        EXPECT_EQ(out.dm.dmOrientation, 2) << "dmSize " << size;
        // The result keeps the driver's own size, not the smaller one of the incoming devmode.
        EXPECT_EQ(out.dm.dmSize, 220);
        EXPECT_EQ(out.ext.dwPrivateId, kPrivateId) << "the private part stays the default one";
    }
}

TEST_F(DevmodeMergeTest, PrivatePartOnlyWhenItIsTheDriversOwn) {
    DRVDEVMODE in = base;
    // The defaults are zoom 100 and N-up 1, so these values show whether the private part was
    // taken.
    in.ext.wZoom = 150;
    in.ext.wNup = 4;

    // A 188-byte devmode carrying 4352 private bytes with the right id.
    std::vector<BYTE> old(188 + DRVEXTRA_SIZE);
    std::memcpy(old.data(), &in, 188);
    // The private part follows the public part directly, so here it starts at byte 188, not at
    // 220. The copied dmDriverExtra already says 4352.
    std::memcpy(old.data() + 188, &in.ext, DRVEXTRA_SIZE);
    // This comes after the copy, which brought in a dmSize of 220; left at that, the private part
    // would be looked for 32 bytes too late.
    reinterpret_cast<DEVMODEW*>(old.data())->dmSize = 188;
    EXPECT_EQ(Merged(reinterpret_cast<DEVMODEW*>(old.data())).ext.wZoom, 150);

    DRVDEVMODE wrongId = in;
    wrongId.ext.dwPrivateId = 0x12345678;
    EXPECT_EQ(Merged(&wrongId.dm).ext.wZoom, 100) << "wrong private id";

    std::vector<BYTE> shortExtra(220 + 4000);
    // The right private id is among the copied bytes, so only the short length can be the reason
    // for refusing this part.
    std::memcpy(shortExtra.data(), &in, shortExtra.size());
    reinterpret_cast<DEVMODEW*>(shortExtra.data())->dmDriverExtra = 4000;
    EXPECT_EQ(Merged(reinterpret_cast<DEVMODEW*>(shortExtra.data())).ext.wZoom, 100) << "4000 private bytes";

    in.ext.wNup = 3;
    // The id and length are right here, so the private part qualifies; the bad count alone falls
    // back to the default 1.
    EXPECT_EQ(Merged(&in.dm).ext.wNup, 1) << "wNup 3 is no N-up count";
    for (WORD nup : {1, 2, 4, 6, 8, 9, 16}) {
        in.ext.wNup = nup;
        EXPECT_EQ(Merged(&in.dm).ext.wNup, nup);
    }
}

TEST_F(DevmodeMergeTest, ForeignTextFieldsAreTerminatedAtTheirCapacity) {
    // A foreign application fills every byte of the private part.
    DRVDEVMODE in;
    std::memset(&in, 'A', sizeof(in));
    // The public part is put back after the fill so that its sizes are valid. The right id and a
    // valid wNup then let the filled private part through, and dmFields 0 keeps the public fields
    // out of the test.
    std::memcpy(&in.dm, &base.dm, sizeof(DEVMODEW));
    in.dm.dmFields = 0;
    in.ext.dwPrivateId = kPrivateId;
    in.ext.wNup = 1;
    DRVDEVMODE out = Merged(&in.dm);
    // Each index below is the last element of its field, where the terminator must be forced
    // because the fill left none.
    EXPECT_EQ(out.ext.szUserName[20], 0) << "szUserName";
    EXPECT_EQ(out.ext.szComputerName[15], 0) << "szComputerName";
    EXPECT_EQ(out.ext.szOutPaperName[31], 0) << "szOutPaperName";
    EXPECT_EQ(out.ext.szLabelText[65], 0) << "szLabelText";
    EXPECT_EQ(out.ext.szOverlayFolder[127], 0) << "szOverlayFolder";
    EXPECT_EQ(out.ext.szOverlayName[13], 0) << "szOverlayName";
    EXPECT_EQ(out.ext.szFavoriteCommentEdit[255], 0) << "szFavoriteCommentEdit";
    EXPECT_EQ(out.ext.aFavoriteNames[19][32], 0) << "aFavoriteNames[19]";
    EXPECT_EQ(out.ext.szPopPassword[25], 0) << "szPopPassword";
    // Two fill bytes of 0x41 make one UTF-16 unit 0x4141; cutting at the last element must not
    // clear the text before it.
    EXPECT_EQ(out.ext.szOutPaperName[30], u'\x4141') << "the rest of the text is kept";
}

TEST_F(DevmodeMergeTest, JobNamesAndShadowsAfterTheMerge) {
    // base was built in SetUp, before these names were set, so finding them in the result shows
    // that the merge itself fills them in.
    QuillSetUserName(u"alice");
    QuillSetComputerName(u"OFFICE-PC");
    DEVMODEW in = Public(DM_ORIENTATION | DM_DUPLEX);
    in.dmOrientation = 2;
    in.dmDuplex = 1;
    DRVDEVMODE out = Merged(&in);
    EXPECT_EQ(std::u16string(out.ext.szUserName), u"alice");
    EXPECT_EQ(std::u16string(out.ext.szComputerName), u"OFFICE-PC");
    EXPECT_EQ(out.ext.aShadow.wOrientation, 2);
    EXPECT_EQ(out.ext.aShadow.wDuplex, 1);
    // The incoming devmode does not mention quality, so the shadow takes 600 from the merged
    // record, not from the input.
    EXPECT_EQ(out.ext.aShadow.wPrintQuality, 600);
    EXPECT_EQ(std::u16string(out.ext.aShadow.szFormName), std::u16string(out.dm.dmFormName));

    // Names already there are kept.
    DRVDEVMODE named = base;
    std::memcpy(named.ext.szUserName, u"bob", 8);
    // Called directly because Merged would start from base, whose name is empty.
    MergeDevmode(&named, &in, m_hPrinter, m_pModel);
    EXPECT_EQ(std::u16string(named.ext.szUserName), u"bob");
}

TEST_F(DevmodeMergeTest, NothingWithoutAnIncomingDevmode) {
    DRVDEVMODE dm = base;
    MergeDevmode(&dm, nullptr, m_hPrinter, m_pModel);
    // Comparing the whole record also covers the private part and the shadows.
    EXPECT_EQ(0, std::memcmp(&dm, &base, sizeof(dm)));
    DEVMODEW bad = Public(DM_COPIES);
    bad.dmSize = 200;  // an unknown size whose version is 0
    bad.dmSpecVersion = 0;
    // The count is valid and its flag is set, so only the header can stop it.
    bad.dmCopies = 5;
    dm = Merged(&bad);
    EXPECT_EQ(0, std::memcmp(&dm, &base, sizeof(dm))) << "CopyDevmode copies nothing";
    // A failed scratch allocation leaves the record as it is.
    QuillHeapFailAfter(1);
    dm = Merged(&bad);
    EXPECT_EQ(0, std::memcmp(&dm, &base, sizeof(dm)));
    QuillHeapFailAfter(0);
}

TEST_F(DevmodeMergeTest, BuildTakesThePrinterThenTheCaller) {
    DRVDEVMODE printer = base;
    // Copies differ at each layer: 1 by default, 5 on the printer, 2 from the caller. Each result
    // therefore tells which layer it came from.
    printer.dm.dmCopies = 5;
    printer.dm.dmDuplex = 1;
    printer.ext.wZoom = 80;
    ASSERT_TRUE(SetPrinterDevmode(&printer.dm));

    // The caller has no private part, so the printer's zoom of 80 must survive this second merge.
    DEVMODEW caller = Public(DM_COPIES);
    caller.dmCopies = 2;
    DRVDEVMODE dm;
    BuildDevmode(&dm, &caller, m_hPrinter, m_pModel);
    EXPECT_EQ(dm.dm.dmCopies, 2) << "the caller's copies";
    EXPECT_EQ(dm.dm.dmDuplex, 1) << "the printer's duplex";
    EXPECT_EQ(dm.ext.wZoom, 80) << "the printer's private part";

    // dm still holds the caller's 2 from the previous call; getting 5 shows that the build starts
    // afresh.
    BuildDevmode(&dm, nullptr, m_hPrinter, m_pModel);
    EXPECT_EQ(dm.dm.dmCopies, 5);
}
