// The MODELDATA block's bytes: a small model packed byte for byte as the
// packing rules lay it out (the offsets below are worked out by hand from
// those rules), and the checks a block read from outside must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_test_util.h"

namespace {

const char16_t* const kSmallModel = u"*Version 3\r\n"
                                    u"*FriendlyName \"K\"\r\n"
                                    u"*PPM 20\r\n"
                                    u"*PrivateID 0x1234\r\n"
                                    u"*DefaultMemorySize 8192 1 2 3 4 5 6\r\n"
                                    u"*SupportFeature \"SET\" 0x1\r\n"
                                    u"*Resolution 600 \"P\" 10000 \"Q\" 12000\r\n"
                                    u"*DefaultInputSlot \"Auto\" 7\r\n"
                                    u"*InputSlot \"Auto\" 7\r\n"
                                    u"*DefaultForm \"A4\" 210000 297000 4000 4000 206000 293000\r\n"
                                    u"*FormPort \"A4\" 210000 297000 4000 4000 206000 293000\r\n";

struct Bytes {
    std::vector<BYTE> b;
    explicit Bytes(size_t n) : b(n, 0) {}
    void Word(DWORD at, DWORD v) {
        for (int i = 0; i < 4; i++) b.at(at + i) = static_cast<BYTE>(v >> (8 * i));
    }
    void Slot(int slot, DWORD v) { Word(slot * 4, v); }
    void Text(DWORD at, const char16_t* s) {
        for (; *s; s++, at += 2) {
            b.at(at) = static_cast<BYTE>(*s & 0xFF);
            b.at(at + 1) = static_cast<BYTE>(*s >> 8);
        }
    }
};

// The expected block. Positions: header 0-171; "K" (4 bytes with its
// terminator) at 172; the default memory record (28) at 176; no memory rows,
// so they stand at 204; one feature row (8) at 204 and "SET" (8) at 212; one
// resolution row (20) at 220, "P" at 240, "Q" at 244; the default input slot
// record (8) at 248 and "Auto" (10 bytes, rounded to 12) at 256; the input
// slot row at 268 and its "Auto" at 276; the three empty device tables at
// 288; the default form (32) at 288 and "A4" (6, rounded to 8) at 320; the
// form row at 328 and its "A4" at 360; the three empty form tables and the
// empty application table at 368, which is the size.
std::vector<BYTE> ExpectedSmallBlock() {
    Bytes e(368);
    e.Slot(0, 368);
    e.Slot(1, 3);
    e.Slot(2, 172);
    e.Slot(3, 0);  // no *PrinterName
    e.Slot(4, 20);
    e.Slot(5, 0x1234);
    e.Slot(11, 0);
    e.Slot(12, 204);
    e.Slot(13, 176);
    e.Slot(14, 1);
    e.Slot(15, 204);
    e.Slot(16, 1);
    e.Slot(17, 220);
    e.Slot(18, 0);
    e.Slot(19, 1);
    e.Slot(20, 268);
    e.Slot(21, 248);
    e.Slot(23, 288);
    e.Slot(25, 288);
    e.Slot(27, 288);
    e.Slot(33, 328);
    e.Slot(32, 1);
    e.Slot(35, 368);
    e.Slot(37, 368);
    e.Slot(39, 368);
    e.Slot(40, 288);
    e.Slot(42, 368);
    e.Text(172, u"K");
    const DWORD mem[7] = {8192, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 7; i++) e.Word(176 + 4 * i, mem[i]);
    e.Word(204, 212);
    e.Word(208, 1);
    e.Text(212, u"SET");
    e.Word(220, 600);
    e.Word(224, 240);
    e.Word(228, 10000);
    e.Word(232, 244);
    e.Word(236, 12000);
    e.Text(240, u"P");
    e.Text(244, u"Q");
    e.Word(248, 256);
    e.Word(252, 7);
    e.Text(256, u"Auto");
    e.Word(268, 276);
    e.Word(272, 7);
    e.Text(276, u"Auto");
    const DWORD form[6] = {210000, 297000, 4000, 4000, 206000, 293000};
    e.Word(288, 0);
    e.Word(292, 320);
    for (int i = 0; i < 6; i++) e.Word(296 + 4 * i, form[i]);
    e.Text(320, u"A4");
    e.Word(328, 0);
    e.Word(332, 360);
    for (int i = 0; i < 6; i++) e.Word(336 + 4 * i, form[i]);
    e.Text(360, u"A4");
    return e.b;
}

TEST(ModelBlock, SmallModelIsPackedByteForByte) {
    ModelPtr m = CompileText(kSmallModel);
    ASSERT_TRUE(m);
    std::vector<BYTE> expected = ExpectedSmallBlock();
    ASSERT_EQ(m->hdr.cbSize, expected.size()) << "slot 0, the block size";
    const BYTE* got = reinterpret_cast<const BYTE*>(m.get());
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(got[i], expected[i]) << "block byte at offset " << i << " (slot or row word " << i / 4 << ")";
}

TEST(ModelBlock, AccessorsReadTheSmallModel) {
    ModelPtr m = CompileText(kSmallModel);
    ASSERT_TRUE(m);
    const MODELMEMORY* mem = GetModelDefaultMemory(m.get());
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->dwSizeKB, 8192u);
    EXPECT_EQ(mem->adwLimit[5], 6u);
    EXPECT_EQ(GetModelMemory(m.get(), 0), nullptr);
    const MODELRESOLUTION* res = GetModelResolution(m.get(), 0);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->dwDpi, 600u);
    EXPECT_EQ(Str(ModelString(m.get(), res->offPattern)), u"P");
    EXPECT_EQ(res->dwGamma, 10000u);
    EXPECT_EQ(Str(ModelString(m.get(), res->offPatternXp)), u"Q");
    EXPECT_EQ(res->dwGammaXp, 12000u);
    const MODELFORM* def = GetModelDefaultForm(m.get());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(Str(ModelString(m.get(), def->offName)), u"A4");
    EXPECT_EQ(FindModelForm(m.get(), MT_FORMPORT, u"A4")->dwRight, 206000u);
    EXPECT_EQ(FindModelForm(m.get(), MT_FORMPORT, u"a4"), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(FindModelForm(m.get(), MT_FORMLAND, u"A4"), nullptr);
    EXPECT_EQ(FindModelWord(m.get(), MT_SUPPORTFEATURE, u"SET")->dwValue, 1u);
    EXPECT_EQ(GetModelWord(m.get(), MT_FORMPORT, 0), nullptr) << "a form table has no word rows";
    EXPECT_EQ(Str(GetModelPrinterName(m.get())), u"");
}

