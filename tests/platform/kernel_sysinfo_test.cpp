// System information settings of the kernel: version, names, window station
// and desktop, language, folders and the Windows environment.
#include <windows.h>

#include <quillctl/kernel.h>
#include <quillctl/root.h>

#include <string>

#include "system_root.h"

namespace {

// Checks what the system information calls report by default and after the Quill setters have
// changed it. The tests of this class read a default, change a setting and read it again through
// the ordinary Win32 call. Much of the checking concerns buffer sizes, where the calls disagree:
// some count characters and some bytes, and some include the terminator. The settings belong to
// the process rather than to a caller, and naming a new system root puts them back, as the last
// test shows.
class KernelSysinfoTest : public SystemRootTest {};

}  // namespace

TEST_F(KernelSysinfoTest, VersionIsASetting) {
    OSVERSIONINFOW vi = {};
    // The caller states the record's size so that the function knows which layout it may fill. The
    // plain and the extended size are accepted, the 100 tried at the end is not.
    vi.dwOSVersionInfoSize = sizeof vi;
    ASSERT_TRUE(GetVersionExW(&vi));
    EXPECT_EQ(vi.dwMajorVersion, 10u);
    EXPECT_EQ(vi.dwMinorVersion, 0u);
    EXPECT_EQ(vi.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    QuillSetWindowsVersion(5, 1, 2600);
    OSVERSIONINFOEXW ex = {};
    ex.dwOSVersionInfoSize = sizeof ex;
    // The extended record begins with the fields of the plain one, so it is passed through the
    // same pointer type and told apart by its size.
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 5u);
    EXPECT_EQ(ex.dwBuildNumber, 2600u);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    vi.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&vi)) << "wrong record size accepted";
}

TEST_F(KernelSysinfoTest, UserAndComputerNames) {
    WCHAR buf[32];
    // Too small on purpose: User needs 4 characters and the terminator. The failed call replaces n
    // with 5.
    DWORD n = 2;
    EXPECT_FALSE(GetUserNameW(buf, &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(n, 5u) << "size needed with the terminator";
    n = 32;
    ASSERT_TRUE(GetUserNameW(buf, &n));
    EXPECT_EQ(std::u16string(buf), u"User");
    EXPECT_EQ(n, 5u) << "GetUserNameW counts the terminator";

    QuillSetUserName(u"山田");
    char a[32];
    n = 32;
    ASSERT_TRUE(GetUserNameA(a, &n));
    EXPECT_EQ(std::string(a), "\x8E\x52\x93\x63");
    // In the ANSI code page the two characters take two bytes each, and the terminator makes five.
    EXPECT_EQ(n, 5u);

    n = 3;
    EXPECT_FALSE(GetComputerNameW(buf, &n));
    // For a short buffer this call sets another error than GetUserNameW. QUILL-PC has 8
    // characters, so 9 are needed.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(n, 9u);
    n = 32;
    ASSERT_TRUE(GetComputerNameW(buf, &n));
    EXPECT_EQ(std::u16string(buf), u"QUILL-PC");
    EXPECT_EQ(n, 8u) << "GetComputerNameW does not count the terminator";
    EXPECT_FALSE(QuillSetComputerName(u"SIXTEEN-CHARS-XX")) << "computer names hold at most 15 characters";
    ASSERT_TRUE(QuillSetComputerName(u"HOST"));
    n = 32;
    ASSERT_TRUE(GetComputerNameA(a, &n));
    EXPECT_EQ(std::string(a), "HOST");
}

TEST_F(KernelSysinfoTest, WindowStationAndDesktopNames) {
    WCHAR name[64];
    DWORD need = 0;
    ASSERT_TRUE(GetUserObjectInformationW(GetProcessWindowStation(), UOI_NAME, name, sizeof name, &need));
    EXPECT_EQ(std::u16string(name), u"WinSta0");
    // WinSta0 has 7 characters; with the terminator that is 8 * 2 = 16 bytes.
    EXPECT_EQ(need, 16u) << "bytes with the terminator";
    ASSERT_TRUE(GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name, &need));
    EXPECT_EQ(std::u16string(name), u"Default");

    QuillSetWindowStationName(u"Service-0x0-3e7$");
    EXPECT_FALSE(GetUserObjectInformationW(GetProcessWindowStation(), UOI_NAME, name, 8, &need));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The new name has 16 characters, so (16 + 1) * 2 = 34 bytes are needed, and the 8 offered are
    // too few.
    EXPECT_EQ(need, 34u);
    ASSERT_TRUE(GetUserObjectInformationW(GetProcessWindowStation(), UOI_NAME, name, sizeof name, &need));
    EXPECT_EQ(std::u16string(name), u"Service-0x0-3e7$");
    USEROBJECTFLAGS flags;
    ASSERT_TRUE(GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &need));
    // The test changed nothing but the name, so the visible flag has to follow from it.
    EXPECT_EQ(flags.dwFlags & WSF_VISIBLE, 0) << "a service window station is not visible";
    EXPECT_FALSE(GetUserObjectInformationW(nullptr, UOI_NAME, name, sizeof name, &need));
}

