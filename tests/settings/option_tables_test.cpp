// The option compatibility tables, checked cell by cell against rules written
// as the tables' documentation states them (sets of refused or forced pairs),
// over every value of each map plus values outside the maps.
#include "option_tables.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// The last two sources, output 5, tray type 2, auto type 0 and manual type 10 are not in their
// maps, so the loops below also run the fallbacks.
const int kSources[] = {7, 1, 3, 2, 256, 4, 11, 99};
const int kOutputs[] = {0, 1, 2, 5};
const int kTrayTypes[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12};
const int kAutoTypes[] = {1, 3, 4, 5, 6, 10, 11, 12, 0};
const int kManualTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 10};

bool In(int v, std::initializer_list<int> set) {
    for (int s : set) {
        if (s == v) return true;
    }
    return false;
}

// A value outside a map is looked up as the map's fallback entry.
int TrayType(int t) { return In(t, {0, 1, 3, 4, 5, 6, 10, 11, 12}) ? t : 1; }
// The fallback differs by map: 1 for auto types, 0 for manual types and outputs, 7 for sources.
// The sets are written out here and not taken from option_tables.h, so a map changed there has to
// be changed here too.
int AutoType(int t) { return In(t, {1, 3, 4, 5, 6, 10, 11, 12}) ? t : 1; }
int ManualType(int t) { return In(t, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17}) ? t : 0; }
int Source(int s) { return In(s, {7, 1, 3, 2, 256, 4}) ? s : 7; }
int Output(int o) { return In(o, {0, 1, 2}) ? o : 0; }

// One named form per class, so the paper tables can be walked by class.
struct ClassPaper {
    int cls;
    const char16_t* name;
    // In tenths of a millimetre: A4 is 2100 by 2970.
    int width, length;
};
// Both Custom entries have the same unlisted name, so size alone gives them their class: 1500 by
// 2000 lies inside the custom window, while 3000 is wider than its limit of 2970.
const ClassPaper kPapers[] = {
    {0, u"A3", 2970, 4200},       {1, u"A4", 2100, 2970},
    {2, u"A5", 1480, 2100},       {3, u"B4 (JIS)", 2570, 3640},
    {4, u"B5 (JIS)", 1820, 2570}, {5, u"Letter", 2159, 2794},
    {6, u"はがき", 1000, 1480},   {7, u"往復はがき", 1480, 2000},
    {8, u"長尺紙", 2970, 9000},   {9, u"封筒 洋形 4 号", 1050, 2350},
    {10, u"Custom", 1500, 2000},  {11, u"Custom", 3000, 5000},
};

}  // namespace

// The Resolve functions answer with duplex 1 for a refused pair and otherwise give back the duplex
// value passed in. The tests pass 2 or 3, never 1, so a forced result can be told from an
// untouched one.
TEST(OptionTablesTest, SourcePaperTypeTables) {
    for (int s : kSources) {
        for (int t : kTrayTypes) {
            bool refused = In(Source(s), {1, 3, 2, 256}) && In(TrayType(t), {6, 10, 12});
            EXPECT_EQ(IsTrayMediaAllowedForSlot(s, t), refused ? 0 : 1) << "source " << s << " tray type " << t;
            EXPECT_EQ(ResolveDuplexForTrayMedia(s, t, 2), refused ? 1 : 2) << "source " << s << " tray type " << t;
        }
        for (int t : kAutoTypes) {
            // Tray types are refused on sources 1, 3, 2 and 256, auto types on source 7. Sources
            // 11 and 99 count as 7, so auto type 6 is refused for them and tray type 6 is not.
            bool refused = Source(s) == 7 && In(AutoType(t), {6, 10, 12});
            EXPECT_EQ(IsAutoMediaAllowedForSlot(s, t), refused ? 0 : 1) << "source " << s << " auto type " << t;
            EXPECT_EQ(ResolveDuplexForAutoMedia(s, t, 3), refused ? 1 : 3) << "source " << s << " auto type " << t;
        }
        for (int t : kManualTypes) {
            bool allowed = Source(s) != 4 || In(ManualType(t), {0, 2, 4, 6, 14});
            EXPECT_EQ(IsManualMediaAllowedForSlot(s, t), allowed ? 1 : 0) << "source " << s << " manual type " << t;
            // These ten types are the ones missing from the allowed set above, so on source 4
            // duplex is turned off exactly where the type is refused.
            bool forced = Source(s) == 4 && In(ManualType(t), {1, 3, 5, 7, 8, 9, 13, 15, 16, 17});
            EXPECT_EQ(ResolveDuplexForManualMedia(s, t, 2), forced ? 1 : 2) << "source " << s << " manual type " << t;
        }
    }
}

