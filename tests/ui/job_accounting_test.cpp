// The job-accounting values: printer-wide in printer data or per user in the
// user's key, passwords stored protected and read back in their printer
// form, and the two snapshot sets of a sheet.
#include <dpapi.h>
#include <quillctl/crypt.h>
#include <quillctl/kernel.h>
#include <quillctl/spooler.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "job_accounting_store.h"
#include "printer_data_store.h"
#include "ui_printer_fixture.h"

namespace {

// Fixture that puts a model into the printer before a test body runs and holds the helpers for
// filling a devmode and looking at raw stored bytes. The tests compare two places for the same
// DAT_ values, printer data and the user's key, and DXO_ACCOUNTPERUSER in dwOptions decides which
// of them a load reads.
class JobAccountingTest : public UiPrinterTest {
protected:
    // The base SetUp comes first because the model is installed into the printer it prepares. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        UiPrinterTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", false));
    }

    // Clears both fields before copying, so nothing of a longer earlier text stays behind the new
    // terminator. The limits 33 and 26 count the terminator: at most 32 characters of user ID and
    // 25 of password are kept.
    static void SetTexts(DRVDEVMODE* pdm, const char16_t* userId, const char16_t* password) {
        memset(pdm->ext.szSetUserId, 0, sizeof pdm->ext.szSetUserId);
        memset(pdm->ext.szSetPassword, 0, sizeof pdm->ext.szSetPassword);
        lstrcpynW(pdm->ext.szSetUserId, userId, 33);
        lstrcpynW(pdm->ext.szSetPassword, password, 26);
    }

