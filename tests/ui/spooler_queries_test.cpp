// The spooler's queries answered by the interface module: DeviceCapabilitiesW
// through the spooler for each model, the offered paper sources, devmode
// conversion, DevQueryPrintEx, printer events and driver upgrades.
#include <quillctl/module.h>
#include <winddiui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "device_info.h"
#include "devmode.h"
#include "forms.h"
#include "language_module.h"
#include "model_data.h"
#include "model_forms.h"
#include "query_devmode.h"
#include "spooler_queries.h"
#include "ui_printer_fixture.h"

namespace {

class SpoolerQueriesTest : public UiPrinterTest {
protected:
    // With no output buffer the answer is the number of entries, and with one the entries are
    // written too. The buffer is untyped because its element depends on the capability: WORDs,
    // POINTs, LONGs or names of fixed width.
    int Caps(WORD cap, void* out = nullptr, const DEVMODEW* pdm = nullptr) {
        return DeviceCapabilitiesW(m_printerName.c_str(), nullptr, cap, static_cast<LPWSTR>(out), pdm);
    }

    // The spooler's forms the printers can take (the paper window of a
    // *Version 4 model, or the long paper), as (1-based position, name).
    std::vector<std::pair<WORD, std::u16string>> UsableForms() {
        DWORD cb = 0, count = 0;
        // The first call only learns the size. The second fills the buffer, which also holds the
        // names the structures point to, so they are copied into strings before it goes.
        EnumFormsW(m_hPrinter, 1, nullptr, 0, &cb, &count);
        std::vector<BYTE> buf(cb);
        EXPECT_TRUE(EnumFormsW(m_hPrinter, 1, buf.data(), cb, &cb, &count));
        const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
        std::vector<std::pair<WORD, std::u16string>> out;
        for (DWORD i = 0; i < count; ++i) {
            const FORM_INFO_1W& f = forms[i];
            // Skipped forms still count in the position, as it is taken from i and not from the
            // number of forms kept.
            if (f.pName == nullptr || f.pName[0] == 0) continue;
            // In thousandths of a millimetre: 70 to 594 mm wide and 75 to 840 mm long, both ends
            // included. The long paper of 900 mm falls outside and is let in by name and exact
            // size.
            const bool window = f.Size.cx >= 70000 && f.Size.cx <= 594000 && f.Size.cy >= 75000 && f.Size.cy <= 840000;
            const bool longPaper = std::u16string(f.pName) == u"長尺紙" && f.Size.cx == 297000 && f.Size.cy == 900000;
            if (window || longPaper) out.emplace_back(static_cast<WORD>(i + 1), f.pName);
        }
        return out;
    }
};

// What one model must answer. The values in bins and the names in binNames belong together by
// index.
struct ModelCaps {
    const char* model;
    std::vector<WORD> bins;                // the offered sources' values
    std::vector<std::u16string> binNames;  // English names
    int duplex, staple, ppm, memoryKB;
};

class ModelCapabilitiesTest : public SpoolerQueriesTest, public ::testing::WithParamInterface<ModelCaps> {};

// Sources are offered by their slots' ready bits (0x1 and 0x8) in the
// model's defaults: every model has Feeder1 and the manual feed ready, the
// K4A60 Feeder2 too; the automatic source is always offered.
INSTANTIATE_TEST_SUITE_P(
    EachModel, ModelCapabilitiesTest,
    ::testing::Values(
        ModelCaps{"K4A20", {7, 1, 4}, {u"Auto Select", u"Tray 1", u"Bypass Tray"}, 0, 0, 31, 32768},
        ModelCaps{"K4A40", {7, 1, 4}, {u"Auto Select", u"Tray 1", u"Bypass Tray"}, 1, 0, 39, 65536},
        ModelCaps{"K4A60", {7, 1, 3, 4}, {u"Auto Select", u"Tray 1", u"Tray 2", u"Bypass Tray"}, 1, 0, 45, 65536}),
    [](const ::testing::TestParamInfo<ModelCaps>& info) { return std::string(info.param.model); });

TEST_P(ModelCapabilitiesTest, DeviceCapabilitiesThroughTheSpooler) {
    const ModelCaps& m = GetParam();
    ASSERT_TRUE(InstallUiModel(m.model, true));
    SetUiLocale(u"00000409");

    // Paper sources.
    ASSERT_EQ(Caps(DC_BINS), static_cast<int>(m.bins.size()));
    // One element more than needed, with a marker in it, shows whether the answer writes past its
    // own count. The marker is taken off again before the lists are compared.
    std::vector<WORD> bins(m.bins.size() + 1, 0xEEEE);
    ASSERT_EQ(Caps(DC_BINS, bins.data()), static_cast<int>(m.bins.size()));
    EXPECT_EQ(bins.back(), 0xEEEE) << "nothing written past the count";
    bins.pop_back();
    EXPECT_EQ(bins, m.bins);
    // DC_BINNAMES gives each name a field of 24 characters, so name i starts at 24 * i; paper
    // names further down have 64.
    std::vector<WCHAR> names(24 * m.bins.size());
    ASSERT_EQ(Caps(DC_BINNAMES, names.data()), static_cast<int>(m.bins.size()));
    for (size_t i = 0; i < m.binNames.size(); ++i) EXPECT_EQ(std::u16string(&names[24 * i]), m.binNames[i]);

    // Papers: the usable forms by position, size in 0.1 mm and name.
    const auto usable = UsableForms();
    const int cPapers = Caps(DC_PAPERS);
    // Stops here if the counts differ, since the loop below uses the same index for both lists.
    ASSERT_EQ(cPapers, static_cast<int>(usable.size()));
    std::vector<WORD> papers(cPapers);
    std::vector<POINT> sizes(cPapers);
    std::vector<WCHAR> paperNames(64 * cPapers);
    EXPECT_EQ(Caps(DC_PAPERS, papers.data()), cPapers);
    EXPECT_EQ(Caps(DC_PAPERSIZE, sizes.data()), cPapers);
    EXPECT_EQ(Caps(DC_PAPERNAMES, paperNames.data()), cPapers);
    // The loop only compares the answer with the spooler's forms, so it would also pass if the
    // model's forms had never been registered. These three make sure that they were.
    bool sawA4 = false, sawLong = false, sawConversion = false;
    for (int i = 0; i < cPapers; ++i) {
        EXPECT_EQ(papers[i], usable[i].first);
        const std::u16string name(&paperNames[64 * i]);
        EXPECT_EQ(name, usable[i].second);
        if (name == u"A4") {
            sawA4 = true;
            EXPECT_EQ(papers[i], 9);
            // The form is 210000 by 297000 thousandths of a millimetre and the answer is in
            // tenths, so both numbers are divided by 100.
            EXPECT_EQ(sizes[i].x, 2100);
            EXPECT_EQ(sizes[i].y, 2970);
        }
        if (name == u"長尺紙") {
            sawLong = true;
            EXPECT_EQ(sizes[i].x, 2970);
            EXPECT_EQ(sizes[i].y, 9000);
        }
        sawConversion = sawConversion || name == u"A4->A3";
    }
    EXPECT_TRUE(sawA4);
    EXPECT_TRUE(sawLong) << "the model's long paper was registered as a form";
    EXPECT_TRUE(sawConversion) << "the model's conversion forms were registered";

    // Resolutions: each *Resolution row's dpi twice.
    ASSERT_EQ(Caps(DC_ENUMRESOLUTIONS), 6);
    // Six resolutions with a horizontal and a vertical value each, so twelve numbers.
    LONG res[12] = {};
    EXPECT_EQ(Caps(DC_ENUMRESOLUTIONS, res), 6);
    const LONG dpis[6] = {200, 240, 300, 400, 600, 1200};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(res[2 * i], dpis[i]);
        EXPECT_EQ(res[2 * i + 1], dpis[i]);
    }

