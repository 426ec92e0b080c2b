// The model's papers as spooler forms: registered once (DAT_AddForms 3), a
// built-in form of the same name kept, removed again for an upgrade, and a
// handle without administer rights refused.
#include <gtest/gtest.h>

#include "devmode_printer_fixture.h"
#include "model_forms.h"

namespace {

// Registers a model's papers as spooler forms and reads them back through the spooler's own calls.
// The helpers fetch the DAT_AddForms value, a single form and the total number of forms, so the
// states before, after and again after removal can be compared. The first test is one long
// sequence in which each step relies on the state the previous one left. The second shows that a
// handle opened for use alone changes nothing.
class ModelFormsTest : public DevmodePrinterTest {
protected:
    // Returns 0xFFFFFFFF when the value cannot be read, which keeps "never registered" apart from
    // the 0 that removal leaves.
    DWORD AddForms() {
        DWORD dwType = 0, dwValue = 0xFFFFFFFF, cb = 0;
        if (GetPrinterDataW(m_hPrinter, const_cast<LPWSTR>(u"DAT_AddForms"), &dwType,
                            reinterpret_cast<LPBYTE>(&dwValue), sizeof dwValue, &cb) != ERROR_SUCCESS)
            return 0xFFFFFFFF;
        return dwValue;
    }
    // The structure is copied, but its name pointer still leads into the static buffer, which the
    // next call overwrites. Sizes, area and flags stay valid.
    bool Form(const std::u16string& name, FORM_INFO_1W* out) {
        static BYTE ab[sizeof(FORM_INFO_1W) + 512];
        DWORD cb = 0;
        if (!GetFormW(m_hPrinter, const_cast<LPWSTR>(name.c_str()), 1, ab, sizeof ab, &cb)) return false;
        *out = *reinterpret_cast<FORM_INFO_1W*>(ab);
        return true;
    }
    DWORD FormCount() {
        DWORD cb = 0, n = 0;
        // The first call has no buffer and just fetches the byte count for the second.
        EnumFormsW(m_hPrinter, 1, nullptr, 0, &cb, &n);
        std::vector<BYTE> buf(cb);
        EXPECT_TRUE(EnumFormsW(m_hPrinter, 1, buf.data(), cb, &cb, &n));
        return n;
    }
};

TEST_F(ModelFormsTest, ThePortraitPapersBecomePrinterFormsOnce) {
    ASSERT_TRUE(InstallModel("K4A40"));
    // Position 0 means the printer does not list the form.
    ASSERT_EQ(FormPosition(u"A4->A3"), 0u) << "not a form before";
    EXPECT_EQ(AddForms(), 0xFFFFFFFFu) << "no DAT_AddForms before";
    FORM_INFO_1W a4Before = {};
    ASSERT_TRUE(Form(u"A4", &a4Before));

    ASSERT_TRUE(RegisterModelForms(m_hPrinter, m_pModel));
    EXPECT_EQ(AddForms(), 3u);
    // The model's own papers, with their sizes and imageable areas.
    const struct {
        // The area leaves a margin of 4233 on each side: 210000 - 4233 = 205767 and 297000 - 4233
        // = 292767. The A4->A3 form has the size of A4, the first paper in its name.
        const char16_t* name;
        LONG cx, cy, left, top, right, bottom;
    } cases[] = {
        {u"A4->A3", 210000, 297000, 4233, 4233, 205767, 292767},
        {u"長尺紙", 297000, 900000, 4233, 4233, 292767, 895767},
        {u"LP->B4", 297000, 900000, 4233, 4233, 292767, 895767},
    };
    for (const auto& c : cases) {
        FORM_INFO_1W f = {};
        ASSERT_TRUE(Form(c.name, &f)) << Utf8(c.name);
        EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_PRINTER)) << Utf8(c.name);
        EXPECT_EQ(f.Size.cx, c.cx) << Utf8(c.name);
        EXPECT_EQ(f.Size.cy, c.cy) << Utf8(c.name);
        EXPECT_EQ(f.ImageableArea.left, c.left) << Utf8(c.name);
        EXPECT_EQ(f.ImageableArea.top, c.top) << Utf8(c.name);
        EXPECT_EQ(f.ImageableArea.right, c.right) << Utf8(c.name);
        EXPECT_EQ(f.ImageableArea.bottom, c.bottom) << Utf8(c.name);
    }
    // The spooler's own A4 stays its built-in form.
    FORM_INFO_1W a4 = {};
    ASSERT_TRUE(Form(u"A4", &a4));
    // Compared with the flags read before registration, since the model has an A4 too and must not
    // replace the built-in one.
    EXPECT_EQ(a4.Flags, a4Before.Flags);

    // A second call adds nothing.
    const DWORD n = FormCount();
    ASSERT_TRUE(RegisterModelForms(m_hPrinter, m_pModel));
    EXPECT_EQ(FormCount(), n);

    // Removed for an upgrade: the model's forms go, the built-in A4 stays.
    RemoveModelForms(m_hPrinter, m_pModel);
    // Removal sets the value to 0, which lets the later call register the forms again.
    EXPECT_EQ(AddForms(), 0u);
    EXPECT_EQ(FormPosition(u"A4->A3"), 0u);
    EXPECT_EQ(FormPosition(u"長尺紙"), 0u);
    EXPECT_NE(FormPosition(u"A4"), 0u);
    // And registered again.
    ASSERT_TRUE(RegisterModelForms(m_hPrinter, m_pModel));
    EXPECT_NE(FormPosition(u"A4->A3"), 0u);
}

TEST_F(ModelFormsTest, AHandleWithoutAdministerRightsRegistersNothing) {
    ASSERT_TRUE(InstallModel("K4A40"));
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZEV Quillstream K4A40 QRIX"), &h, &use)) << GetLastError();
    EXPECT_FALSE(RegisterModelForms(h, m_pModel));
    // Read before ClosePrinter, which could change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(h);
    EXPECT_EQ(FormPosition(u"A4->A3"), 0u);
    // A missing model is refused even on the fixture's handle, which can register forms.
    EXPECT_FALSE(RegisterModelForms(m_hPrinter, nullptr));
}

}  // namespace
