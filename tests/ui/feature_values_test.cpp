// The feature-value engine's core on a K4A40's default devmode: each feature's
// value id, storing a value (bits with their chosen-value copies, option slots,
// trays with the trays that depend on them), locked values, and which features
// get a line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_query_fixture.h"
#include "feature_values.h"
#include "language_module.h"

namespace {

// Exercises the feature-value functions on a plain devmode, with no dialog open. A test takes a
// copy of the defaults, puts the fields it depends on into a known state, stores a value id and
// checks the result both by reading the id back and by looking at the raw words. One table drives
// the on/off features, another the tray features, whose trays are written, read back and turned
// into text by three small helpers. The later tests ask which values are locked, which features
// get a line, and how a resolution is read from its text.
struct BITCASE {
    INT feature;
    bool options;  // dwOptions, else dwFeatures
    DWORD bit;
    // When false, the copy's bit must still be clear after the set value is stored. Feature 434
    // sets 0x800 in dwFeatures and leaves aShadow.dwFeatures without it.
    bool shadowed;
    INT setId, clearId;
};

// The feature table: the bit each feature holds, whether its chosen-value copy
// follows, and the value ids of the set and the clear bit.
const BITCASE kBits[] = {
    {433, false, 0x400, true, 538, 488},        {434, false, 0x800, false, 489, 488},
    {438, false, 0x10000, false, 476, 477},     {442, false, 0x2000, true, 476, 477},
    {443, false, 0x8000, true, 539, 540},       {444, false, 0x4000, true, 541, 544},
    {454, false, 0x1, true, 861, 860},          {455, true, 0x100, false, 482, 481},
    {456, true, 0x200, true, 474, 475},         {765, true, 0x400, false, 766, 767},
    {774, true, 0x100000, false, 776, 775},     {840, true, 0x4000000, true, 905, 488},
    {841, true, 0x20000000, true, 906, 907},    {842, true, 0x40000000, true, 1013, 1014},
    {1011, true, 0x8000000, true, 1013, 1014},  {1012, true, 0x10000000, true, 1013, 1014},
};

// Returns a reference so the tests can change the chosen word in place; the same flag given to
// Copy picks the matching word in aShadow.
DWORD& Word(DRVDEVMODE& dm, bool options) { return options ? dm.ext.dwOptions : dm.ext.dwFeatures; }
DWORD& Copy(DRVDEVMODE& dm, bool options) { return options ? dm.ext.aShadow.dwOptions : dm.ext.aShadow.dwFeatures; }

TEST_F(DeviceQueryTest, BitFeaturesAndTheirChosenValueCopies) {
    for (const BITCASE& c : kBits) {
        SCOPED_TRACE("feature " + std::to_string(c.feature));
        DRVDEVMODE dm = Defaults();
        // Both the bit and its copy are cleared, whatever the defaults hold, so that the later
        // comparison with this state does not depend on the model's defaults.
        Word(dm, c.options) &= ~c.bit;
        Copy(dm, c.options) &= ~c.bit;
        const DRVDEVMODE cleared = dm;
        EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, c.feature), c.clearId);

        ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, c.feature, c.setId));
        EXPECT_EQ(Word(dm, c.options) & c.bit, c.bit);
        EXPECT_EQ(Copy(dm, c.options) & c.bit, c.shadowed ? c.bit : 0u) << "chosen-value copy";
        EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, c.feature), c.setId);

        ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, c.feature, c.clearId));
        // Comparing the whole devmode also catches a write to an unrelated field, and for shadowed
        // features it proves that the copy was cleared along with the bit.
        EXPECT_EQ(memcmp(&dm, &cleared, sizeof dm), 0) << "back to the cleared devmode";

        // The value already present changes nothing, not the copy either.
        Copy(dm, c.options) |= c.bit;
        // Here the copy's bit is set while the real bit is clear. Choosing the clear value again
        // must leave that mismatch alone; a setter that rewrote the copy without first comparing
        // the present value would fail here for the shadowed features.
        const DRVDEVMODE before = dm;
        ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, c.feature, c.clearId));
        EXPECT_EQ(memcmp(&dm, &before, sizeof dm), 0) << "present value chosen";

        // A value of another feature is refused.
        EXPECT_FALSE(SetFeatureValueOf(&dm, nullptr, c.feature, 999));
        EXPECT_EQ(memcmp(&dm, &before, sizeof dm), 0);

        const INT* table = GetFeatureValueTable(c.feature);
        ASSERT_NE(table, nullptr);
        // Either order is accepted because the tables differ: 444 lists its clear value 544 first,
        // while 455 lists its set value 482 first. The exact order of some of them is checked in
        // the next test.
        EXPECT_TRUE((table[0] == c.setId && table[1] == c.clearId) || (table[0] == c.clearId && table[1] == c.setId));
        EXPECT_EQ(table[2], -1);
    }
}

