// Loading a model from its files: the QXB cache beside the data file, when it
// is used and when it is parsed again and rewritten, damaged caches, and the
// two-call copy of the block.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>

#include "model_printer_fixture.h"

namespace {

// Loads a model through its data file and its cache and checks which of the two supplied the
// block. Both files sit at fixed paths that differ in the extension alone. The two model texts
// differ in their PPM, 39 against 45, so the number in a loaded block tells whether it came from
// the parsed text or from a cache planted by the test. Where age matters, the write times are set
// by hand after both files are written, since writing would change them again.
const char16_t kData[] = u"C:\\drv\\QVK4T.QMD";
const char16_t kCache[] = u"C:\\drv\\QVK4T.QXB";

const char16_t* const kModelA =
    u"*Version 4\r\n*PPM 39\r\n*FriendlyName \"Model A\"\r\n*FormPort \"A4\" 210000 297000 4233 4233 205767 292767\r\n";
const char16_t* const kModelB = u"*Version 4\r\n*PPM 45\r\n*FriendlyName \"Model B\"\r\n";

// The block is one contiguous run of cbSize bytes, so it can be compared and stored as a whole.
// The explicit length keeps the zero bytes inside it. The pointer must not be null.
std::string BlockBytes(const MODELDATA* m) { return std::string(reinterpret_cast<const char*>(m), m->hdr.cbSize); }

class ModelCacheTest : public ModelFilesTest {};

TEST(ModelCacheName, ExtensionOfTheFileNameIsReplaced) {
    // Just the last dot of the file name counts: model.data.qmd keeps ".data", and a name ending
    // in a bare dot gets no second one.
    const struct {
        const char16_t* data;
        const char16_t* cache;
    } cases[] = {
        {u"C:\\Windows\\x\\QVK4A20.QMD", u"C:\\Windows\\x\\QVK4A20.QXB"},
        {u"C:\\d\\model.data.qmd", u"C:\\d\\model.data.QXB"},
        {u"C:\\d\\model", u"C:\\d\\model.QXB"},
        {u"C:\\d.v2\\model", u"C:\\d.v2\\model.QXB"},  // a '.' of a folder is not the extension
        {u"C:\\d\\model.", u"C:\\d\\model.QXB"},
    };
    for (const auto& c : cases) {
        WCHAR out[MAX_PATH];
        ASSERT_TRUE(MakeModelCacheName(out, MAX_PATH, c.data)) << U8(c.data);
        EXPECT_EQ(Str(out), c.cache) << "cache name of " << U8(c.data);
    }
    // The result would be C:\d\model.QXB, 14 characters and a null, which ten places cannot hold.
    // A refused call must leave an empty string, not a cut path.
    WCHAR small[10];
    EXPECT_FALSE(MakeModelCacheName(small, 10, u"C:\\d\\model.QMD")) << "a name that does not fit";
    EXPECT_EQ(small[0], 0);
}

TEST_F(ModelCacheTest, FirstLoadParsesAndWritesTheCache) {
    PutFile(kData, ModelFileBytes(kModelA));
    ModelPtr m(LoadModelData(kData));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 39u);
    // Compiled straight from the text with no cache involved, as the reference for both the
    // returned block and the stored file.
    ModelPtr parsed = CompileText(kModelA);
    EXPECT_EQ(BlockBytes(m.get()), BlockBytes(parsed.get()));
    EXPECT_EQ(FileBytes(kCache), BlockBytes(parsed.get())) << "the QXB file holds the block";
}

TEST_F(ModelCacheTest, ValidCacheIsReadInsteadOfTheDataFile) {
    // A cache that is newer than the data file is taken as it stands, even
    // when it describes another model: that is how it saves the parse.
    PutFile(kData, ModelFileBytes(kModelA));
    ModelPtr b = CompileText(kModelB);
    PutFile(kCache, BlockBytes(b.get()));
    // Set after both PutFile calls; the larger offset makes the cache the newer file.
    SetWriteTime(kData, 0);
    SetWriteTime(kCache, 10);
    ModelPtr m(LoadModelData(kData));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 45u) << "the cache was not used";
    // An equal write time still counts as valid.
    SetWriteTime(kCache, 0);
    ModelPtr again(ReadModelCache(kData));
    EXPECT_TRUE(again);
}

TEST_F(ModelCacheTest, TouchedDataFileIsParsedAgainAndTheCacheRewritten) {
    PutFile(kData, ModelFileBytes(kModelA));
    ModelPtr b = CompileText(kModelB);
    PutFile(kCache, BlockBytes(b.get()));
    SetWriteTime(kCache, 10);
    SetWriteTime(kData, 20);  // the data file is newer than its cache
    // Wrapped in a ModelPtr so that a block returned by mistake is still freed.
    EXPECT_FALSE(ModelPtr(ReadModelCache(kData)));
    ModelPtr m(LoadModelData(kData));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 39u);
    ModelPtr a = CompileText(kModelA);
    EXPECT_EQ(FileBytes(kCache), BlockBytes(a.get())) << "the cache was not rewritten";
}

