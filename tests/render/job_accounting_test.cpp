// The job-accounting settings a new PDEV reads: printer-wide from printer
// data or per user from Software\ZEV\STAMP\<printer>, with protected
// passwords turned back into their printer form and older clear values still
// read.
#include <dpapi.h>
#include <wincrypt.h>

#include <cstring>

#include "job_accounting.h"
#include "render_fixture.h"

namespace {

// Five adjacent bits, 20 to 24, one for each accounting switch: per user, Qka type, job owner
// type, Dsp before set and user ID asterisk. Tests mask with it so that other option bits cannot
// affect the comparison.
constexpr DWORD kAccountBits = 0x1F00000;

// Each test stores values in printer data, the user's key or both, runs the reader over a Stale()
// devmode and checks the bits and credentials it leaves.
class JobAccountingTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can rely on the
        // installed printer.
        ASSERT_TRUE(InstallModel("K4A20"));
    }
    // A devmode with the accounting bits clear and stale credentials, so the
    // reader's defaults show.
    DRVDEVMODE Stale() {
        DRVDEVMODE dm = Defaults();
        dm.ext.dwOptions &= ~kAccountBits;
        // The 33 and 26 characters match the 66 and 52 bytes used for the stored values.
        CopyDevmodeText(dm.ext.szSetUserId, 33, u"stale");
        CopyDevmodeText(dm.ext.szSetPassword, 26, u"c3RhbGU=");
        return dm;
    }
    // Gives a fixed-size value as it is stored in the clear: UTF-16 text padded with zeros.
    // "acct-0042" takes 18 of 66 bytes and leaves 48 zero. Text that fills cb is cut there and has
    // no terminator.
    static std::vector<BYTE> Text(const std::u16string& s, size_t cb) {
        std::vector<BYTE> v(cb, 0);
        memcpy(v.data(), s.data(), std::min(cb, s.size() * 2));
        return v;
    }
    // Encrypts the whole padded 52-byte field, not just the text. dwFlags picks who can decrypt
    // it: CRYPTPROTECT_LOCAL_MACHINE for accounts on this machine, 0 for the current user.
    static std::vector<BYTE> Protect(const std::u16string& s, DWORD dwFlags) {
        std::vector<BYTE> plain = Text(s, 52);
        DATA_BLOB in = {static_cast<DWORD>(plain.size()), plain.data()};
        DATA_BLOB out = {};
        EXPECT_TRUE(CryptProtectData(&in, u"password", nullptr, nullptr, nullptr, dwFlags, &out));
        std::vector<BYTE> v(out.pbData, out.pbData + out.cbData);
        // CryptProtectData allocates the output block, and the caller must free it with LocalFree
        // once it is copied.
        LocalFree(out.pbData);
        return v;
    }
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    void PutDword(const std::u16string& name, DWORD v) { ASSERT_TRUE(PutPrinterData(name, REG_DWORD, &v, 4)); }
    // Opens the key, creating it if absent, so a mere call changes what the reader finds. The
    // caller closes the handle; it is null on failure.
    HKEY UserKey() {
        HKEY hKey = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEV\\STAMP\\ZEV Quillstream K4A20 QRIX", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        return hKey;
    }
};

TEST_F(JobAccountingTest, WithoutValuesTheBitsAreSetAndTheCredentialsEmpty) {
    DRVDEVMODE dm = Stale();
    ReadJobAccountingSettings(&dm, m_hPrinter);
    // Stale() cleared these bits, so finding them all set shows that a missing value counts as on.
    EXPECT_EQ(dm.ext.dwOptions & kAccountBits, kAccountBits);
    EXPECT_EQ(dm.ext.szSetUserId[0], 0) << "szSetUserId";
    EXPECT_EQ(dm.ext.szSetPassword[0], 0) << "szSetPassword";
}