// A refused output becomes 0; otherwise the caller's own number comes back, not the mapped one.
// Output 5 is looked up as 0 and allowed, yet the Resolve functions return 5.
TEST(OptionTablesTest, OutputPaperTypeTables) {
    for (int o : kOutputs) {
        for (int t : kTrayTypes) {
            bool refused = Output(o) == 2 && In(TrayType(t), {6, 10, 11, 12});
            EXPECT_EQ(IsOutputAllowedForTrayMedia(t, o), refused ? 0 : 1) << "tray type " << t << " output " << o;
            EXPECT_EQ(ResolveOutputForTrayMedia(t, o), refused ? 0 : o) << "tray type " << t << " output " << o;
        }
        for (int t : kAutoTypes) {
            bool refused = Output(o) == 2 && In(AutoType(t), {6, 10, 11, 12});
            EXPECT_EQ(IsOutputAllowedForAutoMedia(t, o), refused ? 0 : 1) << "auto type " << t << " output " << o;
            EXPECT_EQ(ResolveOutputForAutoMedia(t, o), refused ? 0 : o) << "auto type " << t << " output " << o;
        }
        for (int t : kManualTypes) {
            bool refused = Output(o) == 2 && In(ManualType(t), {8, 9, 13, 14, 15, 16, 17});
            EXPECT_EQ(IsOutputAllowedForManualMedia(t, o), refused ? 0 : 1) << "manual type " << t << " output " << o;
            EXPECT_EQ(ResolveOutputForManualMedia(t, o), refused ? 0 : o) << "manual type " << t << " output " << o;
        }
    }
}

TEST(OptionTablesTest, PaperTables) {
    for (const ClassPaper& p : kPapers) {
        const int c = p.cls;
        for (int s : kSources) {
            // Classes 8, 9 and 11 take source 4 and nothing else. For class 8, source 99 counts as
            // 7 and is replaced by 4; for class 1 it comes back as 99.
            bool manualOnly = In(c, {8, 9, 11});
            EXPECT_EQ(IsSlotAllowedForPaper(p.name, p.width, p.length, s, 4), (manualOnly && Source(s) != 4) ? 0 : 1)
                << "class " << c << " source " << s;
            EXPECT_EQ(ResolveSlotForPaper(p.name, p.width, p.length, s, 4), (manualOnly && Source(s) != 4) ? 4 : s)
                << "class " << c << " source " << s;
        }
        for (int t : kTrayTypes) {
            bool postcard = In(c, {6, 7});
            bool allowed = !postcard || In(TrayType(t), {5, 6, 11});
            EXPECT_EQ(IsTrayMediaAllowedForPaper(p.name, p.width, p.length, t, 4), allowed ? 1 : 0)
                << "class " << c << " tray type " << t;
            // The rest of the map outside the allowed 5, 6 and 11. Type 2 counts as 1, so for
            // these classes it becomes 11, while 5 and 6 stay as they are.
            bool forced = postcard && In(TrayType(t), {0, 1, 3, 4, 10, 12});
            EXPECT_EQ(ResolveTrayMediaForPaper(p.name, p.width, p.length, t, 4), forced ? 11 : t)
                << "class " << c << " tray type " << t;
            EXPECT_EQ(AllowAnyTrayMedia(p.name, p.width, p.length, t, 4), 1);
        }
        for (int t : kAutoTypes) {
            bool forced = In(c, {6, 7}) && In(AutoType(t), {1, 3, 4, 10, 12});
            EXPECT_EQ(ResolveAutoMediaForPaper(p.name, p.width, p.length, t, 4), forced ? 11 : t)
                << "class " << c << " auto type " << t;
        }
        for (int t : kManualTypes) {
            int m = ManualType(t);
            bool allowed = In(c, {6, 7}) ? In(m, {6, 7, 8, 9, 14, 15}) : c == 9 ? In(m, {16, 17}) : true;
            EXPECT_EQ(IsManualMediaAllowedForPaper(p.name, p.width, p.length, t, 4), allowed ? 1 : 0)
                << "class " << c << " manual type " << t;
            // Starting from t and not from m keeps values outside the map: type 10 on class 1
            // stays 10, but on class 6 it is looked up as 0 and becomes 14.
            int expected = t;
            if (In(c, {6, 7}) && In(m, {0, 1, 2, 3, 4, 5, 13, 16, 17})) expected = 14;
            if (c == 9 && In(m, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15})) expected = 16;
            EXPECT_EQ(ResolveManualMediaForPaper(p.name, p.width, p.length, t, 4), expected)
                << "class " << c << " manual type " << t;
            EXPECT_EQ(AllowAnyManualMedia(p.name, p.width, p.length, t, 4), 1);
        }
        for (int o : kOutputs) {
            // Output 0 is refused for no class, which lets it serve as the replacement in
            // ResolveOutputForPaper.
            bool refused = (Output(o) == 2 && In(c, {0, 3, 6, 7, 8, 9, 11})) || (Output(o) == 1 && In(c, {8, 11}));
            // The large custom paper stays outside every custom window.
            EXPECT_EQ(IsOutputAllowedForPaper(p.name, p.width, p.length, o, 4), refused ? 0 : 1)
                << "class " << c << " output " << o;
            EXPECT_EQ(ResolveOutputForPaper(p.name, p.width, p.length, o, 4), refused ? 0 : o)
                << "class " << c << " output " << o;
        }
        bool duplex = In(c, {0, 1, 2, 3, 4, 5, 6, 10});
        EXPECT_EQ(IsDuplexAllowedForPaper(p.name, p.width, p.length, 4), duplex ? 1 : 0) << "class " << c;
        EXPECT_EQ(ResolveDuplexForPaper(p.name, p.width, p.length, 3, 4), duplex ? 3 : 1) << "class " << c;
    }
}

