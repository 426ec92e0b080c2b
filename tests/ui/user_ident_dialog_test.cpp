// The user-identification dialog of the configuration page, worked by the
// scripted user: a typed user ID and password kept (the password protected
// in the store, its printer form in the devmode), the password and user-ID
// checks, OK without a user ID, and a dialog that only shows.
#include <quillctl/user.h>
#include <winreg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "credential_encoding.h"
#include "device_sheet_fixture.h"
#include "job_accounting_store.h"

namespace {

// Works the user-identification dialog through the scripted user and checks what it shows, what it
// writes to the user's registry key and what reaches the devmode. SetUp installs a printer with
// the real interface module; each test then gives WithDialog a function that acts while the dialog
// is open. What that function sees is checked on the spot or captured by reference and checked
// after the sheet has closed. Tests that look at kept settings end the sheet with OK, the others
// with Cancel.
class UserIdentDialogTest : public DeviceSheetTest {
protected:
    void SetUp() override {
        DeviceSheetTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }

    // Opens the dialog from the configuration page and runs fn in it; then
    // OK (or Cancel) on the sheet.
    void WithDialog(const std::function<void(HWND hDlg)>& fn, bool fSheetOk = true, HANDLE hPrinter = nullptr) {
        RunDeviceSheet([&fn](HWND hSheet) { EXPECT_TRUE(OpenDialog(ShowPage(hSheet, u"Configuration"), 3581, fn)); },
                       fSheetOk, hPrinter);
    }

    static void Type(HWND hDlg, int id, const char16_t* text) {
        HWND h = GetDlgItem(hDlg, id);
        QuillUserClick(h);
        // Selects the whole text so that typing replaces it. An empty text types nothing and so
        // leaves the field as it was.
        SendMessageW(h, EM_SETSEL, 0, -1);
        QuillUserType(text);
    }

    std::vector<BYTE> UserValue(const char16_t* name) {
        HKEY hKey = UserKey();
        DWORD cb = 0, type = 0;
        std::vector<BYTE> v;
        // The first query only fetches the size. A missing value and one of zero bytes both give
        // an empty vector, so a test that needs the value has to check that it is not empty.
        if (RegQueryValueExW(hKey, name, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS && cb > 0) {
            v.resize(cb);
            RegQueryValueExW(hKey, name, nullptr, &type, v.data(), &cb);
        }
        RegCloseKey(hKey);
        return v;
    }
};

// Compares byte by byte at any offset, so text is found even where it is not aligned for UTF-16.
// An empty needle counts as found when hay has bytes.
bool Holds(const std::vector<BYTE>& hay, const void* needle, size_t cb) {
    const BYTE* p = static_cast<const BYTE*>(needle);
    return std::search(hay.begin(), hay.end(), p, p + cb) != hay.end();
}

TEST_F(UserIdentDialogTest, ATypedUserIdAndPasswordAreKeptWithThePasswordProtected) {
    WithDialog([](HWND hDlg) {
        QuillUserCheck(GetDlgItem(hDlg, 3521), BST_CHECKED);
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, 1061), u"Typed user ID"));
        // The user ID field has to be enabled by the pick in 1061 before anything can be typed
        // into it.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1343)));
        Type(hDlg, 1343, u"alice");
        Type(hDlg, 1347, u"pw12345");
        QuillUserClick(GetDlgItem(hDlg, 1092));
        EXPECT_TRUE(QuillUserDialogEnded(hDlg));
    });
    // Kept per user (the printer keeps no mode of its own): the user's key.
    const std::vector<BYTE> id = UserValue(u"DAT_Set_UserID");
    // 66 bytes are 33 UTF-16 units, while "alice" with its null needs 6: the value is not cut to
    // the length of its text.
    ASSERT_EQ(id.size(), 66u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(id.data())), u"alice");
    // Read as a little-endian DWORD these bytes are 0x00200000.
    EXPECT_EQ(UserValue(u"DAT_Qka_Type"), (std::vector<BYTE>{0x00, 0x00, 0x20, 0x00}));
    EXPECT_EQ(UserValue(u"DAT_JobOwnerType"), (std::vector<BYTE>{0, 0, 0, 0}));

    const std::vector<BYTE> stored = UserValue(u"DAT_Set_Password");
    ASSERT_FALSE(stored.empty());
    // The needles leave out the terminating null (7 ANSI bytes, 14 UTF-16 bytes), so the password
    // is found whatever follows it.
    EXPECT_FALSE(Holds(stored, "pw12345", 7)) << "no clear ANSI password";
    EXPECT_FALSE(Holds(stored, u"pw12345", 14)) << "no clear UTF-16 password";
    DRVDEVMODE dm = DocumentDefaults();
    CHAR clear[16] = {};
    // Decodes with the key read from this printer, which shows that the devmode's form can be
    // turned back into the typed text.
    ASSERT_TRUE(DecodeCredentialField(ReadCredentialKey(m_hPrinter), dm.ext.szSetPassword, 26, clear, sizeof clear));
    EXPECT_STREQ(clear, "pw12345") << "the devmode holds the printer form of the password";
    // The stored value must differ from the devmode's form as well. An empty devmode form would
    // fail here too, since an empty needle is found in any non-empty value.
    EXPECT_FALSE(Holds(stored, dm.ext.szSetPassword, 2 * lstrlenW(dm.ext.szSetPassword)))
        << "the store does not hold the printer form either";
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), u"alice");
}