    // Asks for the size first and then for the bytes. A missing value gives an empty vector, so a
    // caller's check on the content fails instead of reading rubbish.
    std::vector<BYTE> UserValue(HKEY hKey, const char16_t* name) {
        DWORD cb = 0, type = 0;
        if (RegQueryValueExW(hKey, name, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS) return {};
        std::vector<BYTE> data(cb);
        RegQueryValueExW(hKey, name, nullptr, &type, data.data(), &cb);
        return data;
    }

    // Compares byte by byte, so the text is found at odd offsets too. The length leaves out the
    // terminator; otherwise a text stored without one would be missed.
    static bool Contains(const std::vector<BYTE>& hay, const char16_t* text) {
        const BYTE* p = reinterpret_cast<const BYTE*>(text);
        const size_t n = std::u16string(text).size() * 2;
        return std::search(hay.begin(), hay.end(), p, p + n) != hay.end();
    }
};

// The printer form "QUJDMTIz" stands for an encoded password; the stored
// bytes must never hold it in the clear.
TEST_F(JobAccountingTest, ValuesRoundTripThroughPrinterDataProtected) {
    DRVDEVMODE dm = Defaults();
    // With the per-user bit off the later load reads printer data. The accounting bits are cleared
    // as well, so exactly the two set next can come back.
    dm.ext.dwOptions &= ~(DXO_ACCOUNTPERUSER | DXO_ACCOUNTBITS);
    dm.ext.dwOptions |= DXO_QKATYPE | DXO_USERIDASTERISK;
    SetTexts(&dm, u"USER0042", u"QUJDMTIz");
    SaveAccountSettings(&dm, m_hPrinter);

    std::vector<BYTE> stored = PrinterData(u"DAT_Set_Password");
    // 52 bytes are 26 characters of 2 bytes, the whole clear field. A larger value cannot be the
    // plain field.
    EXPECT_GT(stored.size(), 52u) << "a protected block";
    EXPECT_TRUE(QuillIsProtectedBlob(stored.data(), stored.size()));
    EXPECT_FALSE(Contains(stored, u"QUJDMTIz"));
    // The user ID is stored as its full field of 33 characters, 66 bytes, although USER0042 with
    // its terminator needs only 18.
    EXPECT_EQ(PrinterData(u"DAT_Set_UserID").size(), 66u);
    // A flag is stored as its own bit value, not as 1, and a cleared flag is stored as 0. Readers
    // of these values must expect the mask.
    EXPECT_EQ(PrinterDword(u"DAT_Qka_Type"), DXO_QKATYPE);
    EXPECT_EQ(PrinterDword(u"DAT_JobOwnerType"), 0);
    EXPECT_EQ(PrinterDword(u"DAT_UserID_Asterisk"), DXO_USERIDASTERISK);

    // The user's key gets the same values, protected for the user.
    HKEY hKey = UserKey();
    // The save above ran with the per-user bit off, yet the user's key must hold the password too:
    // saving writes both places, whichever one a load would choose.
    std::vector<BYTE> userStored = UserValue(hKey, u"DAT_Set_Password");
    EXPECT_TRUE(QuillIsProtectedBlob(userStored.data(), userStored.size()));
    EXPECT_FALSE(Contains(userStored, u"QUJDMTIz"));
    RegCloseKey(hKey);

    // A fresh devmode, so the texts and bits checked below can have come only from the store and
    // not from the devmode that was saved.
    DRVDEVMODE back = Defaults();
    back.ext.dwOptions &= ~DXO_ACCOUNTPERUSER;
    LoadAccountSettings(&back, m_hPrinter);
    EXPECT_EQ(std::u16string(back.ext.szSetUserId), u"USER0042");
    EXPECT_EQ(std::u16string(back.ext.szSetPassword), u"QUJDMTIz");
    EXPECT_EQ(back.ext.dwOptions & DXO_ACCOUNTBITS, DXO_QKATYPE | DXO_USERIDASTERISK);
}

// Puts different values in the two places, alice with the flag set for the user and bob with the
// flag clear for the printer, so the result shows which place was read.
TEST_F(JobAccountingTest, PerUserValuesComeFromTheUsersKey) {
    HKEY hKey = UserKey();
    const char16_t user[] = u"alice";
    // sizeof counts the terminator, so alice is stored as 12 bytes, shorter than the 66-byte
    // field. Loading has to cope with a value that does not fill the field.
    RegSetValueExW(hKey, u"DAT_Set_UserID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(user), sizeof user);
    const DWORD dsp = DXO_DSPBEFORESET;
    RegSetValueExW(hKey, u"DAT_Dsp_Beforeset", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dsp), sizeof dsp);
    RegCloseKey(hKey);
    const char16_t printerUser[] = u"bob";
    ASSERT_TRUE(PutPrinterData(u"DAT_Set_UserID", REG_BINARY, printerUser, sizeof printerUser));
    ASSERT_TRUE(PutDword(u"DAT_Dsp_Beforeset", 0));

    // DAT_Account_Mode missing: per user.
    DRVDEVMODE dm = Defaults();
    LoadDeviceSettings(&dm, m_hPrinter, nullptr);
    EXPECT_TRUE(dm.ext.dwOptions & DXO_ACCOUNTPERUSER);
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"alice");
    EXPECT_EQ(dm.ext.dwOptions & DXO_DSPBEFORESET, DXO_DSPBEFORESET);

    // A stored 0 means printer-wide. The load must then clear the per-user bit itself, not just
    // read other values.
    ASSERT_TRUE(PutDword(u"DAT_Account_Mode", 0));
    // Starting again from the defaults keeps alice from the first load out of the second check.
    dm = Defaults();
    LoadDeviceSettings(&dm, m_hPrinter, nullptr);
    EXPECT_FALSE(dm.ext.dwOptions & DXO_ACCOUNTPERUSER);
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"bob");
    EXPECT_EQ(dm.ext.dwOptions & DXO_DSPBEFORESET, 0u);
}

TEST_F(JobAccountingTest, WithoutTheUsersKeyTheDefaultsStand) {
    DRVDEVMODE dm = Defaults();
    // The starting state is the opposite of the expected one, with the accounting bits clear and
    // the texts filled. A load that returned early without touching the devmode would fail all
    // three checks.
    dm.ext.dwOptions = (dm.ext.dwOptions | DXO_ACCOUNTPERUSER) & ~DXO_ACCOUNTBITS;
    SetTexts(&dm, u"stale", u"c3RhbGU=");
    LoadAccountSettings(&dm, m_hPrinter);
    EXPECT_EQ(dm.ext.dwOptions & DXO_ACCOUNTBITS, DXO_ACCOUNTBITS) << "the four bits are set first";
    EXPECT_EQ(dm.ext.szSetUserId[0], 0);
    EXPECT_EQ(dm.ext.szSetPassword[0], 0);
}