// A table ends with -1. Features 301 and 432 have an empty table, which is a valid pointer to -1,
// whereas the unknown feature 999 gives a null pointer. Callers have to tell the two apart.
TEST_F(DeviceQueryTest, ValueTablesInComboOrder) {
    struct CASE {
        INT feature;
        std::vector<INT> values;
    } const cases[] = {
        {444, {544, 541}},  {433, {488, 538}},      {455, {482, 481}},      {841, {907, 906}},
        {447, {484, 499, 500}}, {770, {484, 487}}, {1302, {484, 485, 486}}, {301, {}},
        {432, {}},
    };
    for (const CASE& c : cases) {
        const INT* t = GetFeatureValueTable(c.feature);
        ASSERT_NE(t, nullptr) << c.feature;
        std::vector<INT> got;
        while (*t != -1) got.push_back(*t++);
        EXPECT_EQ(got, c.values) << c.feature;
    }
    EXPECT_EQ(GetFeatureValueTable(999), nullptr);
    EXPECT_EQ(GetFeatureValueIdOf(nullptr, nullptr, 433), 0);
    const std::vector<INT> options(g_aOptionsFeatures, g_aOptionsFeatures + 6);
    EXPECT_EQ(options, (std::vector<INT>{770, 1302, 1303, 1304, 317, 328}));
    // The feature lists end with -1 as well. The checks on fixed indexes pin their lengths, so
    // adding or removing a feature means changing these numbers.
    EXPECT_EQ(g_aOptionsFeatures[6], -1);
    EXPECT_EQ(g_aDetailsFeatures[13], -1);
    EXPECT_EQ(g_aTrayFeatures[4], -1);
}

TEST_F(DeviceQueryTest, SlotAndUserNameFeatures) {
    DRVDEVMODE dm = Defaults();
    const DEVSLOT fin1 = dm.ext.aDevSlots[SLOT_FIN1];
    EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, 770), 484);
    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 770, 487));
    // Value 487 takes the slot's flags from 0x0001 to 0x0009 and 484 takes them back, so only bit
    // 0x8 moves and the lowest bit has to survive both ways.
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_HDD].wFlags, 0x0009);
    EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, 770), 487);
    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 770, 484));
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_HDD].wFlags, 0x0001);
    // Turning the hard disk off leaves the finisher's slot alone.
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_FIN1].wFlags, fin1.wFlags);
    EXPECT_EQ(dm.ext.aDevSlots[SLOT_FIN1].wValue, fin1.wValue);

    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 317, 487));
    EXPECT_NE(dm.ext.aDevSlots[SLOT_FUT].wFlags & DEVSLOT_INSTALLED, 0);
    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 328, 487));
    EXPECT_NE(dm.ext.aDevSlots[SLOT_HCS].wFlags & DEVSLOT_INSTALLED, 0);

    // Feature 447 spreads one choice over two bits: 499 sets the first, 500 the second and 484
    // neither. Going straight from 499 to 500 shows that the old bit is dropped when the new one
    // is set.
    const DWORD both = DXF_JOBUSERNAME | DXF_ALTJOBUSERNAME;
    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 447, 499));
    EXPECT_EQ(dm.ext.dwFeatures & both, static_cast<DWORD>(DXF_JOBUSERNAME));
    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 447, 500));
    EXPECT_EQ(dm.ext.dwFeatures & both, static_cast<DWORD>(DXF_ALTJOBUSERNAME)) << "never both";
    EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, 447), 500);
    ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, 447, 484));
    EXPECT_EQ(dm.ext.dwFeatures & both, 0u);
}

