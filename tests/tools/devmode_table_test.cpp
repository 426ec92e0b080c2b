// The devmode field table that quill devmode prints from and quill print
// --set writes through: a setting lands in the table's field, with the
// table's kind, and every setting names a field of the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devmode_fields.h"
#include "devmode_table.h"

namespace {

DRVDEVMODE ZeroDevmode() {
    DRVDEVMODE dm;
    memset(&dm, 0, sizeof dm);
    return dm;
}

std::string Printed(const DRVDEVMODE& dm, const char* field) {
    const DevmodeField* f = FindDevmodeField(field);
    return f != nullptr ? FormatDevmodeField(dm, *f) : "(no field " + std::string(field) + ")";
}

TEST(DevmodeTableTest, ASettingLandsInItsTableFieldAsTheTablePrintsIt) {
    struct Case {
        const char* setting;
        const char* field;
        const char* printed;
    };
    const Case cases[] = {
        {"orientation=landscape", "dm.dmOrientation", "2"},
        {"dmOrientation=1", "dm.dmOrientation", "1"},
        {"ext.wNup=4", "ext.wNup", "4"},
        {"fronttop=-15", "ext.aLayoutMargins[0]", "-15"},  // signed, as the layout dialog writes it
        {"textbrightness=-40", "ext.alImageAdjust[1]", "-40"},
        {"formname=B5 (JIS)", "dm.dmFormName", "\"B5 (JIS)\""},
        {"copies=12", "dm.dmCopies", "12"},
    };
    for (const Case& c : cases) {
        DRVDEVMODE dm = ZeroDevmode();
        std::string error;
        ASSERT_TRUE(ApplyDevmodeSetting(&dm, c.setting, &error)) << c.setting << ": " << error;
        EXPECT_EQ(Printed(dm, c.field), c.printed) << c.setting;
    }
}

TEST(DevmodeTableTest, FieldBitsAndFeatureBitsFollowTheSetting) {
    DRVDEVMODE dm = ZeroDevmode();
    dm.dm.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    std::string error;
    ASSERT_TRUE(ApplyDevmodeSetting(&dm, "formname=A4", &error)) << error;
    EXPECT_EQ(dm.dm.dmFields, static_cast<DWORD>(DM_FORMNAME)) << "a form by name is no longer one by number or size";
    ASSERT_TRUE(ApplyDevmodeSetting(&dm, "bitmapmode=on", &error)) << error;
    EXPECT_NE(dm.ext.dwFeatures & DXF_BITMAPMODE, 0u);
    ASSERT_TRUE(ApplyDevmodeSetting(&dm, "DXF_BITMAPMODE=0", &error)) << error;
    EXPECT_EQ(dm.ext.dwFeatures & DXF_BITMAPMODE, 0u);
    ASSERT_TRUE(ApplyDevmodeSetting(&dm, "collate=on", &error)) << error;
    EXPECT_NE(dm.ext.dwFeatures & DXF_COLLATE, 0u);
    EXPECT_NE(dm.dm.dmFields & DM_COLLATE, 0u);
}

TEST(DevmodeTableTest, BadSettingsAreRefusedAndChangeNothing) {
    const char* const bad[] = {"nup=3", "orientation=sideways", "copies=1000", "formname=", "nosuchfield=1", "copies"};
    for (const char* s : bad) {
        DRVDEVMODE dm = ZeroDevmode();
        std::string error;
        EXPECT_FALSE(ApplyDevmodeSetting(&dm, s, &error)) << s;
        EXPECT_FALSE(error.empty()) << s;
        const DRVDEVMODE zero = ZeroDevmode();
        EXPECT_EQ(memcmp(&dm, &zero, sizeof dm), 0) << s << " changed the devmode";
    }
}

TEST(DevmodeTableTest, EverySettingNamesAFieldOfTheTable) {
    // An empty value is refused with the setting's own range: the setting was
    // found and its table field read.
    for (const std::string& name : DevmodeSettingNames()) {
        DRVDEVMODE dm = ZeroDevmode();
        std::string error;
        EXPECT_FALSE(ApplyDevmodeSetting(&dm, name + "=", &error)) << name;
        EXPECT_EQ(error.find("no devmode field"), std::string::npos) << name << ": " << error;
    }
}

}  // namespace
