// The print server's form list: the built-in forms at the positions of their
// DMPAPER codes with the names a Japanese system shows, added forms after them,
// and positions that never move when a form is deleted.
#include "spooler_fixture.h"

namespace {

// Asks twice: SizeOf runs the call to learn the byte count, with a throwaway counter c, then the
// second call fills a buffer of that size and sets *count. The names that pName points to lie in
// the same buffer as the array, so the vector must outlive every reference taken from it with At.
std::vector<BYTE> ListForms(HANDLE h, DWORD* count) {
    DWORD need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) {
        DWORD c = 0;
        return EnumFormsW(h, 1, b, cb, n, &c);
    });
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(EnumFormsW(h, 1, buf.data(), need, &need, count));
    return buf;
}

// Positions count from 1, so position 9 is array element 8. The range is not checked; callers
// compare the count with an ASSERT before they index.
const FORM_INFO_1W& At(const std::vector<BYTE>& buf, DWORD position) {
    return reinterpret_cast<const FORM_INFO_1W*>(buf.data())[position - 1];
}

// Makes a user form whose imageable area is the whole sheet, so a test spoils just the field it is
// about. The name is kept as a pointer, which is fine for the string literals passed here.
FORM_INFO_1W Form(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W f = {};
    f.Flags = FORM_PRINTER;
    f.pName = const_cast<LPWSTR>(name);
    f.Size = {cx, cy};
    f.ImageableArea = {0, 0, cx, cy};
    return f;
}

