// Modules: loading by Windows name and path, one instance per file with a
// reference count, separate statics per module, entry point attach and
// detach, exports, file names and handles, and the platform's own system
// modules with a withheld export.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <quillctl/module.h>
#include <quillctl/root.h>
#include <windows.h>

#include "system_root.h"

namespace {

// Checks how modules are found, shared, attached, detached and searched for exports, using small
// test modules and the platform's system modules. The fixture publishes the address of Observe in
// an environment variable before a test loads anything, and the entry points' calls arrive as
// strings such as "qtmoda:attach" in the list that this function owns. Tests compare the whole
// list, so the number and the order of the calls both count. Modules come from the built folder
// named in QUILL_MODULE_PATH, or from the system root after Install has copied one there. Loads
// are paired with frees, since a module that is still loaded would not attach anew in the next
// test.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// The name is copied into a std::string, because a pointer into a module's own data would dangle
// once the module is unloaded. A reason other than process attach or detach is recorded as
// ":other", so an unexpected call shows up in the comparison.
void Observe(const char* module, DWORD reason) {
    Events().push_back(std::string(module) + (reason == DLL_PROCESS_ATTACH   ? ":attach"
                                              : reason == DLL_PROCESS_DETACH ? ":detach"
                                                                             : ":other"));
}

using BumpFn = int (*)();

// GetProcAddress cast to the export's type (through void(*)(), the cast
// the compiler accepts between function types).
template <class F>
F Proc(HMODULE h, const char* name) {
    // A missing export stays a null pointer through both casts.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

class ModuleTest : public SystemRootTest {
protected:
    void SetUp() override {
        // Runs first because the base class prepares the system root that the tests use.
        SystemRootTest::SetUp();
        setenv("QUILL_MODULE_PATH", BuiltModulesDir().c_str(), 1);
        char buf[32];
        // The environment carries nothing but text, so the address is written in hex. It is
        // meaningful to the modules because they run in the same process. 16 digits and the
        // terminator fit into buf.
        snprintf(buf, sizeof(buf), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&Observe)));
        setenv("QT_OBSERVER", buf, 1);
        // The list is static and outlives a test, so events of an earlier one must go.
        Events().clear();
    }
    void TearDown() override {
        unsetenv("QT_OBSERVER");
        // One test sets this variable. Removing it here works even when that test ends early at a
        // failed ASSERT.
        unsetenv("QT_SELFLOAD");
        SystemRootTest::TearDown();
    }
    // Returns the Windows path a module answers; a null handle stands for the executable. The
    // buffer is zeroed, so a call that writes nothing yields an empty string.
    static std::u16string FileName(HMODULE h) {
        WCHAR buf[MAX_PATH] = {};
        GetModuleFileNameW(h, buf, MAX_PATH);
        return buf;
    }
    // Copies a built module into the system root under a Windows folder.
    std::string Install(const char* module, const std::string& relFolder, const std::string& fileName) {
        // relFolder uses forward slashes and the spelling wanted on disk. The copy is a file of
        // its own and so counts as another module, even when the code is the same; fileName may
        // also put one module's code under another's name.
        std::filesystem::path dir = std::filesystem::path(RootPath()) / "drive_c" / relFolder;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(BuiltModulesDir() + "/" + module + ".so", dir / fileName,
                                   std::filesystem::copy_options::overwrite_existing);
        return (dir / fileName).string();
    }
};

// Makes names printable in failure messages. A character outside ASCII becomes "?", so the result
// is not fit for comparing.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

TEST_F(ModuleTest, LoadingTwiceSharesOneInstanceAndTheLastFreeDetaches) {
    HMODULE a = LoadLibraryW(u"qtmoda");
    ASSERT_NE(a, nullptr) << "last error " << GetLastError();
    // The other spelling checks that case and the .dll ending do not matter when a loaded module
    // is looked up.
    HMODULE b = LoadLibraryW(u"QTMODA.DLL");
    EXPECT_EQ(a, b) << "same module, one handle";
    EXPECT_EQ(QuillModuleLoadCount(a), 2u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"qtmoda:attach"})) << "one attach for two loads";

    auto bumpA = Proc<BumpFn>(a, "QtBump");
    auto bumpB = Proc<BumpFn>(b, "QtBump");
    ASSERT_NE(bumpA, nullptr);
    EXPECT_EQ(bumpA(), 1);
    // The first call counted to 1 through the other pointer. A second copy of the module would
    // start again and return 1.
    EXPECT_EQ(bumpB(), 2) << "both handles reach one copy of the module's statics";
    // QtSelf returns the handle that the entry point received.
    auto self = Proc<HINSTANCE (*)()>(a, "QtSelf");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self(), a) << "DllMain was given the module's handle";

    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(QuillModuleLoadCount(a), 1u);
    EXPECT_EQ(Events().size(), 1u) << "no detach while a reference is left";
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(Events(), (std::vector<std::string>{"qtmoda:attach", "qtmoda:detach"}));
    EXPECT_EQ(GetModuleHandleW(u"qtmoda"), nullptr) << "unloaded";
    // The count reached zero above, so the old value must be refused and not lowered further.
    EXPECT_FALSE(FreeLibrary(a)) << "a stale handle";
}

