// Resources of a module compiled by qrc from testmods/testres.rc: strings
// (cut at the buffer, the read-only pointer form, an empty string told from a
// missing one), lookups by id, name and language, and the binary layouts of
// a dialog, a menu, a bitmap, an icon group and version information read
// back field by field.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <quillctl/kernel.h>
#include <windows.h>

#include "system_root.h"
#include "testres.h"

namespace {

// Loads a test module through the fixture, fetches its compiled resources as raw bytes and checks
// their layout and content. Data looks a resource up and copies it, and a Reader then walks the
// copy from front to back, so the tests read fields strictly in the order in which the format
// stores them. The string and version tests call the API directly, because there the return
// values, lengths and last-error codes are what matters. Expected ids come from testres.h, which
// must agree with the resource script.
class ResourceTest : public SystemRootTest {
protected:
    // The base class goes first, then the search path, then the load, so that the path is in place
    // when LoadLibraryW runs. If the load fails, the fatal check in SetUp keeps the test body from
    // running.
    void SetUp() override {
        SystemRootTest::SetUp();
        setenv("QUILL_MODULE_PATH", BuiltModulesDir().c_str(), 1);
        m_mod = LoadLibraryW(u"qtmoda");
        ASSERT_NE(m_mod, nullptr);
    }
    void TearDown() override {
        // TearDown runs even after SetUp failed, when the handle may still be null. The module
        // goes before the base class is torn down.
        if (m_mod) FreeLibrary(m_mod);
        SystemRootTest::TearDown();
    }
    // The bytes of a resource.
    std::vector<BYTE> Data(LPCWSTR type, LPCWSTR name) {
        // Note the order: FindResourceW takes the name before the type, while Data takes the type
        // first.
        HRSRC r = FindResourceW(m_mod, name, type);
        // A missing resource gives an empty vector, which looks the same as a resource of no
        // bytes. Tests that must tell them apart call FindResourceW themselves.
        if (!r) return {};
        HGLOBAL g = LoadResource(m_mod, r);
        const BYTE* p = static_cast<const BYTE*>(LockResource(g));
        DWORD n = SizeofResource(m_mod, r);
        // The bytes are copied, so the result does not depend on the module staying loaded.
        return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
    }
    // Owned by the fixture: loaded in SetUp, freed in TearDown. Tests use it but do not free it.
    HMODULE m_mod = nullptr;
};

// Reads a resource layout field by field, checking every read against the
// size, so a failing test names the field and its offset.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& d) : m_d(d) {}
    size_t Offset() const { return m_pos; }
    bool Ok() const { return m_ok; }
    // Takes two bytes in memory order and moves on. A read past the end gives 0, leaves the
    // position alone and clears m_ok for good, so a test can read on and ask Ok() once at the end.
    WORD Word() {
        WORD v = 0;
        if (m_pos + 2 > m_d.size()) {
            m_ok = false;
            return 0;
        }
        // Copied and not read through a WORD pointer, since the position may be odd after single
        // bytes.
        memcpy(&v, m_d.data() + m_pos, 2);
        m_pos += 2;
        return v;
    }
    DWORD Dword() {
        // The low half is read in a statement of its own. In one expression the order of the two
        // Word() calls would be unspecified and the halves could be swapped.
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    BYTE Byte() {
        if (m_pos >= m_d.size()) {
            m_ok = false;
            return 0;
        }
        return m_d[m_pos++];
    }
    // Reads up to and including the zero that ends the string. If the data ends first, Word()
    // answers 0 and the loop stops, so a missing terminator cannot make it run on.
    std::u16string Text() {
        std::u16string s;
        while (m_ok) {
            WORD c = Word();
            if (!c) break;
            s.push_back(c);
        }
        return s;
    }
    // sz_Or_Ord: "" for none, "#n" for an ordinal, else the string.
    std::u16string NameOrOrd() {
        WORD first = Word();
        if (first == 0) return u"";
        // 0xFFFF marks an ordinal in the next word: the words 0xFFFF, 0x0082 give "#130".
        if (first == 0xFFFF) {
            std::u16string s = u"#";
            for (char c : std::to_string(Word())) s.push_back(c);
            return s;
        }
        // The word just read was the first character of a string, so the position goes back by its
        // 2 bytes and Text() reads the string whole.
        m_pos -= 2;
        return Text();
    }
    // Rounds up to a multiple of 4, counted from the start of the resource: 5 becomes 8, and 8
    // stays 8. It does not check the size; a position beyond the end shows at the next read.
    void Align4() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }

private:
    // A reference, not a copy: the vector must outlive the Reader, so pass a named variable and
    // not the temporary that Data returns.
    const std::vector<BYTE>& m_d;
    size_t m_pos = 0;
    bool m_ok = true;
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

TEST_F(ResourceTest, StringsAreCutAtTheBufferAndTerminated) {
    WCHAR buf[64];
    // The result counts characters without the terminator: 12 for "Hello, world".
    EXPECT_EQ(LoadStringW(m_mod, IDS_HELLO, buf, 64), 12);
    EXPECT_EQ(std::u16string(buf), u"Hello, world");

    // Fills the buffer with nonzero bytes, so the shortened string can end after "Hello" only if
    // the call writes a terminator itself.
    memset(buf, 0xFF, sizeof(buf));
    EXPECT_EQ(LoadStringW(m_mod, IDS_HELLO, buf, 6), 5) << "cchBufferMax counts the terminator";
    EXPECT_EQ(std::u16string(buf), u"Hello");
    EXPECT_EQ(LoadStringW(m_mod, IDS_HELLO, buf, 1), 0) << "room for the terminator only";
    // The previous call left 'H' here, so the zero proves that the terminator is written even when
    // no character fits.
    EXPECT_EQ(buf[0], 0);

    EXPECT_EQ(LoadStringW(m_mod, IDS_WARNING, buf, 64), 2);
    EXPECT_EQ(std::u16string(buf), u"警告") << "UTF-8 source text becomes UTF-16";
    EXPECT_EQ(LoadStringW(m_mod, IDS_TRAY1, buf, 64), 6);
    EXPECT_EQ(std::u16string(buf), u"Tray 1");
    EXPECT_EQ(LoadStringW(m_mod, 42, buf, 64), 12);
    EXPECT_EQ(std::u16string(buf), u"first branch") << "macro with parameters and #if branches";
    // "tab", the tab character and "here" make 8, and the two escaped letters bring it to 10.
    EXPECT_EQ(LoadStringW(m_mod, 43, buf, 64), 10);
    EXPECT_EQ(std::u16string(buf), u"tab\there"
                                   u"AA")
        << "escapes: \\t, \\x41, \\101";
}

TEST_F(ResourceTest, AZeroBufferSizeAnswersAReadOnlyPointer) {
    const WCHAR* text = nullptr;
    // With a size of 0 the buffer argument is taken as the place to store a pointer, hence the
    // cast of the address of text.
    int n = LoadStringW(m_mod, IDS_HELLO, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_EQ(n, 12);
    ASSERT_NE(text, nullptr);
    // The length must be passed along: strings in the block carry a count in front and need not
    // end in a zero.
    EXPECT_EQ(std::u16string(text, n), u"Hello, world");
    // It points into the string block itself: block 1 holds ids 0..15; id 0
    // is an empty count (2 bytes), then id 1's count, then its characters.
    HRSRC block = FindResourceW(m_mod, MAKEINTRESOURCEW(1), RT_STRING);
    ASSERT_NE(block, nullptr);
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(m_mod, block)));
    // 2 bytes for the zero count of id 0 and 2 for the count of id 1 come before the text, which
    // makes 4.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(text), base + 4) << "a pointer into the resource, not a copy";
}

