// The installed-printer fixture of the devmode, resolver and overlay tests.
#include "devmode_printer_fixture.h"

#include <quillctl/spooler.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kernel/paths.h"
#include "kernel/text.h"
#include "printer_install.h"

namespace fs = std::filesystem;

// Sets up a printer under the test's own root folder and gives tests helpers to change and query
// it through the spooler calls. InstallFixtureModel edits a text fixture, fills in its key strings
// and writes it as UTF-16, then hands it to InstallPrinter; InstallModel hands over a built model
// file directly. InstallPrinter copies the files, opens the printer and loads its model data,
// leaving m_hPrinter and m_pModel for the other helpers, so an install has to come before them.
// TearDown gives both back.
std::string Utf8(const char16_t* s) {
    std::string out;
    for (; s != nullptr && *s; ++s) {
        char32_t c = *s;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // From 0x800 on a unit takes three bytes of 4, 6 and 6 bits: 0x9577 becomes E9 95 B7.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string DevmodePrinterTest::DriverDirW() { return TestDriverDirW(); }

std::string DevmodePrinterTest::DriverDir() { return QuillDriveRoot() + "/Windows/System32/spool/drivers/x64/3"; }

void DevmodePrinterTest::TearDown() {
    // Either member can still be null when an install failed halfway or never ran. The model data
    // is released before its cache is freed, and the base class cleans up last.
    if (m_pModel != nullptr) {
        ReleaseModelData(m_pModel);
        m_pModel = nullptr;
    }
    FreeModelDataCache();
    if (m_hPrinter != nullptr) {
        ClosePrinter(m_hPrinter);
        m_hPrinter = nullptr;
    }
    SystemRootTest::TearDown();
}

::testing::AssertionResult DevmodePrinterTest::InstallPrinter(const std::string& modelPath,
                                                              const std::u16string& dataFileName,
                                                              const std::u16string& printerName) {
    const std::string dir = DriverDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return ::testing::AssertionFailure() << "cannot make the driver folder " << dir;
    }
    // The error_code form reports a failed copy as a failed assertion with the path, where the
    // other form would throw. Overwriting allows a second install in the same test.
    fs::copy_file(modelPath, dir + "/" + Utf8(dataFileName.c_str()), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return ::testing::AssertionFailure() << "cannot copy the model data file " << modelPath;
    }
    // The language modules sit beside the rendering module; the driver modules
    // themselves are only named here, so a placeholder does when they are not built.
    // The interface module is a placeholder unless a test asks for the built
    // one: its printer events write printer data and forms that most of these
    // tests set up themselves.
    for (const char* module : {"qv7TK4J.so", "qv7TK4E.so", "qv7TK4d.so", "qv7TK4u.so"}) {
        const std::string built = BuiltModulesDir() + "/" + module;
        const std::string target = dir + "/" + module;
        // Index 6 is the letter after "qv7TK4", which tells the four modules apart. The 'u' module
        // is copied only when m_bRealInterfaceModule is set, even if it has been built.
        if (fs::exists(built) && (module[6] != 'u' || m_bRealInterfaceModule)) {
            fs::copy_file(built, target, fs::copy_options::overwrite_existing, ec);
        } else if (module[6] == 'd' || module[6] == 'u') {
            std::ofstream(target).put('\0');
        }
    }

    ::testing::AssertionResult installed = InstallTestPrinter(dataFileName, printerName, &m_hPrinter);
    if (!installed) {
        return installed;
    }
    // The cache has to exist before model data is acquired, and acquiring needs the handle that
    // InstallTestPrinter has just filled in.
    InitModelDataCache();
    m_pModel = AcquireModelData(m_hPrinter);
    if (m_pModel == nullptr) {
        return ::testing::AssertionFailure() << "no model data from " << modelPath;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DevmodePrinterTest::InstallModel(const std::string& model) {
    // "K4A40" gives the file QVK4A40.QMD and the printer name "ZEV Quillstream K4A40 QRIX".
    // Widening character by character is enough for such ASCII names.
    const std::string file = "QV" + model + ".QMD";
    std::u16string wide(file.begin(), file.end());
    return InstallPrinter(std::string(QUILL_BINARY_DIR) + "/models/" + file, wide,
                          u"ZEV Quillstream " + std::u16string(model.begin(), model.end()) + u" QRIX");
}

// "{NNN}" in a fixture stands for the language module's string NNN, so the
// fixture's slot and device names are the key strings whatever their texts.
static bool SubstituteKeyStrings(std::u16string* text, std::string* error) {
    const std::string module = BuiltModulesDir() + "/qv7TK4J.so";
    // A fixture without braces needs no strings, so it passes even when the language module is not
    // built.
    if (text->find(u'{') == std::u16string::npos) {
        return true;
    }
    if (!fs::exists(module)) {
        *error = "the language module " + module + " is not built";
        return false;
    }
    // Loaded from the driver folder, where the fixture copied it.
    std::u16string path = DevmodePrinterTest::DriverDirW() + u"\\qv7TK4J.dll";
    HMODULE hLang = LoadLibraryW(path.c_str());
    if (hLang == nullptr) {
        *error = "LoadLibraryW of the language module failed";
        return false;
    }
    size_t open = 0;
    while ((open = text->find(u'{', open)) != std::u16string::npos) {
        size_t close = text->find(u'}', open);
        // A brace that is never closed ends the search, and the rest of the text stays as it is.
        if (close == std::u16string::npos) {
            break;
        }
        UINT id = 0;
        // Starts out false for an empty "{}", and one non-digit makes it false for good. The id is
        // then meaningless, but it is not used.
        bool digits = close > open + 1;
        for (size_t i = open + 1; i < close; ++i) {
            const char16_t c = (*text)[i];
            digits = digits && c >= u'0' && c <= u'9';
            id = id * 10 + static_cast<UINT>(c - u'0');
        }
        if (!digits) {
            // Braces around something other than a number belong to the fixture's own text, so
            // they are kept and the search goes on from the closing one.
            open = close;
            continue;
        }
        WCHAR buf[80] = {};
        // LoadStringW returns the number of characters copied, and 0 when there is no such string.
        if (LoadStringW(hLang, id, buf, 80) <= 0) {
            *error = "no string " + std::to_string(id) + " in the language module";
            FreeLibrary(hLang);
            return false;
        }
        // Both braces go too: with open at 10 and close at 14, five characters are replaced. The
        // search then resumes at the start of the inserted text.
        text->replace(open, close - open + 1, buf);
    }
    FreeLibrary(hLang);
    return true;
}

::testing::AssertionResult DevmodePrinterTest::InstallFixtureModel(
    const std::string& fixture, const std::vector<std::pair<std::string, std::string>>& edits) {
    std::ifstream in(SourcePath("tests/settings/fixtures/devmode/" + fixture), std::ios::binary);
    if (!in) {
        return ::testing::AssertionFailure() << "no fixture " << fixture;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& edit : edits) {
        // Edits run in order on the UTF-8 text, each on the first match only, so a later edit sees
        // the result of an earlier one. A text that is not found is an error; otherwise the test
        // would run on an unedited fixture.
        const size_t at = text.find(edit.first);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << fixture << " has no '" << edit.first << "' to edit";
        }
        text.replace(at, edit.first.size(), edit.second);
    }
    std::u16string wide = QuillUtf8ToUtf16(text);
    std::error_code ec;
    fs::create_directories(DriverDir(), ec);
    // InstallPrinter copies this module as well, but only later, and SubstituteKeyStrings already
    // loads it from the driver folder.
    fs::copy_file(BuiltModulesDir() + "/qv7TK4J.so", DriverDir() + "/qv7TK4J.so", fs::copy_options::overwrite_existing,
                  ec);
    std::string error;
    if (!SubstituteKeyStrings(&wide, &error)) {
        return ::testing::AssertionFailure() << fixture << ": " << error;
    }
    // The byte order mark for little-endian UTF-16; the loop then writes the low byte of each unit
    // first, so 'A' becomes 41 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const std::string staged = RootPath() + "/" + fixture + ".qmd";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before InstallPrinter copies it.
    std::ofstream(staged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return InstallPrinter(staged, u"QVTEST.QMD");
}

::testing::AssertionResult DevmodePrinterTest::SetPrinterDevmode(const DEVMODEW* pdm) {
    DWORD cbNeeded = 0;
    // This first call has no buffer and only asks for the size needed; the second one fetches the
    // data and is checked.
    GetPrinterW(m_hPrinter, 2, nullptr, 0, &cbNeeded);
    std::vector<BYTE> buf(cbNeeded);
    if (!GetPrinterW(m_hPrinter, 2, buf.data(), cbNeeded, &cbNeeded)) {
        return ::testing::AssertionFailure() << "GetPrinterW failed, error " << GetLastError();
    }
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    // Only the devmode pointer changes, so the printer's other settings are written back as they
    // were read. It points at the caller's record, which has to stay alive until SetPrinterW
    // returns.
    pi->pDevMode = const_cast<DEVMODEW*>(pdm);
    if (!SetPrinterW(m_hPrinter, 2, buf.data(), 0)) {
        return ::testing::AssertionFailure() << "SetPrinterW failed, error " << GetLastError();
    }
    return ::testing::AssertionSuccess();
}

DWORD DevmodePrinterTest::AddSpoolerForm(const std::u16string& name, LONG width, LONG length) {
    // pName is not const, so it needs a writable copy, which must outlive the AddFormW call.
    std::u16string n = name;
    FORM_INFO_1W form = {};
    form.Flags = FORM_USER;
    form.pName = n.data();
    form.Size = {width, length};
    form.ImageableArea = {0, 0, width, length};
    // EXPECT is used because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(AddFormW(m_hPrinter, 1, reinterpret_cast<LPBYTE>(&form))) << "AddFormW " << Utf8(name.c_str());
    return FormPosition(name);
}

DWORD DevmodePrinterTest::FormPosition(const std::u16string& name) {
    DWORD cbNeeded = 0, cForms = 0;
    EnumFormsW(m_hPrinter, 1, nullptr, 0, &cbNeeded, &cForms);
    std::vector<BYTE> buf(cbNeeded);
    if (!EnumFormsW(m_hPrinter, 1, buf.data(), cbNeeded, &cbNeeded, &cForms)) {
        // A failed listing gives the same 0 as a missing form, which cannot be mistaken for a
        // position because those start at 1.
        return 0;
    }
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < cForms; ++i) {
        // The comparison is exact, including case, and the first match wins. A form at index 8
        // gives 9, the number that dmPaperSize holds.
        if (forms[i].pName != nullptr && name == forms[i].pName) {
            return i + 1;
        }
    }
    return 0;
}

::testing::AssertionResult DevmodePrinterTest::PutPrinterData(const std::u16string& name, DWORD type, const void* data,
                                                              DWORD cb) {
    std::u16string n = name;
    // SetPrinterDataW returns its error code directly, so GetLastError is not consulted here.
    DWORD err = SetPrinterDataW(m_hPrinter, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), cb);
    if (err != ERROR_SUCCESS) {
        return ::testing::AssertionFailure() << "SetPrinterDataW " << Utf8(name.c_str()) << " error " << err;
    }
    return ::testing::AssertionSuccess();
}

DRVDEVMODE DevmodePrinterTest::Defaults() {
    // The record is not cleared first, so what a test reads from it has to come from
    // SetDefaultDevmode.
    DRVDEVMODE dm;
    SetDefaultDevmode(&dm, m_hPrinter, m_pModel);
    return dm;
}