// Trays 2-4 as (installed, value word) of Feeder2, Feeder3, Feeder4.
struct TRAYS {
    bool in2;
    WORD v2;
    bool in3;
    WORD v3;
    bool in4;
    WORD v4;
};

// Replaces the whole flag word and writes the value word even for a tray that is out, so a case
// can check that a removed tray keeps its value.
void SetTrays(DRVDEVMODE& dm, const TRAYS& t) {
    const DWORD slots[] = {SLOT_FEEDER2, SLOT_FEEDER3, SLOT_FEEDER4};
    const bool in[] = {t.in2, t.in3, t.in4};
    const WORD v[] = {t.v2, t.v3, t.v4};
    for (int i = 0; i < 3; ++i) {
        dm.ext.aDevSlots[slots[i]].wFlags = in[i] ? 0x0009 : 0x0001;
        dm.ext.aDevSlots[slots[i]].wValue = v[i];
    }
}

TRAYS GetTrays(const DRVDEVMODE& dm) {
    auto in = [&](DWORD s) { return (dm.ext.aDevSlots[s].wFlags & DEVSLOT_INSTALLED) != 0; };
    const DEVSLOT* s = dm.ext.aDevSlots;
    return {in(SLOT_FEEDER2), s[SLOT_FEEDER2].wValue, in(SLOT_FEEDER3), s[SLOT_FEEDER3].wValue,
            in(SLOT_FEEDER4), s[SLOT_FEEDER4].wValue};
}

// TRAYS has no comparison operator, so two states are compared as text such as "in/3 out/2 in/3",
// which also makes a failure readable.
std::string Text(const TRAYS& t) {
    auto one = [](bool in, WORD v) { return std::string(in ? "in/" : "out/") + std::to_string(v); };
    return one(t.in2, t.v2) + " " + one(t.in3, t.v3) + " " + one(t.in4, t.v4);
}