TEST_F(JobAccountingTest, PrinterWideValuesComeFromPrinterData) {
    // A missing mode leaves the per-user bit set, so printer-wide reading has to be chosen with an
    // explicit 0.
    PutDword(u"DAT_Account_Mode", 0);
    PutDword(u"DAT_Qka_Type", 0);
    PutDword(u"DAT_JobOwnerType", 0x400000);
    PutDword(u"DAT_Dsp_Beforeset", 0);
    // Only the value's own bit counts.
    PutDword(u"DAT_UserID_Asterisk", 0xFFFFFFFF);
    const std::vector<BYTE> id = Text(u"acct-0042", 66);
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_UserID", REG_BINARY, id.data(), 66));
    const std::vector<BYTE> pw = Protect(u"UVdFUg==", CRYPTPROTECT_LOCAL_MACHINE);
    // 52 bytes is the size of a clear password. A protected one must be longer, as the length
    // tells the two forms apart.
    ASSERT_GT(pw.size(), 52u);
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_Password", REG_BINARY, pw.data(), static_cast<DWORD>(pw.size())));

    DRVDEVMODE dm = Stale();
    const DWORD dwOther = dm.ext.dwOptions & ~kAccountBits;
    ReadJobAccountingSettings(&dm, m_hPrinter);
    // Three values are 0, job owner type gives 0x400000, and the all-ones value adds just its own
    // bit, leaving two of the five.
    EXPECT_EQ(dm.ext.dwOptions & kAccountBits, static_cast<DWORD>(DXO_JOBOWNERTYPE | DXO_USERIDASTERISK));
    EXPECT_EQ(dm.ext.dwOptions & ~kAccountBits, dwOther) << "other option bits stay";
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"acct-0042");
    EXPECT_EQ(std::u16string(dm.ext.szSetPassword), u"UVdFUg==") << "the unprotected printer form";
}

TEST_F(JobAccountingTest, AStoredPasswordFromBeforeProtectionIsReadAsItStands) {
    PutDword(u"DAT_Account_Mode", 0);
    const std::vector<BYTE> pw = Text(u"T0xEUEFTUw==", 52);
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_Password", REG_BINARY, pw.data(), 52));
    DRVDEVMODE dm = Stale();
    ReadJobAccountingSettings(&dm, m_hPrinter);
    EXPECT_EQ(std::u16string(dm.ext.szSetPassword), u"T0xEUEFTUw==");
}

// Reading has a side effect: a clear password is written back protected to the place it came from,
// which is checked for both sources.
TEST_F(JobAccountingTest, AClearPasswordOnceReadIsStoredAgainProtected) {
    struct Case {
        bool perUser;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        PutDword(u"DAT_Account_Mode", c.perUser ? DXO_ACCOUNTPERUSER : 0);
        const std::vector<BYTE> pw = Text(u"T0xEUEFTUw==", 52);
        HKEY hKey = UserKey();
        ASSERT_NE(hKey, nullptr);
        if (c.perUser)
            ASSERT_EQ(RegSetValueExW(hKey, u"DAT_Set_Password", 0, REG_BINARY, pw.data(), 52), ERROR_SUCCESS);
        else
            ASSERT_TRUE(PutPrinterData(u"DAT_Set_Password", REG_BINARY, pw.data(), 52));
        DRVDEVMODE dm = Stale();
        ReadJobAccountingSettings(&dm, m_hPrinter);
        EXPECT_EQ(std::u16string(dm.ext.szSetPassword), u"T0xEUEFTUw==") << "per user " << c.perUser;

        BYTE stored[1024] = {};
        // The query takes cb as the buffer size and returns the stored size in it, which the
        // length check below uses.
        DWORD cb = sizeof stored, type = 0;
        if (c.perUser)
            ASSERT_EQ(RegQueryValueExW(hKey, u"DAT_Set_Password", nullptr, &type, stored, &cb), ERROR_SUCCESS);
        else
            ASSERT_EQ(GetPrinterDataW(m_hPrinter, const_cast<LPWSTR>(u"DAT_Set_Password"), &type, stored, cb, &cb),
                      static_cast<DWORD>(ERROR_SUCCESS));
        RegCloseKey(hKey);
        EXPECT_GT(cb, 52u) << "per user " << c.perUser << ": the value is still in the clear";
        // Looks through the first 26 characters, where the clear form kept its text, so a longer
        // value that still begins with the password fails too.
        std::u16string text(reinterpret_cast<const char16_t*>(stored), std::min<size_t>(cb, 52) / 2);
        EXPECT_EQ(text.find(u"T0xEUEFTUw=="), std::u16string::npos) << "per user " << c.perUser;
        // Read again, it unprotects to the same password.
        dm = Stale();
        // The devmode was made stale again first; otherwise the password left from the first read
        // would satisfy the check.
        ReadJobAccountingSettings(&dm, m_hPrinter);
        EXPECT_EQ(std::u16string(dm.ext.szSetPassword), u"T0xEUEFTUw==") << "per user " << c.perUser;
    }
}