TEST_F(ModuleTest, TwoModulesLinkingOneStaticLibraryKeepTheirOwnStatics) {
    HMODULE a = LoadLibraryW(u"qtmoda");
    HMODULE b = LoadLibraryW(u"qtmodb.dll");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    auto bumpA = Proc<BumpFn>(a, "QtBump");
    auto bumpB = Proc<BumpFn>(b, "QtBump");
    ASSERT_NE(bumpA, nullptr);
    ASSERT_NE(bumpB, nullptr);
    // Each module has its own copy of the function, not one shared by name across the process.
    EXPECT_NE(bumpA, bumpB);
    EXPECT_EQ(bumpA(), 1);
    EXPECT_EQ(bumpA(), 2);
    // qtmoda has counted to 2 by now; a shared counter would give 3 here.
    EXPECT_EQ(bumpB(), 1) << "qtmodb's counter is its own";
    EXPECT_EQ(bumpA(), 3);
    // qtmodb's entry point is named DllEntryPoint.
    EXPECT_EQ(Events(), (std::vector<std::string>{"qtmoda:attach", "qtmodb:attach"}));
    FreeLibrary(a);
    FreeLibrary(b);
}

TEST_F(ModuleTest, GetProcAddressAnswersOnlyTheModulesOwnExports) {
    HMODULE a = LoadLibraryW(u"qtmoda");
    ASSERT_NE(a, nullptr);
    // The three names fail for different reasons: one does not exist, one is inside the module but
    // not exported, and one belongs to a linked library. A lookup that also searched the libraries
    // a module depends on would wrongly find the last.
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {
        {"NoSuchExport", "missing export"},
        {"QtCounterBump", "hidden function of a linked static library"},
        {"GetLastError", "a function of a library the module links"},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(a, c.name), nullptr) << c.why;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.why;
    }
    // Windows callers may pass a small number in place of the name pointer. It has to be
    // recognised as an ordinal before anything reads it as a string.
    EXPECT_EQ(GetProcAddress(a, reinterpret_cast<LPCSTR>(1)), nullptr) << "no exports by ordinal";
    FreeLibrary(a);
}

