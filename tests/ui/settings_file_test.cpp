// Settings export and import: a file exported from one printer and imported
// on another printer of the same model gives the same settings; the export
// dialog's checks; damaged, truncated and foreign files are refused with
// their message and change nothing (neither the sheet nor the spooler's forms).
#include <quillctl/paths.h>
#include <quillctl/shell.h>
#include <quillctl/user.h>
#include <shlobj.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "settings_file.h"
#include "sheet_state.h"
#include "sheet_fixture.h"

namespace {

// AddSecondPrinter copies this into a string of its own, because the printer structure wants a
// pointer to writable text.
constexpr char16_t kSecondPrinter[] = u"Second Quillstream";

// Stays empty with type 0 when no box was shown, so a comparison with an expected message then
// fails.
struct LastBox {
    std::u16string text;
    UINT type = 0;
};

LastBox LastMessageBox() {
    LastBox b;
    // Boxes are numbered from 0 in the order shown, so the newest is at the count less one.
    const int n = QuillUserMessageBoxCount();
    char16_t text[600] = {};
    char16_t caption[80] = {};
    if (n > 0 && QuillUserMessageBoxInfo(n - 1, text, 600, caption, 80, &b.type)) {
        b.text = text;
    }
    return b;
}

std::vector<BYTE> ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file; callers check
    // the size where that matters.
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
    // An existing file is cut to nothing first, so no old bytes remain behind shorter content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> Utf16Bytes(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) {
        // Low byte first, as the export stores its text: 'A' becomes 41 00.
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    // The terminator is part of the pattern, so a search finds a complete tag. It also matches
    // sizeof on a u"" literal, which counts the terminator: tag position plus sizeof is the first
    // byte of the chunk's content.
    out.push_back(0);
    out.push_back(0);
    return out;
}