// The ids 484, 485 and 486 stand for not installed, value 2 and value 3. As an example, with all
// trays at 3, storing 485 in feature 1303 gives 2, 2, 3: tray 3 takes 2, tray 2 below follows, and
// tray 4 above keeps its 3.
TEST_F(DeviceQueryTest, TrayFeaturesCarryTheTraysAboveAndBelow) {
    // Once a tray has value 3 every installed tray above gets it; a tray set to
    // value 2 turns value 3 below into 2; removing a tray removes those above.
    struct CASE {
        const char* what;
        TRAYS before;
        INT feature, value;
        TRAYS after;
    } const cases[] = {
        {"tray 2 of value 3 carries trays 3 and 4", {true, 2, true, 2, true, 2}, 1302, 486, {true, 3, true, 3, true, 3}},
        {"only installed trays above take value 3", {true, 2, false, 2, true, 2}, 1302, 486, {true, 3, false, 2, true, 3}},
        {"tray 2 of value 2 leaves the others", {true, 3, true, 3, true, 3}, 1302, 485, {true, 2, true, 3, true, 3}},
        {"removing tray 2 removes trays 3 and 4", {true, 2, true, 2, true, 2}, 1302, 484, {false, 2, false, 2, false, 2}},
        {"tray 3 of value 3 carries tray 4", {true, 2, true, 2, true, 2}, 1303, 486, {true, 2, true, 3, true, 3}},
        {"tray 3 of value 2 turns tray 2 to 2", {true, 3, true, 3, true, 3}, 1303, 485, {true, 2, true, 2, true, 3}},
        {"removing tray 3 removes tray 4", {true, 2, true, 2, true, 2}, 1303, 484, {true, 2, false, 2, false, 2}},
        {"tray 4 of value 2 turns trays 2 and 3 to 2", {true, 3, true, 3, true, 3}, 1304, 485, {true, 2, true, 2, true, 2}},
        {"tray 4 installed with value 3", {true, 2, true, 2, false, 2}, 1304, 486, {true, 2, true, 2, true, 3}},
    };
    for (const CASE& c : cases) {
        DRVDEVMODE dm = Defaults();
        SetTrays(dm, c.before);
        ASSERT_TRUE(SetFeatureValueOf(&dm, nullptr, c.feature, c.value)) << c.what;
        EXPECT_EQ(Text(GetTrays(dm)), Text(c.after)) << c.what;
    }

    DRVDEVMODE dm = Defaults();
    SetTrays(dm, {true, 2, true, 3, true, 6});
    EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, 1302), 485);
    EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, 1303), 486);
    // Tray 4 is flagged as installed here, yet its value word 6 matches neither known value, so it
    // is reported like a missing tray.
    EXPECT_EQ(GetFeatureValueIdOf(&dm, nullptr, 1304), 484) << "a value word other than 2 or 3";
    // Shifted numbering: tray 2 lives in Feeder3, tray 4 has no slot.
    DEVICEINFO shifted = {};
    shifted.wTrayNumbering = TRAYNUM_SHIFTED;
    // The answer is 486 because tray 2 is now read from Feeder3, which holds 3; Feeder2 with its 2
    // is ignored.
    EXPECT_EQ(GetFeatureValueIdOf(&dm, &shifted, 1302), 486);
    EXPECT_EQ(GetFeatureValueIdOf(&dm, &shifted, 1304), 484);
    const TRAYS before = GetTrays(dm);
    // The call still reports success although there is no slot to write, so a true result does not
    // prove that the devmode changed.
    ASSERT_TRUE(SetFeatureValueOf(&dm, &shifted, 1304, 485));
    EXPECT_EQ(Text(GetTrays(dm)), Text(before)) << "tray 4 with shifted numbering changes nothing";
}

TEST_F(DeviceQueryTest, LockedValuesOfASettledDevmode) {
    DRVDEVMODE dm = Defaults();
    // The conditions tested below are all switched off first, so each lock can be tied to the
    // condition that is then turned on. A result of 0 means the feature is not locked.
    dm.ext.dwFeatures &= ~DXF_BITMAPMODE;
    dm.ext.dwOptions &= ~DXO_FORCE600;
    dm.ext.wOverlayFlags &= ~OVERLAY_ON;
    lstrcpynW(dm.dm.dmFormName, u"A4", 32);
    for (INT f : {432, 433, 434, 442, 443, 444, 454, 455, 456, 770}) EXPECT_EQ(GetLockedFeatureValue(&dm, f), 0) << f;

    dm.ext.dwFeatures |= DXF_BITMAPMODE;
    // The last two rows expect 0: bitmap mode leaves features 434 and 438 free. The other rows
    // give the value id the feature is held to, which for these is its clear value.
    const INT locked[][2] = {{433, 488}, {442, 477}, {443, 540}, {444, 544}, {455, 481}, {434, 0}, {438, 0}};
    for (const auto& l : locked) EXPECT_EQ(GetLockedFeatureValue(&dm, l[0]), l[1]) << "bitmap mode, feature " << l[0];

    dm.ext.dwOptions |= DXO_FORCE600;
    EXPECT_EQ(GetLockedFeatureValue(&dm, 432), 1);
    lstrcpynW(dm.dm.dmFormName, u"A4->B5", 32);
    EXPECT_EQ(GetLockedFeatureValue(&dm, 454), 860) << "a conversion form";
    // The plain form is put back so that the conversion form can no longer account for the 860
    // expected next.
    lstrcpynW(dm.dm.dmFormName, u"A4", 32);
    dm.ext.wOverlayFlags |= OVERLAY_ON;
    EXPECT_EQ(GetLockedFeatureValue(&dm, 454), 860) << "the overlay";
    // The overlay locks in both directions: 454 is held to its clear value 860, but 456 to its set
    // value 474.
    EXPECT_EQ(GetLockedFeatureValue(&dm, 456), 474) << "the overlay";
}

