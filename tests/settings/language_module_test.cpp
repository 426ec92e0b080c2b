// The language-resource module: the user-interface language that picks J or
// E, loading the module beside the driver, and its key strings, which must
// equal the names the model data files give their slots and devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "kernel/paths.h"
#include "language_module.h"
#include "model_printer_fixture.h"

namespace {

// Checks which language the driver's interface picks and whether the matching resource module can
// be loaded and read. SetLocale writes the registry value that decides GetUiLanguage's answer,
// InstallModule puts a built module in the driver folder, and PrinterWithDriver supplies the
// handle from which LoadLanguageDll finds that folder. The modules must therefore be in place
// before the load, and the locale must be set before it too. The later tests read key strings out
// of the modules by id and hold them against a fixed table and against the names in the built
// model files.
class LanguageTest : public ModelPrinterTest {
protected:
    // A null text creates the key but writes no value, so it gives the state "key without the
    // value" only while no earlier call has written one. A failed ASSERT here leaves this helper,
    // not the test that called it.
    void SetLocale(const char16_t* text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (text) {
            // The size is in bytes and counts the terminating null: "411" is (3 + 1) * 2 = 8
            // bytes.
            ASSERT_EQ(RegSetValueExW(key, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>((std::u16string(text).size() + 1) * 2)),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    // Copies a built module into the driver folder, as the installer does.
    void InstallModule(const char* name) {
        std::string posix;
        // The copy below works on host paths, so the Windows folder name has to be mapped first.
        ASSERT_TRUE(QuillMapWindowsPath(kDriverFolder, &posix));
        std::filesystem::copy_file(BuiltModulesDir() + "/" + name, posix + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    HANDLE PrinterWithDriver(const char16_t* driverPath = u"qv7TK4d.dll") {
        // The order follows the references: the driver names the model file, and the printer names
        // the driver.
        PutFile(InDriverFolder(u"QVK4A40.QMD"), ModelFileBytes(u"*Version 4\r\n"));
        InstallDriver(u"Lang Driver", u"QVK4A40.QMD", driverPath);
        return InstallPrinter(u"Lang", u"Lang Driver");
    }
};

TEST_F(LanguageTest, UiLanguageFromTheLocaleValue) {
    // Must run before the first SetLocale, which creates the key.
    EXPECT_EQ(GetUiLanguage(), 1041) << "no key";
    SetLocale(nullptr);
    EXPECT_EQ(GetUiLanguage(), 1041) << "key without the value";
    // The text is a hexadecimal language id: 0x411 is 1041 and 0x409 is 1033, with or without
    // leading zeros. Any other value tried here gives 1033, be it a different language such as
    // 0x40C, an empty text or no number at all. That differs from an absent value, which gives
    // 1041.
    const struct {
        const char16_t* text;
        LANGID lang;
    } cases[] = {
        {u"00000411", 1041}, {u"411", 1041}, {u"00000409", 1033}, {u"409", 1033}, {u"0000040C", 1033},
        {u"", 1033}, {u"zz", 1033},
    };
    for (const auto& c : cases) {
        SetLocale(c.text);
        EXPECT_EQ(GetUiLanguage(), c.lang) << "Locale \"" << U8(c.text) << "\"";
    }
}

TEST_F(LanguageTest, LoadsTheModuleOfTheUserLanguage) {
    InstallModule("qv7TK4J.so");
    InstallModule("qv7TK4E.so");
    HANDLE h = PrinterWithDriver();
    WCHAR text[64];

    // No Locale value has been written yet, so the 1041 default selects the J module.
    HMODULE j = LoadLanguageDll(h);
    ASSERT_NE(j, nullptr) << "qv7TK4J beside the driver";
    ASSERT_GT(LoadStringW(j, 307, text, 64), 0);
    EXPECT_EQ(Str(text), u"手差しトレイ");
    FreeLanguageDll(j);

    // Both modules are still installed, so getting the E strings now is due to the locale and not
    // to a missing J module.
    SetLocale(u"00000409");
    HMODULE e = LoadLanguageDll(h);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(LoadStringW(e, 307, text, 64), 0);
    EXPECT_EQ(Str(text), u"Bypass Tray");
    FreeLanguageDll(e);
}

TEST_F(LanguageTest, MissingModuleGivesNone) {
    HANDLE h = PrinterWithDriver();
    // The printer and its driver are valid here; just the module is absent from the folder.
    EXPECT_EQ(LoadLanguageDll(h), nullptr);
    EXPECT_EQ(LoadLanguageDll(nullptr), nullptr);
    FreeLanguageDll(nullptr);
}

// The key strings by id, as the slot table of the devmode names them.
TEST_F(LanguageTest, KeyStringsOfBothModules) {
    const struct {
        UINT id;
        const char16_t* text;
    } keys[] = {
        {IDS_KEY_AUTO, u"AutoSelect"}, {201, u"Feeder1"}, {202, u"Feeder2"}, {203, u"Feeder3"}, {204, u"Feeder4"},
        {205, u"Feeder5"}, {IDS_KEY_MSF, u"MSF"}, {IDS_KEY_MANUAL, u"Manual"}, {IDS_KEY_ENV, u"ENV"},
        {IDS_KEY_DUPLEX, u"Duplex"}, {210, u"Sorter"}, {211, u"Plotter"}, {212, u"NIC"}, {213, u"RCC"},
        {214, u"FIN1"}, {215, u"FIN2"}, {IDS_KEY_LCS, u"LCS"}, {217, u"FUT"}, {218, u"HDD"}, {IDS_KEY_MP, u"MP"},
        {IDS_KEY_GROUPA, u"GroupA"}, {IDS_KEY_GROUPB, u"GroupB"}, {IDS_KEY_INN, u"INN"}, {IDS_KEY_HCS, u"HCS"},
    };
    for (const char* module : {"qv7TK4J.so", "qv7TK4E.so"}) {
        InstallModule(module);
        std::u16string win = InDriverFolder(QuillUtf8ToUtf16(module).c_str());
        // The built file ends in .so but is loaded under its Windows name, so the last three
        // characters are swapped: qv7TK4J.so becomes qv7TK4J.dll.
        win.replace(win.size() - 3, 3, u".dll");
        HMODULE m = LoadLibraryW(win.c_str());
        ASSERT_NE(m, nullptr) << module;
        for (const auto& k : keys) {
            // Zeroed for each id, so a string the module lacks compares as empty instead of
            // repeating the previous one.
            WCHAR text[KEY_STRING_MAX + 1] = {};
            LoadStringW(m, k.id, text, KEY_STRING_MAX + 1);
            EXPECT_EQ(Str(text), k.text) << module << " key string " << k.id;
        }
        FreeLibrary(m);
    }
}

// Every name the model files give an input slot or a device must be a key
// string, or the slot is never filled from the model.
TEST_F(LanguageTest, ModelNamesAreKeyStrings) {
    InstallModule("qv7TK4J.so");
    HANDLE h = PrinterWithDriver();
    HMODULE j = LoadLanguageDll(h);
    ASSERT_NE(j, nullptr);
    std::set<std::u16string> keys;
    // Ids in the range that have no string return 0 and are left out, so gaps in the numbering do
    // no harm.
    for (UINT id = IDS_KEY_FIRST; id <= IDS_KEY_LAST; id++) {
        WCHAR text[KEY_STRING_MAX + 1] = {};
        if (LoadStringW(j, id, text, KEY_STRING_MAX + 1) > 0) keys.insert(text);
    }
    // The set holds copies of the strings, so the module can go before the names are compared.
    FreeLanguageDll(j);
    for (const char* file : {"QVK4A20.QMD", "QVK4A40.QMD", "QVK4A60.QMD", "QVK4V3.QMD"}) {
        std::ifstream f(std::string(QUILL_BINARY_DIR) + "/models/" + file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ModelPtr m(CompileModelBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(m) << file;
        for (MODELTABLE t : {MT_INPUTSLOT, MT_INPUTDEVICE, MT_OPTIONDEVICE}) {
            for (DWORD i = 0; i < ModelTableCount(m.get(), t); i++) {
                std::u16string name = Str(ModelString(m.get(), GetModelWord(m.get(), t, i)->offName));
                EXPECT_TRUE(keys.count(name)) << file << ": '" << U8(name) << "' is no key string";
            }
        }
    }
}

}  // namespace