TEST(OptionTablesTest, DuplexForOutput) {
    EXPECT_EQ(IsDuplexAllowedForOutput(0), 1);
    EXPECT_EQ(IsDuplexAllowedForOutput(1), 0);
    EXPECT_EQ(IsDuplexAllowedForOutput(2), 1);
    EXPECT_EQ(ResolveDuplexForOutput(1, 2), 1) << "output choice 1 turns duplex off";
    EXPECT_EQ(ResolveDuplexForOutput(2, 3), 3);
    EXPECT_EQ(ResolveDuplexForOutput(0, 2), 2);
}

// An index is the value's position in its map: source 4 is sixth and gives 5. A value not in the
// map gets the index of the fallback entry, so source 11 gives 0, like source 7.
TEST(OptionTablesTest, IndexMapsAndFallbacks) {
    EXPECT_EQ(GetSlotIndex(7), 0);
    EXPECT_EQ(GetSlotIndex(4), 5);
    EXPECT_EQ(GetSlotIndex(11), 0);
    EXPECT_EQ(GetOutputIndex(2), 2);
    EXPECT_EQ(GetOutputIndex(3), 0);
    EXPECT_EQ(GetTrayMediaIndex(2), GetTrayMediaIndex(1)) << "tray type 2 is looked up as type 1";
    EXPECT_EQ(GetTrayMediaIndex(12), 8);
    EXPECT_EQ(GetAutoMediaIndex(0), 0);
    EXPECT_EQ(GetManualMediaIndex(17), 14);
    EXPECT_EQ(GetManualMediaIndex(10), 0);
}

struct ClassCase {
    const char16_t* name;
    int width, length, version;
    // Expected results of GetPaperClass, GetPaperClassDuplex and GetPaperClassForOutput with
    // output 1 and 2, in that order.
    int paper, duplex, out1, out2;
};