TEST(ModelBlock, ValidatorAcceptsPackedBlocks) {
    ModelPtr m = CompileText(kSmallModel);
    ASSERT_TRUE(m);
    EXPECT_TRUE(ValidateModelBlock(reinterpret_cast<const BYTE*>(m.get()), m->hdr.cbSize));
    ModelPtr empty = CompileText(u"");
    EXPECT_FALSE(ValidateModelBlock(reinterpret_cast<const BYTE*>(empty.get()), empty->hdr.cbSize))
        << "a block of 172 bytes or less is never taken from a cache file";
}

// Blocks that keep slot 0 equal to their size but break a count, an offset or
// a string: each must be refused.
TEST(ModelBlock, ValidatorRefusesDamagedBlocks) {
    std::vector<BYTE> good = ExpectedSmallBlock();
    struct Damage {
        const char* what;
        DWORD offset;
        DWORD value;
    } cases[] = {
        {"feature count over its limit", 14 * 4, 17},
        {"form count beyond the block", 32 * 4, 0x08000000},
        {"form count over its limit of 64", 32 * 4, 65},
        {"form table offset beyond the block", 33 * 4, 0xFFFFFFF0},
        {"friendly name offset beyond the block", 2 * 4, 5000},
        {"friendly name offset misaligned", 2 * 4, 173},
        {"printer name pointing into a table", 3 * 4, 204},
        {"feature name offset elsewhere", 204, 100},
        {"resolution table moved", 17 * 4, 224},
        {"application offset past the end", 42 * 4, 372},
        {"input slot count 1 more", 19 * 4, 2},
        {"last form name without terminator", 364, 0x00410041},
    };
    for (const Damage& d : cases) {
        std::vector<BYTE> b = good;
        for (int i = 0; i < 4; i++) b[d.offset + i] = static_cast<BYTE>(d.value >> (8 * i));
        EXPECT_FALSE(ValidateModelBlock(b.data(), b.size())) << d.what;
    }
    std::vector<BYTE> shortBlock(good.begin(), good.end() - 4);
    EXPECT_FALSE(ValidateModelBlock(shortBlock.data(), shortBlock.size())) << "size other than slot 0";
}

// A block with one *InputSlot row whose name has n characters: the row at 172,
// the name at 180, every later table after the name.
std::vector<BYTE> BlockWithSlotName(size_t n) {
    DWORD cbName = static_cast<DWORD>(((n + 1) * 2 + 3) & ~size_t(3));
    DWORD end = 180 + cbName;
    Bytes b(end);
    b.Slot(0, end);
    for (int s : {12, 13, 15, 17, 20, 21}) b.Slot(s, 172);
    for (int s : {23, 25, 27, 33, 35, 37, 39, 40, 42}) b.Slot(s, end);
    b.Slot(19, 1);
    b.Word(172, 180);
    b.Text(180, std::u16string(n, u'x').c_str());
    return b.b;
}

TEST(ModelBlock, ValidatorRefusesOverlongStrings) {
    std::vector<BYTE> fits = BlockWithSlotName(79);
    EXPECT_TRUE(ValidateModelBlock(fits.data(), fits.size())) << "79 characters is the capacity";
    std::vector<BYTE> over = BlockWithSlotName(80);
    EXPECT_FALSE(ValidateModelBlock(over.data(), over.size())) << "80 characters cannot come from the packer";
}

}  // namespace