size_t Find(const std::vector<BYTE>& hay, const std::vector<BYTE>& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    // Gives a byte offset. Adding to the not-found value would wrap around, so a search that may
    // fail needs a check before its result is used.
    return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

// Clears an edit and types the text, as a person would.
void Retype(HWND hEdit, const char16_t* text) {
    // The click gives the edit the focus; End and then Shift+Home select the whole line for
    // Delete. An empty text therefore leaves the field empty.
    QuillUserClick(hEdit);
    QuillUserKey(VK_END, 0);
    QuillUserKey(VK_HOME, QUILL_SHIFT);
    QuillUserKey(VK_DELETE, 0);
    QuillUserType(text);
}

// Export and Import queue the person's answers first and then start the blocking dialog on the
// sheet's context. Tests compare the last message box, the file's bytes and the sheet's working
// settings afterwards.
class SettingsFileTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // A failed ASSERT in the base class returns from that SetUp only, so without this check
        // the code below would run on a half-made fixture.
        if (HasFatalFailure()) return;
        WCHAR szDocs[MAX_PATH] = {};
        // The user's documents folder exists, as on any machine.
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, szDocs, CSIDL_PERSONAL, TRUE));
        ASSERT_TRUE(GetSpecialFolderPath(nullptr, CSIDL_PERSONAL, szDocs, MAX_PATH));
        m_docs = szDocs;
        m_exportPath = m_docs + u"\\normal.dat";
    }

    void TearDown() override {
        // Tests that add no second printer pass null here. The sheet goes before the printer
        // handle it was made on.
        FreeSheetState(m_pOtherSheet);
        if (m_hOther != nullptr) {
            ClosePrinter(m_hOther);
        }
        SheetTest::TearDown();
    }

    std::string Posix(const std::u16string& windowsPath) {
        std::string posix;
        // A path that cannot be mapped is reported, but the test goes on with an empty string.
        EXPECT_TRUE(QuillMapWindowsPath(windowsPath.c_str(), &posix, true)) << Utf8(windowsPath.c_str());
        return posix;
    }

    std::u16string Text(UINT id) {
        WCHAR sz[512] = {};
        // Read from the module of the sheet's own language, so the expected message follows the
        // locale in which the sheet was made.
        LoadStringW(m_pSheet->hLanguage, id, sz, 512);
        return sz;
    }

    // The export dialog run by a person: the folder and file name typed, OK
    // pressed and every message box answered with the button given.
    INT_PTR Export(const std::u16string& folder, const std::u16string& name, int answer = IDOK,
                   bool cancelAfter = false) {
        QuillUserWhenModal([=](HWND hDlg) {
            Retype(GetDlgItem(hDlg, IDC_EXPORT_FOLDER), folder.c_str());
            Retype(GetDlgItem(hDlg, IDC_EXPORT_FILENAME), name.c_str());
            // The box comes up inside the click on OK, so its answer must be waiting by then.
            QuillUserAnswerMessageBox(answer);
            if (cancelAfter) {
                // A refused export leaves the dialog open. Its Cancel has to be queued before OK
                // is clicked, or nothing would end the dialog and the test would hang.
                QuillUserWhenModal([](HWND h) { QuillUserClick(QuillUserFind(h, u"Button", IDCANCEL, nullptr)); });
            }
            QuillUserClick(QuillUserFind(hDlg, u"Button", IDOK, nullptr));
        });
        // Blocks until the dialog ends: 1 after an export, 0 after Cancel.
        return DialogBoxParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(IDD_EXPORT_SETTINGS), nullptr,
                               ExportSettingsDlgProc, reinterpret_cast<LPARAM>(&m_ctx));
    }

    // A second printer of the same model with its own sheet.
    void AddSecondPrinter() {
        DWORD cb = 0;
        // The first call has no buffer and fails on purpose; it just reports the size needed.
        GetPrinterW(m_hPrinter, 2, nullptr, 0, &cb);
        std::vector<BYTE> buf(cb);
        ASSERT_TRUE(GetPrinterW(m_hPrinter, 2, buf.data(), cb, &cb));
        // A shallow copy: the driver, port and other names still point into buf, which must live
        // until AddPrinterW has returned.
        PRINTER_INFO_2W pi = *reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
        std::u16string name = kSecondPrinter;
        pi.pPrinterName = name.data();
        // Without this the new printer would be given the first one's default settings.
        pi.pDevMode = nullptr;
        HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        ASSERT_NE(hAdded, nullptr) << GetLastError();
        ClosePrinter(hAdded);
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_hOther, &all));
        // Made on the second printer's handle, so it starts from that printer's data and not from
        // the first sheet's edits.
        m_pOtherSheet = CreateSheetState(m_hOther, nullptr);
        ASSERT_NE(m_pOtherSheet, nullptr);
        m_otherCtx.pSheet = m_pOtherSheet;
    }

    // An import on the sheet of the context: the file chosen, the message answered.
    BOOL Import(PAGECONTEXT* pCtx, const std::u16string& path) {
        // Both answers are queued before the import starts, as the file dialog and the message box
        // run inside that one call.
        QuillUserAnswerFileDialog(path.c_str());
        QuillUserAnswerMessageBox(IDOK);
        return ImportSettingsFile(pCtx, nullptr);
    }

    DWORD FormCount() {
        DWORD c = 0;
        PFORM_INFO_1W p = EnumSpoolerForms(m_hPrinter, &c);
        // The list belongs to the caller and is freed with GlobalFree; here the count alone is
        // wanted.
        if (p != nullptr) GlobalFree(p);
        return c;
    }

    // Null until AddSecondPrinter has run, which TearDown relies on.
    SHEETSTATE* m_pOtherSheet = nullptr;
    HANDLE m_hOther = nullptr;
    PAGECONTEXT m_otherCtx = {};
    std::u16string m_docs;
    std::u16string m_exportPath;
};