    struct Fixed {
        WORD cap;
        int answer;
    };
    // Most answers are the same for the three models; duplex, staple, speed and memory come from
    // the table. DC_SIZE and DC_EXTRA add up to 220 + 4352 = 4572, the devmode size the conversion
    // test expects. The -1 stands for a capability the driver does not answer.
    const Fixed fixed[] = {
        {DC_COPIES, 999},
        {DC_ORIENTATION, 90},
        {DC_TRUETYPE, 1},
        {DC_DUPLEX, m.duplex},
        {DC_STAPLE, m.staple},
        {DC_PRINTRATE, m.ppm},
        {DC_PRINTRATEPPM, m.ppm},
        {DC_PRINTRATEUNIT, 1},
        {DC_PRINTERMEM, m.memoryKB},
        {DC_SIZE, 220},
        {DC_EXTRA, 4352},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x100},
        {DC_FIELDS, 0x4011703},
        {DC_MEDIAREADY, 0},
        {DC_PERSONALITY, 1},
        {DC_MINEXTENT, -1},
        {DC_COLLATE, -1},
        {DC_NUP, -1},
    };
    for (const Fixed& f : fixed) EXPECT_EQ(Caps(f.cap), f.answer) << "capability " << f.cap;
    WCHAR personality[32] = {};
    EXPECT_EQ(Caps(DC_PERSONALITY, personality), 1);
    EXPECT_EQ(std::u16string(personality), u"QRIX");
}

