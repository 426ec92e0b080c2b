// The system root switch that every other test relies on.
#include <filesystem>
#include <quillctl/root.h>

#include "system_root.h"

class RootTest : public SystemRootTest {};

TEST_F(RootTest, SwitchRunsResetHooksAndCreatesFolder) {
    // Hooks live for the process, so the counter must too.
    static int resets = 0;
    resets = 0;
    static bool registered = false;
    if (!registered) QuillOnRootChange([] { ++resets; });
    registered = true;
    std::string other = RootPath() + "/nested/root";
    QuillSetSystemRoot(other.c_str());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(std::string(QuillGetSystemRoot()), other);
    EXPECT_TRUE(std::filesystem::is_directory(other));
    QuillSetSystemRoot(RootPath().c_str());
}