TEST_F(ResourceTest, AnEmptyStringIsToldFromAMissingOne) {
    WCHAR buf[16] = {u'x'};
    // An arbitrary nonzero code. Both an empty and a missing string answer 0, so the last error is
    // what separates them, and the call must reset it on success.
    SetLastError(12345);
    EXPECT_EQ(LoadStringW(m_mod, IDS_EMPTY, buf, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "present and empty";
    EXPECT_EQ(buf[0], 0);

    // Three ways for a string to be missing; they must answer alike. Id 9999 would be in block
    // 9999 / 16 + 1 = 625, while the unused id lies in a block that is there.
    struct Case {
        HMODULE module;
        UINT id;
        const char* why;
    } cases[] = {
        {m_mod, IDS_UNUSED_IN_BLOCK, "undefined string in a block that exists"},
        {m_mod, 9999, "no block at all"},
        {LoadLibraryW(u"qtmodb"), IDS_HELLO, "a module without resources"},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        // Set again for each case, because the previous call has put a zero here and the check
        // below would otherwise prove nothing.
        buf[0] = u'x';
        EXPECT_EQ(LoadStringW(c.module, c.id, buf, 16), 0) << c.why;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << c.why;
        EXPECT_EQ(buf[0], 0) << c.why;
    }
    // This handle was loaded inside the table. The other two entries are m_mod, which TearDown
    // frees.
    FreeLibrary(cases[2].module);
}

TEST_F(ResourceTest, LoadStringAConvertsAndNeverSplitsACharacter) {
    char buf[16];
    // The result counts bytes in the A form: two characters of two bytes each give 4.
    EXPECT_EQ(LoadStringA(m_mod, IDS_WARNING, buf, 16), 4);
    EXPECT_STREQ(buf, "\x8c\x78\x8d\x90") << "code page 932 bytes";
    // The first character and the terminator take 3 bytes and both characters would take 5. With 4
    // the call stops after the first and does not use the spare byte for half a character.
    EXPECT_EQ(LoadStringA(m_mod, IDS_WARNING, buf, 4), 2) << "the second character does not fit";
    EXPECT_STREQ(buf, "\x8c\x78");
    EXPECT_EQ(LoadStringA(m_mod, IDS_HELLO, buf, 6), 5);
    EXPECT_STREQ(buf, "Hello");
}

TEST_F(ResourceTest, FindResourceByIdNameTypeAndLanguage) {
    // A custom type by number, inline data: WORDs, an L-suffixed DWORD, a
    // narrow and a wide string, none terminated.
    std::vector<BYTE> table = Data(MAKEINTRESOURCEW(260), MAKEINTRESOURCEW(IDR_TABLE));
    // The resource has no entry for this language, so the lookup falls back to the neutral one.
    QuillSetUserLanguage(0x0409);
    table = Data(MAKEINTRESOURCEW(260), MAKEINTRESOURCEW(IDR_TABLE));
    // The words 1 and 2, then 0x12345678 with its low byte first, then 'A' and 'B' as single bytes
    // and 'C' as a 16-bit character: 12 bytes with nothing between or after them.
    const BYTE expected[] = {1, 0, 2, 0, 0x78, 0x56, 0x34, 0x12, 'A', 'B', 'C', 0};
    ASSERT_EQ(table.size(), sizeof(expected)) << "neutral entry for a user language without its own";
    EXPECT_EQ(memcmp(table.data(), expected, sizeof(expected)), 0);
    EXPECT_EQ(Data(u"#260", u"#7"), table) << "\"#n\" stands for the id n";

    // The same type and name now give other data, since this language has an entry of its own: two
    // 16-bit characters without a terminator.
    QuillSetUserLanguage(0x0411);
    std::vector<BYTE> jp = Data(MAKEINTRESOURCEW(260), MAKEINTRESOURCEW(IDR_TABLE));
    EXPECT_EQ(jp, (std::vector<BYTE>{'J', 0, 'P', 0})) << "the user's language first";

    HRSRC r = FindResourceExW(m_mod, RT_RCDATA, MAKEINTRESOURCEW(IDR_TABLE), 0x0411);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(m_mod, r), 2u);
    SetLastError(0);
    // FindResourceExW is asked for one exact language and does not fall back to another, though
    // the resource exists under 0x0411. The error names the language as what is missing.
    EXPECT_EQ(FindResourceExW(m_mod, RT_RCDATA, MAKEINTRESOURCEW(IDR_TABLE), 0x0409), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));

    // String type and name, without regard to case; the file's bytes.
    std::vector<BYTE> text = Data(u"textfile", u"HelpText");
    // The resource embeds this header unchanged, so its size is compared with the file in the
    // source tree and follows edits to it.
    EXPECT_EQ(text.size(), std::filesystem::file_size(SourcePath("tests/platform/testmods/testres.h")));

    SetLastError(0);
    // The error tells how far the lookup got: the type is missing here, the name under an existing
    // type next, and the module has no resources at all in the last case.
    EXPECT_EQ(FindResourceW(m_mod, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(77)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceW(m_mod, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    HMODULE b = LoadLibraryW(u"qtmodb");
    EXPECT_EQ(FindResourceW(b, MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    // The handle r came from m_mod. Used with a different module it gives size 0 and not the size
    // found before.
    EXPECT_EQ(SizeofResource(b, r), 0u) << "an HRSRC of another module";
    FreeLibrary(b);
}

TEST_F(ResourceTest, DialogTemplateReadsBackInTheExtendedLayout) {
    std::vector<BYTE> d = Data(RT_DIALOG, MAKEINTRESOURCEW(IDD_MAIN));
    ASSERT_FALSE(d.empty());
    Reader r(d);
    EXPECT_EQ(r.Word(), 1) << "dlgVer";
    EXPECT_EQ(r.Word(), 0xFFFF) << "signature";
    EXPECT_EQ(r.Dword(), 77u) << "helpID";
    EXPECT_EQ(r.Dword(), static_cast<DWORD>(WS_EX_CONTEXTHELP)) << "exStyle";
    EXPECT_EQ(r.Dword(), static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU))
        << "style";
    // Must equal the number of rows in the items table below, which lists the controls in template
    // order.
    EXPECT_EQ(r.Word(), 9) << "cDlgItems";
    EXPECT_EQ(r.Word(), 10) << "x";
    EXPECT_EQ(r.Word(), 20) << "y";
    EXPECT_EQ(r.Word(), 200) << "cx";
    EXPECT_EQ(r.Word(), 100) << "cy";
    EXPECT_EQ(r.NameOrOrd(), u"") << "menu";
    EXPECT_EQ(r.NameOrOrd(), u"") << "windowClass";
    EXPECT_EQ(r.Text(), u"Settings") << "title";
    // The font fields from here to the typeface are present because the style contains DS_SETFONT.
    EXPECT_EQ(r.Word(), 9) << "pointsize";
    EXPECT_EQ(r.Word(), 400) << "weight";
    EXPECT_EQ(r.Byte(), 0) << "italic";
    EXPECT_EQ(r.Byte(), 0x80) << "charset";
    EXPECT_EQ(r.Text(), u"MS Shell Dlg") << "typeface";

    const DWORD child = WS_CHILD | WS_VISIBLE;
    // One control as the extended template stores it, help id and extended style before the style.
    // Names starting with '#' are ordinals: 128 is a button, 129 an edit field, 130 a static text
    // and 133 a combo box. The id is a full DWORD, so the label's -1 reads as 0xFFFFFFFF.
    struct Item {
        DWORD helpId, exStyle, style;
        short x, y, cx, cy;
        DWORD id;
        std::u16string cls, title;
    } items[] = {
        {0, 0, child | SS_LEFT | WS_GROUP, 7, 7, 40, 8, 0xFFFFFFFF, u"#130", u"&Name:"},
        {0, 0, child | ES_LEFT | WS_TABSTOP | ES_AUTOHSCROLL, 50, 5, 100, 12, IDC_NAME, u"#129", u""},
        {55, WS_EX_STATICEDGE, child | 0x0001 | WS_TABSTOP, 7, 30, 100, 15, IDC_SLIDER, u"msctls_trackbar32", u""},
        {0, 0, child | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 50, 60, 10, IDC_CHECK, u"#128", u"Enable \"quoted\""},
        {0, 0, child | CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 7, 65, 60, 50, IDC_COMBO, u"#133", u""},
        {0, 0, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 80, 50, 14, IDOK, u"#128", u"OK"},
        {0, 0, child | SS_ICON, 150, 5, 0, 0, IDC_DERIVED, u"#130", u"#302"},
        // A combo box's kind replaces the default CBS_SIMPLE; without one it is simple.
        {0, 0, child | CBS_DROPDOWN | WS_TABSTOP | WS_VSCROLL, 100, 65, 60, 50, IDC_DROPDOWN, u"#133", u""},
        {0, 0, child | CBS_SIMPLE | WS_TABSTOP | WS_VSCROLL, 100, 30, 60, 30, IDC_SIMPLE, u"#133", u""},
    };
    for (const Item& want : items) {
        // Items start on a 4-byte boundary, but the strings before them can end on any even
        // offset. Without this step the help id would be read from the padding.
        r.Align4();
        size_t at = r.Offset();
        std::string ctx = "item at offset " + std::to_string(at) + " (" + Narrow(want.title) + ")";
        EXPECT_EQ(r.Dword(), want.helpId) << ctx << ": helpID";
        EXPECT_EQ(r.Dword(), want.exStyle) << ctx << ": exStyle";
        EXPECT_EQ(r.Dword(), want.style) << ctx << ": style";
        // Coordinates are signed 16-bit values, so the word is cast before it is compared.
        EXPECT_EQ(static_cast<short>(r.Word()), want.x) << ctx << ": x";
        EXPECT_EQ(static_cast<short>(r.Word()), want.y) << ctx << ": y";
        EXPECT_EQ(static_cast<short>(r.Word()), want.cx) << ctx << ": cx";
        EXPECT_EQ(static_cast<short>(r.Word()), want.cy) << ctx << ": cy";
        EXPECT_EQ(r.Dword(), want.id) << ctx << ": id";
        EXPECT_EQ(r.NameOrOrd(), want.cls) << ctx << ": windowClass";
        EXPECT_EQ(r.NameOrOrd(), want.title) << ctx << ": title";
        // Zero means that no creation data follows and the next item begins after the padding.
        EXPECT_EQ(r.Word(), 0) << ctx << ": extraCount";
    }
    EXPECT_TRUE(r.Ok()) << "a read ran past the template";
    // Together with Ok() this shows that the fields fill the template exactly: neither a field too
    // many nor bytes left over.
    EXPECT_EQ(r.Offset(), d.size()) << "nothing after the last item";
}

TEST_F(ResourceTest, ClassicDialogTemplate) {
    std::vector<BYTE> d = Data(RT_DIALOG, MAKEINTRESOURCEW(IDD_CLASSIC));
    ASSERT_GE(d.size(), sizeof(DLGTEMPLATE));
    Reader r(d);
    // The older layout starts with the style itself, without version, signature or help id. A
    // reader of templates tells the two by these first words.
    EXPECT_EQ(r.Dword(), static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION))
        << "default style, with a caption";
    EXPECT_EQ(r.Dword(), 0u) << "dwExtendedStyle";
    EXPECT_EQ(r.Word(), 1) << "cdit";
    // Skips x, y, cx and cy; the loop further down does the same for the item.
    for (int i = 0; i < 4; ++i) r.Word();
    EXPECT_EQ(r.NameOrOrd(), u"");
    EXPECT_EQ(r.NameOrOrd(), u"");
    EXPECT_EQ(r.Text(), u"Classic");
    // No font fields come after the title, because the style lacks DS_SETFONT; the item follows
    // after the padding.
    r.Align4();
    EXPECT_EQ(r.Dword(), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP)) << "item style";
    EXPECT_EQ(r.Dword(), 0u);
    for (int i = 0; i < 4; ++i) r.Word();
    EXPECT_EQ(r.Word(), IDCANCEL) << "item id is a WORD";
    EXPECT_EQ(r.NameOrOrd(), u"#128");
    EXPECT_EQ(r.Text(), u"Cancel");
    EXPECT_EQ(r.Word(), 0) << "no creation data";
    EXPECT_EQ(r.Offset(), d.size());
}

TEST_F(ResourceTest, MenuTemplateReadsBack) {
    std::vector<BYTE> d = Data(RT_MENU, MAKEINTRESOURCEW(IDM_CONTEXT));
    Reader r(d);
    EXPECT_EQ(r.Word(), 0) << "versionNumber";
    EXPECT_EQ(r.Word(), 0) << "offset";
    // A popup entry has no id: its text follows the option word directly. MF_END is absent because
    // "Top" comes after it on the same level.
    EXPECT_EQ(r.Word(), MF_POPUP) << "popup option";
    EXPECT_EQ(r.Text(), u"Context");
    EXPECT_EQ(r.Word(), 0) << "first item option";
    EXPECT_EQ(r.Word(), IDM_WHATSTHIS);
    EXPECT_EQ(r.Text(), u"&What's This?");
    // A separator is stored as an ordinary item whose option, id and text are all zero or empty.
    EXPECT_EQ(r.Word(), 0) << "separator option";
    EXPECT_EQ(r.Word(), 0) << "separator id";
    EXPECT_EQ(r.Text(), u"") << "separator text";
    // MF_END closes the innermost open level, here the popup, so the next entry belongs to the
    // menu bar again. Nothing is aligned in this format; entries follow each other directly.
    EXPECT_EQ(r.Word(), MF_GRAYED | MF_CHECKED | MF_END) << "last item of the popup";
    EXPECT_EQ(r.Word(), 40002);
    EXPECT_EQ(r.Text(), u"Off");
    EXPECT_EQ(r.Word(), MF_END) << "last item of the menu bar";
    EXPECT_EQ(r.Word(), 40003);
    EXPECT_EQ(r.Text(), u"Top");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Offset(), d.size());
}

TEST_F(ResourceTest, BitmapAndIconResourcesFromFiles) {
    std::vector<BYTE> bmp = Data(RT_BITMAP, MAKEINTRESOURCEW(IDB_MARK));
    ASSERT_EQ(bmp.size(), 56u) << "the file less its 14-byte BITMAPFILEHEADER";
    Reader b(bmp);
    EXPECT_EQ(b.Dword(), 40u) << "biSize";
    EXPECT_EQ(b.Dword(), 4u) << "biWidth";
    EXPECT_EQ(b.Dword(), 2u) << "biHeight";

    std::vector<BYTE> group = Data(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP));
    ASSERT_EQ(group.size(), 6u + 2 * 14) << "GRPICONDIR with two 14-byte entries";
    Reader g(group);
    EXPECT_EQ(g.Word(), 0);
    EXPECT_EQ(g.Word(), 1) << "type icon";
    EXPECT_EQ(g.Word(), 2) << "count";
    // The expected bytes of the two images, 8 and 4 long. They differ in length and content, so
    // swapped entries would be noticed.
    const std::vector<BYTE> images[2] = {{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}, {0x21, 0x22, 0x23, 0x24}};
    const BYTE widths[2] = {16, 32};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.Byte(), widths[i]) << "entry " << i << ": width";
        EXPECT_EQ(g.Byte(), widths[i]) << "entry " << i << ": height";
        // The color count and the reserved byte are read to keep the position right but are not
        // compared.
        g.Byte();
        g.Byte();
        EXPECT_EQ(g.Word(), 1) << "entry " << i << ": planes";
        EXPECT_EQ(g.Word(), 32) << "entry " << i << ": bit count";
        EXPECT_EQ(g.Dword(), images[i].size()) << "entry " << i << ": bytes";
        // In an icon file this field is a 4-byte offset; in the resource it is a 2-byte id, which
        // is why an entry has 14 bytes and not 16. The image is then fetched under that id.
        WORD id = g.Word();
        EXPECT_EQ(Data(RT_ICON, MAKEINTRESOURCEW(id)), images[i]) << "entry " << i << ": the RT_ICON it names";
    }
}