// The sources offered by slot state and tray numbering, over the K4A40's
// twelve *InputSlot rows.
TEST_F(SpoolerQueriesTest, OfferedSourcesFollowTheSlotsAndTheTrayNumbering) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    // The test calls AnswerDeviceCapability directly and not through the spooler, so it has to
    // load the language module and free it itself.
    HMODULE hLanguage = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLanguage, nullptr);
    struct Case {
        const char* what;
        std::vector<DWORD> ready;  // slots made ready; all others not
        WORD numbering;
        BYTE groupA, groupB;
        std::vector<WORD> bins;
    };
    // With Feeder2 alone ready the plain numbering offers 3, its own value, while the shifted one
    // offers 1, since Feeder2 is then tray 1. The values 281 and 282 are expected only in the case
    // where both group bytes are 1.
    const Case cases[] = {
        {"nothing ready", {}, 0, 0, 0, {7}},
        {"every slot ready",
         {SLOT_FEEDER1, SLOT_FEEDER2, SLOT_FEEDER3, SLOT_FEEDER4, SLOT_FEEDER5, SLOT_MSF, SLOT_MANUAL, SLOT_ENV},
         0,
         1,
         1,
         {7, 1, 3, 2, 256, 11, 257, 4, 5, 281, 282}},
        // Shifted: tray n is the slot of Feeder n+1; Feeder4's key is never
        // offered and the MP slot's always is.
        {"shifted, every slot ready",
         {SLOT_FEEDER1, SLOT_FEEDER2, SLOT_FEEDER3, SLOT_FEEDER4, SLOT_FEEDER5, SLOT_MSF, SLOT_MANUAL, SLOT_ENV},
         TRAYNUM_SHIFTED,
         0,
         0,
         {7, 1, 3, 2, 11, 257, 4, 5, 14}},
        {"shifted, Feeder2 only", {SLOT_FEEDER2}, TRAYNUM_SHIFTED, 0, 0, {7, 1, 14}},
        {"Feeder2 only", {SLOT_FEEDER2}, 0, 0, 0, {7, 3}},
        {"group bytes other than 1", {}, 0, 2, 0, {7}},
    };
    for (const Case& c : cases) {
        DRVDEVMODE dm = Defaults();
        // All slots are cleared first, so the ones ready in the model's defaults do not add
        // sources a case does not name.
        for (DEVSLOT& slot : dm.ext.aDevSlots) slot.wFlags = 0;
        for (DWORD s : c.ready) dm.ext.aDevSlots[s].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
        dm.ext.bGroupA = c.groupA;
        dm.ext.bGroupB = c.groupB;
        DEVICEINFO info = {};
        info.wTrayNumbering = c.numbering;
        // Asked once for the count and once more for the values; both calls must agree, because
        // callers size their buffer by the first.
        const DWORD count = AnswerDeviceCapability(m_hPrinter, DC_BINS, nullptr, &dm, &info, m_pModel, hLanguage);
        std::vector<WORD> bins(count);
        EXPECT_EQ(AnswerDeviceCapability(m_hPrinter, DC_BINS, bins.data(), &dm, &info, m_pModel, hLanguage), count);
        EXPECT_EQ(bins, c.bins) << c.what;
    }
    FreeLanguageDll(hLanguage);
}