TEST_F(UserIdentDialogTest, PasswordsOfOneToThreeBytesAreEmptiedWithAWarning) {
    struct Case {
        const char16_t* typed;
        bool refused;
    };
    // The cases stand on both sides of the limit: three characters are refused, four pass. An
    // empty field means no password and brings no warning.
    const Case kCases[] = {{u"", false}, {u"a", true}, {u"abc", true}, {u"abcd", false}, {u"abcdefghijkl", false}};
    for (const Case& c : kCases) {
        // The count before the action is also the index of the first new message box, which is how
        // MessageText finds its text below.
        const int before = QuillUserMessageBoxCount();
        std::u16string left;
        WithDialog(
            [&](HWND hDlg) {
                QuillUserCheck(GetDlgItem(hDlg, 3521), BST_CHECKED);
                Type(hDlg, 1347, c.typed);
                // The answer has to be ready before the click, because the warning comes up while
                // the click is being handled.
                if (c.refused) QuillUserAnswerMessageBox(IDOK);
                QuillUserClick(GetDlgItem(hDlg, 3521));  // any other command
                left = Text(hDlg, 1347);
                // After a refusal the focus is back in the password field; otherwise it is not
                // there.
                EXPECT_EQ(GetFocus() == GetDlgItem(hDlg, 1347), c.refused) << Utf8(c.typed);
            },
            false);
        EXPECT_EQ(QuillUserMessageBoxCount() - before, c.refused ? 1 : 0) << Utf8(c.typed);
        if (c.refused) {
            EXPECT_EQ(MessageText(before), u"Type a password of at least 4 characters.");
        }
        EXPECT_EQ(left, c.refused ? u"" : c.typed);
    }
}

TEST_F(UserIdentDialogTest, AUserIdLongerThan32AnsiBytesGivesBackThePreviousOne) {
    std::u16string shown, kept;
    WithDialog(
        [&shown](HWND hDlg) {
            QuillUserCheck(GetDlgItem(hDlg, 3521), BST_CHECKED);
            QuillUserPick(GetDlgItem(hDlg, 1061), u"Typed user ID");
            // This ID is replaced below and is not the one given back. Each typed character is a
            // change of its own, so the previous text is the 16 characters (32 bytes) that stood
            // before the seventeenth.
            Type(hDlg, 1343, u"bob");
            // 17 double-byte characters: 34 bytes in the system code page.
            HWND h = GetDlgItem(hDlg, 1343);
            SendMessageW(h, EM_SETSEL, 0, -1);
            QuillUserType(u"あいうえおかきくけこさしすせそたち");
            shown = Text(hDlg, 1343);
            QuillUserClick(GetDlgItem(hDlg, 1092));
        },
        true);
    // The seventeenth character would make 34 bytes: the 32 before it stay.
    EXPECT_EQ(shown, u"あいうえおかきくけこさしすせそた");
    EXPECT_EQ(std::u16string(DocumentDefaults().ext.szSetUserId), u"あいうえおかきくけこさしすせそた");
}

TEST_F(UserIdentDialogTest, OkWithoutAUserIdKeepsTheDialogOpen) {
    const int before = QuillUserMessageBoxCount();
    bool stayed = false;
    WithDialog(
        [&stayed](HWND hDlg) {
            QuillUserCheck(GetDlgItem(hDlg, 3521), BST_CHECKED);
            QuillUserPick(GetDlgItem(hDlg, 1061), u"Typed user ID");
            QuillUserAnswerMessageBox(IDOK);
            QuillUserClick(GetDlgItem(hDlg, 1092));
            // Asked inside the function, while the dialog is still up; afterwards the sheet is
            // cancelled and the dialog is gone in either case.
            stayed = !QuillUserDialogEnded(hDlg);
        },
        false);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(QuillUserMessageBoxCount() - before, 1);
    EXPECT_EQ(MessageText(before), u"Type a user ID.");
}

TEST_F(UserIdentDialogTest, WithoutTheRightThePrintersSettingsOnlyShowAndAUsersOwnStayEditable) {
    // Mode 0 keeps the settings with the printer, DXO_ACCOUNTPERUSER with the user. The mode is
    // written through the fixture's own handle, and the dialog then runs on the user's handle.
    for (DWORD mode : {0u, static_cast<DWORD>(DXO_ACCOUNTPERUSER)}) {
        ASSERT_TRUE(PutDword(u"DAT_Account_Mode", mode));
        HANDLE hUser = OpenAsUser();
        ASSERT_NE(hUser, nullptr);
        std::vector<int> enabled;
        WithDialog(
            [&enabled](HWND hDlg) {
                // The enabled controls are collected in this order, so the expected lists below
                // have to keep it. 3525 and 3526 are in neither list: they must be disabled in
                // both modes.
                for (int id : {3521, 3522, 1061, 3525, 3526, 1090, 1092, 1091, 1341}) {
                    if (IsWindowEnabled(GetDlgItem(hDlg, id))) enabled.push_back(id);
                }
            },
            false, hUser);
        ClosePrinter(hUser);
        if (mode == 0) {
            // 1092, the button the other tests click for OK, is disabled here, so nothing can be
            // confirmed.
            EXPECT_EQ(enabled, (std::vector<int>{1091, 1341})) << "the printer's settings only show";
        } else {
            EXPECT_EQ(enabled, (std::vector<int>{3521, 3522, 1061, 1090, 1092, 1091, 1341}))
                << "a user's own settings stay the user's";
        }
    }
}

}  // namespace