TEST_F(SettingsFileTest, ExportThenImportOnAnotherPrinterOfTheModelGivesTheSameSettings) {
    // A reference into the sheet, so the edits below are what the export sees.
    DRVDEVMODE& dm = m_pSheet->dmWorking;
    dm.dm.dmCopies = 3;
    dm.ext.dwFeatures |= DXF_TONERSAVE | DXF_COLLATE;
    // A personal field, set so that its absence from the file can be shown.
    memcpy(dm.ext.szHoldJobName, u"quarterly", sizeof u"quarterly");

    ASSERT_EQ(Export(m_docs, u"normal.dat"), 1);
    EXPECT_EQ(LastMessageBox().text, Text(IDS_EXPORT_DONE));
    const std::vector<BYTE> file = ReadBytes(Posix(m_exportPath));
    ASSERT_FALSE(file.empty());

    // The chunks in order; the driver name is the model's; the personal
    // fields are left out.
    std::vector<size_t> at;
    for (const char16_t* tag :
         {u"<Driver Name>", u"<Current DEVMODE>", u"<Paper Table>", u"<TT Table>", u"<Paper Name>", u"<Paper ID>"}) {
        // Offsets are collected in the expected order, so a sorted list proves the order of the
        // chunks.
        at.push_back(Find(file, Utf16Bytes(tag)));
        ASSERT_NE(at.back(), std::string::npos) << Utf8(tag);
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(at[0], 0u);
    std::vector<BYTE> name = Utf16Bytes(u"ZEV Quillstream K4A40 QRIX");
    // The name field is 64 bytes, filled up with zeros. This name has 26 characters, 54 bytes with
    // its terminator, so 10 zero bytes follow and are compared as well.
    name.resize(64);
    // 28 is the length of the first tag: 13 characters and a terminator at two bytes each.
    EXPECT_TRUE(std::equal(name.begin(), name.end(), file.begin() + 28));
    const size_t devmodeAt = at[1] + sizeof u"<Current DEVMODE>";
    const DRVDEVMODE* pFiled = reinterpret_cast<const DRVDEVMODE*>(file.data() + devmodeAt);
    EXPECT_EQ(pFiled->dm.dmCopies, 3);
    EXPECT_EQ(pFiled->ext.szHoldJobName[0], 0) << "held-job name left out";
    EXPECT_EQ(pFiled->ext.szUserName[0], 0) << "user name left out";
    // The sheet does have a user name, so the empty one in the file was left out by the export and
    // was not empty from the start.
    EXPECT_NE(dm.ext.szUserName[0], 0);
    const std::vector<BYTE> paperTable = PrinterData(u"TBL_OutPaperTable");
    // The table is filed byte for byte as it stands in the printer's data.
    EXPECT_TRUE(std::equal(paperTable.begin(), paperTable.end(), file.begin() + at[2] + sizeof u"<Paper Table>"));

    AddSecondPrinter();
    // The two sheets must differ beforehand, or the comparison at the end would prove nothing.
    ASSERT_NE(memcmp(&m_pOtherSheet->dmWorking, &dm, sizeof dm), 0);
    ASSERT_TRUE(Import(&m_otherCtx, m_exportPath));
    EXPECT_EQ(LastMessageBox().text, Text(IDS_IMPORT_DONE));
    DRVDEVMODE expected = dm;
    // The second sheet's own held-job name is empty and an import keeps it, so this field is
    // expected blank and not as in the first sheet.
    memset(expected.ext.szHoldJobName, 0, sizeof expected.ext.szHoldJobName);  // personal: the sheet's own
    EXPECT_EQ(memcmp(&m_pOtherSheet->dmWorking, &expected, sizeof expected), 0);
}

TEST_F(SettingsFileTest, AnImportKeepsTheSheetsOwnPersonalFields) {
    ASSERT_EQ(Export(m_docs, u"normal.dat"), 1);
    DRVDEVMODE& dm = m_pSheet->dmWorking;
    // These are set after the export, so the file cannot contain them; the import goes back to the
    // same sheet and must leave them alone.
    memcpy(dm.ext.szJobUserName, u"bob", sizeof u"bob");
    memcpy(dm.ext.szComputerName, u"BOBS-PC", sizeof u"BOBS-PC");
    memcpy(dm.ext.szSetUserId, u"4711", sizeof u"4711");
    memcpy(dm.ext.szHoldUserId, u"hold", sizeof u"hold");
    const DRVDEVMODE before = dm;
    ASSERT_TRUE(Import(&m_ctx, m_exportPath));
    EXPECT_EQ(std::u16string(dm.ext.szJobUserName), before.ext.szJobUserName);
    EXPECT_EQ(std::u16string(dm.ext.szComputerName), before.ext.szComputerName);
    EXPECT_EQ(std::u16string(dm.ext.szSetUserId), before.ext.szSetUserId);
    EXPECT_EQ(std::u16string(dm.ext.szHoldUserId), before.ext.szHoldUserId);
}

// Damaged and foreign files, each made from a good export.
TEST_F(SettingsFileTest, BadFilesAreRefusedWithTheirMessageAndChangeNothing) {
    ASSERT_EQ(Export(m_docs, u"normal.dat"), 1);
    const std::vector<BYTE> good = ReadBytes(Posix(m_exportPath));
    // Big enough for the cuts and patches below to fall inside the data.
    ASSERT_GT(good.size(), 5000u);
    const size_t devmodeAt = Find(good, Utf16Bytes(u"<Current DEVMODE>")) + sizeof u"<Current DEVMODE>";
    const size_t idsAt = Find(good, Utf16Bytes(u"<Paper ID>")) + sizeof u"<Paper ID>";
    // At least one paper id must follow the last tag, since one case overwrites it and another
    // cuts into it.
    ASSERT_LT(idsAt, good.size()) << "the export lists a form";

    // Each case carries a complete file, changed in one respect, and the message that tells which
    // check refused it.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        UINT idMessage;
    };
    std::vector<Case> cases;
    {
        std::vector<BYTE> b = good;
        // Same length as the real name, so the copy replaces exactly that name and leaves the rest
        // of the file as it was.
        const std::vector<BYTE> other = Utf16Bytes(u"ZEV Quillstream K4A60 QRIX");
        std::copy(other.begin(), other.end(), b.begin() + 28);
        cases.push_back({"another model's file", b, IDS_IMPORT_BADFORMAT});
    }
    {
        std::vector<BYTE> b = good;
        // Flipping bits gives a different id whatever the real one is.
        reinterpret_cast<DRVDEVMODE*>(b.data() + devmodeAt)->ext.dwPrivateId ^= 0x5A5A;
        cases.push_back({"another private id", b, IDS_IMPORT_OTHERMODEL});
    }
    {
        std::vector<BYTE> b = good;
        reinterpret_cast<DRVDEVMODE*>(b.data() + devmodeAt)->dm.dmDriverExtra = 4000;
        cases.push_back({"another private size", b, IDS_IMPORT_OTHERMODEL});
    }
    // The tag is there but its content ends after 1000 bytes, so the length must be checked before
    // the structure is read.
    cases.push_back({"cut inside the devmode", std::vector<BYTE>(good.begin(), good.begin() + devmodeAt + 1000),
                     IDS_IMPORT_BADFORMAT});
    cases.push_back(
        {"cut inside the paper ids", std::vector<BYTE>(good.begin(), good.end() - 1), IDS_IMPORT_BADFORMAT});
    {
        std::vector<BYTE> b = good;
        // One extra id-sized entry that the file's counts do not cover: surplus data is refused
        // just like missing data.
        b.push_back(0);
        b.push_back(0);
        cases.push_back({"longer than its counts", b, IDS_IMPORT_BADFORMAT});
    }
    {
        std::vector<BYTE> b = good;
        // Low byte first, FF 7F reads as 32767.
        b[idsAt] = 0xFF;
        b[idsAt + 1] = 0x7F;  // a form position far beyond the file's form count
        cases.push_back({"a paper id beyond the form count", b, IDS_IMPORT_BADFORMAT});
    }
    {
        std::vector<BYTE> b = good;
        DRVDEVMODE* p = reinterpret_cast<DRVDEVMODE*>(b.data() + devmodeAt);
        // The name has to be new, so that the import would have to add a form. The sizes are in
        // tenths of a millimetre: 32000 is 3.2 metres.
        memcpy(p->dm.dmFormName, u"Huge", sizeof u"Huge");
        p->dm.dmPaperWidth = 32000;
        p->dm.dmPaperLength = 32000;
        cases.push_back({"a new paper no printer takes", b, IDS_IMPORT_BADFORMAT});
    }
    {
        std::vector<BYTE> b = good;
        DRVDEVMODE* p = reinterpret_cast<DRVDEVMODE*>(b.data() + devmodeAt);
        // Each character is overwritten, including the place of the terminator, so reading the
        // name as a plain string would run on past the field.
        for (WCHAR& c : p->dm.dmFormName) c = u'W';  // no terminator
        p->dm.dmPaperWidth = -5;
        cases.push_back({"an unterminated form name of a negative width", b, IDS_IMPORT_BADFORMAT});
    }
    // Without the leading tag the file is answered with the other-model message, not with the
    // bad-format one; the empty file is treated the same way.
    cases.push_back({"not an export file", {'P', 'K', 3, 4, 0, 0}, IDS_IMPORT_OTHERMODEL});
    cases.push_back({"an empty file", {}, IDS_IMPORT_OTHERMODEL});

    // Taken once before the first case and compared after each, so a change is reported for the
    // case that caused it.
    const DRVDEVMODE before = m_pSheet->dmWorking;
    const DWORD forms = FormCount();
    const std::u16string path = m_docs + u"\\bad.dat";
    for (const Case& c : cases) {
        WriteBytes(Posix(path), c.bytes);
        // All cases run on the same sheet, so each refusal must also leave it fit for the next
        // import.
        EXPECT_FALSE(Import(&m_ctx, path)) << c.what;
        const LastBox box = LastMessageBox();
        EXPECT_EQ(box.text, Text(c.idMessage)) << c.what;
        EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION)) << c.what;
        EXPECT_EQ(memcmp(&m_pSheet->dmWorking, &before, sizeof before), 0) << c.what;
        // A form added before a later check refused the file would show up here, even with the
        // sheet unchanged.
        EXPECT_EQ(FormCount(), forms) << c.what;
    }
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(SettingsFileTest, AnImportAddsAMissingPaperAsAFormAndSwitchesTheOverlayOff) {
    ASSERT_EQ(Export(m_docs, u"normal.dat"), 1);
    std::vector<BYTE> b = ReadBytes(Posix(m_exportPath));
    const size_t devmodeAt = Find(b, Utf16Bytes(u"<Current DEVMODE>")) + sizeof u"<Current DEVMODE>";
    // Points into b, so the edits below change the bytes that are written back. The vector must
    // not grow while it is in use.
    DRVDEVMODE* p = reinterpret_cast<DRVDEVMODE*>(b.data() + devmodeAt);
    memcpy(p->dm.dmFormName, u"Poster 300x420", sizeof u"Poster 300x420");
    // Tenths of a millimetre here, thousandths in the spooler's form: 3000 is 300 mm and comes
    // back as 300000.
    p->dm.dmPaperWidth = 3000;
    p->dm.dmPaperLength = 4200;
    p->ext.wOverlayFlags = OVERLAY_ON;
    // This name has one-byte characters, unlike the form name: five letters and the terminator
    // make 6.
    memcpy(p->ext.szOverlayName, "FORM1", 6);
    WriteBytes(Posix(m_exportPath), b);

    // Position 0 means that the form is not there; found forms count from 1, hence the index
    // position - 1 below.
    ASSERT_EQ(FormPosition(u"Poster 300x420"), 0u);
    ASSERT_TRUE(Import(&m_ctx, m_exportPath));
    const DWORD position = FormPosition(u"Poster 300x420");
    ASSERT_NE(position, 0u);
    DWORD c = 0;
    PFORM_INFO_1W forms = EnumSpoolerForms(m_hPrinter, &c);
    ASSERT_NE(forms, nullptr);
    const FORM_INFO_1W& f = forms[position - 1];
    EXPECT_EQ(f.Size.cx, 300000);
    EXPECT_EQ(f.Size.cy, 420000);
    // The new form gets a margin of 5 mm on these edges: left 5000, and bottom 420000 - 5000 =
    // 415000.
    EXPECT_EQ(f.ImageableArea.left, 5000);
    EXPECT_EQ(f.ImageableArea.bottom, 415000);
    GlobalFree(forms);
    const DRVDEVMODE& dm = m_pSheet->dmWorking;
    EXPECT_EQ(dm.ext.wOverlayFlags, 4);
    // The overlay named in the file is dropped together with its switch, so no name from the other
    // printer remains.
    EXPECT_EQ(dm.ext.szOverlayName[0], 0);
    bool listed = false;
    // Reads the sheet's own list, as adding a form to the spooler alone would leave the open sheet
    // without it.
    for (DWORD i = 0; i < m_pSheet->cPapers; ++i) {
        listed = listed || std::u16string(m_pSheet->pszPaperNames[i]) == u"Poster 300x420";
    }
    EXPECT_TRUE(listed) << "the sheet's paper list is built again";
}