TEST_F(ModelCacheTest, DamagedCachesAreIgnoredAndRewritten) {
    ModelPtr a = CompileText(kModelA);
    std::string good = BlockBytes(a.get());
    // Returns a copy of the good block with one 32-bit value replaced, lowest byte first: 1000 is
    // 0x3E8 and is stored as E8 03 00 00. The good block itself stays unchanged for the later
    // comparisons.
    auto with = [&](DWORD offset, DWORD value) {
        std::string s = good;
        for (int i = 0; i < 4; i++) s[offset + i] = static_cast<char>(value >> (8 * i));
        return s;
    };
    // Offsets written as n * 4 address the n-th 32-bit slot of the header. Slot 0 holds the block
    // size, so cutting four bytes off the end makes it disagree with the file length, while the
    // patched cases keep it right and must be caught by the checks on counts and offsets.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", std::string()},
        {"172 bytes", good.substr(0, 172)},
        {"size other than slot 0", good.substr(0, good.size() - 4)},
        {"form count of 1000 with slot 0 right", with(32 * 4, 1000)},
        {"form offset beyond the file", with(33 * 4, 0x7FFFFFF0)},
        {"friendly name offset beyond the file", with(2 * 4, 0x10000)},
        {"form name offset pointing outside", with(a->hdr.offFormPort + 4, 0xFFFFFF00)},
    };
    for (const auto& c : cases) {
        // Both files are written anew in each pass, because the pass before left a repaired cache.
        // The cache is also made newer than the data, so a refusal can come from its content alone
        // and not from its age.
        PutFile(kData, ModelFileBytes(kModelA));
        PutFile(kCache, c.bytes);
        SetWriteTime(kData, 0);
        SetWriteTime(kCache, 10);
        EXPECT_FALSE(ModelPtr(ReadModelCache(kData))) << c.what;
        ModelPtr m(LoadModelData(kData));
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(BlockBytes(m.get()), good) << c.what;
        EXPECT_EQ(FileBytes(kCache), good) << c.what << ": cache not rewritten";
    }
}

TEST_F(ModelCacheTest, CacheThatCannotBeWrittenIsSkipped) {
    PutFile(kData, ModelFileBytes(kModelA));
    ASSERT_TRUE(CreateDirectoryW(kCache, nullptr));  // the cache path is taken by a folder
    // The block must still be returned: failing to store the cache is no reason to fail the load.
    ModelPtr m(LoadModelData(kData));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 39u);
}

TEST_F(ModelCacheTest, ShortCacheWriteLeavesNoFile) {
    PutFile(kData, ModelFileBytes(kModelA));
    QuillSetWriteFault(QUILL_WRITE_SHORT, 100, u"QVK4T.QXB");
    ModelPtr m(LoadModelData(kData));
    // The fault is switched off before the first check, so a failed ASSERT cannot leave it active
    // for later tests.
    QuillSetWriteFault(QUILL_WRITE_NORMAL, 0, nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(GetFileAttributesW(kCache), INVALID_FILE_ATTRIBUTES) << "a cut cache file was left behind";
}

TEST_F(ModelCacheTest, MissingOrEmptyDataFileGivesNoBlock) {
    EXPECT_FALSE(ModelPtr(LoadModelData(kData)));
    PutFile(kData, std::string());
    EXPECT_FALSE(ModelPtr(LoadModelData(kData))) << "an empty file cannot be mapped";
    // Neither failed load may leave a cache behind.
    EXPECT_EQ(GetFileAttributesW(kCache), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ModelCacheTest, GetModelDataIsATwoCallCopy) {
    PutFile(kData, ModelFileBytes(kModelA));
    ModelPtr a = CompileText(kModelA);
    DWORD cb = 0;
    // With no buffer the call returns FALSE but still reports the size needed.
    EXPECT_FALSE(GetModelData(kData, nullptr, 0, &cb));
    ASSERT_EQ(cb, a->hdr.cbSize);
    // Four bytes larger than the block, so the size passed next is true for the buffer and yet is
    // refused: the size must match exactly, not just suffice.
    std::string buf(cb + 4, '\0');
    DWORD again = 0;
    EXPECT_FALSE(GetModelData(kData, reinterpret_cast<LPBYTE>(buf.data()), cb + 4, &again))
        << "a size other than the block's";
    EXPECT_EQ(again, cb);
    ASSERT_TRUE(GetModelData(kData, reinterpret_cast<LPBYTE>(buf.data()), cb, &again));
    EXPECT_EQ(buf.substr(0, cb), BlockBytes(a.get()));
    // Preset to a value other than 0, to show that the failing call writes the size itself.
    cb = 99;
    EXPECT_FALSE(GetModelData(u"C:\\drv\\none.QMD", nullptr, 0, &cb));
    EXPECT_EQ(cb, 0u) << "no block: size 0";
}

TEST_F(ModelCacheTest, OutOfMemoryGivesNoBlockAndLeaksNothing) {
    PutFile(kData, ModelFileBytes(kModelA));
    size_t before = QuillHeapLiveBlocks();
    // Makes the first and then the second allocation fail, so the path that already holds one
    // block has to free it again.
    for (unsigned n = 1; n <= 2; n++) {
        QuillHeapFailAfter(n);
        ModelPtr m(CompileModelData(kData));
        // Switched off before the checks, whose own allocations must not fail.
        QuillHeapFailAfter(0);
        EXPECT_FALSE(m) << "allocation " << n << " failed";
        EXPECT_EQ(QuillHeapLiveBlocks(), before) << "allocation " << n << " failed";
    }
    EXPECT_EQ(QuillOpenFileHandles(), 0u);
}

}  // namespace