TEST_F(ModuleTest, LoadFailuresSetTheLastError) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"qtnosuchmodule"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A full path without a file gives the same error as an unknown bare name, while the UNC path
    // below keeps the error for refused paths.
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u"\\\\server\\share\\qtmoda.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME)) << "UNC paths are refused";

    // A file that is not a module.
    std::filesystem::path dir = std::filesystem::path(RootPath()) / "drive_c" / "Temp";
    std::filesystem::create_directories(dir);
    // The file on disk ends in .so but is loaded below as junk.dll: a Windows .dll name leads to
    // the .so file. Reaching ERROR_BAD_EXE_FORMAT shows that the file was found and then rejected.
    FILE* f = fopen((dir / "junk.so").c_str(), "w");
    fputs("not a module", f);
    fclose(f);
    EXPECT_EQ(LoadLibraryW(u"C:\\Temp\\junk.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

    // An entry point that refuses the attach gets its detach, and the load fails.
    EXPECT_EQ(LoadLibraryW(u"qtmodfail"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(Events(), (std::vector<std::string>{"qtmodfail:attach", "qtmodfail:detach"}));
    // A load that failed at the attach leaves no entry that could be found by name.
    EXPECT_EQ(GetModuleHandleW(u"qtmodfail"), nullptr);
}

TEST_F(ModuleTest, FileNamesAndHandlesByNameAndPath) {
    HMODULE a = LoadLibraryW(u"qtmoda");
    ASSERT_NE(a, nullptr);
    // The file lies outside the system root, in the built folder, yet the module answers a path in
    // System32.
    EXPECT_EQ(FileName(a), u"C:\\Windows\\System32\\qtmoda.dll") << "found on the module path";
    WCHAR small[8];
    SetLastError(0);
    // The result equals the buffer size, which is how a cut name is recognised. Seven characters,
    // "C:\Wind", and the terminator fill the 8 places.
    EXPECT_EQ(GetModuleFileNameW(a, small, 8), 8u) << "a short buffer answers its size";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), u"C:\\Wind") << "cut and terminated";

    // A module in the driver folder, loaded by path in another case.
    Install("qtmoda", "Windows/System32/spool/drivers/x64/3", "QV7TEST.so");
    HMODULE d = LoadLibraryW(u"c:\\windows\\SYSTEM32\\spool\\drivers\\x64\\3\\qv7test.dll");
    ASSERT_NE(d, nullptr) << "last error " << GetLastError();
    EXPECT_NE(d, a) << "another file is another module";
    // The module keeps the spelling it was loaded with, not the one on disk, where the file is
    // QV7TEST.so.
    EXPECT_EQ(FileName(d), u"C:\\windows\\SYSTEM32\\spool\\drivers\\x64\\3\\qv7test.dll");
    // A bare name matches the last part of the path without its ending, although the module was
    // loaded by full path.
    EXPECT_EQ(GetModuleHandleW(u"qv7test"), d);
    EXPECT_EQ(GetModuleHandleW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QV7TEST.DLL"), d);
    EXPECT_EQ(GetModuleHandleW(u"qtmoda.dll"), a);
    auto bumpA = Proc<BumpFn>(a, "QtBump");
    auto bumpD = Proc<BumpFn>(d, "QtBump");
    EXPECT_EQ(bumpA(), 1);
    EXPECT_EQ(bumpD(), 1) << "its own statics";
    FreeLibrary(d);
    EXPECT_EQ(GetModuleHandleW(u"qv7test"), nullptr);

    // Loading by the Windows path the module answers finds the same module.
    HMODULE again = LoadLibraryW(FileName(a).c_str());
    // The answered path can be passed back in and adds a reference to the loaded module, which is
    // why two frees follow.
    EXPECT_EQ(again, a);
    FreeLibrary(again);
    FreeLibrary(a);
}

TEST_F(ModuleTest, TheCopyInSystem32ComesBeforeTheModulePath) {
    Install("qtmodb", "Windows/System32", "qtmoda.so");  // qtmodb's code under qtmoda's name
    HMODULE h = LoadLibraryW(u"qtmoda");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetProcAddress(h, "QtSelf"), nullptr) << "qtmodb was loaded, it has no QtSelf";
    // The event carries the name compiled into the code, not the file's name, and so shows which
    // file was used.
    EXPECT_EQ(Events(), (std::vector<std::string>{"qtmodb:attach"}));
    FreeLibrary(h);
}

TEST_F(ModuleTest, AnEntryPointMayLoadItsOwnFileAgain) {
    // Tells qtmoda's entry point to load its own file during the attach.
    setenv("QT_SELFLOAD", "1", 1);
    HMODULE h = LoadLibraryW(u"qtmoda");
    ASSERT_NE(h, nullptr);
    // The inner load has to find the module while its attach is still running. Otherwise the entry
    // point would be called again, and the list below would hold more than one attach.
    EXPECT_EQ(QuillModuleLoadCount(h), 2u) << "the attach added a reference of its own";
    EXPECT_EQ(Events(), (std::vector<std::string>{"qtmoda:attach"}));
    FreeLibrary(h);
    EXPECT_EQ(GetModuleHandleW(u"qtmoda"), h) << "still loaded";
    // The second free balances the load made by the entry point.
    FreeLibrary(h);
    EXPECT_EQ(GetModuleHandleW(u"qtmoda"), nullptr);
}

TEST_F(ModuleTest, DataFileLoadsRunNoEntryPoint) {
    // Opens the module for its resources alone, so its code gets neither an attach nor a detach.
    HMODULE h = LoadLibraryExW(u"qtmoda", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(Events().empty()) << "no attach for a data file";
    EXPECT_NE(FindResourceW(h, MAKEINTRESOURCEW(501), RT_DIALOG), nullptr) << "its resources are there";
    FreeLibrary(h);
    EXPECT_TRUE(Events().empty()) << "and no detach";
}

TEST_F(ModuleTest, SystemModulesAnswerThePlatformsFunctionsAndTestsCanWithholdOne) {
    static int calls = 0;
    // The static keeps its value if the test runs again in the same process.
    calls = 0;
    struct Probe {
        // A static member of a local struct gives a plain function pointer. It cannot use
        // automatic locals, which is why calls is static.
        static INT_PTR Run() { return ++calls; }
    };
    // Adds an export to a system module, one that is provided by the platform and not read from a
    // file.
    QuillRegisterSystemModule(u"compstui.dll", {{"QtProbe", reinterpret_cast<FARPROC>(&Probe::Run)}});

    HMODULE h = LoadLibraryW(u"compstui.dll");
    ASSERT_NE(h, nullptr) << "a system module needs no file";
    EXPECT_EQ(LoadLibraryA("COMPSTUI"), h);
    // The name decides, in any case and with or without folder and ending, so no file has to exist
    // at this path.
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\CompStui.dll"), h);
    EXPECT_EQ(FileName(h), u"C:\\Windows\\System32\\compstui.dll");
    EXPECT_EQ(GetModuleHandleW(u"compstui"), h);
    // Not all system modules end in .dll: hhctrl.ocx is found under its own ending.
    for (const char16_t* other : {u"Kernel32.dll", u"spoolss.dll", u"hhctrl.ocx"})
        EXPECT_NE(LoadLibraryW(other), nullptr) << Narrow(other);

    FARPROC probe = GetProcAddress(h, "QtProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(), 1);

    // Lets a test act as if the system lacked a function. The module stays loaded, and the name
    // matches without case or ending.
    QuillWithholdExport(u"COMPSTUI", "QtProbe");
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "QtProbe"), nullptr) << "withheld";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(h, "NotRegistered"), nullptr);

    // A new root brings every export back.
    std::string other = RootPath() + "/other";
    QuillSetSystemRoot(other.c_str());
    // The handle from before the change of root is still valid, and the lookup gives the same
    // function as at the start.
    EXPECT_EQ(GetProcAddress(h, "QtProbe"), probe);
    QuillSetSystemRoot(RootPath().c_str());

    QuillWithholdExport(u"compstui.dll", "QtProbe");
    // Undoes the withholding without a change of root.
    QuillRestoreExports();
    EXPECT_EQ(GetProcAddress(h, "QtProbe"), probe);
    EXPECT_TRUE(FreeLibrary(h));
    // FreeLibrary reports success for a system module but does not unload it, so handles to it
    // stay usable.
    EXPECT_EQ(GetModuleHandleW(u"compstui.dll"), h) << "system modules stay loaded";
}