TEST_F(JobAccountingTest, ALongValueThatDoesNotUnprotectGivesNoPassword) {
    PutDword(u"DAT_Account_Mode", 0);
    std::vector<BYTE> pw = Protect(u"UVdFUg==", CRYPTPROTECT_LOCAL_MACHINE);
    // XOR with a nonzero value always changes the byte, and the block's integrity check then makes
    // decryption fail. The length stays above 52, so the value is not taken for clear text.
    pw[pw.size() - 1] ^= 0x5A;  // tampered
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_Password", REG_BINARY, pw.data(), static_cast<DWORD>(pw.size())));
    const std::vector<BYTE> junk(80, 'A');
    DRVDEVMODE dm = Stale();
    ReadJobAccountingSettings(&dm, m_hPrinter);
    EXPECT_EQ(dm.ext.szSetPassword[0], 0) << "a block that does not unprotect";

    // 80 bytes is also over the clear size, so the junk must not come back as a password.
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_Password", REG_BINARY, junk.data(), 80));
    dm = Stale();
    ReadJobAccountingSettings(&dm, m_hPrinter);
    EXPECT_EQ(dm.ext.szSetPassword[0], 0) << "80 bytes that are no protected block";
}

TEST_F(JobAccountingTest, PerUserValuesComeFromTheUsersKey) {
    PutDword(u"DAT_Account_Mode", DXO_ACCOUNTPERUSER);
    // Printer-wide values that must not be used.
    PutDword(u"DAT_Qka_Type", 0);
    const std::vector<BYTE> printerId = Text(u"printer-wide", 66);
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_UserID", REG_BINARY, printerId.data(), 66));

    HKEY hKey = UserKey();
    ASSERT_NE(hKey, nullptr);
    const DWORD dwZero = 0;
    ASSERT_EQ(RegSetValueExW(hKey, u"DAT_JobOwnerType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwZero), 4),
              ERROR_SUCCESS);
    const std::vector<BYTE> id = Text(u"alice-7", 66);
    ASSERT_EQ(RegSetValueExW(hKey, u"DAT_Set_UserID", 0, REG_BINARY, id.data(), 66), ERROR_SUCCESS);
    // Flag 0 ties the block to the current user, matching a value kept under that user's own key.
    const std::vector<BYTE> pw = Protect(u"QUxJQ0U=", 0);
    ASSERT_EQ(RegSetValueExW(hKey, u"DAT_Set_Password", 0, REG_BINARY, pw.data(), static_cast<DWORD>(pw.size())),
              ERROR_SUCCESS);
    RegCloseKey(hKey);

    DRVDEVMODE dm = Stale();
    ReadJobAccountingSettings(&dm, m_hPrinter);
    // Only the job owner bit is cleared, by the user's 0. Qka type has no per-user value and stays
    // on despite the printer-wide 0: gaps are filled from the defaults, not from printer data.
    EXPECT_EQ(dm.ext.dwOptions & kAccountBits,
              static_cast<DWORD>(DXO_ACCOUNTPERUSER | DXO_QKATYPE | DXO_DSPBEFORESET | DXO_USERIDASTERISK));
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"alice-7");
    EXPECT_EQ(std::u16string(dm.ext.szSetPassword), u"QUxJQ0U=");
}

// Needs the user's key to be absent, so UserKey() must not be called here. The printer-wide ID is
// stored to show that it does not serve as a fallback.
TEST_F(JobAccountingTest, PerUserWithoutAKeyKeepsTheDefaults) {
    PutDword(u"DAT_Account_Mode", DXO_ACCOUNTPERUSER);
    const std::vector<BYTE> printerId = Text(u"printer-wide", 66);
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_UserID", REG_BINARY, printerId.data(), 66));
    DRVDEVMODE dm = Stale();
    ReadJobAccountingSettings(&dm, m_hPrinter);
    EXPECT_EQ(dm.ext.dwOptions & kAccountBits, kAccountBits);
    EXPECT_EQ(dm.ext.szSetUserId[0], 0);
}

TEST_F(JobAccountingTest, DrvEnablePdevLaysTheSettingsIntoTheJob) {
    ASSERT_TRUE(LoadRenderModule());
    PutDword(u"DAT_Account_Mode", 0);
    const std::vector<BYTE> id = Text(u"acct-9", 66);
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_UserID", REG_BINARY, id.data(), 66));
    // The devmode passed in carries the stale ID, so "acct-9" in the PDEV can only come from the
    // reader running while the PDEV is made.
    DRVDEVMODE dm = Stale();
    PDEV* pPdev = EnablePdev(&dm.dm);
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(std::u16string(pPdev->dm.ext.szSetUserId), u"acct-9");
    // The device handle is the PDEV pointer itself; its fields must be checked before this call
    // releases it.
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pPdev));
}

}  // namespace
