// The module's shared model block: acquisitions for one data file share it
// under a use count, another data file meanwhile gets a private block, a
// block released by all stays cached until another replaces it, and the cache
// is freed at unload.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>

#include "model_printer_fixture.h"

namespace {

class ModelShareTest : public ModelPrinterTest {
protected:
    void SetUp() override {
        ModelPrinterTest::SetUp();
        PutFile(InDriverFolder(u"MA.QMD"), ModelFileBytes(u"*Version 4\r\n*PPM 39\r\n"));
        PutFile(InDriverFolder(u"MB.QMD"), ModelFileBytes(u"*Version 4\r\n*PPM 45\r\n"));
        InstallDriver(u"Driver A", u"MA.QMD");
        InstallDriver(u"Driver B", u"MB.QMD");
        a1 = InstallPrinter(u"A one", u"Driver A");
        a2 = InstallPrinter(u"A two", u"Driver A");
        b = InstallPrinter(u"B", u"Driver B");
        InitModelDataCache();
    }
    void TearDown() override {
        FreeModelDataCache();
        ModelPrinterTest::TearDown();
    }
    static DWORD Users() {
        DWORD n = 0;
        GetCachedModelData(&n);
        return n;
    }
    HANDLE a1 = nullptr, a2 = nullptr, b = nullptr;
};

TEST_F(ModelShareTest, SameDataFileSharesTheBlock) {
    MODELDATA* first = AcquireModelData(a1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hdr.dwPPM, 39u);
    EXPECT_EQ(GetCachedModelData(nullptr), first);
    EXPECT_EQ(Users(), 1u);
    MODELDATA* second = AcquireModelData(a2);  // another printer, same data file
    EXPECT_EQ(second, first);
    EXPECT_EQ(Users(), 2u);
    ReleaseModelData(second);
    ReleaseModelData(first);
    EXPECT_EQ(Users(), 0u);
    EXPECT_EQ(GetCachedModelData(nullptr), first) << "a block released by all stays cached";
    MODELDATA* third = AcquireModelData(a1);
    EXPECT_EQ(third, first) << "taken again without loading";
    EXPECT_EQ(Users(), 1u);
    ReleaseModelData(third);
}

TEST_F(ModelShareTest, OtherDataFileWhileInUseGetsAPrivateBlock) {
    MODELDATA* shared = AcquireModelData(a1);
    ASSERT_NE(shared, nullptr);
    size_t live = QuillHeapLiveBlocks();
    MODELDATA* priv = AcquireModelData(b);
    ASSERT_NE(priv, nullptr);
    EXPECT_NE(priv, shared);
    EXPECT_EQ(priv->hdr.dwPPM, 45u);
    EXPECT_EQ(GetCachedModelData(nullptr), shared) << "the block in use stays cached";
    EXPECT_EQ(Users(), 1u);
    ReleaseModelData(priv);
    EXPECT_EQ(QuillHeapLiveBlocks(), live) << "releasing the private block frees it";
    EXPECT_EQ(Users(), 1u);
    ReleaseModelData(shared);
}

TEST_F(ModelShareTest, OtherDataFileReplacesAnUnusedBlock) {
    MODELDATA* a = AcquireModelData(a1);
    ASSERT_NE(a, nullptr);
    ReleaseModelData(a);
    MODELDATA* other = AcquireModelData(b);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->hdr.dwPPM, 45u);
    EXPECT_EQ(GetCachedModelData(nullptr), other);
    EXPECT_EQ(Users(), 1u);
    ReleaseModelData(other);
    ReleaseModelData(other);  // one release too many leaves the count at 0
    EXPECT_EQ(Users(), 0u);
}

TEST_F(ModelShareTest, FreeModelDataCacheFreesAnUnheldBlock) {
    size_t before = QuillHeapLiveBlocks();
    MODELDATA* a = AcquireModelData(a1);
    ASSERT_NE(a, nullptr);
    ReleaseModelData(a);
    FreeModelDataCache();
    EXPECT_EQ(QuillHeapLiveBlocks(), before);
    InitModelDataCache();
    EXPECT_EQ(GetCachedModelData(nullptr), nullptr);
    EXPECT_EQ(Users(), 0u);
}

TEST_F(ModelShareTest, ABlockStillHeldOutlivesFreeModelDataCacheUntilItsLastRelease) {
    size_t before = QuillHeapLiveBlocks();
    MODELDATA* a = AcquireModelData(a1);
    ASSERT_NE(a, nullptr);
    MODELDATA* again = AcquireModelData(a2);
    ASSERT_EQ(again, a);
    FreeModelDataCache();
    // Both holders may still read it; each releases it once, and only the
    // last release frees it (not FreeModelDataCache, then a holder again).
    EXPECT_EQ(a->hdr.dwPPM, 39u);
    ReleaseModelData(again);
    EXPECT_EQ(a->hdr.dwPPM, 39u);
    EXPECT_GT(QuillHeapLiveBlocks(), before);
    ReleaseModelData(a);
    EXPECT_EQ(QuillHeapLiveBlocks(), before);
    // Set up again, the cache starts empty.
    InitModelDataCache();
    EXPECT_EQ(GetCachedModelData(nullptr), nullptr);

    // Set up again while a block is still held, that block stays shared.
    MODELDATA* b1 = AcquireModelData(a1);
    ASSERT_NE(b1, nullptr);
    FreeModelDataCache();
    InitModelDataCache();
    EXPECT_EQ(GetCachedModelData(nullptr), b1);
    EXPECT_EQ(Users(), 1u);
    EXPECT_EQ(AcquireModelData(a2), b1);
    ReleaseModelData(b1);
    ReleaseModelData(b1);
    EXPECT_EQ(Users(), 0u);
}

TEST_F(ModelShareTest, SecondInitKeepsTheCachedBlock) {
    size_t before = QuillHeapLiveBlocks();
    MODELDATA* a = AcquireModelData(a1);
    ASSERT_NE(a, nullptr);
    ReleaseModelData(a);
    InitModelDataCache();  // set up again, as a second enable of the module would
    EXPECT_EQ(GetCachedModelData(nullptr), a) << "the cached block must not be dropped (and leaked)";
    EXPECT_EQ(AcquireModelData(a1), a);
    EXPECT_EQ(Users(), 1u);
    ReleaseModelData(a);
    FreeModelDataCache();
    EXPECT_EQ(QuillHeapLiveBlocks(), before);
    InitModelDataCache();
}

TEST_F(ModelShareTest, NoBlockWithoutDriverInformationOrDataFile) {
    EXPECT_EQ(AcquireModelData(nullptr), nullptr);
    InstallDriver(u"Driver C", u"MISSING.QMD");
    HANDLE c = InstallPrinter(u"C", u"Driver C");
    EXPECT_EQ(AcquireModelData(c), nullptr);
    EXPECT_EQ(GetCachedModelData(nullptr), nullptr);
}

TEST_F(ModelShareTest, OutOfMemoryGivesNoBlockAndLeaksNothing) {
    size_t before = QuillHeapLiveBlocks();
    for (unsigned n = 1; n <= 8; n++) {
        QuillHeapFailAfter(n);
        MODELDATA* m = AcquireModelData(a1);
        QuillHeapFailAfter(0);
        if (m) {
            EXPECT_EQ(m->hdr.dwPPM, 39u) << "failing allocation " << n;
            ReleaseModelData(m);
        }
        FreeModelDataCache();
        InitModelDataCache();
        EXPECT_EQ(QuillHeapLiveBlocks(), before) << "failing allocation " << n;
    }
}

}  // namespace