TEST_F(ModuleTest, TheExecutableIsTheNullModule) {
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    std::u16string name = FileName(nullptr);
    // rfind with start position 0 can match at index 0 alone, so this asks whether the name begins
    // with C:\.
    EXPECT_EQ(name.rfind(u"C:\\", 0), 0u) << Narrow(name);
    EXPECT_EQ(name.substr(name.size() - 4), u".exe") << Narrow(name);

    QuillSetProcessImageName(u"C:\\Program Files\\Office\\WINWORD.EXE");
    EXPECT_EQ(FileName(nullptr), u"C:\\Program Files\\Office\\WINWORD.EXE");
    // The override also changes the name under which the executable is found, again without regard
    // to case.
    EXPECT_EQ(GetModuleHandleW(u"winword.exe"), GetModuleHandleW(nullptr));
    // Null brings the default name back, which the next check compares with the one read before.
    QuillSetProcessImageName(nullptr);
    EXPECT_EQ(FileName(nullptr), name);
}

TEST_F(ModuleTest, DisableThreadLibraryCallsChecksItsHandle) {
    HMODULE h = LoadLibraryW(u"qtmoda");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(DisableThreadLibraryCalls(h));
    int notAModule = 0;
    // The address of a local variable is a valid pointer but was never handed out as a module. The
    // call has to compare it with the known handles instead of reading through it.
    EXPECT_FALSE(DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    FreeLibrary(h);
}

TEST_F(ModuleTest, AFreedHandleNamesNoOtherModuleAndReloadsReuseTheFilesRecord) {
    HMODULE a = LoadLibraryW(u"qtmoda");
    ASSERT_NE(a, nullptr);
    // From here on a is a stale value, kept to see whether it is handed out again.
    EXPECT_TRUE(FreeLibrary(a));
    // Load and free qtmodb many times: each cycle must reuse qtmodb's one
    // record, never take qtmoda's, and never grow the table.
    HMODULE firstB = nullptr;
    for (int i = 0; i < 50; ++i) {
        HMODULE b = LoadLibraryW(u"qtmodb");
        ASSERT_NE(b, nullptr) << "cycle " << i;
        // Were the freed handle given to another file, code still holding a would silently act on
        // the wrong module.
        EXPECT_NE(b, a) << "cycle " << i << ": qtmodb got the freed handle of qtmoda";
        if (!firstB) firstB = b;
        EXPECT_EQ(b, firstB) << "cycle " << i << ": a reload of the same file got a new record";
        EXPECT_TRUE(FreeLibrary(b));
    }
    // Still refused after fifty loads of the other module.
    EXPECT_FALSE(FreeLibrary(a)) << "a stale handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HMODULE again = LoadLibraryW(u"qtmoda");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, a) << "qtmoda's file reloaded under its old handle";
    auto bump = Proc<BumpFn>(again, "QtBump");
    ASSERT_NE(bump, nullptr);
    // The old handle comes back, but the counter starts at 1 again, so the module was really
    // unloaded in between.
    EXPECT_EQ(bump(), 1) << "the reloaded module starts with fresh statics";
    EXPECT_TRUE(FreeLibrary(again));
}