// Ready papers: each tray's form once, for trays with a form inside the
// list, that are neither the MSF nor the manual feed and neither empty nor of
// unknown level; nothing unless the device information came from the device.
TEST_F(SpoolerQueriesTest, MediaReadyFromTheTrays) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    HMODULE hLanguage = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLanguage, nullptr);
    DEVICEINFO info = {};
    info.dwFlags = DEVINFO_DEVICEDATA;
    // In each row the third number is the form's position, with 9 for A4, and the fourth the
    // level, with 0 for empty and 253 for unknown; 254 still counts as ready. Of the eight rows
    // the first and the last give a name, and the second repeats A4.
    const TRAYINFO trays[] = {
        {1, 2, 9, 100, 0, 1},         // A4
        {2, 2, 9, 50, 0, 1},          // A4 again
        {3, 2, 8, 0, 0, 1},           // A3, empty
        {4, 2, 12, 253, 0, 1},        // B4, level unknown
        {2001, 2001, 13, 100, 0, 1},  // the manual feed
        {1001, 1001, 11, 100, 0, 1},  // the MSF
        {5, 2, 0, 100, 0, 1},         // no form
        {5, 3, 43, 254, 0, 2},        // はがき
    };
    info.cTrays = sizeof trays / sizeof trays[0];
    memcpy(info.aTrays, trays, sizeof trays);
    DRVDEVMODE dm = Defaults();
    const DWORD count = AnswerDeviceCapability(m_hPrinter, DC_MEDIAREADY, nullptr, &dm, &info, m_pModel, hLanguage);
    ASSERT_EQ(count, 2u);
    // 64 characters for each form name, so the second one starts at index 64.
    std::vector<WCHAR> names(64 * count);
    EXPECT_EQ(AnswerDeviceCapability(m_hPrinter, DC_MEDIAREADY, names.data(), &dm, &info, m_pModel, hLanguage), count);
    EXPECT_EQ(std::u16string(&names[0]), u"A4");
    EXPECT_EQ(std::u16string(&names[64]), u"はがき");
    // The trays stay as they were and only the flag goes, so the 0 comes from the source of the
    // information and not from its content.
    info.dwFlags = 0;
    EXPECT_EQ(AnswerDeviceCapability(m_hPrinter, DC_MEDIAREADY, nullptr, &dm, &info, m_pModel, hLanguage), 0u);
    FreeLanguageDll(hLanguage);
}

TEST_F(SpoolerQueriesTest, WithoutTheLanguageModuleEveryCapabilityFails) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    // Removed after the installation, which may need the module itself. A result of 0 also proves
    // that the file was there, so the failures below are not due to a wrong name.
    ASSERT_EQ(std::remove((DriverDir() + "/qv7TK4J.so").c_str()), 0);
    // The number of copies needs no text from the module, yet the query fails like the one for the
    // sources.
    EXPECT_EQ(Caps(DC_COPIES), -1);
    EXPECT_EQ(Caps(DC_BINS), -1);
}