TEST_F(KernelSysinfoTest, FoldersEnvironmentAndLanguage) {
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");
    // On success the result is the length without the terminator, 19. On a short buffer it is the
    // size to allocate, 20, so a result at or above the buffer size means that nothing usable was
    // stored.
    EXPECT_EQ(GetSystemDirectoryW(buf, 5), 20u) << "size needed with the terminator";
    EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows");

    EXPECT_EQ(GetEnvironmentVariableW(u"windir", buf, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
    EXPECT_EQ(GetEnvironmentVariableW(u"TEMP", buf, 3), 16u);
    SetLastError(0);
    // A result of 0 alone could also mean an empty value; the last error tells that the variable
    // is not set.
    EXPECT_EQ(GetEnvironmentVariableW(u"QUILL_NOT_SET", buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableW(u"PATH", buf, MAX_PATH), 0u) << "the host's environment leaked in";
    ASSERT_TRUE(SetEnvironmentVariableW(u"Quill_Var", u"v"));
    // Names are found without regard to case: Quill_Var was set and QUILL_VAR is read.
    EXPECT_EQ(GetEnvironmentVariableW(u"QUILL_VAR", buf, MAX_PATH), 1u);
    QuillSetUserName(u"taro");
    // Unknown names and a lone percent sign stay as written, and USERPROFILE follows the user name
    // set above. The parts are 12 + 1 + 13 + 1 + 6 + 1 + 3 = 37 characters, plus the terminator.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%SystemRoot%\\x;%USERPROFILE%;%NOPE%;50%", buf, MAX_PATH), 38u)
        << "size with the terminator";
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\x;C:\\Users\\taro;%NOPE%;50%");

    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    QuillSetUserLanguage(0x0409);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    // PRIMARYLANGID keeps the low ten bits, 0x09 of 0x0409. The one setter changes the UI language
    // and the system default alike.
    EXPECT_EQ(PRIMARYLANGID(GetSystemDefaultLangID()), LANG_ENGLISH);
}

// Settings return to their defaults with a new system root.
class KernelSettingsResetTest : public SystemRootTest {};

TEST_F(KernelSettingsResetTest, DefaultsAfterRootChange) {
    QuillSetUserName(u"someone");
    QuillSetAnsiCodePage(1252);
    QuillSetWindowsVersion(6, 1, 7601);
    // Stops the clock at the start of FILETIME, in 1601, so that any later year below shows that
    // the host's clock is back.
    QuillSetTestClock(0, 0);
    std::string other = RootPath() + "/other";
    QuillSetSystemRoot(other.c_str());
    WCHAR buf[32];
    DWORD n = 32;
    GetUserNameW(buf, &n);
    EXPECT_EQ(std::u16string(buf), u"User");
    EXPECT_EQ(GetACP(), 932u);
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof vi;
    GetVersionExW(&vi);
    EXPECT_EQ(vi.dwMajorVersion, 10u);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GT(st.wYear, 1601);
    // Puts the fixture's own root back before its teardown runs.
    QuillSetSystemRoot(RootPath().c_str());
}