TEST_F(SettingsFileTest, TheExportDialogRefusesBadFoldersAndNames) {
    // Each case breaks one rule and keeps the other field good, so the message is tied to that
    // rule. The last name is 250 characters, below MAX_PATH by itself; it is the path joined with
    // the folder that is too long.
    struct Case {
        std::u16string folder, name;
        UINT idMessage;
    } cases[] = {
        {u"", u"normal.dat", IDS_FOLDER_EMPTY},
        {u"Documents", u"normal.dat", IDS_FOLDER_INVALID},
        {u"C:\\Windows\\Temp", u"normal.dat", IDS_FOLDER_IN_WINDOWS},
        {m_docs, u"", IDS_FILENAME_EMPTY},
        {m_docs, u"a:b.dat", IDS_FILENAME_INVALID},
        {m_docs, u" normal.dat", IDS_FILENAME_INVALID},
        {m_docs, std::u16string(250, u'n'), IDS_PATH_TOO_LONG},
    };
    for (const Case& c : cases) {
        // The message is confirmed with OK, the dialog stays open for a correction, and the queued
        // Cancel ends it with 0.
        EXPECT_EQ(Export(c.folder, c.name, IDOK, true), 0) << Utf8(c.name.c_str());
        EXPECT_EQ(LastMessageBox().text, Text(c.idMessage)) << Utf8(c.folder.c_str()) << " " << Utf8(c.name.c_str());
    }
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(SettingsFileTest, ExportingOverAFileAsksAndNoWritesNothing) {
    // Known short content: after No it must be untouched, and after Yes it must have given way to
    // a file of several thousand bytes.
    WriteBytes(Posix(m_exportPath), {'k', 'e', 'e', 'p'});
    const int boxes = QuillUserMessageBoxCount();
    EXPECT_EQ(Export(m_docs, u"normal.dat", IDNO, true), 0);
    // One box more means that No brought neither a success nor a failure message after the
    // question.
    EXPECT_EQ(QuillUserMessageBoxCount(), boxes + 1) << "only the question";
    EXPECT_EQ(LastMessageBox().text, Text(IDS_FILE_EXISTS));
    EXPECT_EQ(ReadBytes(Posix(m_exportPath)), (std::vector<BYTE>{'k', 'e', 'e', 'p'}));

    EXPECT_EQ(Export(m_docs, u"normal.dat", IDYES), 1);
    EXPECT_GT(ReadBytes(Posix(m_exportPath)).size(), 4000u) << "Yes replaces it";
}

TEST_F(SettingsFileTest, APrinterWithoutItsTrueTypeTableCannotExportAndLeavesNoFile) {
    // The export needs this table for one of its chunks, so it must fail although the folder and
    // name are good.
    ASSERT_TRUE(DeleteData(u"TBL_TTSubstTable"));
    EXPECT_EQ(Export(m_docs, u"normal.dat", IDOK, true), 0);
    EXPECT_EQ(LastMessageBox().text, Text(IDS_EXPORT_FAILED));
    // A partly written file would be left where a later import could choose it.
    EXPECT_FALSE(std::ifstream(Posix(m_exportPath)).good());
}

TEST_F(SettingsFileTest, TheExportDialogShowsTheSettingsAndGivesTheTreeBack) {
    // When this variable is set it names the folder that receives the pictures; otherwise they go
    // to the test's own root.
    const char* keep = getenv("QUILL_KEEP_PICTURES");
    const std::string dir = keep != nullptr ? std::string(keep) : RootPath();
    // A marker and not a real window: the dialog uses the context's tree field for its own tree
    // and has to put exactly this value back when it closes.
    HWND hOwnTree = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    for (const char* tag : {"en", "ja"}) {
        // The sheet is made anew after the locale changes, because the dialog is loaded from the
        // module the sheet holds in hLanguage.
        FreeSheetState(m_pSheet);
        SetUiLocale(std::string(tag) == "ja" ? u"411" : u"409");
        m_pSheet = CreateSheetState(m_hPrinter, nullptr);
        ASSERT_NE(m_pSheet, nullptr);
        m_pSheet->dwFlags |= SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DOCUMENT;  // as the document sheet has them
        // Cleared so that nothing of the previous language's pass, such as its image list, carries
        // over.
        m_ctx = PAGECONTEXT{};
        m_ctx.pSheet = m_pSheet;
        m_ctx.hSummaryTree = hOwnTree;  // the tree of the dialog that opens the export
        m_ctx.hSmallImages = ImageList_Create(16, 18, ILC_MASK | ILC_COLOR4, 1, 0);  // as the pages make it
        struct Seen {
            bool hasRoot = false, captured = false;
            std::u16string folder, name;
        } seen;
        QuillUserWhenModal([&](HWND hDlg) {
            HWND hTree = QuillUserFind(hDlg, WC_TREEVIEWW, IDC_SETTINGS_TREE, nullptr);
            seen.hasRoot = hTree != nullptr && TreeView_GetRoot(hTree) != nullptr;
            WCHAR sz[MAX_PATH] = {};
            GetDlgItemTextW(hDlg, IDC_EXPORT_FOLDER, sz, MAX_PATH);
            seen.folder = sz;
            GetDlgItemTextW(hDlg, IDC_EXPORT_FILENAME, sz, MAX_PATH);
            seen.name = sz;
            const std::string png = dir + "/export-" + tag + ".png";
            // Must come before Cancel, while the window still exists.
            seen.captured = QuillUserCapture(hDlg, png.c_str());
            QuillUserClick(QuillUserFind(hDlg, u"Button", IDCANCEL, nullptr));
        });
        EXPECT_EQ(DialogBoxParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(IDD_EXPORT_SETTINGS), nullptr,
                                  ExportSettingsDlgProc, reinterpret_cast<LPARAM>(&m_ctx)),
                  0);
        EXPECT_TRUE(seen.hasRoot) << tag;
        EXPECT_TRUE(seen.captured) << tag;
        EXPECT_EQ(seen.folder, m_docs);
        EXPECT_EQ(seen.name, u"normal.dat");
        EXPECT_EQ(m_ctx.hSummaryTree, hOwnTree) << "the opener's tree comes back";
        ImageList_Destroy(m_ctx.hSmallImages);
        // The test destroyed the list itself, so the context must not keep the dead handle.
        m_ctx.hSmallImages = nullptr;
    }
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(SettingsFileTest, BrowsingChoosesTheFolderAndCancellingKeepsIt) {
    WCHAR szDesktop[MAX_PATH] = {};
    // Created if missing, so that the folder chosen below exists.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, szDesktop, CSIDL_DESKTOPDIRECTORY, TRUE));
    std::u16string chosen, afterCancel;
    QuillUserWhenModal([&](HWND hDlg) {
        // The browser opens inside the click, so its answer is queued first; null below stands for
        // cancelling it.
        QuillUserAnswerFolderBrowser(szDesktop);
        QuillUserClick(GetDlgItem(hDlg, IDC_EXPORT_BROWSE));
        WCHAR sz[MAX_PATH] = {};
        GetDlgItemTextW(hDlg, IDC_EXPORT_FOLDER, sz, MAX_PATH);
        chosen = sz;
        QuillUserAnswerFolderBrowser(nullptr);
        QuillUserClick(GetDlgItem(hDlg, IDC_EXPORT_BROWSE));
        GetDlgItemTextW(hDlg, IDC_EXPORT_FOLDER, sz, MAX_PATH);
        afterCancel = sz;
        QuillUserClick(QuillUserFind(hDlg, u"Button", IDCANCEL, nullptr));
    });
    EXPECT_EQ(DialogBoxParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(IDD_EXPORT_SETTINGS), nullptr,
                              ExportSettingsDlgProc, reinterpret_cast<LPARAM>(&m_ctx)),
              0);
    EXPECT_EQ(chosen, szDesktop);
    // Still the folder chosen before: cancelling must neither clear the field nor bring back the
    // documents folder.
    EXPECT_EQ(afterCancel, szDesktop);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST(SettingsPathChecks, FolderAndFileNames) {
    // Good folders start with a drive letter and colon, or with a server name and a share. Refused
    // are a colon further on, a slash, a doubled backslash inside the path, and a space at either
    // end or just before a backslash. A server without a share is refused, and so is a server name
    // of one letter.
    struct Case {
        const char16_t* path;
        BOOL invalid;
    } folders[] = {
        {u"C:", FALSE},        {u"C:\\Users\\ann", FALSE}, {u"\\\\srv\\share", FALSE}, {u"C:\\a b\\c", FALSE},
        {u"relative", TRUE},   {u"C:\\a/b", TRUE},         {u"C:\\a:b", TRUE},         {u"C:\\a\\\\b", TRUE},
        {u"C:\\a \\b", TRUE},  {u"C:\\ab ", TRUE},         {u" C:\\ab", TRUE},         {u"\\\\s\\share", TRUE},
        {u"\\\\server", TRUE}, {u"C:\\a|b", TRUE},         {u"Cx\\a", TRUE},
    };
    for (const Case& c : folders) {
        EXPECT_EQ(IsInvalidFolderPath(c.path), c.invalid) << Utf8(c.path);
    }
    // Spaces inside a name are fine, but not at its end. A backslash is refused because the name
    // must not lead into another folder.
    struct NameCase {
        const char16_t* name;
        BOOL invalid;
    } names[] = {
        {u"normal.dat", FALSE}, {u"my settings.dat", FALSE}, {u"a;b", TRUE}, {u"a\\b", TRUE},
        {u"a?", TRUE},          {u"trailing ", TRUE},        {u"x<y", TRUE},
    };
    for (const NameCase& c : names) {
        EXPECT_EQ(IsInvalidFileName(c.name), c.invalid) << Utf8(c.name);
    }
}

TEST_F(SettingsFileTest, OnlyTheWindowsFolderAndWhatIsInsideItCount) {
    WCHAR szWindows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(szWindows, MAX_PATH), 0u);
    const std::u16string windows = szWindows;
    std::u16string lower = windows;
    // Lowers the ASCII letters only, to show that the folder is recognised whatever its case.
    for (char16_t& ch : lower) ch = (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
    EXPECT_TRUE(IsInWindowsFolder(windows.c_str()));
    EXPECT_TRUE(IsInWindowsFolder((lower + u"\\system32").c_str()));
    // Shares the whole beginning with the Windows folder but lies beside it, so a match must be
    // followed by a backslash or the end of the path.
    EXPECT_FALSE(IsInWindowsFolder((windows + u"Old").c_str()));
    EXPECT_FALSE(IsInWindowsFolder(m_docs.c_str()));
}

}  // namespace
