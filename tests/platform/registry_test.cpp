// The registry: the size protocol of RegQueryValueExW, missing keys told from
// missing values, names without regard to case, typed values, access rights,
// enumeration and deletion, the predefined keys, the A forms, persistence
// across processes and writes that are all or nothing.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <quillctl/kernel.h>
#include <quillctl/registry.h>
#include <windows.h>

#include "system_root.h"

// Exercises a registry API on a root that the base fixture sets up, both from this process and
// from a helper program. The fixture's helpers create keys and write or read values, and the tests
// mostly call the API directly and compare its status codes, sizes and data. RunProbe starts
// regprobe with RootPath() as its first argument, so that child works on the registry this process
// sees. The exit status and printed text that come back let a test judge what another process
// wrote or found. Handles from Create belong to the caller, which closes them.
extern char** environ;

namespace {

class RegistryTest : public SystemRootTest {
protected:
    // Creates HKLM\path with all rights.
    HKEY Create(const char16_t* path, HKEY root = HKEY_LOCAL_MACHINE) {
        // Stays null when the creation fails. The check below does not end the test, so a caller
        // then goes on with a null handle and its own checks report the follow-up errors.
        HKEY h = nullptr;
        // EXPECT and not ASSERT: a fatal gtest assertion returns from the function without a
        // value, which does not compile in one that returns an HKEY. The root may also be an open
        // key, as in Create(u"Child", parent).
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS)
            << "creating key";
        return h;
    }
    static LONG SetString(HKEY h, const char16_t* name, const std::u16string& text, DWORD type = REG_SZ) {
        // The size is in bytes and includes the terminator: "Hello" gives (5 + 1) * 2 = 12. Tests
        // that compare sizes count on this.
        return RegSetValueExW(h, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }
    static LONG SetDword(HKEY h, const char16_t* name, DWORD v) {
        // The value's bytes go in as they lie in memory, so the size is that of the DWORD, 4, and
        // no terminator is involved.
        return RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    }
    static std::u16string GetString(HKEY h, const char16_t* name) {
        WCHAR buf[128] = {};
        // Offers 254 of the 256 bytes. The last WCHAR stays zero from the initializer, so the text
        // ends inside the buffer even if the stored data has no terminator.
        DWORD size = sizeof(buf) - sizeof(WCHAR);
        // Any status other than ERROR_SUCCESS (0) turns into a visible text, so a comparison with
        // the expected string fails and shows why. A value longer than the buffer ends here too.
        if (RegQueryValueExW(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size)) return u"<error>";
        return buf;
    }
};

// Makes names printable in failure messages, which take narrow text. Null gives an empty string,
// and a unit of 0x80 or above becomes '?', so the result is for reading and not for comparing.
std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// Runs regprobe with arguments; answers its exit status and what it printed.
int RunProbe(const std::vector<std::string>& args, std::string* out = nullptr) {
    // Holds bare pointers into exe and copy, so both must stay alive and unchanged until
    // posix_spawn has returned.
    std::vector<char*> argv;
    std::string exe = QUILL_REGPROBE;
    argv.push_back(exe.data());
    // posix_spawn wants char* and not const char*, and args is const, so the pointers are taken
    // from a writable copy.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    // The argument array has no count; this null entry is what ends it.
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. Its standard error is left
    // alone and still reaches the test's own output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The child has no use for the read end. These actions run in the child, in the order they
    // were added.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    // Answers an error number directly instead of setting errno, hence the test against 0 below.
    // The child gets this process's environment.
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the reading loop: while this process holds a write end, read never reports
    // the end of the output and the loop would wait forever.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    // The output is drained before the wait. In the other order, a child that prints more than the
    // pipe holds would block on its write while this process waits for it to exit.
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0) text.append(buf, n);
    close(fds[0]);
    int status = 0;
    // Collects the exit status and removes the child's process entry, which would otherwise remain
    // as a zombie.
    waitpid(pid, &status, 0);
    if (out) *out = text;
    // A child ended by a signal answers -1, the same as one that could not be started, so neither
    // can pass for an expected exit status such as 0, 2, 3 or 42.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(RegistryTest, SizeQueryThenReadAndMoreDataWithTheSizeNeeded) {
    HKEY h = Create(u"Software\\ZEV\\Probe");
    ASSERT_EQ(SetString(h, u"Greeting", u"Hello"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // A null data pointer with a size pointer is the size query: it succeeds and reports the type
    // and the byte count without copying.
    ASSERT_EQ(RegQueryValueExW(h, u"Greeting", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 12u) << "size query: 5 characters and the terminator, in bytes";

    BYTE small[4];
    // A pattern that is not part of the stored text, so the later check of small[0] can tell an
    // untouched buffer from a partly filled one.
    memset(small, 0xAB, sizeof(small));
    DWORD smallSize = sizeof(small);
    EXPECT_EQ(RegQueryValueExW(h, u"Greeting", nullptr, &type, small, &smallSize), ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, 12u) << "ERROR_MORE_DATA answers the size needed";
    EXPECT_EQ(small[0], 0xAB) << "a short buffer is left as it was";

    // Exactly the 12 bytes reported by the size query, to show that a buffer of just the needed
    // size is accepted.
    WCHAR buf[6];
    DWORD bufSize = sizeof(buf);
    ASSERT_EQ(RegQueryValueExW(h, u"Greeting", nullptr, &type, reinterpret_cast<BYTE*>(buf), &bufSize), ERROR_SUCCESS);
    EXPECT_EQ(bufSize, 12u);
    EXPECT_EQ(std::u16string(buf), u"Hello");

    // Data without a size pointer is refused; type only is fine.
    EXPECT_EQ(RegQueryValueExW(h, u"Greeting", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
    // Cleared so that the check two lines down proves this call wrote the type and did not merely
    // leave the earlier REG_SZ in place.
    type = 0;
    EXPECT_EQ(RegQueryValueExW(h, u"Greeting", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    RegCloseKey(h);
}

TEST_F(RegistryTest, MissingKeyIsToldApartFromMissingValue) {
    // A made-up non-null handle. Had it started as null, the check after the failed open would
    // pass even if the call never wrote to it.
    HKEY h = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZEV\\customCommunity", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND)
        << "missing key: the open fails";
    EXPECT_EQ(h, nullptr) << "a failed open leaves no handle";

    // The handle is closed at once; the key itself stays, which the open on the next line
    // confirms.
    RegCloseKey(Create(u"SOFTWARE\\ZEV\\customCommunity"));
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZEV\\customCommunity", 0, KEY_READ, &h), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(h, u"ZEV Quillstream K4A20 QRIX", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND)
        << "missing value: the open worked, the query fails";
    // A null name means the key's default value. Creating a key does not set one.
    EXPECT_EQ(RegQueryValueExW(h, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
        << "an unset default value is missing too";
    RegCloseKey(h);

    // RegGetValueW opens and queries in one call, with the same two answers.
    DWORD v = 0, cb = sizeof(v);
    // Both calls give ERROR_FILE_NOT_FOUND, first for a missing key and then for a missing value.
    // A caller that must tell the two apart has to open the key separately, as above.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZEV\\Nowhere", u"x", RRF_RT_ANY, nullptr, &v, &cb),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZEV\\customCommunity", u"x", RRF_RT_ANY, nullptr, &v, &cb),
              ERROR_FILE_NOT_FOUND);
}

// Two handles reach one key by paths that differ in case. A write through b must show up through
// a, while enumeration still gives the spelling of the first write.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseFirstWritten) {
    HKEY a = Create(u"Software\\ZEV\\Stamp");
    ASSERT_EQ(SetDword(a, u"DAT_Qka_Type", 1), ERROR_SUCCESS);

    HKEY b = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zev\\STAMP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << "same key under another case";
    ASSERT_EQ(SetDword(b, u"dat_qka_type", 7), ERROR_SUCCESS);

    DWORD v = 0, cb = sizeof(v);
    ASSERT_EQ(RegQueryValueExW(a, u"DAT_QKA_TYPE", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u) << "one value, whatever the case of its name";

    WCHAR name[64];
    DWORD cch = 64;
    ASSERT_EQ(RegEnumValueW(a, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"DAT_Qka_Type") << "value name keeps its first case";
    // The length is an in and out argument: the call above replaced 64 with the length of the
    // name, so it is set again before each further use.
    cch = 64;
    // Index 1 being past the end shows that the write as "dat_qka_type" replaced the value and did
    // not add a second one.
    EXPECT_EQ(RegEnumValueW(a, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    HKEY zev = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\ZEV", 0, KEY_READ, &zev), ERROR_SUCCESS);
    cch = 64;
    ASSERT_EQ(RegEnumKeyExW(zev, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Stamp") << "key name keeps its first case";
    // On return the length leaves out the terminator: "Stamp" is 5, although the buffer needed
    // room for 6.
    EXPECT_EQ(cch, 5u);
    RegCloseKey(zev);
    RegCloseKey(a);
    RegCloseKey(b);
}

TEST_F(RegistryTest, TypedValuesComeBackAsWritten) {
    HKEY h = Create(u"Software\\ZEV\\Types");
    const DWORD dword = 0x12345678;
    const ULONGLONG qword = 0x1122334455667788ull;
    const BYTE binary[] = {0, 1, 2, 0xFF, 0};
    // The literal's own terminator closes the list: 6 + 1 + 2 + 1 + 1 = 11 characters, so sizeof
    // gives 22 bytes.
    const char16_t multi[] = u"Letter\0A4\0";  // two strings and the list terminator
    // Has to come back with %SystemRoot% still in it: RegQueryValueExW does not expand
    // REG_EXPAND_SZ data.
    const char16_t expand[] = u"%SystemRoot%\\x";
    // One value to write and read back. The size is in bytes and covers the terminators. Two edge
    // cases are a binary value of no bytes with a null pointer, and an empty string list made of
    // two zero characters, 4 bytes.
    struct Case {
        const char16_t* name;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {u"Dword", REG_DWORD, &dword, sizeof(dword)},    {u"Qword", REG_QWORD, &qword, sizeof(qword)},
        {u"Binary", REG_BINARY, binary, sizeof(binary)}, {u"EmptyBinary", REG_BINARY, nullptr, 0},
        {u"Multi", REG_MULTI_SZ, multi, sizeof(multi)},  {u"Expand", REG_EXPAND_SZ, expand, sizeof(expand)},
        {u"printMediaReady", REG_MULTI_SZ, u"\0", 4},
    };
    // The whole table is written before anything is read, so the second loop also shows that the
    // values do not overwrite one another.
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExW(h, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size), ERROR_SUCCESS)
            << Narrow(c.name);
    }
    for (const Case& c : cases) {
        BYTE buf[64];
        // Set anew in each round, since the query replaces the buffer size with the size of the
        // data.
        DWORD type = 0, size = sizeof(buf);
        ASSERT_EQ(RegQueryValueExW(h, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS) << Narrow(c.name);
        EXPECT_EQ(type, c.type) << "type of " << Narrow(c.name);
        ASSERT_EQ(size, c.size) << "size of " << Narrow(c.name);
        // EmptyBinary has a null data pointer, and memcmp must not be given null even for a length
        // of 0.
        if (c.size) {
            EXPECT_EQ(memcmp(buf, c.data, c.size), 0) << "data of " << Narrow(c.name);
        }
    }
    // Writing NULL data with a size is a fault of the caller.
    EXPECT_EQ(RegSetValueExW(h, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    RegCloseKey(h);
}

// Opens one key twice, for reading and for writing, and tries the operations on both handles. The
// rights asked for at the open decide, not the key itself: what ro is refused, wo may do, and the
// reverse for queries.
TEST_F(RegistryTest, HandleRightsDecideWhatItMayDo) {
    RegCloseKey(Create(u"Software\\ZEV\\Rights"));
    HKEY ro = nullptr, wo = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZEV\\Rights", 0, KEY_READ, &ro), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZEV\\Rights", 0, KEY_WRITE, &wo), ERROR_SUCCESS);

    EXPECT_EQ(SetDword(ro, u"x", 1), ERROR_ACCESS_DENIED) << "KEY_READ handle: set value";
    // The value x does not exist yet, since the write above was refused. The answer is still
    // ERROR_ACCESS_DENIED and not ERROR_FILE_NOT_FOUND, so the right is checked before the name.
    EXPECT_EQ(RegDeleteValueW(ro, u"x"), ERROR_ACCESS_DENIED) << "KEY_READ handle: delete value";
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(ro, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED)
        << "KEY_READ handle: create subkey";
    ASSERT_EQ(SetDword(wo, u"x", 1), ERROR_SUCCESS);
    DWORD size = 0;
    // KEY_WRITE covers setting values and creating subkeys but not KEY_QUERY_VALUE, so even a size
    // query is refused.
    EXPECT_EQ(RegQueryValueExW(wo, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED)
        << "KEY_WRITE handle: query value";
    EXPECT_EQ(RegQueryValueExW(ro, u"x", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // The right to create is needed on wo, the parent. KEY_READ applies to the new handle, sub.
    ASSERT_EQ(RegCreateKeyExW(wo, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(ro, u"Sub"), ERROR_ACCESS_DENIED) << "KEY_READ handle: delete subkey";
    RegCloseKey(sub);
    RegCloseKey(ro);
    RegCloseKey(wo);
}

TEST_F(RegistryTest, EnumerationOrderAndKeyInfo) {
    HKEY h = Create(u"Software\\ZEV\\Enum");
    // Created in an order that is not the name order, so the sorted result below cannot come from
    // insertion order.
    for (const char16_t* k : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(Create(k, h));
    ASSERT_EQ(SetDword(h, u"zeta", 1), ERROR_SUCCESS);
    // Sorts before "zeta" but is written after it, which lets the value check tell first-write
    // order from name order.
    ASSERT_EQ(SetString(h, u"alphaValue", u"abc"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(h, u"zeta", 2), ERROR_SUCCESS);  // rewriting keeps its place

    std::vector<std::u16string> keys;
    WCHAR name[64];
    // The count is not known beforehand: the index rises from 0 until ERROR_NO_MORE_ITEMS. Any
    // other error ends the test, which also keeps the loop from running on.
    for (DWORD i = 0;; ++i) {
        DWORD cch = 64;
        LONG e = RegEnumKeyExW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"})) << "subkeys in name order";

    std::vector<std::u16string> values;
    for (DWORD i = 0;; ++i) {
        DWORD cch = 64;
        LONG e = RegEnumValueW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::u16string>{u"zeta", u"alphaValue"})) << "values in first-write order";

    DWORD cch = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = 10;  // "alphaValue" needs 11
    EXPECT_EQ(RegEnumValueW(h, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // Too small for "abc", which takes (3 + 1) * 2 = 8 bytes. The name buffer is large enough this
    // time, so the data alone causes ERROR_MORE_DATA.
    BYTE data[2];
    DWORD cb = sizeof(data);
    cch = 64;
    EXPECT_EQ(RegEnumValueW(h, 1, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 8u) << "enumeration answers the data size needed";

    DWORD subKeys = 0, maxSub = 0, nValues = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &nValues, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 5u) << "longest subkey name in characters, no terminator";
    EXPECT_EQ(nValues, 2u);
    EXPECT_EQ(maxName, 10u);
    // The maximum is over the data sizes in bytes, terminator included: 8 for "abc" against 4 for
    // the DWORD. The name lengths above are in characters without a terminator.
    EXPECT_EQ(maxData, 8u);
    RegCloseKey(h);
}

// Goes from refusal to success: a key with a subkey cannot be deleted by RegDeleteKeyW, so the
// leaf goes first and then its parent. The handle child stays open throughout, to show what it
// answers once its key is gone.
TEST_F(RegistryTest, DeletingKeysAndValues) {
    HKEY parent = Create(u"Software\\ZEV\\Del");
    HKEY child = Create(u"Child", parent);
    RegCloseKey(Create(u"Grandchild", child));
    ASSERT_EQ(SetDword(child, u"v", 1), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    EXPECT_EQ(RegDeleteValueW(child, u"missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(child, u"V"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegDeleteKeyW(child, u"grandchild"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, u"child"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(child, u"v", 2), ERROR_KEY_DELETED) << "a handle to a deleted key";
    // The handle outlives its key: operations fail with ERROR_KEY_DELETED, but it still has to be
    // closed and closing it succeeds.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, u"child"), ERROR_FILE_NOT_FOUND);

    // One call creates the missing levels Tree, A and B. Only the handle to the last is returned.
    HKEY tree = Create(u"Tree\\A\\B", parent);
    ASSERT_EQ(SetDword(tree, u"deep", 1), ERROR_SUCCESS);
    RegCloseKey(tree);
    // Removes Tree together with A and B below it, where RegDeleteKeyW would refuse because of the
    // subkeys.
    EXPECT_EQ(RegDeleteTreeW(parent, u"Tree"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(parent, u"Tree", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, PredefinedKeysAndPaths) {
    // HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes.
    HKEY cls = Create(u".tq2", HKEY_CLASSES_ROOT);
    // A null name writes the default value; the read through HKEY_LOCAL_MACHINE below uses null as
    // well.
    ASSERT_EQ(SetString(cls, nullptr, u"Overlay"), ERROR_SUCCESS);
    RegCloseKey(cls);
    HKEY viaMachine = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.TQ2", 0, KEY_READ, &viaMachine), ERROR_SUCCESS);
    EXPECT_EQ(GetString(viaMachine, nullptr), u"Overlay");
    RegCloseKey(viaMachine);

    // HKEY_CURRENT_USER is one of the keys under HKEY_USERS.
    HKEY user = Create(u"Software\\ZEV\\QKAPOP", HKEY_CURRENT_USER);
    ASSERT_EQ(SetString(user, u"marker", u"here"), ERROR_SUCCESS);
    RegCloseKey(user);
    HKEY users = nullptr;
    // A null subkey opens the predefined key itself, which gives a handle to enumerate.
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, nullptr, 0, KEY_READ, &users), ERROR_SUCCESS);
    WCHAR name[260];
    DWORD cch = 260;
    // The name of the user's key is taken from the enumeration and not written into the test. The
    // path built from it must lead to the value stored through HKEY_CURRENT_USER.
    ASSERT_EQ(RegEnumKeyExW(users, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    std::u16string path = std::u16string(name) + u"\\Software\\ZEV\\QKAPOP";
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &same), ERROR_SUCCESS);
    EXPECT_EQ(GetString(same, u"marker"), u"here");
    RegCloseKey(same);
    RegCloseKey(users);

    HKEY h = nullptr;
    // Malformed paths have their own codes, apart from a missing key: a leading backslash is
    // ERROR_BAD_PATHNAME and an empty component in the middle is ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &h), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\\\ZEV", 0, KEY_READ, &h), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_CONFIG, u"x", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
    // The address of a local variable stands for a handle the registry never gave out; closing it
    // must be refused.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&h)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED) << "a hive is not deleted";
}

TEST_F(RegistryTest, CurrentUserFollowsTheUserNameSetting) {
    QuillSetUserName(u"alice");
    HKEY h = Create(u"Software\\ZEV\\STAMP", HKEY_CURRENT_USER);
    ASSERT_EQ(SetString(h, u"Owner", u"alice"), ERROR_SUCCESS);
    RegCloseKey(h);

    // HKEY_CURRENT_USER is a fixed constant, so the user has to be looked up when it is used. The
    // open below shows that the new name takes effect within the same process.
    QuillSetUserName(u"bob");
    HKEY bob = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEV\\STAMP", 0, KEY_READ, &bob), ERROR_FILE_NOT_FOUND)
        << "another user sees another hive";
    HKEY alice = nullptr;
    // The first user's data is still reachable by name under HKEY_USERS while another user is
    // current, and the user name, too, matches in any case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"ALICE\\Software\\ZEV\\STAMP", 0, KEY_READ, &alice), ERROR_SUCCESS);
    EXPECT_EQ(GetString(alice, u"Owner"), u"alice");
    RegCloseKey(alice);
    QuillSetUserName(nullptr);
}

TEST_F(RegistryTest, AnsiFormsConvertThroughTheAnsiCodePage) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ZEV\\STAMP\\Printer A", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const char sjis[] = "\x94\xe9";  // U+79D8 in code page 932, with its terminator
    // The size is 3, the two bytes of the character and the terminator. The A form converts text
    // types before storing, as the W read below shows with 4 bytes.
    ASSERT_EQ(RegSetValueExA(h, "Mark", 0, REG_SZ, reinterpret_cast<const BYTE*>(sjis), sizeof(sjis)), ERROR_SUCCESS);

    WCHAR wide[4] = {};
    DWORD size = sizeof(wide);
    ASSERT_EQ(RegQueryValueExW(h, u"mark", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u) << "one character and the terminator, UTF-16";
    EXPECT_EQ(wide[0], 0x79D8);

    DWORD type = 0;
    size = 0;
    ASSERT_EQ(RegQueryValueExA(h, "MARK", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u) << "ANSI size: two bytes and the terminator";
    char narrow[8] = {};
    // Room for the two bytes of the character but not for the terminator, so the call must answer
    // ERROR_MORE_DATA and the 3 bytes needed.
    size = 2;
    EXPECT_EQ(RegQueryValueExA(h, "MARK", nullptr, &type, reinterpret_cast<BYTE*>(narrow), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    size = sizeof(narrow);
    ASSERT_EQ(RegQueryValueExA(h, "MARK", nullptr, &type, reinterpret_cast<BYTE*>(narrow), &size), ERROR_SUCCESS);
    EXPECT_STREQ(narrow, sjis);

    // Binary data passes untouched.
    const BYTE bin[] = {0x94, 0xe9, 0};
    // The same three bytes as the string above but typed REG_BINARY. Read through the W form they
    // still measure 3 bytes, where converted text measured 4.
    ASSERT_EQ(RegSetValueExA(h, "Raw", 0, REG_BINARY, bin, sizeof(bin)), ERROR_SUCCESS);
    size = sizeof(narrow);
    ASSERT_EQ(RegQueryValueExW(h, u"Raw", nullptr, &type, reinterpret_cast<BYTE*>(narrow), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    RegCloseKey(h);

    HKEY ro = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\zev\\stamp\\printer a", 0, KEY_READ, &ro), ERROR_SUCCESS);
    RegCloseKey(ro);
}

TEST_F(RegistryTest, InjectedFailureHitsOnlyTheNextCallOfThatFunction) {
    HKEY h = Create(u"Software\\ZEV\\Inject");
    ASSERT_EQ(SetDword(h, u"v", 5), ERROR_SUCCESS);
    // Arms a failure for one function by name. The write that follows must not use it up; the
    // first query takes it and the second query works normally.
    QuillRegFailNextCall("RegQueryValueExW", ERROR_REGISTRY_IO_FAILED);
    DWORD size = 0;
    EXPECT_EQ(SetDword(h, u"w", 1), ERROR_SUCCESS) << "another function is not hit";
    EXPECT_EQ(RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, &size), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(h);
}

TEST_F(RegistryTest, ValuesPersistAcrossProcesses) {
    // Another process writes; this one reads.
    ASSERT_EQ(RunProbe({RootPath(), "set", "SOFTWARE\\ZEV\\Shared", "FromChild", "child-data"}), 0);
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\zev\\shared", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    EXPECT_EQ(GetString(h, u"fromchild"), u"child-data");

    // This process writes; another reads, and tells a missing key from a
    // missing value.
    ASSERT_EQ(SetString(h, u"FromParent", u"parent-data"), ERROR_SUCCESS);
    std::string out;
    // The handle h is still open here, so the other process must see the value without this one
    // closing its key first.
    EXPECT_EQ(RunProbe({RootPath(), "get", "SOFTWARE\\ZEV\\Shared", "FromParent"}, &out), 0);
    EXPECT_EQ(out, "parent-data");
    EXPECT_EQ(RunProbe({RootPath(), "get", "SOFTWARE\\ZEV\\Shared", "Nothing"}), 3) << "missing value";
    EXPECT_EQ(RunProbe({RootPath(), "get", "SOFTWARE\\ZEV\\NoKey", "Nothing"}), 2) << "missing key";
    RegCloseKey(h);
}

TEST_F(RegistryTest, AProcessKilledInsideAWriteLeavesTheOldValue) {
    // Puts a complete value in place first, so that the interrupted write has something to replace
    // and the later read can tell old from new.
    ASSERT_EQ(RunProbe({RootPath(), "set", "SOFTWARE\\ZEV\\Atomic", "Value", "old"}), 0);
    EXPECT_EQ(RunProbe({RootPath(), "abortset", "SOFTWARE\\ZEV\\Atomic", "Value", "new"}), 42)
        << "the child died inside its write";
    std::string out;
    EXPECT_EQ(RunProbe({RootPath(), "get", "SOFTWARE\\ZEV\\Atomic", "Value"}, &out), 0);
    EXPECT_EQ(out, "old");
    // A key created in the cut-short write is gone as well.
    EXPECT_EQ(RunProbe({RootPath(), "abortset", "SOFTWARE\\ZEV\\Atomic\\Fresh", "Value", "new"}), 42);
    // Exit status 2 means that the key is missing, where 3 would mean a key without the value. No
    // empty key may be left behind.
    EXPECT_EQ(RunProbe({RootPath(), "get", "SOFTWARE\\ZEV\\Atomic\\Fresh", "Value"}), 2);
}
