// Each module that links the settings library keeps its own cached model
// block, use count and lock: two such modules loaded in one process acquire
// the same printer's model without sharing a block or a count.
#include <gtest/gtest.h>

#include <cstdlib>

#include "model_printer_fixture.h"

namespace {

using ProbeFn = const MODELDATA* (*)(HANDLE, DWORD*);

class ModelModulesTest : public ModelPrinterTest {
protected:
    void SetUp() override {
        ModelPrinterTest::SetUp();
        setenv("QUILL_MODULE_PATH", BuiltModulesDir().c_str(), 1);
        PutFile(InDriverFolder(u"MA.QMD"), ModelFileBytes(u"*Version 4\r\n*PPM 39\r\n"));
        InstallDriver(u"Driver A", u"MA.QMD");
        printer = InstallPrinter(u"A", u"Driver A");
    }
    static ProbeFn Probe(HMODULE m) {
        return reinterpret_cast<ProbeFn>(reinterpret_cast<void*>(GetProcAddress(m, "ProbeAcquireModel")));
    }
    HANDLE printer = nullptr;
};

TEST_F(ModelModulesTest, EachModuleKeepsItsOwnBlockAndCount) {
    HMODULE a = LoadLibraryW(u"qsprobea");
    HMODULE b = LoadLibraryW(u"qsprobeb");
    ASSERT_TRUE(a && b) << "test modules not built";
    ASSERT_NE(a, b);
    ProbeFn probeA = Probe(a), probeB = Probe(b);
    ASSERT_TRUE(probeA && probeB);

    DWORD usersA = 0, usersB = 0;
    const MODELDATA* blockA = probeA(printer, &usersA);
    ASSERT_NE(blockA, nullptr);
    EXPECT_EQ(usersA, 1u);
    const MODELDATA* blockB = probeB(printer, &usersB);
    ASSERT_NE(blockB, nullptr);
    EXPECT_NE(blockB, blockA) << "the second module must load its own block";
    EXPECT_EQ(usersB, 1u) << "the second module's count starts at its own 1";
    EXPECT_EQ(blockB->hdr.dwPPM, 39u);
    EXPECT_EQ(probeA(printer, &usersA), blockA) << "within a module the block is shared";
    EXPECT_EQ(usersA, 2u);
    EXPECT_EQ(probeB(printer, &usersB), blockB);
    EXPECT_EQ(usersB, 2u);
    EXPECT_EQ(GetCachedModelData(nullptr), nullptr) << "the test program's own copy of the library holds nothing";
    // Each holder gives its block back before its module goes.
    using ReleaseFn = void (*)(const MODELDATA*);
    auto releaseA = reinterpret_cast<ReleaseFn>(reinterpret_cast<void*>(GetProcAddress(a, "ProbeReleaseModel")));
    auto releaseB = reinterpret_cast<ReleaseFn>(reinterpret_cast<void*>(GetProcAddress(b, "ProbeReleaseModel")));
    ASSERT_TRUE(releaseA && releaseB);
    for (int i = 0; i < 2; ++i) {
        releaseA(blockA);
        releaseB(blockB);
    }
    FreeLibrary(b);
    FreeLibrary(a);
}

}  // namespace
