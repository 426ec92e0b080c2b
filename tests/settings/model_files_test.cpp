// The installed model data files of the three printers and the older test
// model: UTF-16LE with a byte-order mark, every keyword used, and the names
// that the rest of the driver looks up by text present in every form table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "model_test_util.h"

namespace {

// Compiles the model data files from the build folder and checks that their contents are complete
// and consistent. ReadBuilt returns the raw bytes, or an empty string if the file cannot be
// opened, and CompileBuilt turns them into a block. The parameterized tests run once per printer
// model, first on the raw bytes and then on the compiled tables; the older model has a shorter
// test of its own. Within a test, a count or pointer is asserted before the rows behind it are
// read.
std::string ReadBuilt(const std::string& name) {
    std::ifstream f(std::string(QUILL_BINARY_DIR) + "/models/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Gives null for a missing or empty file, so callers must check the result first. The byte buffer
// ends with this function, while the returned block lives on under the ModelPtr.
ModelPtr CompileBuilt(const std::string& name) {
    std::string bytes = ReadBuilt(name);
    if (bytes.empty()) return nullptr;
    return ModelPtr(CompileModelBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

// Every paper name the driver looks up in the form tables: the basic and the
// rotated names, and the fourteen output-conversion names.
const char16_t* const kPaperNames[] = {
    u"A3", u"A4", u"A5", u"B4 (JIS)", u"B5 (JIS)", u"Letter", u"はがき", u"往復はがき", u"長尺紙",
    u"封筒 洋形 4 号", u"ユーザー定義",
    u"往復はがき 横", u"封筒 洋形 4 号 横", u"A3 Transverse", u"A3 横", u"A4 Small", u"A4 Transverse", u"A4 横",
    u"A5 Transverse", u"A5 横", u"B4 (JIS) 横", u"B5 (JIS) Transverse", u"B5 (JIS) 横", u"Letter Small",
    u"Letter Transverse", u"Note", u"Letter 横", u"はがき 横",
    u"A3->B4", u"A3->A4", u"A4->A3", u"A4x2->A4", u"A4->B4", u"A4->B5", u"B4->A3", u"B4->A4", u"B4->B5",
    u"B5->A4", u"B5->B4", u"B5x2->B5", u"LP->A4", u"LP->B4",
};

// The key names of the language resources (ids 200-219, 226-229).
const std::set<std::u16string> kKeyNames = {
    u"AutoSelect", u"Feeder1", u"Feeder2", u"Feeder3", u"Feeder4", u"Feeder5", u"MSF", u"Manual", u"ENV",
    u"Duplex", u"Sorter", u"Plotter", u"NIC", u"RCC", u"FIN1", u"FIN2", u"LCS", u"FUT", u"HDD", u"MP",
    u"GroupA", u"GroupB", u"INN", u"HCS",
};

// Each paper name is looked up in all four tables, so a paper added to just one of them fails the
// test.
const MODELTABLE kFormTables[] = {MT_FORMPORT, MT_FORMLAND, MT_FORMPORTCOMPATIBLE, MT_FORMLANDCOMPATIBLE};

// One data file and the PPM number its header must carry.
struct ModelCase {
    const char* file;
    DWORD ppm;
};
// Test names show the file, not the case's bytes (a pointer that changes
// from run to run, so ctest could not match a name across runs).
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.file; }

class ModelFiles : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelFiles, AreUtf16WithByteOrderMark) {
    std::string bytes = ReadBuilt(GetParam().file);
    // Asserted first, so that a file that was not built stops here instead of failing the checks
    // on its content.
    ASSERT_GT(bytes.size(), 2u) << GetParam().file << " was not built";
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE")) << GetParam().file;
    // UTF-16 units are two bytes long, so an odd size means a cut file.
    EXPECT_EQ(bytes.size() % 2, 0u);
}

TEST_P(ModelFiles, HoldACompleteModel) {
    const char* file = GetParam().file;
    ModelPtr m = CompileBuilt(file);
    ASSERT_TRUE(m) << file;
    const MODELHEADER& h = m->hdr;
    EXPECT_TRUE(ValidateModelBlock(reinterpret_cast<const BYTE*>(m.get()), h.cbSize)) << file;
    EXPECT_EQ(h.dwVersion, 4u) << file;
    EXPECT_EQ(h.dwPPM, GetParam().ppm) << file;
    EXPECT_NE(h.dwPrivateId, 0u) << file;
    EXPECT_NE(h.dwDefaultLocalDay, 0u) << file;
    EXPECT_NE(h.dwPresetFlags, 0u) << file;
    EXPECT_EQ(h.dwDefaultResolution, 600u) << file;
    EXPECT_FALSE(Str(GetModelFriendlyName(m.get())).empty()) << file;
    // dmDeviceName has 32 places including the null, which leaves 31 characters for the name.
    EXPECT_LT(Str(GetModelFriendlyName(m.get())).size(), 32u) << file << ": must fit dmDeviceName whole";
    EXPECT_FALSE(Str(GetModelPrinterName(m.get())).empty()) << file;
    EXPECT_NE(FindModelWord(m.get(), MT_SUPPORTFEATURE, u"SET"), nullptr) << file;
    EXPECT_NE(FindModelWord(m.get(), MT_SUPPORTFEATURE, u"TONERSAVE"), nullptr) << file;
    EXPECT_GT(h.dwMaxFormWidth, h.dwMinFormWidth) << file;
    EXPECT_GT(h.dwMaxFormLength, h.dwMinFormLength) << file;
    EXPECT_GT(ModelTableCount(m.get(), MT_FORMDEVICE), 0u) << file;
    EXPECT_GT(ModelTableCount(m.get(), MT_APPLICATION), 0u) << file;

    // Rows are compared by position, so the data files must list the resolutions in this ascending
    // order.
    const DWORD dpis[] = {200, 240, 300, 400, 600, 1200};
    // The exact count also guards the loop, which uses each row pointer without a null check.
    ASSERT_EQ(ModelTableCount(m.get(), MT_RESOLUTION), 6u) << file;
    for (DWORD i = 0; i < 6; i++) {
        const MODELRESOLUTION* r = GetModelResolution(m.get(), i);
        EXPECT_EQ(r->dwDpi, dpis[i]) << file << " resolution row " << i;
        // A search backwards from position 0 can match only at the very start, so a result of 0
        // means the name begins with the prefix.
        EXPECT_EQ(Str(ModelString(m.get(), r->offPattern)).rfind(u"HT_PATSIZE_", 0), 0u) << file << " row " << i;
        EXPECT_EQ(Str(ModelString(m.get(), r->offPatternXp)).rfind(u"HT_PATSIZE_", 0), 0u) << file << " row " << i;
        EXPECT_GT(r->dwGamma, 0u);
        EXPECT_GT(r->dwGammaXp, 0u);
    }

    const MODELMEMORY* def = GetModelDefaultMemory(m.get());
    ASSERT_NE(def, nullptr) << file;
    ASSERT_GT(ModelTableCount(m.get(), MT_MEMORYSIZE), 1u) << file;
    // The default memory has to come first in the table; the sizes are compared, not the row
    // addresses.
    EXPECT_EQ(GetModelMemory(m.get(), 0)->dwSizeKB, def->dwSizeKB) << file << ": the first row is the standard memory";
    for (DWORD i = 0; i < ModelTableCount(m.get(), MT_MEMORYSIZE); i++) {
        const MODELMEMORY* row = GetModelMemory(m.get(), i);
        for (int k = 0; k < 6; k++) EXPECT_GT(row->adwLimit[k], 0u) << file << " memory row " << i << " limit " << k;
    }

    const MODELFORM* df = GetModelDefaultForm(m.get());
    ASSERT_NE(df, nullptr) << file;
    EXPECT_EQ(Str(ModelString(m.get(), df->offName)), u"A4") << file;
    for (MODELTABLE t : kFormTables) {
        for (const char16_t* name : kPaperNames) {
            const MODELFORM* f = FindModelForm(m.get(), t, name);
            // Has to stop the test on failure, since the next lines read through the pointer.
            ASSERT_NE(f, nullptr) << file << ": paper '" << U8(name) << "' missing from table " << t;
            // The four checks keep the printable area non-empty and inside the sheet: left < right
            // <= width and top < bottom <= length.
            EXPECT_LT(f->dwLeft, f->dwRight) << file << " " << U8(name);
            EXPECT_LT(f->dwTop, f->dwBottom) << file << " " << U8(name);
            EXPECT_LE(f->dwRight, f->dwWidth) << file << " " << U8(name);
            EXPECT_LE(f->dwBottom, f->dwLength) << file << " " << U8(name);
        }
        // The name is also in kPaperNames, so the loop above has already proved that the row
        // exists. Sizes are in thousandths of a millimetre: 297000 by 900000 is 297 mm by 900 mm.
        const MODELFORM* lp = FindModelForm(m.get(), t, u"長尺紙");
        EXPECT_EQ(lp->dwWidth, 297000u);
        EXPECT_EQ(lp->dwLength, 900000u);
    }

    const MODELWORD* ds = GetModelDefaultInputSlot(m.get());
    ASSERT_NE(ds, nullptr) << file;
    EXPECT_EQ(Str(ModelString(m.get(), ds->offName)), u"AutoSelect");
    EXPECT_EQ(ds->dwValue, 7u);
    for (MODELTABLE t : {MT_INPUTSLOT, MT_INPUTDEVICE, MT_OPTIONDEVICE}) {
        // An empty table would let the loop below pass without checking a single name.
        ASSERT_GT(ModelTableCount(m.get(), t), 0u) << file << " table " << t;
        for (DWORD i = 0; i < ModelTableCount(m.get(), t); i++) {
            std::u16string name = Str(ModelString(m.get(), GetModelWord(m.get(), t, i)->offName));
            EXPECT_TRUE(kKeyNames.count(name)) << file << ": '" << U8(name) << "' is no key name (table " << t << ")";
        }
    }
}

// The number beside each file is its expected PPM. QVK4V3.QMD is kept out because
// HoldACompleteModel demands version 4.
INSTANTIATE_TEST_SUITE_P(Printers, ModelFiles,
                         ::testing::Values(ModelCase{"QVK4A20.QMD", 31}, ModelCase{"QVK4A40.QMD", 39},
                                           ModelCase{"QVK4A60.QMD", 45}));

TEST(ModelFileV3, IsAnOlderGenerationModel) {
    ModelPtr m = CompileBuilt("QVK4V3.QMD");
    // Stops here if the file is missing or does not compile, before the header is read.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwVersion, 3u);
    EXPECT_NE(FindModelForm(m.get(), MT_FORMPORT, u"A4"), nullptr);
}

}  // namespace
