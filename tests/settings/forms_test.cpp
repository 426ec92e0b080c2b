// The spooler's form list filtered to the paper window: blanked entries keep
// their positions, the long paper is taken by name and size, the minimum
// length follows the model's generation, and blanked entries never match.
#include <gtest/gtest.h>

#include "forms.h"
#include "model_printer_fixture.h"

namespace {

// Builds one spooler list with six custom forms and two compiled models that differ just in their
// *Version line, so the tests can compare the filters over the same entries. Filtered lists keep
// the spooler's order, so SpoolerPosition, asked through the same handle, gives the index at which
// a form must stand in each of them.
class FormsTest : public ModelPrinterTest {
protected:
    void SetUp() override {
        ModelPrinterTest::SetUp();
        PutFile(InDriverFolder(u"QVK4A40.QMD"), ModelFileBytes(u"*Version 4\r\n"));
        InstallDriver(u"Forms Driver", u"QVK4A40.QMD");
        h = InstallPrinter(u"Forms", u"Forms Driver");
        // Sizes are in micrometres. 80000 lies between the minimum lengths 75000 and 98000 tried
        // in EdgesOfTheWindow, so this form depends on the generation; 70000 lies below both.
        PutForm(u"Short 80", 210000, 80000);
        PutForm(u"Short 70", 210000, 70000);
        PutForm(u"長尺紙", 297000, 900000);
        PutForm(u"Long other", 297000, 900000);
        PutForm(u"Too wide", 600000, 300000);
        PutForm(u"Narrowest", 70000, 98000);
        v4 = CompileText(u"*Version 4\r\n");
        v3 = CompileText(u"*Version 3\r\n");
    }
    void PutForm(const char16_t* name, LONG w, LONG l) {
        // The imageable area covers the whole sheet, which lets the tests see it cleared when an
        // entry is blanked.
        FORM_INFO_1W f = {FORM_USER, const_cast<LPWSTR>(name), {w, l}, {0, 0, w, l}};
        ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&f))) << U8(name) << " " << GetLastError();
    }
    // Position of a form in the spooler's own list.
    DWORD SpoolerPosition(const char16_t* name) {
        DWORD need = 0, count = 0;
        // The first call has no buffer and just reports the bytes needed; the second fills the
        // buffer. The names point into that buffer, so they are compared while it is alive.
        EnumFormsW(h, 1, nullptr, 0, &need, &count);
        std::vector<BYTE> buf(need);
        EXPECT_TRUE(EnumFormsW(h, 1, buf.data(), need, &need, &count));
        auto* f = reinterpret_cast<FORM_INFO_1W*>(buf.data());
        for (DWORD i = 0; i < count; i++)
            if (Str(f[i].pName) == name) return i;
        // As a DWORD this is the largest value, so the caller's check against the form count fails
        // before the index is used.
        return static_cast<DWORD>(-1);
    }
    HANDLE h = nullptr;
    ModelPtr v4, v3;
};

// What one form should give under each filter. EnumValidForms takes no model, and its column
// matches the one for *Version 3: Short 80 is refused there too.
struct FormExpect {
    const char16_t* name;
    bool usableV4, usableV3, valid;
};

TEST_F(FormsTest, WindowByGeneration) {
    const FormExpect cases[] = {
        {u"A4", true, true, true},
        {u"Short 80", true, false, false},  // 210 x 80 mm: only the newer window
        {u"Short 70", false, false, false},
        {u"長尺紙", true, true, true},         // the long paper by name and size
        {u"Long other", false, false, false},  // the same size named otherwise
        {u"Too wide", false, false, false},
        {u"Narrowest", true, true, true},
    };
    DWORD n4 = 0, n3 = 0, nv = 0;
    PFORM_INFO_1W f4 = EnumUsableForms(h, &n4, v4.get());
    PFORM_INFO_1W f3 = EnumUsableForms(h, &n3, v3.get());
    PFORM_INFO_1W fv = EnumValidForms(h, &nv);
    ASSERT_TRUE(f4 && f3 && fv);
    for (const FormExpect& c : cases) {
        DWORD pos = SpoolerPosition(c.name);
        // The position indexes all three arrays below, so a form that was not found has to end the
        // test here.
        ASSERT_LT(pos, n4) << U8(c.name);
        EXPECT_EQ(!IsBlankedForm(&f4[pos]), c.usableV4) << U8(c.name) << " for *Version 4";
        EXPECT_EQ(!IsBlankedForm(&f3[pos]), c.usableV3) << U8(c.name) << " for *Version 3";
        EXPECT_EQ(!IsBlankedForm(&fv[pos]), c.valid) << U8(c.name) << " by EnumValidForms";
        if (c.usableV4) {
            EXPECT_EQ(Str(f4[pos].pName), c.name) << "a usable form keeps its name";
        }
    }
    EXPECT_EQ(n4, n3);
    EXPECT_EQ(n4, nv);
    // A blanked entry still counts in n4; its flags, area and name are emptied instead of the
    // entry being removed, which would shift the positions behind it.
    DWORD blanked = SpoolerPosition(u"Too wide");
    EXPECT_EQ(f4[blanked].Flags, 0u);
    EXPECT_EQ(f4[blanked].ImageableArea.right, 0);
    EXPECT_EQ(Str(f4[blanked].pName), u"");
    GlobalFree(f4);
    GlobalFree(f3);
    GlobalFree(fv);
}

TEST_F(FormsTest, BlankedEntriesNeverMatchAName) {
    DWORD n = 0;
    PFORM_INFO_1W f = EnumUsableForms(h, &n, v4.get());
    ASSERT_NE(f, nullptr);
    // The list holds several entries with an empty name, such as the one for Too wide, so a plain
    // comparison with an empty text would find one.
    EXPECT_EQ(FindFormByName(f, n, u""), static_cast<DWORD>(-1)) << "an empty dmFormName picks no blanked entry";
    EXPECT_EQ(FindFormByName(f, n, u"A4"), SpoolerPosition(u"A4"));
    EXPECT_EQ(FindFormByName(f, n, u"Too wide"), static_cast<DWORD>(-1));
    EXPECT_EQ(FindFormByName(f, n, nullptr), static_cast<DWORD>(-1));
    GlobalFree(f);
}

TEST_F(FormsTest, NoPrinterNoForms) {
    // Starts at 7 so that the zero checked below can only come from the call.
    DWORD n = 7;
    EXPECT_EQ(EnumUsableForms(nullptr, &n, v4.get()), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(EnumValidForms(nullptr, &n), nullptr);
}

TEST(FormWindow, EdgesOfTheWindow) {
    const struct {
        LONG w, l, minLength;
        BOOL usable;
    } cases[] = {
        {70000, 98000, 98000, TRUE},    {69999, 98000, 98000, FALSE},   {594000, 840000, 98000, TRUE},
        {594001, 200000, 98000, FALSE}, {200000, 840001, 98000, FALSE}, {200000, 97999, 98000, FALSE},
        {200000, 75000, 75000, TRUE},   {200000, 74999, 75000, FALSE},
    };
    // Width runs from 70000 to 594000 and length from minLength to 840000, both ends included; one
    // micrometre beyond an end is refused. The long paper of the fixture, 900000 long, is outside
    // this range and gets in by its name.
    for (const auto& c : cases) {
        FORM_INFO_1W f = {FORM_USER, const_cast<LPWSTR>(u"x"), {c.w, c.l}, {0, 0, c.w, c.l}};
        EXPECT_EQ(IsUsableForm(&f, c.minLength), c.usable) << c.w << " x " << c.l << " min " << c.minLength;
    }
}

}  // namespace