TEST(OptionTablesTest, Classifiers) {
    // The custom window depends on the function: 750 by 1480 is class 10 except for duplex, 700 by
    // 1000 passes for output 1 alone, and 2970 by 4320 fails for output 2 alone. One unit more in
    // width or length, 2971 or 4321, gives 11 in all four columns.
    const ClassCase cases[] = {
        // Named forms, any size.
        {u"B4->A4", 0, 0, 3, 1, 1, 1, 1},
        {u"B4->A4", 0, 0, 4, 1, 1, 1, 1},
        {u"LP->B4", 0, 0, 3, 3, 3, 3, 3},
        {u"長尺紙", 0, 0, 3, 8, 8, 8, 8},
        {u"ユーザー定義", 5000, 5000, 4, 10, 10, 10, 10},
        // A rotated name is a class of its own only from generation 4 on.
        {u"A4 横", 2970, 2100, 4, 1, 1, 1, 1},
        {u"A4 横", 2970, 2100, 3, 10, 10, 10, 10},
        {u"A4 横", 4400, 2100, 3, 11, 11, 11, 11},
        {u"Note", 2159, 2794, 4, 5, 5, 5, 5},
        // Custom sizes by window.
        {u"X", 700, 1000, 4, 11, 11, 10, 11},
        {u"X", 750, 1480, 4, 10, 11, 10, 10},
        {u"X", 1000, 1480, 4, 10, 10, 10, 10},
        {u"X", 2970, 4320, 4, 10, 10, 10, 11},
        {u"X", 2971, 4320, 4, 11, 11, 11, 11},
        {u"X", 1000, 4321, 4, 11, 11, 11, 11},
        {u"X", 699, 2000, 4, 11, 11, 11, 11},
    };
    for (const ClassCase& c : cases) {
        std::u16string n = c.name;
        SCOPED_TRACE(std::string(n.begin(), n.end()) + " " + std::to_string(c.width) + "x" + std::to_string(c.length) +
                     " v" + std::to_string(c.version));
        EXPECT_EQ(GetPaperClass(c.name, c.width, c.length, c.version), c.paper);
        EXPECT_EQ(GetPaperClassDuplex(c.name, c.width, c.length, c.version), c.duplex);
        EXPECT_EQ(GetPaperClassForOutput(c.name, c.width, c.length, 1, c.version), c.out1);
        EXPECT_EQ(GetPaperClassForOutput(c.name, c.width, c.length, 2, c.version), c.out2);
        // Any other output choice gives the custom class inside the window.
        int named = GetPaperClass(c.name, 0, 0, c.version);
        EXPECT_EQ(GetPaperClassForOutput(c.name, c.width, c.length, 0, c.version), named == 11 ? 10 : named);
    }
}

// -1 means that the list lacks the name. Conversion names take the class of the paper after the
// arrow: A4x2->A4 is 1 and A3->B4 is 3. The rotated はがき 横 is found for version 4 but not for 3.
TEST(OptionTablesTest, NamedClassLists) {
    EXPECT_EQ(GetConversionPaperClass(u"A4x2->A4"), 1);
    EXPECT_EQ(GetConversionPaperClass(u"B5x2->B5"), 4);
    EXPECT_EQ(GetConversionPaperClass(u"A4"), -1);
    EXPECT_EQ(GetRotatedPaperClass(u"封筒 洋形 4 号 横"), 9);
    EXPECT_EQ(GetRotatedPaperClass(u"A4->A3"), -1);
    EXPECT_EQ(GetNamedPaperClass(3, u"はがき 横"), -1);
    EXPECT_EQ(GetNamedPaperClass(4, u"はがき 横"), 6);
    EXPECT_EQ(GetNamedPaperClass(3, u"A3->B4"), 3);
    // Names are compared case-sensitively.
    EXPECT_EQ(GetConversionPaperClass(u"a4->a3"), -1);
    // A name that misses by case counts as custom, and 2100 by 2970 lies in the window, so class
    // 10 comes back and not the 1 of A4.
    EXPECT_EQ(GetPaperClass(u"a4", 2100, 2970, 4), 10);
}

TEST(OptionTablesTest, PostcardForcing) {
    EXPECT_EQ(ResolveTrayMediaForPaper(u"はがき", 1000, 1480, 0, 4), 11);
    EXPECT_EQ(ResolveManualMediaForPaper(u"はがき", 1000, 1480, 16, 4), 14);
    EXPECT_EQ(ResolveManualMediaForPaper(u"封筒 洋形 4 号", 1050, 2350, 14, 4), 16);
    // 17 is already allowed for class 9 and stays, although refused types are changed to 16.
    EXPECT_EQ(ResolveManualMediaForPaper(u"封筒 洋形 4 号", 1050, 2350, 17, 4), 17);
}
