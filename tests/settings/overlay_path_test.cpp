// The form-overlay path built from the devmode's folder and name: read only
// within each field's extent, refused when it does not fit, when a field runs
// over, or when it names the device namespace.
#include "form_overlay.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OverlayPathTest, BuiltWithinTheFields) {
    DRVDEVMODE dm = {};
    CHAR path[OVERLAY_PATH_MAX];
    std::strcpy(dm.ext.szOverlayFolder, "C:\\forms");
    std::strcpy(dm.ext.szOverlayName, "ABC");
    ASSERT_TRUE(BuildFormOverlayPath(path, sizeof(path), &dm));
    EXPECT_STREQ(path, "C:\\forms\\ABC.tq2");

    std::strcpy(dm.ext.szOverlayFolder, "C:\\forms\\");
    ASSERT_TRUE(BuildFormOverlayPath(path, sizeof(path), &dm));
    EXPECT_STREQ(path, "C:\\forms\\ABC.tq2") << "no second backslash";

    // A folder ending in a double-byte character whose trail byte is 0x5C
    // ("表" is 0x95 0x5C in code page 932) still gets its separator.
    std::strcpy(dm.ext.szOverlayFolder, "C:\\\x95\x5C");
    ASSERT_TRUE(BuildFormOverlayPath(path, sizeof(path), &dm));
    EXPECT_STREQ(path, "C:\\\x95\x5C\\ABC.tq2");

    // The longest sound fields fit: 127-byte folder, 8-character name.
    std::memset(dm.ext.szOverlayFolder, 'f', 127);
    dm.ext.szOverlayFolder[127] = '\0';
    std::strcpy(dm.ext.szOverlayName, "ABCDEFGH");
    ASSERT_TRUE(BuildFormOverlayPath(path, sizeof(path), &dm));
    EXPECT_EQ(std::strlen(path), 127u + 1 + 8 + 4);
}

TEST(OverlayPathTest, RefusedWhenAFieldRunsOverOrNamesADevice) {
    struct Case {
        const char* what;
        const char* folder;  // nullptr: 128 bytes without a terminator
        const char* name;    // nullptr: 14 bytes without a terminator
    };
    const Case cases[] = {
        {"folder without terminator", nullptr, "ABC"},
        {"name without terminator", "C:\\forms", nullptr},
        {"does not fit 142 bytes",
         "C:\\ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "fffffffffffffffffffffffffffffffffffffff",
         "ABCDEFGHIJKLM"},
        {"device namespace", "\\\\.\\C:", "ABC"},
        {"long-path namespace", "\\\\?\\C:\\forms", "ABC"},
        {"name holding a separator", "C:\\forms", "..\\x"},
        {"empty folder", "", "ABC"},
        {"empty name", "C:\\forms", ""},
    };
    for (const Case& c : cases) {
        DRVDEVMODE dm = {};
        if (c.folder) {
            std::strcpy(dm.ext.szOverlayFolder, c.folder);
        } else {
            std::memset(dm.ext.szOverlayFolder, 'f', sizeof(dm.ext.szOverlayFolder));
        }
        if (c.name) {
            std::strcpy(dm.ext.szOverlayName, c.name);
        } else {
            std::memset(dm.ext.szOverlayName, 'n', sizeof(dm.ext.szOverlayName));
        }
        CHAR path[OVERLAY_PATH_MAX];
        std::memset(path, 'x', sizeof(path));
        EXPECT_FALSE(BuildFormOverlayPath(path, sizeof(path), &dm)) << c.what;
        EXPECT_EQ(path[0], '\0') << c.what << ": the output is left empty";
    }
}
