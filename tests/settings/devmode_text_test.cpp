// Devmode text helpers: names cut to an ANSI byte count at whole characters,
// and the terminators forced into every text field of a foreign record.
#include "devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(DevmodeTextTest, TruncateComputerName)
{
    struct { const char16_t* name; const char16_t* expected; } cases[] = {
        {u"HOST", u"HOST"},
        {u"ABCDEFGHIJKLMNOPQRS", u"ABCDEFGHIJKLMNO"},
        // Double-byte characters take two bytes each in code page 932: seven fit.
        {u"日本語日本語日本語", u"日本語日本語日"},
        {u"A日本語日本語日本語", u"A日本語日本語日"},
        {u"AB日本語日本語日本語", u"AB日本語日本語"},
        {u"", u""},
    };
    for (auto& c : cases) {
        WCHAR out[16];
        std::memset(out, 0x41, sizeof(out));  // garbage the result must not keep
        TruncateComputerName(out, c.name);
        EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
    }
}

TEST(DevmodeTextTest, CopyFitAnsiBytes)
{
    WCHAR out[40];
    CopyFitAnsiBytes(out, 40, u"abc", 6);
    EXPECT_EQ(std::u16string(out), u"abc");
    CopyFitAnsiBytes(out, 40, u"abcdef", 4);
    EXPECT_EQ(std::u16string(out), u"abcd");
    CopyFitAnsiBytes(out, 40, u"日本語", 5);
    EXPECT_EQ(std::u16string(out), u"日本");
    CopyFitAnsiBytes(out, 40, u"a日本語", 6);
    EXPECT_EQ(std::u16string(out), u"a日本");
    // The output's own capacity holds too.
    CopyFitAnsiBytes(out, 3, u"abcdef", 32);
    EXPECT_EQ(std::u16string(out), u"ab");
}

TEST(DevmodeTextTest, CopyDevmodeTextCutsAndTerminates)
{
    WCHAR field[5];
    CopyDevmodeText(field, 5, u"ABCDEFG");
    EXPECT_EQ(std::u16string(field), u"ABCD");
    CopyDevmodeText(field, 5, nullptr);
    EXPECT_EQ(field[0], 0);
}

TEST(DevmodeTextTest, EveryTextFieldGetsItsTerminator)
{
    DRVDEVMODE dm;
    std::memset(&dm, 0x41, sizeof(dm));
    TerminateDevmodeTexts(&dm);
    const BYTE* pb = reinterpret_cast<const BYTE*>(&dm);
    // Each text field of the layout: its offset and size in bytes; the last two
    // bytes (UTF-16) or the last byte (ANSI) must be zero.
    struct { const char* field; size_t offset, bytes; bool wide; } fields[] = {
        {"dmDeviceName", 0, 64, true},        {"dmFormName", 102, 64, true},
        {"szOverlayFolder", 222, 128, false}, {"szOverlayName", 350, 14, false},
        {"szFormTag", 372, 20, false},        {"szOutPaperName", 422, 64, true},
        {"szComputerName", 522, 32, true},    {"szJobUserName", 554, 34, true},
        {"szAltJobUserName", 588, 34, true},  {"shadow dmFormName", 718, 64, true},
        {"shadow szOutPaperName", 814, 64, true}, {"szJobOwner", 944, 50, true},
        {"szOwnerInput", 994, 50, true},      {"szLabelText", 1052, 132, true},
        {"szUserName", 1188, 42, true},       {"stamp name", 1236 + 2, 130, true},
        {"stamp text", 1236 + 136, 258, true}, {"stamp bitmap", 1236 + 394, 258, true},
        {"stamp face", 1236 + 668, 64, true}, {"szHoldUserId", 3580, 50, true},
        {"abHoldKey", 3630, 52, true},        {"szHoldJobName", 3688, 50, true},
        {"szSetUserId", 3738, 66, true},      {"szSetPassword", 3804, 52, true},
        {"szPopUserId", 3856, 66, true},      {"szPopPassword", 3922, 52, true},
        {"szFavoriteNameEdit", 3974, 66, true}, {"szFavoriteCommentEdit", 4040, 512, true},
    };
    for (auto& f : fields) {
        size_t last = f.offset + f.bytes - (f.wide ? 2 : 1);
        EXPECT_EQ(pb[last], 0) << f.field << " at offset " << last;
        if (f.wide) {
            EXPECT_EQ(pb[last + 1], 0) << f.field;
        }
        EXPECT_EQ(pb[last - 1], 0x41) << f.field << ": only the last unit is touched";
    }
    for (size_t i = 0; i < 20; ++i) {
        size_t last = 2200 + i * 66 + 64;
        EXPECT_EQ(pb[last], 0) << "aFavoriteNames[" << i << "]";
        EXPECT_EQ(pb[last + 1], 0) << "aFavoriteNames[" << i << "]";
    }
    EXPECT_EQ(pb[396], 0x41) << "numbers are left alone";
}