TEST_F(SpoolerQueriesTest, ConvertDevMode) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    std::u16string name = m_printerName;
    const DRVDEVMODE defaults = Defaults();

    // Defaults: sized first, then filled.
    std::vector<BYTE> small(100, 0);
    // Goes in as the buffer's size and comes out as the size needed: 220 standard bytes and 4352
    // private ones, 4572 in all. It has to be set again before each call.
    LONG cb = 100;
    SetLastError(0);
    EXPECT_FALSE(
        DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(small.data()), &cb, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(cb, 4572);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    DRVDEVMODE out;
    // Filled with a pattern so that the comparison below finds any byte the conversion leaves
    // unwritten.
    memset(&out, 0xCC, sizeof out);
    cb = sizeof out;
    ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, &out.dm, &cb, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(cb, 4572);
    EXPECT_EQ(0, memcmp(&out, &defaults, sizeof out)) << "the driver's defaults for the printer";

    // An unknown printer has no defaults to give.
    std::u16string unknown = u"No Such Printer";
    cb = sizeof out;
    EXPECT_FALSE(DrvConvertDevMode(unknown.data(), nullptr, &out.dm, &cb, CDM_DRIVER_DEFAULT));

    // To the 3.51 size: 188 standard bytes and the private part.
    std::vector<BYTE> old(188 + 4352, 0);
    cb = 100;
    EXPECT_FALSE(DrvConvertDevMode(name.data(), const_cast<DEVMODEW*>(&defaults.dm),
                                   reinterpret_cast<PDEVMODEW>(old.data()), &cb, CDM_CONVERT351));
    EXPECT_EQ(cb, 188 + 4352);
    cb = static_cast<LONG>(old.size());
    ASSERT_TRUE(DrvConvertDevMode(name.data(), const_cast<DEVMODEW*>(&defaults.dm),
                                  reinterpret_cast<PDEVMODEW>(old.data()), &cb, CDM_CONVERT351));
    const auto* pOld = reinterpret_cast<const DEVMODEW*>(old.data());
    EXPECT_EQ(pOld->dmSize, 188);
    EXPECT_EQ(pOld->dmSpecVersion, 0x320);
    EXPECT_EQ(pOld->dmDriverExtra, 4352);
    EXPECT_EQ(0, memcmp(old.data() + 188, &defaults.ext, 4352)) << "the private part follows the 188 bytes";

    // Between current devmodes; a buffer smaller than the output's sizes fails.
    DRVDEVMODE target = defaults;
    // The numbers of copies differ, so a target of 7 afterwards can only come from the source.
    target.dm.dmCopies = 1;
    DRVDEVMODE source = defaults;
    source.dm.dmCopies = 7;
    cb = sizeof target;
    ASSERT_TRUE(DrvConvertDevMode(name.data(), &source.dm, &target.dm, &cb, CDM_CONVERT));
    EXPECT_EQ(target.dm.dmCopies, 7);
    // Room for the standard part alone. Unlike the request for defaults, this one fails with
    // ERROR_INVALID_PARAMETER and not with ERROR_INSUFFICIENT_BUFFER.
    cb = 220;
    SetLastError(0);
    EXPECT_FALSE(DrvConvertDevMode(name.data(), &source.dm, &target.dm, &cb, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A mode the driver does not handle, and no size.
    cb = sizeof target;
    EXPECT_FALSE(DrvConvertDevMode(name.data(), &source.dm, &target.dm, &cb, 0x8));
    EXPECT_FALSE(DrvConvertDevMode(name.data(), &source.dm, &target.dm, nullptr, CDM_CONVERT));
}

TEST_F(SpoolerQueriesTest, DevQueryPrintEx) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    SetUiLocale(u"00000409");
    WCHAR error[256] = {};
    DEVQUERYPRINT_INFO query = {};
    query.cbSize = sizeof query;
    query.Level = 1;
    query.hPrinter = m_hPrinter;
    query.pszErrorStr = error;
    query.cchErrorStr = 256;

    // pDevMode is still null here, from the zeroed structure.
    EXPECT_TRUE(DevQueryPrintEx(&query)) << "a job without a devmode prints";

    DRVDEVMODE settled;
    DEVICEINFO info;
    // The cases below each start from a copy of this devmode, so the edit is the only thing that
    // can make the query refuse the job.
    BuildQueryDevmode(&settled, &info, nullptr, m_hPrinter, m_pModel);
    query.pDevMode = &settled.dm;
    EXPECT_TRUE(DevQueryPrintEx(&query)) << "a settled devmode prints as it is";

    struct Case {
        // A plain function pointer is enough because the edits capture nothing.
        const char* what;
        void (*edit)(DEVMODEW*);
        BOOL ok;
        const char16_t* message;
    };
    const Case cases[] = {
        {"1500 copies become 999", [](DEVMODEW* p) { p->dmCopies = 1500; }, FALSE,
         u"The job asks for more copies than this printer can print."},
        {"no fields set",
         [](DEVMODEW* p) {
             p->dmCopies = 1500;
             // With no field bits the copies do not count, so the same 1500 that is refused above
             // passes here.
             p->dmFields = 0;
         },
         TRUE, u""},
        {"a source the model lacks", [](DEVMODEW* p) { p->dmDefaultSource = 99; }, FALSE,
         u"The job's paper source is not available on this printer."},
        {"a scale the settling does not touch", [](DEVMODEW* p) { p->dmScale = 50; }, TRUE, u""},
        {"a print quality the model lacks", [](DEVMODEW* p) { p->dmPrintQuality = 450; }, FALSE,
         u"The job's print quality is not one this printer offers."},
        {"the first differing field names the reason",
         [](DEVMODEW* p) {
             // Quality is set first and copies second, but the expected message is about the
             // copies: the order in which the driver compares the fields decides, not the order of
             // the edits.
             p->dmPrintQuality = 450;
             p->dmCopies = 1500;
         },
         FALSE, u"The job asks for more copies than this printer can print."},
    };
    for (const Case& c : cases) {
        DRVDEVMODE job = settled;
        c.edit(&job.dm);
        // Cleared for each case, as is cchNeeded, so that a job that prints does not show the
        // message of the case before it.
        memset(error, 0, sizeof error);
        query.pDevMode = &job.dm;
        query.cchNeeded = 0;
        EXPECT_EQ(DevQueryPrintEx(&query), c.ok) << c.what;
        EXPECT_EQ(std::u16string(error), c.message) << c.what;
        if (!c.ok) {
            EXPECT_EQ(query.cchNeeded, std::u16string(c.message).size() + 1) << c.what;
        }
    }

    // A short error buffer takes what fits and reports the whole size.
    DRVDEVMODE job = settled;
    job.dm.dmCopies = 1500;
    query.pDevMode = &job.dm;
    // Room for the 7 characters of "The job" and the terminator. cchNeeded must still be 58, the
    // 57 characters of the full message and its terminator, so a caller can ask again with a
    // larger buffer.
    query.cchErrorStr = 8;
    memset(error, 0, sizeof error);
    EXPECT_FALSE(DevQueryPrintEx(&query));
    EXPECT_EQ(std::u16string(error), u"The job");
    EXPECT_EQ(query.cchNeeded, std::u16string(u"The job asks for more copies than this printer can print.").size() + 1);
}

TEST_F(SpoolerQueriesTest, InitializingAPrinterWritesItsDataAndForms) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    // The values are read without any further call, as InstallUiModel has already caused the
    // initialising.
    EXPECT_EQ(PrinterDword(u"VOXAInfo"), 0);
    EXPECT_EQ(PrinterDword(u"DAT_AddForms"), 3);
    EXPECT_EQ(PrinterDword(u"PageGateDockIFVer"), 257);
    EXPECT_EQ(PrinterData(u"DAT_CurDevHTInfo600").size(), 132u);
    EXPECT_EQ(PrinterData(u"TBL_PresetTable").size(), 7u * 9732u);

    // The default tables: the module's pairs, one terminator at the end.
    const char16_t ttsubst[] = u"ＭＳ 明朝\0明朝\0ＭＳ ゴシック\0ｺﾞｼｯｸ\0@ＭＳ 明朝\0@明朝\0@ＭＳ ゴシック\0@ｺﾞｼｯｸ";
    std::vector<BYTE> table = PrinterData(u"TBL_TTSubstTable");
    ASSERT_EQ(table.size(), sizeof ttsubst);
    EXPECT_EQ(0, memcmp(table.data(), ttsubst, sizeof ttsubst));
    std::vector<BYTE> outPaper = PrinterData(u"TBL_OutPaperTable");
    std::u16string pairs(reinterpret_cast<const char16_t*>(outPaper.data()), outPaper.size() / 2);
    // The length is given because a plain literal would stop at the first zero: 6 + 1 + 8 + 1 = 16
    // units. The last pair is 6 + 1 + 2 + 1 = 10.
    EXPECT_EQ(pairs.substr(0, 16), std::u16string(u"A3->B4\0B4 (JIS)\0", 16));
    EXPECT_EQ(pairs.substr(pairs.size() - 10), std::u16string(u"LP->A4\0A4\0", 10));

    // The model's own papers are spooler forms now; the standard ones keep
    // their positions.
    EXPECT_EQ(FormPosition(u"A4"), 9u);
    const DWORD longPaper = FormPosition(u"長尺紙");
    // Added after the forms the spooler starts with, so the standard positions do not move.
    EXPECT_GT(longPaper, 118u);
    FORM_INFO_1W* pForm = nullptr;
    DWORD cb = 0;
    std::u16string formName = u"長尺紙";
    GetFormW(m_hPrinter, formName.data(), 1, nullptr, 0, &cb);
    std::vector<BYTE> buf(cb);
    ASSERT_TRUE(GetFormW(m_hPrinter, formName.data(), 1, buf.data(), cb, &cb));
    pForm = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    EXPECT_EQ(pForm->Flags, static_cast<DWORD>(FORM_PRINTER));
    EXPECT_EQ(pForm->Size.cx, 297000);
    EXPECT_EQ(pForm->Size.cy, 900000);
    EXPECT_EQ(pForm->ImageableArea.left, 4233);
    // The same margin of 4233 as on the left, taken off the length: 900000 - 4233 = 895767.
    EXPECT_EQ(pForm->ImageableArea.bottom, 895767);

    // DAT_AddForms 3: a second initialise adds no second set.
    std::u16string conversion = u"A4->A3";
    // The form is taken away so that a second registration would show: position 0 afterwards means
    // that it was not added again.
    ASSERT_TRUE(DeleteFormW(m_hPrinter, conversion.data()));
    std::u16string name = m_printerName;
    EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
    EXPECT_EQ(FormPosition(u"A4->A3"), 0u);

    std::u16string unknown = u"No Such Printer";
    EXPECT_FALSE(DrvPrinterEvent(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0));
}