// Stored passwords: a value of at most 52 bytes was stored before protection
// and is its printer form; a protected value is unprotected whatever its
// length and its clear text cut to the field; one that does not unprotect
// reads as empty, never as the stored bytes.
TEST_F(JobAccountingTest, StoredPasswordForms) {
    // Makes a stored block from clear text without its terminator. With CRYPTPROTECT_LOCAL_MACHINE
    // any user on the machine can unprotect it; with flags 0 it is bound to the current user. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    const auto Protect = [](const std::u16string& clear, DWORD flags) {
        DATA_BLOB in = {static_cast<DWORD>(clear.size() * 2),
                        reinterpret_cast<BYTE*>(const_cast<char16_t*>(clear.data()))};
        DATA_BLOB out = {};
        EXPECT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &out));
        std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
        // CryptProtectData allocates the output and leaves it to the caller to free with
        // LocalFree, hence the copy into the vector first.
        LocalFree(out.pbData);
        return blob;
    };
    std::vector<BYTE> damaged = Protect(u"QUJD", CRYPTPROTECT_LOCAL_MACHINE);
    WCHAR szUser[64] = {};
    DWORD cchUser = 64;
    ASSERT_TRUE(GetUserNameW(szUser, &cchUser));
    // The user name is changed just for this one block and put back before any case is loaded.
    // Without the second call the block would belong to the reader and would unprotect.
    QuillSetUserName(u"someone-else");
    const std::vector<BYTE> otherUsers = Protect(u"QUJD", 0);
    QuillSetUserName(szUser);
    // XOR with a nonzero value is certain to change the byte, so the block is damaged whatever it
    // held.
    damaged[damaged.size() - 1] ^= 0x55;
    const std::u16string oldForm = u"T0xE";
    // Four characters, 8 bytes, with no terminator stored. The load has to end the text itself.
    const std::vector<BYTE> plain(reinterpret_cast<const BYTE*>(oldForm.data()),
                                  reinterpret_cast<const BYTE*>(oldForm.data()) + 8);
    struct Case {
        const char* what;
        std::vector<BYTE> stored;
        std::u16string expected;
    };
    // The third case protects 40 characters and expects 25, the field's 26 less the terminator.
    // The last two are longer than 52 bytes once protected, so they must not be taken for the old
    // clear form.
    const Case cases[] = {
        {"an older unprotected value", plain, u"T0xE"},
        {"a machine-protected value", Protect(u"QUJDREVG", CRYPTPROTECT_LOCAL_MACHINE), u"QUJDREVG"},
        {"a clear text longer than the field", Protect(std::u16string(40, u'x'), CRYPTPROTECT_LOCAL_MACHINE),
         std::u16string(25, u'x')},
        {"a damaged block", damaged, u""},
        {"a block another user protected", otherUsers, u""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(
            PutPrinterData(u"DAT_Set_Password", REG_BINARY, c.stored.data(), static_cast<DWORD>(c.stored.size())));
        DRVDEVMODE dm = Defaults();
        // The cases are written to printer data, so the per-user bit has to be off for the load to
        // read them.
        dm.ext.dwOptions &= ~DXO_ACCOUNTPERUSER;
        LoadAccountSettings(&dm, m_hPrinter);
        EXPECT_EQ(std::u16string(dm.ext.szSetPassword), c.expected) << c.what;
        // Index 25 is the last character of the field. It must be the terminator even when the
        // clear text was cut.
        EXPECT_EQ(dm.ext.szSetPassword[25], 0) << c.what;
    }
}

