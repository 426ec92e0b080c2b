// Data protection: the round trip in both scopes, blocks of one user refused to
// another, damaged blocks refused, and values stored in the clear recognised.
#include <quillctl/crypt.h>
#include <quillctl/kernel.h>
#include <windows.h>
#include <wincrypt.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "system_root.h"

namespace {

// The tests drive the data protection calls under a system root supplied by the fixture, where the
// key files are made. Blob lends a string to the API, while Protect and Unprotect wrap the two
// calls and turn failures into test output. QuillSetUserName decides whose key a user-scope block
// gets, so its place between the calls matters. Blocks returned by Protect belong to the test,
// which releases them with LocalFree.
class CryptTest : public SystemRootTest {};

// The blob points into the string without copying, so the string must outlive it. The casts only
// satisfy the non-const field; the blob is meant as input.
DATA_BLOB Blob(const std::string& s) {
    return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

// A failure is reported but does not stop the test; the caller then gets whatever is in the output
// blob, which starts out empty.
DATA_BLOB Protect(const std::string& s, DWORD flags, const char16_t* descr = nullptr) {
    DATA_BLOB in = Blob(s), out = {};
    EXPECT_TRUE(CryptProtectData(&in, descr, nullptr, nullptr, nullptr, flags | CRYPTPROTECT_UI_FORBIDDEN, &out))
        << GetLastError();
    return out;
}

// The unprotected text, or "<failed: error>".
std::string Unprotect(DATA_BLOB blob, std::u16string* descr = nullptr) {
    DATA_BLOB out = {};
    LPWSTR d = nullptr;
    // The description is requested only when the caller wants it, so otherwise there is no second
    // buffer to free.
    if (!CryptUnprotectData(&blob, descr ? &d : nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return "<failed: " + std::to_string(GetLastError()) + ">";
    std::string s(reinterpret_cast<char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    if (d) {
        *descr = d;
        LocalFree(d);
    }
    return s;
}

TEST_F(CryptTest, RoundTripInUserAndMachineScope) {
    QuillSetUserName(u"suzuki");
    for (DWORD flags : {0u, static_cast<DWORD>(CRYPTPROTECT_LOCAL_MACHINE)}) {
        DATA_BLOB b = Protect("HOLD-4711", flags, u"DAT_Set_Password");
        EXPECT_TRUE(QuillIsProtectedBlob(b.pbData, b.cbData));
        EXPECT_EQ(memmem(b.pbData, b.cbData, "HOLD-4711", 9), nullptr) << "the secret is in the clear";
        std::u16string descr;
        EXPECT_EQ(Unprotect(b, &descr), "HOLD-4711") << "flags " << flags;
        EXPECT_EQ(descr, u"DAT_Set_Password");
        // The same text under the same key must still give a different block. The 24 bytes from
        // offset 16, that is 16 to 39, hold the nonce, and a repeat there would fail the test.
        DATA_BLOB again = Protect("HOLD-4711", flags);
        EXPECT_NE(memcmp(again.pbData + 16, b.pbData + 16, 24), 0) << "nonce repeated";
        LocalFree(again.pbData);
        LocalFree(b.pbData);
    }
    // Empty input is valid: it must come back as an empty string, not as a failure.
    DATA_BLOB empty = Protect("", 0);
    EXPECT_EQ(Unprotect(empty), "");
    LocalFree(empty.pbData);
}

TEST_F(CryptTest, KeysAreFilesOnlyTheirOwnerReads) {
    // The block itself is not needed; protecting something first is what brings the machine key
    // file into being.
    DATA_BLOB b = Protect("x", CRYPTPROTECT_LOCAL_MACHINE);
    LocalFree(b.pbData);
    struct stat st;
    ASSERT_EQ(stat((RootPath() + "/keys/machine.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat((RootPath() + "/keys").c_str(), &st), 0);
    // Only the group and other bits are tested, so a mode of 0700 passes while 0750 leaves 0050
    // and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(CryptTest, AnotherUserCannotUnprotectAUserBlock) {
    QuillSetUserName(u"alice");
    DATA_BLOB user = Protect("alice's PIN", 0);
    DATA_BLOB machine = Protect("shared", CRYPTPROTECT_LOCAL_MACHINE);
    QuillSetUserName(u"bob");
    DATA_BLOB out = {};
    // Clearing the error first ensures that the code read below was set by this call.
    SetLastError(0);
    EXPECT_FALSE(CryptUnprotectData(&user, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEY_STATE));
    EXPECT_EQ(out.pbData, nullptr);
    // The refusal is checked both before and after bob owns a key, so it cannot depend on his key
    // being absent.
    DATA_BLOB other = Protect("bob's", 0);  // bob gets a key of his own
    EXPECT_EQ(Unprotect(user), "<failed: " + std::to_string(static_cast<DWORD>(NTE_BAD_KEY_STATE)) + ">");
    EXPECT_EQ(Unprotect(machine), "shared") << "machine scope serves every user";
    QuillSetUserName(u"ALICE");
    EXPECT_EQ(Unprotect(user), "alice's PIN") << "user names compare without regard to case";
    for (DATA_BLOB b : {user, machine, other}) LocalFree(b.pbData);
}

TEST_F(CryptTest, DamagedBlocksAndWrongEntropyFail) {
    DATA_BLOB good = Protect("secret", 0);
    std::string bytes(reinterpret_cast<char*>(good.pbData), good.cbData);
    LocalFree(good.pbData);
    struct Case {
        const char* what;
        // Offset 20 falls within the nonce (16 to 39) and 45 lies past it. Each case damages a
        // fresh copy, so the flips do not add up.
        size_t offset;  // byte flipped; npos: truncated by one byte
    } cases[] = {{"magic", 0},
                 {"version", 4},
                 {"nonce", 20},
                 {"sealed data", 45},
                 {"last byte", bytes.size() - 1},
                 {"truncated", std::string::npos}};
    for (const Case& c : cases) {
        std::string bad = bytes;
        if (c.offset == std::string::npos)
            bad.pop_back();
        else
            bad[c.offset] ^= 0x01;
        std::string got = Unprotect(Blob(bad));
        // Finding the prefix at position 0 means failure of any kind; the exact error may differ
        // with the damaged part.
        EXPECT_EQ(got.rfind("<failed: ", 0), 0u) << c.what << " damaged but unprotected to '" << got << "'";
    }
    std::string flipped = bytes;
    // Offset 50 exists even in the smallest block of 60 bytes. Here the error code itself is
    // fixed, not just the failure.
    flipped[50] ^= 0x80;
    EXPECT_EQ(Unprotect(Blob(flipped)), "<failed: " + std::to_string(ERROR_INVALID_DATA) + ">");

    // Named strings keep the bytes alive, since the blobs made from them are used in several
    // calls.
    std::string ent = "printer-A", pw = "pw";
    DATA_BLOB entropy = Blob(ent), in = Blob(pw), out = {};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, 0, &out));
    DATA_BLOB plain = {};
    EXPECT_FALSE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &plain)) << "entropy left out";
    ASSERT_TRUE(CryptUnprotectData(&out, nullptr, &entropy, nullptr, nullptr, 0, &plain));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.pbData), plain.cbData), "pw");
    LocalFree(plain.pbData);
    LocalFree(out.pbData);
}

TEST_F(CryptTest, PlainOldValuesAreNotProtected) {
    // A password stored before protection: at most 52 bytes of printer form text.
    const std::string old52(52, 'Q');
    const std::string oldText = "QDPBAAAAcGFzc3dvcmQ=";  // even one that starts like the frame
    EXPECT_FALSE(QuillIsProtectedBlob(old52.data(), old52.size()));
    EXPECT_FALSE(QuillIsProtectedBlob(oldText.data(), oldText.size()));
    EXPECT_FALSE(QuillIsProtectedBlob(nullptr, 0));
    EXPECT_EQ(Unprotect(Blob(oldText)), "<failed: " + std::to_string(ERROR_INVALID_DATA) + ">");
    DATA_BLOB b = Protect("", 0);
    // An empty text without a description still takes 60 bytes, more than the 52 an old value can
    // have, so the two kinds cannot overlap in length.
    EXPECT_EQ(b.cbData, 60u) << "the smallest protected block";
    EXPECT_TRUE(QuillIsProtectedBlob(b.pbData, b.cbData));
    LocalFree(b.pbData);
}

}  // namespace