TEST_F(SpoolerQueriesTest, AnUpgradeRegistersTheFormsAgain) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    std::u16string conversion = u"A4->A3";
    // Deleted beforehand so that finding it after the upgrade proves the forms were registered
    // again, which a second initialise does not do.
    ASSERT_TRUE(DeleteFormW(m_hPrinter, conversion.data()));
    // Noted before the upgrade, because the upgrade removes and adds this form and the position
    // must come out the same.
    const DWORD longPaper = FormPosition(u"長尺紙");
    std::u16string name = m_printerName;
    std::u16string folder = DriverDirW();
    DRIVER_UPGRADE_INFO_1W upgrade = {name.data(), folder.data()};
    EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)));
    EXPECT_NE(FormPosition(u"A4->A3"), 0u);
    EXPECT_EQ(FormPosition(u"A4"), 9u) << "the spooler's own forms are never deleted";
    EXPECT_EQ(FormPosition(u"A3"), 8u);
    EXPECT_EQ(FormPosition(u"長尺紙"), longPaper) << "a form re-added after its removal keeps its position";
    EXPECT_EQ(PrinterDword(u"DAT_AddForms"), 3);

    // Level 2 is refused although the structure is good; below, a null structure and an unknown
    // printer are refused at the accepted level 1.
    EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<LPBYTE>(&upgrade)));
    EXPECT_FALSE(DrvUpgradePrinter(1, nullptr));
    std::u16string unknown = u"No Such Printer";
    DRIVER_UPGRADE_INFO_1W bad = {unknown.data(), folder.data()};
    EXPECT_FALSE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&bad)));
}

TEST_F(SpoolerQueriesTest, CacheRefreshNeedsTheSpoolerFunctions) {
    ASSERT_TRUE(InstallUiModel("K4A40", true));
    std::u16string name = m_printerName;
    // Succeeds first with all exports in place, so the failure below can be put down to the
    // withheld function.
    EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
    QuillWithholdExport(u"spoolss.dll", "ImpersonatePrinterClient");
    EXPECT_FALSE(DrvPrinterEvent(name.data(), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
    // Put back so that later tests find the spooler functions again.
    QuillRestoreExports();
}

}  // namespace