// Reading a clear value has a side effect: the load itself writes it back protected. The old form
// here is 12 characters, 24 bytes, and so falls under the 52-byte limit.
TEST_F(JobAccountingTest, AClearPasswordOnceReadIsStoredAgainProtected) {
    const std::u16string oldForm = u"T0xEUEFTUw==";
    ASSERT_TRUE(
        PutPrinterData(u"DAT_Set_Password", REG_BINARY, oldForm.data(), static_cast<DWORD>(oldForm.size() * 2)));
    // The first pass reads the clear value and replaces it; the second must get the same text out
    // of the protected one. The stored bytes are checked after both.
    for (int pass = 0; pass < 2; ++pass) {
        DRVDEVMODE dm = Defaults();
        dm.ext.dwOptions &= ~DXO_ACCOUNTPERUSER;
        LoadAccountSettings(&dm, m_hPrinter);
        EXPECT_EQ(std::u16string(dm.ext.szSetPassword), oldForm) << "read " << pass + 1;
        DWORD type = 0, cb = 0;
        // Called with no buffer just to learn the size, so its failure code is expected and not
        // checked.
        GetPrinterDataW(m_hPrinter, const_cast<LPWSTR>(u"DAT_Set_Password"), &type, nullptr, 0, &cb);
        std::vector<BYTE> stored(cb);
        ASSERT_EQ(GetPrinterDataW(m_hPrinter, const_cast<LPWSTR>(u"DAT_Set_Password"), &type, stored.data(), cb, &cb),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_GT(stored.size(), 52u) << "still in the clear after read " << pass + 1;
        EXPECT_FALSE(Contains(stored, oldForm.c_str())) << "read " << pass + 1;
    }
}

TEST_F(JobAccountingTest, FlagsAreWrittenWhenTheyDifferTheTextsAlways) {
    DRVDEVMODE dm = Defaults();
    SetTexts(&dm, u"u1", u"cDE=");
    SaveAccountSettings(&dm, m_hPrinter);
    // Logging starts after the first save, which set the stored flags to those of the devmode. The
    // second save therefore finds no flag that differs and writes the two texts alone.
    QuillSpoolerLogDataWrites(TRUE);
    SaveAccountSettings(&dm, m_hPrinter);
    EXPECT_EQ(LoggedWrites(), (std::vector<std::u16string>{u"DAT_Set_UserID", u"DAT_Set_Password"}));
    // Toggling makes the flag differ from the stored one whatever the default was. The expected
    // list also fixes the order: the flag comes before the texts.
    dm.ext.dwOptions ^= DXO_JOBOWNERTYPE;
    QuillSpoolerLogDataWrites(TRUE);
    SaveAccountSettings(&dm, m_hPrinter);
    EXPECT_EQ(LoggedWrites(),
              (std::vector<std::u16string>{u"DAT_JobOwnerType", u"DAT_Set_UserID", u"DAT_Set_Password"}));
}

TEST_F(JobAccountingTest, SnapshotsKeepBothSets) {
    DRVDEVMODE printerWide = Defaults();
    printerWide.ext.dwOptions = (printerWide.ext.dwOptions & ~DXO_ACCOUNTBITS) | DXO_QKATYPE;
    SetTexts(&printerWide, u"printer", u"cHJu");
    // The two sets get different texts and different flags, so a mix-up between them in saving or
    // loading shows in the checks.
    ACCOUNTSNAPSHOT snap = {};
    snap.printerSet.dwFlags = printerWide.ext.dwOptions;
    lstrcpynW(snap.printerSet.szUserId, u"printer", 33);
    lstrcpynW(snap.printerSet.szPassword, u"cHJu", 26);
    snap.userSet.dwFlags = DXO_JOBOWNERTYPE | DXO_ACCOUNTPERUSER;
    lstrcpynW(snap.userSet.szUserId, u"user", 33);
    lstrcpynW(snap.userSet.szPassword, u"dXNy", 26);
    SaveAccountSnapshot(&snap, m_hPrinter);

    ACCOUNTSNAPSHOT loaded;
    // Filled with a pattern, so a field the load leaves untouched cannot pass as an empty or zero
    // one.
    memset(&loaded, 0xAA, sizeof loaded);
    LoadAccountSnapshot(&loaded, m_hPrinter);
    EXPECT_EQ(loaded.printerSet.dwFlags & DXO_ACCOUNTBITS, DXO_QKATYPE);
    EXPECT_EQ(std::u16string(loaded.printerSet.szUserId), u"printer");
    EXPECT_EQ(std::u16string(loaded.printerSet.szPassword), u"cHJu");
    // DXO_ACCOUNTPERUSER was also in the saved flags but lies outside the DXO_ACCOUNTBITS mask, so
    // it does not appear in this comparison.
    EXPECT_EQ(loaded.userSet.dwFlags & DXO_ACCOUNTBITS, DXO_JOBOWNERTYPE);
    EXPECT_EQ(std::u16string(loaded.userSet.szUserId), u"user");
    EXPECT_EQ(std::u16string(loaded.userSet.szPassword), u"dXNy");

    // The per-user bit chooses the set the devmode shows.
    DRVDEVMODE dm = Defaults();
    dm.ext.dwOptions |= DXO_ACCOUNTPERUSER;
    RestoreAccountSettings(&dm, &loaded);
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"user");
    EXPECT_EQ(dm.ext.dwOptions & DXO_ACCOUNTBITS, DXO_JOBOWNERTYPE);
    dm.ext.dwOptions &= ~DXO_ACCOUNTPERUSER;
    RestoreAccountSettings(&dm, &loaded);
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"printer");
    EXPECT_EQ(dm.ext.dwOptions & DXO_ACCOUNTBITS, DXO_QKATYPE);

    // Storing puts the devmode's values into the chosen set only.
    SetTexts(&dm, u"edited", u"ZWQ=");
    // The per-user bit is still off from the restore above, so the edited texts go into the
    // printer's set and the user's set keeps its name.
    StoreAccountSettings(&loaded, &dm);
    EXPECT_EQ(std::u16string(loaded.printerSet.szUserId), u"edited");
    EXPECT_EQ(std::u16string(loaded.userSet.szUserId), u"user");
}

