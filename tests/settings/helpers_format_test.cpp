// FormatResourceMessage: the bounded copy, the insertions, and the needed
// count that lets a caller size its second call exactly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "message_format.h"
#include "model_test_util.h"
#include "system_root.h"

namespace {

// The return value counts the units written without the terminator, while needed counts the full
// text with it: 20 units into a buffer of 10 give 9 and 21.
TEST(MessageFormat, ShortBufferWritesWhatFitsAndCountsTheWhole) {
    WCHAR out[10];
    DWORD needed = 0;
    const char16_t* text = u"abcdefghijklmnopqrst";  // 20 units
    EXPECT_EQ(FormatResourceMessage(nullptr, out, 10, &needed, text), 9u);
    EXPECT_EQ(Str(out), u"abcdefghi");
    EXPECT_EQ(needed, 21u) << "with the terminator";
    EXPECT_EQ(FormatResourceMessage(nullptr, out, 10, nullptr, text), 9u) << "without a count, copying stops";
    // One unit has room for the terminator alone, so the x must be overwritten and nothing counted
    // as written.
    WCHAR one[1] = {u'x'};
    EXPECT_EQ(FormatResourceMessage(nullptr, one, 1, &needed, text), 0u);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(needed, 21u);
    // With no buffer at all the insertion is still expanded for the count: abc and the exclamation
    // mark are 4 units, and the terminator makes 5.
    EXPECT_EQ(FormatResourceMessage(nullptr, nullptr, 0, &needed, u"%s!", u"abc"), 0u);
    EXPECT_EQ(needed, 5u) << "counting alone";
}

TEST(MessageFormat, Insertions) {
    const struct {
        const char16_t* what;
        DWORD n;
        const char16_t* expect;
    } cases[] = {{u"numbers", 0, u"-5 4294967295 ab AB"}, {u"char and percent", 1, u"[Z] 100% q"}};
    WCHAR out[64];
    DWORD needed = 0;
    // The text has 2 + 10 + 2 + 2 units and three blanks, 19 in all, so needed is 20.
    FormatResourceMessage(nullptr, out, 64, &needed, u"%d %u %x %X", -5, 0xFFFFFFFFu, 0xABu, 0xABu);
    EXPECT_EQ(Str(out), cases[0].expect);
    EXPECT_EQ(needed, 20u);
    // 0x1005A cut to 16 bits is 0x005A, the letter Z.
    FormatResourceMessage(nullptr, out, 64, &needed, u"[%c] 100%% %q", 0x1005A);
    EXPECT_EQ(Str(out), cases[1].expect) << "the low 16 bits of %c; an unknown letter is itself";
    // The smallest LONG has no positive counterpart in 32 bits, so a conversion that simply
    // negates the value would go wrong here.
    FormatResourceMessage(nullptr, out, 64, &needed, u"-2147483648=%d", static_cast<LONG>(0x80000000u));
    EXPECT_EQ(Str(out), u"-2147483648=-2147483648");
    FormatResourceMessage(nullptr, out, 64, &needed, u"end%");
    EXPECT_EQ(Str(out), u"end") << "a '%' at the end inserts nothing";
    EXPECT_EQ(needed, 4u);
}

TEST(MessageFormat, NullTextIsOneCountedBlank) {
    WCHAR out[16];
    DWORD needed = 0;
    DWORD n = FormatResourceMessage(nullptr, out, 16, &needed, u"a%sb", static_cast<LPCWSTR>(nullptr));
    EXPECT_EQ(Str(out), u"a b");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(needed, 4u) << "the blank counts, so a buffer of the needed size holds the text";
    // Holds exactly the 4 units reported above; if the blank were written but not counted, the
    // last letter would be lost.
    WCHAR exact[4];
    EXPECT_EQ(FormatResourceMessage(nullptr, exact, needed, nullptr, u"a%sb", static_cast<LPCWSTR>(nullptr)), 3u);
    EXPECT_EQ(Str(exact), u"a b");
}

class MessageFormatModule : public SystemRootTest {};

TEST_F(MessageFormatModule, StringIdsComeFromTheLanguageModule) {
    // Set before the load, which names the module without a folder.
    setenv("QUILL_MODULE_PATH", BuiltModulesDir().c_str(), 1);
    HMODULE lang = LoadLibraryW(u"qv7TK4E");
    ASSERT_NE(lang, nullptr);
    WCHAR out[64];
    DWORD needed = 0;
    // Each %! takes a string id from the arguments. 307 gives 11 units inside its brackets, 9999
    // gives none, so the text has 18 units and needed is 19.
    FormatResourceMessage(lang, out, 64, &needed, u"<%!> <%!> %s", 307u, 9999u, u"x");
    EXPECT_EQ(Str(out), u"<Bypass Tray> <> x") << "an id without a string inserts nothing";
    EXPECT_EQ(needed, 19u);
    FormatResourceMessage(nullptr, out, 64, &needed, u"<%!>", 307u);
    EXPECT_EQ(Str(out), u"<>") << "no module: no string";
    FreeLibrary(lang);
}

}  // namespace