TEST_F(DeviceQueryTest, ShownFeaturesAndKeptLines) {
    DRVDEVMODE dm = Defaults();
    // Only tray 2 is out, so feature 302 is the one whose line depends on the overlay word or on
    // the tray numbering.
    SetTrays(dm, {false, 2, true, 2, true, 2});
    EXPECT_TRUE(IsFeatureShownFor(&dm, nullptr, 0, 301));
    EXPECT_FALSE(IsFeatureShownFor(&dm, nullptr, 0, 302)) << "tray 2 not installed";
    EXPECT_TRUE(IsFeatureShownFor(&dm, nullptr, 0x100, 302)) << "the overlay asks for tray 2";
    EXPECT_TRUE(IsFeatureShownFor(&dm, nullptr, 0, 303));
    EXPECT_TRUE(IsFeatureShownFor(&dm, nullptr, 0, 304));
    DEVICEINFO shifted = {};
    shifted.wTrayNumbering = TRAYNUM_SHIFTED;
    EXPECT_TRUE(IsFeatureShownFor(&dm, &shifted, 0, 302)) << "tray 2 in Feeder3";
    EXPECT_FALSE(IsFeatureShownFor(&dm, &shifted, 0, 304));
    EXPECT_TRUE(IsFeatureShownFor(&dm, &shifted, 0x10, 304)) << "the overlay asks for tray 4";
    EXPECT_EQ(GetOverlayTrayWordOf(&dm), 0u) << "overlay off";

    HMODULE hLang = LoadLanguageDll(m_hPrinter);
    ASSERT_NE(hLang, nullptr);
    EXPECT_TRUE(IsFeatureLineKept(&dm, nullptr, hLang, m_pModel, 328)) << "the K4A40's HCS slot is present";
    // Flags of 0 drop the line, as does bit 0x2 on the hard disk's slot below. A slot that is
    // present but not installed keeps its line: Feeder2 is out here, yet 1302 stays.
    dm.ext.aDevSlots[SLOT_HCS].wFlags = 0;
    EXPECT_FALSE(IsFeatureLineKept(&dm, nullptr, hLang, m_pModel, 328));
    EXPECT_TRUE(IsFeatureLineKept(&dm, nullptr, hLang, m_pModel, 770));
    dm.ext.aDevSlots[SLOT_HDD].wFlags |= 0x2;
    EXPECT_FALSE(IsFeatureLineKept(&dm, nullptr, hLang, m_pModel, 770));
    EXPECT_TRUE(IsFeatureLineKept(&dm, nullptr, hLang, m_pModel, 1302)) << "Feeder2 is one of the model's slots";
    EXPECT_FALSE(IsFeatureLineKept(&dm, &shifted, hLang, m_pModel, 1304));
    FreeLanguageDll(hLang);
}

TEST_F(DeviceQueryTest, ResolutionFromItsComboText) {
    DRVDEVMODE dm = Defaults();
    EXPECT_TRUE(SetResolutionFromText(&dm, u"1200dpi"));
    EXPECT_EQ(dm.dm.dmPrintQuality, 1200);
    // These texts have no number, no content, a letter inside the number, and a number too large
    // for the 16-bit dmPrintQuality. Each must be refused as a whole, leaving the earlier 1200 in
    // place.
    for (const char16_t* bad : {u"dpi", u"", u"12x0dpi", u"99999999dpi"}) {
        EXPECT_FALSE(SetResolutionFromText(&dm, bad)) << Utf8Of(bad);
        EXPECT_EQ(dm.dm.dmPrintQuality, 1200);
    }
}

}  // namespace