// A set stored from an earlier devmode holds that devmode's whole dwOptions;
// restoring it brings back only the four job-accounting bits, not a setting
// the user has changed since.
TEST_F(JobAccountingTest, RestoringASetLeavesTheOtherOptionBits) {
    DRVDEVMODE dm = Defaults();
    // With the per-user bit off, storing and restoring both work on the printer's set. The tray
    // bit is set along with an accounting bit so that the stored flags hold one of either kind.
    dm.ext.dwOptions = (dm.ext.dwOptions & ~(DXO_ACCOUNTPERUSER | DXO_ACCOUNTBITS)) | DXO_TRAY500 | DXO_QKATYPE;
    ACCOUNTSNAPSHOT snap = {};
    StoreAccountSettings(&snap, &dm);
    // Both bits are turned off after storing. The restore must bring back DXO_QKATYPE from the set
    // and leave DXO_TRAY500 off.
    dm.ext.dwOptions &= ~(DXO_TRAY500 | DXO_QKATYPE);
    RestoreAccountSettings(&dm, &snap);
    EXPECT_EQ(dm.ext.dwOptions & DXO_TRAY500, 0u);
    EXPECT_EQ(dm.ext.dwOptions & DXO_QKATYPE, DXO_QKATYPE);
}

TEST_F(JobAccountingTest, LoadingWithASnapshotShowsTheChosenSet) {
    HKEY hKey = UserKey();
    const char16_t user[] = u"carol";
    RegSetValueExW(hKey, u"DAT_Set_UserID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(user), sizeof user);
    RegCloseKey(hKey);
    const char16_t popUser[] = u"pop";
    ASSERT_TRUE(PutPrinterData(u"DAT_Pop_UserID", REG_BINARY, popUser, sizeof popUser));
    // Left uninitialised on purpose: LoadDeviceSettings must fill both sets, including the empty
    // user ID of the printer's set, for which nothing was stored.
    ACCOUNTSNAPSHOT snap;
    DRVDEVMODE dm = Defaults();
    LoadDeviceSettings(&dm, m_hPrinter, &snap);
    EXPECT_EQ(std::u16string(snap.userSet.szUserId), u"carol");
    EXPECT_EQ(snap.printerSet.szUserId[0], 0);
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"carol");
    // The Pop user ID was put into printer data, and it is read from there although the accounting
    // values come from the user's key.
    EXPECT_EQ(std::u16string(dm.ext.szPopUserId), u"pop");
}

}  // namespace