TEST_F(SpoolerTest, BuiltinFormsSitAtTheirPaperCodes) {
    HANDLE h = AddTestPrinter(u"P");
    DWORD count = 0;
    std::vector<BYTE> buf = ListForms(h, &count);
    // Has to stop the test on a mismatch, since the table below indexes up to position 118 without
    // a range check.
    ASSERT_EQ(count, 118u);
    // Positions are DMPAPER codes; sizes in thousandths of a millimetre.
    struct Case {
        DWORD position;
        const char16_t* name;
        LONG cx, cy;
    } cases[] = {
        {1, u"Letter", 215900, 279400},
        {2, u"Letter Small", 215900, 279400},
        {5, u"Legal", 215900, 355600},
        {8, u"A3", 297000, 420000},
        {9, u"A4", 210000, 297000},
        {10, u"A4 Small", 210000, 297000},
        {11, u"A5", 148000, 210000},
        {12, u"B4 (JIS)", 257000, 364000},
        {13, u"B5 (JIS)", 182000, 257000},
        {18, u"Note", 215900, 279400},
        {43, u"はがき", 100000, 148000},
        {54, u"Letter Transverse", 215900, 279400},
        {55, u"A4 Transverse", 210000, 297000},
        {61, u"A5 Transverse", 148000, 210000},
        {62, u"B5 (JIS) Transverse", 182000, 257000},
        {67, u"A3 Transverse", 297000, 420000},
        {69, u"往復はがき", 200000, 148000},
        {73, u"封筒 長形 3 号", 120000, 235000},
        {75, u"Letter 横", 279400, 215900},
        {76, u"A3 横", 420000, 297000},
        {77, u"A4 横", 297000, 210000},
        {78, u"A5 横", 210000, 148000},
        {79, u"B4 (JIS) 横", 364000, 257000},
        {80, u"B5 (JIS) 横", 257000, 182000},
        {81, u"はがき 横", 148000, 100000},
        {82, u"往復はがき 横", 148000, 200000},
        {91, u"封筒 洋形 4 号", 105000, 235000},
        {92, u"封筒 洋形 4 号 横", 235000, 105000},
        {118, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (const Case& c : cases) {
        const FORM_INFO_1W& f = At(buf, c.position);
        // Building a u16string from a null pointer is undefined, so a missing name must end the
        // test here.
        ASSERT_NE(f.pName, nullptr) << "position " << c.position;
        EXPECT_EQ(std::u16string(f.pName), c.name) << "position " << c.position;
        EXPECT_EQ(f.Size.cx, c.cx) << "width at position " << c.position;
        EXPECT_EQ(f.Size.cy, c.cy) << "length at position " << c.position;
        EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_BUILTIN)) << "position " << c.position;
        EXPECT_EQ(f.ImageableArea.left, 0);
        EXPECT_EQ(f.ImageableArea.top, 0);
        EXPECT_EQ(f.ImageableArea.right, c.cx) << "imageable area at position " << c.position;
        EXPECT_EQ(f.ImageableArea.bottom, c.cy) << "imageable area at position " << c.position;
    }
    // Every built-in name is found once, by GetFormW too.
    DWORD need =
        SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetFormW(h, const_cast<LPWSTR>(u"A4 横"), 1, b, cb, n); });
    std::vector<BYTE> one(need);
    // The size was asked for "A4 横" and the form is read as "a4 横", so this also shows that the
    // name lookup ignores case.
    ASSERT_TRUE(GetFormW(h, const_cast<LPWSTR>(u"a4 横"), 1, one.data(), need, &need));
    // 297000 is the width of the turned sheet; plain A4 would give 210000.
    EXPECT_EQ(reinterpret_cast<FORM_INFO_1W*>(one.data())->Size.cx, 297000);
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AddedFormsFollowTheBuiltinsAndDeletionKeepsPositions) {
    HANDLE h = AddTestPrinter(u"P");
    FORM_INFO_1W longPaper = Form(u"長尺紙", 297000, 900000);
    FORM_INFO_1W custom = Form(u"Custom 1", 100000, 200000);
    // The first added form takes position 119 and the next one 120, right after the 118 built-ins.
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&longPaper))) << GetLastError();
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&custom)));
    // The same structure again: a name already in the list is refused, so the count stays at 118 +
    // 2.
    EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&custom)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    // One deletion from each kind: A5 is the built-in at position 11, 長尺紙 the added form at 119.
    ASSERT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"A5")));
    ASSERT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"長尺紙")));
    DWORD count = 0;
    std::vector<BYTE> buf = ListForms(h, &count);
    // Still 118 + 2 after two deletions, because "Custom 1" at 120 keeps the emptied place before
    // it in the list.
    ASSERT_EQ(count, 120u);
    for (DWORD blank : {11u, 119u}) {
        const FORM_INFO_1W& f = At(buf, blank);
        ASSERT_NE(f.pName, nullptr) << "position " << blank;
        EXPECT_EQ(std::u16string(f.pName), u"") << "position " << blank << " not blanked";
        EXPECT_EQ(f.Flags, 0u);
        EXPECT_EQ(f.Size.cx, 0);
        EXPECT_EQ(f.Size.cy, 0);
        EXPECT_EQ(f.ImageableArea.right, 0);
    }
    EXPECT_EQ(std::u16string(At(buf, 12).pName), u"B4 (JIS)");
    EXPECT_EQ(std::u16string(At(buf, 120).pName), u"Custom 1");
    EXPECT_EQ(At(buf, 120).Flags, static_cast<DWORD>(FORM_PRINTER));
    DWORD need = 0;
    // The blanked entry is still listed but can't be found by its name. The name is judged before
    // the buffer, so the null buffer does not turn this into a size error.
    EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"A5"), 1, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));

    // The last added form leaves no trailing blanks; a new form takes the end.
    ASSERT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"Custom 1")));
    // The new buffer replaces the old one, so references taken with At before this line must not
    // be used after it.
    buf = ListForms(h, &count);
    // Deleting position 120 also drops the blank at 119, giving 118. The blank at 11 stays because
    // forms follow it.
    EXPECT_EQ(count, 118u);
    // The form goes to 119 and not into the free place at 11.
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&longPaper)));
    buf = ListForms(h, &count);
    ASSERT_EQ(count, 119u);
    EXPECT_EQ(std::u16string(At(buf, 119).pName), u"長尺紙");
    EXPECT_EQ(std::u16string(At(buf, 11).pName), u"") << "a deleted built-in stays blanked";
    ClosePrinter(h);
}

