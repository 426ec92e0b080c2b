// Text printed in vector mode through the GDI layer: device-font selection
// and sizes, character runs and code mapping of both font kinds, TrueType
// substitution, turned and vertical text, the text gray, the opaque and
// extra rectangles, clip regions, and glyphs downloaded (with the cache and
// its memory budget) or sent as images, each read back through the decoder.
#include <algorithm>

#include "text_fixture.h"

namespace {

// A leading @ in a face name asks GDI for the font's vertical-writing form, so the two @ faces set
// text down the page. ＭＳ 明朝 is a TrueType face: it prints from resident fonts only where
// DXF_TTSUBST is set.
const char16_t kMinchou[] = u"明朝";
const char16_t kMinchouV[] = u"@明朝";
const char16_t kGothicV[] = u"@ｺﾞｼｯｸ";
const char16_t kMsMincho[] = u"ＭＳ 明朝";

// Tests here print on the base fixture's K4A20, as Model() is not overridden. The memory figures
// used further down belong to that model.
class TextOutTest : public TextJobTest {
protected:
    // One page of text calls, decoded.
    QrixStream PrintOne(const DRVDEVMODE& dm, const std::function<void(HDC)>& draw) {
        // The capture grows from job to job, so a test that prints more than once calls Clear()
        // before each further PrintOne; otherwise Decoded() would also hold the earlier job and
        // searches would find its commands first. A failed ASSERT inside PrintPages leaves only
        // PrintPages, and decoding still runs.
        PrintPages(dm, {draw});
        return Decoded();
    }
    static std::vector<std::string> NamesFrom(const QrixStream& s, const std::string& first) {
        std::vector<std::string> out;
        bool on = false;
        for (const QrixCommand& c : s.commands) {
            on = on || c.Is(first);
            if (on && c.kind == QrixKind::Binary) out.push_back(c.name);
        }
        return out;
    }
    // The ints of the first command named n, or an empty list.
    static std::vector<int64_t> IntsOf(const QrixStream& s, const std::string& n, size_t from = 0) {
        // A missing command gives an empty list, so a comparison fails with a readable difference
        // instead of a null dereference. A caller that takes element 0 needs the command to be
        // there.
        const QrixCommand* c = s.Find(n, from);
        return c ? c->ints : std::vector<int64_t>{};
    }
};

TEST_F(TextOutTest, CourierSelectionSendsFontSizeAndAttributesOnce) {
    // An em of 84 dots at 600 dpi is 100/720 inch: h = (100 x 8000 / 1200 + 5) / 10 = 67, w = 50.
    const QrixStream s = PrintOne(VectorDevmode(), [](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        EXPECT_TRUE(DrawText(hdc, 300, 300, u"Courier", -84, u"ABC"));
        EXPECT_TRUE(DrawText(hdc, 300, 500, u"Courier", -84, u"DEF"));
    });
    EXPECT_EQ(IntsOf(s, "TextMode"), (std::vector<int64_t>{2}));
    EXPECT_EQ(IntsOf(s, "SelectSbFont"), (std::vector<int64_t>{0x20}));
    // 0x43 is the 67 worked out above and 0x32 below it is the width of 50.
    EXPECT_EQ(IntsOf(s, "SbCharHeight"), (std::vector<int64_t>{0x43}));
    EXPECT_EQ(IntsOf(s, "SbCharWidth"), (std::vector<int64_t>{0x32}));
    EXPECT_EQ(IntsOf(s, "CharAttributes"), (std::vector<int64_t>{0}));
    // The search starts at CharAttributes, so a RasterOp sent earlier on the page is not the one
    // compared.
    EXPECT_EQ(IntsOf(s, "RasterOp", s.IndexOf("CharAttributes")), (std::vector<int64_t>{0xC0, 0xAA}));
    // 16 is black, the text colour of a new device context; white is 79 on the same scale.
    EXPECT_EQ(IntsOf(s, "TextGray"), (std::vector<int64_t>{16}));
    // IntsOf sees just the first command of a name. The counts show that no second one follows,
    // which is what proves the selection is kept between the calls.
    for (const char* n : {"SelectSbFont", "SbCharHeight", "SbCharWidth", "CharAttributes", "TextGray", "TextMode"})
        EXPECT_EQ(s.Count(n), 1u) << n << ": the second call with the same font sends it no more";
    EXPECT_EQ(ResidentCodes(s), (std::vector<uint32_t>{'A', 'B', 'C', 'D', 'E', 'F'}));
    // Either kind of run will do, since the spacing is not the subject here; the sum still catches
    // a text split into several runs.
    EXPECT_EQ(s.Count("CharRun") + s.Count("PositionedRun"), 2u) << "one run per call" << Listing(s);
    // The reset is expected even though Courier is resident and this page downloads no glyph.
    EXPECT_EQ(s.Find("ResetDownload") != nullptr, true) << "the first text call resets the download memory";
}

TEST_F(TextOutTest, MinchouSelectionsHorizontalAndVertical) {
    const QrixStream s = PrintOne(VectorDevmode(), [](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        EXPECT_TRUE(DrawText(hdc, 300, 300, kMinchou, -100, u"日本", 0, FW_NORMAL, SHIFTJIS_CHARSET));
    });
    // An em of 100 dots is 120/720 inch: (120 x 900 / 108 + 5) / 10 = 100.
    EXPECT_EQ(IntsOf(s, "SelectDbFont"), (std::vector<int64_t>{0x0310}));
    // The em is square, so height and width are both 100 here. Equal values cannot show which
    // command carries which size; the vertical job below uses unequal ones for that.
    EXPECT_EQ(IntsOf(s, "DbCharHeight"), (std::vector<int64_t>{100}));
    EXPECT_EQ(IntsOf(s, "DbCharWidth"), (std::vector<int64_t>{100}));
    EXPECT_EQ(IntsOf(s, "CharAttributes"), (std::vector<int64_t>{0}));
    // These are the Shift-JIS codes of 日 and 本: the resident double-byte font receives code-page
    // values, not Unicode.
    EXPECT_EQ(ResidentCodes(s), (std::vector<uint32_t>{0x93FA, 0x967B}));

    Clear();
    // A vertical font: a narrow em (width 60) shows the width word goes with C5.
    const QrixStream v = PrintOne(VectorDevmode(), [](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        // GDI takes the average character width, which is a half-width cell here: 30 gives a
        // full-width em of 60 against a height of 100.
        HFONT f = CreateFontW(-100, 30, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kMinchouV);
        HGDIOBJ old = SelectObject(hdc, f);
        EXPECT_TRUE(TextOutW(hdc, 300, 300, u"日", 1));
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    EXPECT_EQ(IntsOf(v, "CharAttributes"), (std::vector<int64_t>{0x8000}));
    // This must stop the test before the next line indexes the lists.
    ASSERT_FALSE(IntsOf(v, "DbCharHeight").empty()) << Listing(v);
    // In vertical text the two size commands trade values: DbCharHeight gets the narrow 60-dot
    // side and DbCharWidth the 100-dot one.
    EXPECT_LT(IntsOf(v, "DbCharHeight")[0], IntsOf(v, "DbCharWidth")[0]) << "C5 carries the (narrow) width word";
}

TEST_F(TextOutTest, GdiSpacingGivesPositionedRuns) {
    // Courier's pitch at an em of 84 dots is 50 dots; one dot more per character.
    const INT wide[3] = {51, 51, 51};
    const QrixStream s = PrintOne(VectorDevmode(), [&](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        HFONT f = CreateFontW(-84, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Courier");
        HGDIOBJ old = SelectObject(hdc, f);
        // The array gives the advance of each character, so GDI asks for 51 dots where the font
        // itself would move 50.
        EXPECT_TRUE(ExtTextOutW(hdc, 300, 300, 0, nullptr, u"ABC", 3, wide));
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    const QrixCommand* run = s.Find("PositionedRun");
    ASSERT_NE(run, nullptr) << Listing(s);
    ASSERT_EQ(run->chars.size(), 3u);
    // dx holds only the surplus over the font's own pitch, 51 - 50 = 1, and not the whole advance
    // of 51.
    EXPECT_EQ(run->chars[0].dx, 1);
    EXPECT_EQ(run->chars[1].dx, 1);
    EXPECT_EQ(run->chars[2].dx, 0) << "the last character's offset leads nowhere";
    for (const QrixChar& c : run->chars) EXPECT_EQ(c.dy, 0);
}

TEST_F(TextOutTest, CodeMappingOfTheResidentFonts) {
    // Characters and the codes the printer receives: present, replaced, or
    // (substituted text) sent as downloaded glyphs.
    struct Case {
        const char* name;
        const char16_t* face;
        BYTE charset;
        // TRUE lets a TrueType face print from the resident fonts; the cases with resident faces
        // leave it off.
        BOOL subst;
        DWORD options;
        std::u16string text;
        // Replaced characters still count as codes: one the font lacks comes out as 0xA5 in
        // Courier and as 0x8145 in Minchou. An empty list means that no character may reach a
        // resident font.
        std::vector<uint32_t> codes;  // resident codes printed
        // Codes and glyphs add up to the text. 日, U+2170 and 本 give two codes and one glyph,
        // because only the middle character has to be downloaded.
        size_t glyphs;                // characters defined as downloaded glyphs
    } cases[] = {
        {"Courier ASCII", u"Courier", DEFAULT_CHARSET, FALSE, 0, u"A|~", {'A', '|', '~'}, 0},
        {"Courier byte A5 (half-width middle dot)", u"Courier", DEFAULT_CHARSET, FALSE, 0, u"\uFF65", {0x5C}, 0},
        {"Courier yen outside the code page", u"Courier", DEFAULT_CHARSET, FALSE, 0, u"\u00A5", {0xA5}, 0},
        {"Courier katakana outside the font", u"Courier", DEFAULT_CHARSET, FALSE, 0, u"\uFF71", {0xA5}, 0},
        {"Minchou kanji and half-width", kMinchou, SHIFTJIS_CHARSET, FALSE, 0, u"日A", {0x93FA, 0x41}, 0},
        {"Minchou IBM extension replaced", kMinchou, SHIFTJIS_CHARSET, FALSE, 0, u"\u2170", {0x8145}, 0},
        {"Minchou 81B8 in JIS78 mode replaced", kMinchou, SHIFTJIS_CHARSET, FALSE, DXO_JIS78FONT, u"\u2208",
         {0x8145}, 0},
        {"Minchou 81B8 in the default mode", kMinchou, SHIFTJIS_CHARSET, FALSE, 0, u"\u2208", {0x81B8}, 0},
        {"substituted kanji resident", kMsMincho, SHIFTJIS_CHARSET, TRUE, 0, u"日本", {0x93FA, 0x967B}, 0},
        {"substituted IBM extension as glyph", kMsMincho, SHIFTJIS_CHARSET, TRUE, 0, u"日\u2170本",
         {0x93FA, 0x967B}, 1},
        {"substituted user-defined character as glyph", kMsMincho, SHIFTJIS_CHARSET, TRUE, 0, u"\uE000", {}, 1},
        {"substituted tilde as glyph", kMsMincho, SHIFTJIS_CHARSET, TRUE, 0, u"a~b", {'a', 'b'}, 1},
        {"TrueType without substitution", kMsMincho, SHIFTJIS_CHARSET, FALSE, 0, u"日本", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        DRVDEVMODE dm = VectorDevmode();
        // The bit is written both ways so that no case depends on the devmode's default.
        if (c.subst)
            dm.ext.dwFeatures |= DXF_TTSUBST;
        else
            dm.ext.dwFeatures &= ~DXF_TTSUBST;
        // JIS78 mode is cleared first and comes back only through the case's own options. U+2208
        // prints as 0x81B8 without it and as 0x8145 with it.
        dm.ext.dwOptions = (dm.ext.dwOptions & ~DXO_JIS78FONT) | c.options;
        const QrixStream s = PrintOne(dm, [&](HDC hdc) {
            SetBkMode(hdc, TRANSPARENT);
            EXPECT_TRUE(DrawText(hdc, 300, 300, c.face, -100, c.text, 0, FW_NORMAL, c.charset));
        });
        // ResidentCodes skips characters printed while a download font (0xF000 and up) is
        // selected, so a line of mixed fonts lists its resident part alone.
        EXPECT_EQ(ResidentCodes(s), c.codes) << Listing(s);
        EXPECT_EQ(s.Count("DefineGlyph"), c.glyphs);
    }
}

TEST_F(TextOutTest, TurnedText) {
    struct Case {
        // GDI counts in tenths of a degree and the printer command in whole degrees, so 370 must
        // arrive as 37.
        int escapement;  // tenths of a degree
        int64_t angle;
    } cases[] = {{0, 0}, {900, 90}, {1800, 180}, {2700, 270}, {370, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        Clear();
        const QrixStream s = PrintOne(VectorDevmode(), [&](HDC hdc) {
            SetBkMode(hdc, TRANSPARENT);
            EXPECT_TRUE(DrawText(hdc, 2000, 3000, u"Courier", -84, u"Turn", c.escapement));
            EXPECT_TRUE(DrawText(hdc, 2000, 4000, kMinchou, -100, u"日本", c.escapement, FW_NORMAL, SHIFTJIS_CHARSET));
        });
        // Level text must send its angle of 0 too. The loop below would pass on an empty list,
        // hence the assertion first.
        const std::vector<const QrixCommand*> angles = s.FindAll("TextAngle");
        ASSERT_FALSE(angles.empty()) << Listing(s);
        for (const QrixCommand* a : angles) EXPECT_EQ(a->Int(0), c.angle);
        // Turning must not push the text out of the resident fonts: the codes are the same at
        // every angle.
        EXPECT_EQ(ResidentCodes(s), (std::vector<uint32_t>{'T', 'u', 'r', 'n', 0x93FA, 0x967B}));
    }
}

TEST_F(TextOutTest, VerticalTextSwitchesForHalfWidthCharacters) {
    const QrixStream s = PrintOne(VectorDevmode(), [](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        HFONT f = CreateFontW(-100, 30, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kGothicV);
        HGDIOBJ old = SelectObject(hdc, f);
        EXPECT_TRUE(TextOutW(hdc, 300, 300, u"日A本", 3));
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    // Attributes and sizes in the order they go out around the three characters.
    std::vector<std::string> seq;
    for (const QrixCommand& c : s.commands) {
        if (c.Is("CharAttributes")) seq.push_back("C8 " + std::to_string(c.Int(0)));
        if (c.Is("DbCharHeight")) seq.push_back("C5 " + std::to_string(c.Int(0)));
        if (c.Is("DbCharWidth")) seq.push_back("C6 " + std::to_string(c.Int(0)));
        // All three ways of printing characters are flattened to single codes, so the sequence
        // does not depend on how the driver groups them.
        if (c.Is("Char") || c.Is("CharRun") || c.Is("PositionedRun"))
            for (const QrixChar& ch : c.chars) seq.push_back("char " + std::to_string(ch.code));
    }
    // The first character is vertical, so the first height command carries the narrow width. That
    // is why w is read from DbCharHeight and h from DbCharWidth.
    const std::string w = std::to_string(IntsOf(s, "DbCharHeight")[0]);
    const std::string h = std::to_string(IntsOf(s, "DbCharWidth")[0]);
    // 37882 is 0x93FA (日), 38523 is 0x967B (本) and 32768 is the vertical attribute 0x8000. The
    // half-width A stands upright: the attribute drops to 0 and the sizes trade places before it,
    // then both are put back for 本. On each switch the attribute goes ahead of the sizes.
    EXPECT_EQ(seq, (std::vector<std::string>{"C5 " + w, "C6 " + h, "C8 32768", "char 37882", "C8 0", "C5 " + h,
                                             "C6 " + w, "char 65", "C8 32768", "C5 " + w, "C6 " + h, "char 38523"}))
        << Listing(s);
}

TEST_F(TextOutTest, TextGray) {
    struct Case {
        const char* name;
        const char16_t* face;
        COLORREF color;
        BOOL blackText;  // DXF_WHITETEXT
        // The scale runs from 16 for black to 79 for white, so RGB 128 lands at 47. The black-text
        // setting turns gray to 16 but leaves white at 79, and OCR-B prints gray as 16 even
        // without the setting.
        int64_t gray;
    } cases[] = {
        {"gray text", u"Courier", RGB(128, 128, 128), FALSE, 16 + 31},
        {"gray text, black-text setting", u"Courier", RGB(128, 128, 128), TRUE, 16},
        {"white text", u"Courier", RGB(255, 255, 255), FALSE, 79},
        {"white text, black-text setting", u"Courier", RGB(255, 255, 255), TRUE, 79},
        {"gray OCR-B", u"OCR-B", RGB(128, 128, 128), FALSE, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        DRVDEVMODE dm = VectorDevmode();
        dm.ext.dwFeatures = c.blackText ? (dm.ext.dwFeatures | DXF_WHITETEXT) : (dm.ext.dwFeatures & ~DXF_WHITETEXT);
        // Gray mapping is turned off whatever the default is, so the expected levels rest on the
        // text colour alone.
        dm.ext.dwOptions &= ~DXO_GRAYMAP;
        const QrixStream s = PrintOne(dm, [&](HDC hdc) {
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, c.color);
            EXPECT_TRUE(DrawText(hdc, 300, 300, c.face, -84, u"Gray"));
        });
        EXPECT_EQ(IntsOf(s, "TextGray"), (std::vector<int64_t>{c.gray}));
    }
    // After OCR-B forced black, TrueType text keeps its own gray.
    Clear();
    DRVDEVMODE dm = VectorDevmode();
    // Without substitution Arial stays a TrueType font; the black-text setting is off so that its
    // gray can show.
    dm.ext.dwFeatures &= ~(DXF_WHITETEXT | DXF_TTSUBST);
    dm.ext.dwOptions &= ~DXO_GRAYMAP;
    const QrixStream s = PrintOne(dm, [&](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(128, 128, 128));
        EXPECT_TRUE(DrawText(hdc, 300, 300, u"OCR-B", -84, u"A"));
        EXPECT_TRUE(DrawText(hdc, 300, 500, u"Arial", -84, u"B"));
    });
    const std::vector<const QrixCommand*> grays = s.FindAll("TextGray");
    // Both texts have the same colour, yet two commands are needed: 16 for OCR-B, then 47 for
    // Arial. A single one would mean that Arial was printed with the black left over from OCR-B.
    ASSERT_EQ(grays.size(), 2u) << Listing(s);
    EXPECT_EQ(grays[0]->Int(0), 16);
    EXPECT_EQ(grays[1]->Int(0), 16 + 31);
}

TEST_F(TextOutTest, OpaqueBackgroundUnderlineAndStrikeOut) {
    const QrixStream s = PrintOne(VectorDevmode(), [](HDC hdc) {
        // White on black gives the background and the lines different brushes, 16 and 79, so the
        // checks below can tell them apart.
        SetBkMode(hdc, OPAQUE);
        SetBkColor(hdc, RGB(0, 0, 0));
        SetTextColor(hdc, RGB(255, 255, 255));
        // The two TRUE arguments are underline and strike-out; GDI hands them on as extra
        // rectangles, apart from the characters.
        HFONT f = CreateFontW(-100, 0, 0, 0, FW_NORMAL, FALSE, TRUE, TRUE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
        HGDIOBJ old = SelectObject(hdc, f);
        EXPECT_TRUE(TextOutW(hdc, 300, 300, u"Lines", 5));
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    const size_t iFirstGlyph = s.IndexOf("DefineGlyph");
    ASSERT_NE(iFirstGlyph, std::string::npos) << Listing(s);
    const size_t iBack = s.IndexOf("FillRect");
    // This also catches a missing background: IndexOf would then give npos, which is not below any
    // index.
    ASSERT_LT(iBack, iFirstGlyph) << "the background goes first";
    EXPECT_EQ(IntsOf(s, "SolidBrush"), (std::vector<int64_t>{16})) << "a black background";
    // Two rectangles after the characters, in the white text colour.
    std::vector<const QrixCommand*> after;
    // Starting at the first glyph leaves the background rectangle out of the count.
    for (size_t i = iFirstGlyph; i < s.commands.size(); ++i)
        if (s.commands[i].Is("FillRect")) after.push_back(&s.commands[i]);
    ASSERT_EQ(after.size(), 2u) << Listing(s);
    EXPECT_NE(after[0]->Int(3), after[1]->Int(3)) << "underline and strike-out at their own heights";
    EXPECT_EQ(IntsOf(s, "SolidBrush", iFirstGlyph), (std::vector<int64_t>{79}));
}

TEST_F(TextOutTest, TextIsDrawnInEveryClipRegion) {
    const QrixStream s = PrintOne(VectorDevmode(), [](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        HRGN a = CreateRectRgn(0, 0, 400, 2000), b = CreateRectRgn(600, 0, 3000, 2000);
        CombineRgn(a, a, b, RGN_OR);
        // GDI keeps its own copy of the region, so both handles can be deleted before the text is
        // drawn.
        SelectClipRgn(hdc, a);
        DeleteObject(a);
        DeleteObject(b);
        // Ten characters at a pitch of 50 dots run from x = 300 to 800, so the line starts in the
        // first rectangle, crosses the gap at 400-600 and ends in the second.
        EXPECT_TRUE(DrawText(hdc, 300, 300, u"Courier", -84, u"ABCDEFGHIJ"));
        // A region the text does not touch draws nothing.
        HRGN c = CreateRectRgn(0, 0, 400, 2000), d = CreateRectRgn(0, 3000, 400, 3500);
        CombineRgn(c, c, d, RGN_OR);
        SelectClipRgn(hdc, c);
        DeleteObject(c);
        DeleteObject(d);
        // K lies at y = 1000 inside the first rectangle, far above the second at 3000. A driver
        // that repeated the text for each rectangle would send it twice.
        EXPECT_TRUE(DrawText(hdc, 100, 1000, u"Courier", -84, u"K"));
    });
    // Each clip goes out as one clip path that holds both rectangles, and
    // the run is drawn in it; so is the lone character in its own clip.
    std::vector<std::string> seq;
    // ClipRect is listed although none is expected, so a clip split into single rectangles shows
    // up as a difference.
    for (const QrixCommand& c : s.commands)
        if (c.Is("ClipRect") || c.Is("ClipPath") || c.Is("Char")) seq.push_back(c.name);
        else if (c.Is("CharRun") || c.Is("PositionedRun")) seq.push_back("run");
    EXPECT_EQ(seq, (std::vector<std::string>{"ClipPath", "run", "ClipPath", "Char"})) << Listing(s);
    // The sheet's picture has the printable area's margin on the left: the
    // second rectangle's characters lie right of the gap at 400-600.
    const QrixCanvas page = QrixRenderSheet(s, 0);
    int inkRight = 0, inkGap = 0;
    for (int y = 0; y < 1000; ++y) {
        for (int x = 750; x < 1300; ++x) inkRight += page.Ink(x, y);
        // With a left margin of m dots the gap lies at 400 + m to 600 + m, so this window stays
        // inside it for margins from 40 to 160.
        for (int x = 560; x < 640; ++x) inkGap += page.Ink(x, y);
    }
    EXPECT_GT(inkRight, 0) << "the characters in the second region reach the page";
    EXPECT_EQ(inkGap, 0) << "nothing between the two regions";
}

TEST_F(TextOutTest, GlyphCacheSecondUseCostsOnlyItsCode) {
    DRVDEVMODE dm = VectorDevmode();
    // Both pages belong to one job, which lets the second page show that glyphs from the first are
    // still usable.
    PrintPages(dm, {[](HDC hdc) {
                        SetBkMode(hdc, TRANSPARENT);
                        EXPECT_TRUE(DrawText(hdc, 300, 300, u"Arial", -100, u"aba"));
                        // Courier between the two Arial texts forces the download font to be
                        // selected again, which must not define its glyph again.
                        EXPECT_TRUE(DrawText(hdc, 300, 500, u"Courier", -84, u"x"));
                        EXPECT_TRUE(DrawText(hdc, 300, 700, u"Arial", -100, u"a"));
                    },
                    [](HDC hdc) {
                        SetBkMode(hdc, TRANSPARENT);
                        EXPECT_TRUE(DrawText(hdc, 300, 300, u"Arial", -100, u"ac"));
                    }});
    const QrixStream s = Decoded();
    std::vector<std::string> seq;
    for (const QrixCommand& c : s.commands) {
        // In the expected order C0 defines the first glyph of a download font and C1 adds another
        // to the same font.
        if (c.Is("DefineGlyph"))
            seq.push_back((c.opcode == 0xC0 ? "C0 " : "C1 ") + std::to_string(c.Int(0)));
        else if (c.Is("SelectDbFont") || c.Is("SelectSbFont"))
            seq.push_back("select " + std::to_string(c.Int(0)));
        else if (c.Is("Char") || c.Is("CharRun"))
            seq.push_back("char " + std::to_string(c.chars[0].code));
        else if (c.Is("FormFeed"))
            seq.push_back("sheet end");
    }
    // 61440 is 0xF000, the first download font, and codes count from 0 within each font. After C1
    // no select follows because the font is still selected; for the same reason page 2 prints its
    // a with the code alone. The new letter c does not join the earlier font but opens 61441,
    // again at code 0.
    EXPECT_EQ(seq, (std::vector<std::string>{
                       "C0 61440", "select 61440", "char 0",  // a
                       "C1 61440", "char 1",                  // b
                       "char 0",                              // a again: its code only
                       "select 32", "char 120",               // Courier x
                       "select 61440", "char 0",              // a: select and code
                       "sheet end",
                       "char 0",                              // page 2: a of the earlier font
                       "C0 61441", "select 61441", "char 0",  // c: the page's own download font
                       "sheet end"}))
        << Listing(s);
}

TEST_F(TextOutTest, MemoryBudgetSpentThenReset) {
    // At 400 dpi the K4A20 keeps 900000 / 9 bytes for glyphs: a few hundred
    // distinct kanji fill it, the rest of the page goes out as images, and the
    // next page starts with a reset download memory.
    DRVDEVMODE dm = VectorDevmode(400);
    // With substitution on, these kanji could print from the resident font and would use up no
    // glyph memory.
    dm.ext.dwFeatures &= ~DXF_TTSUBST;
    std::u16string many;
    // 400 different characters rule out cache hits, so each one must cost either a definition or
    // an image.
    for (char16_t c = 0x4E00; c < 0x4E00 + 400; ++c) many.push_back(c);
    PrintPages(dm, {[&](HDC hdc) {
                        SetBkMode(hdc, TRANSPARENT);
                        for (size_t i = 0; i < many.size(); i += 20)
                            EXPECT_TRUE(DrawText(hdc, 100, 100 + static_cast<int>(i) * 4, kMsMincho, -70,
                                                 many.substr(i, 20), 0, FW_NORMAL, SHIFTJIS_CHARSET));
                    },
                    [](HDC hdc) {
                        SetBkMode(hdc, TRANSPARENT);
                        // 一 is U+4E00, the first character of page 1. It was defined there
                        // already, so a new definition on this page shows that the cache was
                        // emptied along with the printer's memory.
                        EXPECT_TRUE(DrawText(hdc, 300, 300, kMsMincho, -70, u"一", 0, FW_NORMAL, SHIFTJIS_CHARSET));
                    }});
    const QrixStream s = Decoded();
    const size_t iEnd = s.IndexOf("FormFeed");
    ASSERT_NE(iEnd, std::string::npos);
    size_t defined = 0, images = 0, cb = 0;
    // Only commands before the first FormFeed count, as page 2 starts with a fresh budget.
    for (size_t i = 0; i < iEnd; ++i) {
        const QrixCommand& c = s.commands[i];
        // Each definition is charged its data length plus 52 bytes.
        if (c.Is("DefineGlyph")) ++defined, cb += static_cast<size_t>(c.Int(3)) + 52;
        if (c.Is("Image") && c.Int(0) == 0x10) ++images;
    }
    EXPECT_GT(defined, 20u);
    EXPECT_GT(images, 0u) << "glyphs beyond the budget go out as images";
    // No character is lost and none is sent both ways.
    EXPECT_EQ(defined + images, many.size());
    EXPECT_LE(cb, 100000u - 380) << "the definitions stay within the budget";
    // Page 2: the download memory is reset before its first glyph, which is
    // defined again as the first glyph of the first download font.
    const size_t iReset = s.IndexOf("ResetDownload", iEnd);
    const size_t iDefine = s.IndexOf("DefineGlyph", iEnd);
    ASSERT_NE(iReset, std::string::npos) << "page 2 resets the download memory";
    ASSERT_NE(iDefine, std::string::npos);
    EXPECT_LT(iReset, iDefine);
    // C0 and 0xF000 together show that font numbering starts over after the reset, instead of
    // going on from page 1's fonts.
    EXPECT_EQ(s.commands[iDefine].opcode, 0xC0);
    EXPECT_EQ(s.commands[iDefine].Int(0), 0xF000);
}

TEST_F(TextOutTest, GlyphImagesWithoutDownloads) {
    struct Case {
        const char* name;
        WORD dpi;
        short scale;      // dmScale, percent
        int64_t command;  // the image command's data type
        bool scaled;      // F4 (destination size given) rather than F2
    } cases[] = {
        {"240 dpi: natural-size column-coded images", 240, 100, 0x10, false},
        {"zoom 150: printer-scaled images", 600, 150, 0x10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        DRVDEVMODE dm = VectorDevmode(c.dpi);
        // The percentage goes into the driver's own wZoom field and is set together with the
        // manual-zoom flag; the first case passes a neutral 100.
        dm.ext.wZoom = static_cast<WORD>(c.scale);
        dm.ext.dwFeatures |= DXF_MANUALZOOM;
        const QrixStream s = PrintOne(dm, [](HDC hdc) {
            SetBkMode(hdc, TRANSPARENT);
            EXPECT_TRUE(DrawText(hdc, 300, 300, u"Arial", -60, u"Glyph"));
        });
        EXPECT_EQ(s.Count("DefineGlyph"), 0u);
        std::vector<const QrixCommand*> images = s.FindAll("Image");
        // One image for each letter of Glyph.
        ASSERT_EQ(images.size(), 5u) << Listing(s);
        for (const QrixCommand* im : images) {
            EXPECT_EQ(im->Int(0), c.command);
            EXPECT_EQ(im->bitmap.CountInk() > 0, true);
            // The destination size is compared only here, because the natural-size command does
            // not carry one.
            if (c.scaled) {
                EXPECT_GT(im->Int(3), im->Int(1)) << "the printer enlarges the glyph";
            }
        }
    }
}

TEST_F(TextOutTest, TurnedTrueTypeTextClimbsAlongItsBaseline) {
    // Arial at 45 degrees (a turned stamp's text), placed by GDI by default:
    // each glyph prints where GDI put it, up and to the right of the one
    // before, not along a level line.
    const QrixStream s = PrintOne(VectorDevmode(), [](HDC hdc) {
        SetBkMode(hdc, TRANSPARENT);
        // Escapement turns the line and orientation the letters; both are 45 degrees, so each H
        // stands square on the sloping baseline.
        HFONT f = CreateFontW(-100, 0, 450, 450, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
        HGDIOBJ old = SelectObject(hdc, f);
        EXPECT_TRUE(TextOutW(hdc, 600, 1200, u"HHHH", 4));
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    std::vector<QrixPoint> at;
    for (const QrixCommand& c : s.commands)
        if ((c.Is("Char") || c.Is("Image")) && c.penValid) at.push_back(c.pen);
    ASSERT_EQ(at.size(), 4u) << Listing(s);
    for (size_t i = 1; i < at.size(); ++i) {
        // y grows down the page, so climbing text has a negative dy. An Arial H advances about 72
        // dots at this em, which is about 51 each way at 45 degrees, well clear of the limit of
        // 20.
        const int dx = at[i].x - at[i - 1].x, dy = at[i].y - at[i - 1].y;
        EXPECT_GT(dx, 20) << "glyph " << i;
        EXPECT_LT(dy, -20) << "glyph " << i << " climbs";
        // Four dots leave room for rounding to whole positions; glyphs set along a level line
        // would have a dy near 0 and fail.
        EXPECT_NEAR(dx, -dy, 4) << "glyph " << i << " at 45 degrees";
    }
}

}  // namespace