TEST_F(ResourceTest, VersionInformationReadsBack) {
    // A nonzero start value, so the check for 0 shows that the call wrote to it.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\qtmoda.dll", &handle);
    ASSERT_GT(size, 0u) << "last error " << GetLastError();
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Windows\\System32\\qtmoda.dll", 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The pointer that comes back leads into block, so block must stay alive and unchanged while
    // fixed, translation and text are used.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
    EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high half holds the first number and the low half the second: 1 and 2 give 0x00010002.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u) << "FILEVERSION 1,2";
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u) << "FILEVERSION 3,4";
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_PRERELEASE));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &len));
    ASSERT_EQ(len, 4u) << "one language and code page pair, in bytes";
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 1200);

    WCHAR* text = nullptr;
    // The path joins the two translation values in hexadecimal: language 0411 and code page 04B0,
    // which is 1200.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104B0\\ProductName",
                               reinterpret_cast<LPVOID*>(&text), &len));
    // For strings the length is in characters: 12 up to and including the space, 2 more and the
    // terminator. For the two queries above it is in bytes.
    EXPECT_EQ(len, 15u) << "characters, terminator included";
    EXPECT_EQ(std::u16string(text), u"Quillstream 試験");
    EXPECT_FALSE(
        VerQueryValueW(block.data(), u"\\StringFileInfo\\041104B0\\Missing", reinterpret_cast<LPVOID*>(&text), &len));

    // A copy cut short stays readable only as far as it goes.
    std::vector<BYTE> cut(40);
    // Copying fewer bytes than the full size still succeeds. VS_FIXEDFILEINFO alone takes 52
    // bytes, so the query below has to notice the cut instead of pointing past the end.
    ASSERT_TRUE(GetFileVersionInfoW(u"qtmoda.dll", 0, 40, cut.data()));
    EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len))
        << "the fixed information does not fit in 40 bytes";

    // A module file that is not loaded, by its path in the system root.
    std::filesystem::path dir = std::filesystem::path(RootPath()) / "drive_c" / "Apps";
    std::filesystem::create_directories(dir);
    // The file is copied as host.so and asked for as C:\Apps\HOST.DLL, so the lookup must map the
    // drive, ignore case and find the .so under a .dll name. The same module must give the same
    // size as before.
    std::filesystem::copy_file(BuiltModulesDir() + "/qtmoda.so", dir / "host.so");
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Apps\\HOST.DLL", nullptr), size);
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"qtmodb.dll", nullptr), 0u) << "a module without version information";
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Apps\\missing.exe", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