TEST_F(SpoolerTest, FormChangesAreCheckedAndNeedAdministerRights) {
    HANDLE admin = AddTestPrinter(u"P");
    // Opened by name, so the printer has to be added first. Both handles refer to the same printer
    // and differ in their access rights.
    HANDLE user = Open(u"P", PRINTER_ACCESS_USE);
    FORM_INFO_1W f = Form(u"Mine", 100000, 150000);
    // The form itself is valid, as the administrator handle adds the same structure further down;
    // the refusal comes from the handle's rights alone.
    EXPECT_FALSE(AddFormW(user, 1, reinterpret_cast<LPBYTE>(&f)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFormW(user, const_cast<LPWSTR>(u"A4")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    struct Case {
        FORM_INFO_1W form;
        DWORD error;
    } bad[] = {
        {Form(u"", 1000, 1000), ERROR_INVALID_FORM_NAME},
        {Form(u"Zero", 0, 1000), ERROR_INVALID_FORM_SIZE},
        {Form(u"Area", 1000, 1000), ERROR_INVALID_FORM_SIZE},
        {Form(u"Builtin", 1000, 1000), ERROR_INVALID_PARAMETER},
    };
    // The sheet is 1000 wide, so an imageable area reaching to 2000 runs past its right edge.
    bad[2].form.ImageableArea.right = 2000;
    bad[3].form.Flags = FORM_BUILTIN;
    for (Case& c : bad) {
        // Two neighbouring cases expect the same error, so a code left over from the one before
        // could pass for a fresh one.
        SetLastError(0);
        EXPECT_FALSE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&c.form))) << QuillUtf16ToUtf8(c.form.pName);
        EXPECT_EQ(GetLastError(), c.error) << QuillUtf16ToUtf8(c.form.pName);
    }

    ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&f)));
    FORM_INFO_1W bigger = Form(u"Mine", 120000, 160000);
    ASSERT_TRUE(SetFormW(admin, const_cast<LPWSTR>(u"Mine"), 1, reinterpret_cast<LPBYTE>(&bigger)));
    DWORD need = SizeOf(
        [&](LPBYTE b, DWORD cb, LPDWORD n) { return GetFormW(admin, const_cast<LPWSTR>(u"Mine"), 1, b, cb, n); });
    std::vector<BYTE> buf(need);
    // Reading needs no administrator rights: the size was asked through one handle and the form is
    // read through the other, which also shows that both see the changed size.
    ASSERT_TRUE(GetFormW(user, const_cast<LPWSTR>(u"Mine"), 1, buf.data(), need, &need));
    EXPECT_EQ(reinterpret_cast<FORM_INFO_1W*>(buf.data())->Size.cx, 120000);
    FORM_INFO_1W a4 = Form(u"A4", 1000, 1000);
    EXPECT_FALSE(SetFormW(admin, const_cast<LPWSTR>(u"A4"), 1, reinterpret_cast<LPBYTE>(&a4)))
        << "a built-in form cannot be changed";
    ClosePrinter(user);
    ClosePrinter(admin);
}

TEST_F(SpoolerTest, TheServerHandleSeesTheSameForms) {
    HANDLE printer = AddTestPrinter(u"P");
    FORM_INFO_1W f = Form(u"Server form", 100000, 150000);
    ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&f)));
    HANDLE server = nullptr;
    PRINTER_DEFAULTSW def = {nullptr, nullptr, SERVER_ACCESS_ENUMERATE};
    // A null printer name opens the print server itself.
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, &def));
    DWORD count = 0;
    std::vector<BYTE> buf = ListForms(server, &count);
    // 118 built-ins and the one form added through the printer handle.
    ASSERT_EQ(count, 119u);
    EXPECT_EQ(std::u16string(At(buf, 119).pName), u"Server form");
    ClosePrinter(server);
    ClosePrinter(printer);
}

}  // namespace
