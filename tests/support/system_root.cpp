// Per-test system roots under the temp folder, removed after the test.
#include "system_root.h"

#include <quillctl/root.h>

#include <cstdlib>
#include <filesystem>

void SystemRootTest::SetUp() {
    // Modules loaded by bare name (companions, test modules) come from the build.
    setenv("QUILL_MODULE_PATH", BuiltModulesDir().c_str(), 0);
    std::string tmpl = (std::filesystem::temp_directory_path() / "quill-root-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    ASSERT_NE(made, nullptr);
    m_root = made;
    QuillSetSystemRoot(m_root.c_str());
}

void SystemRootTest::TearDown() {
    QuillSetSystemRoot(nullptr);
    std::error_code ec;
    if (!getenv("QUILL_KEEP_ROOT")) std::filesystem::remove_all(m_root, ec);
}

std::string BuiltModulesDir() { return std::string(QUILL_BINARY_DIR) + "/modules"; }

std::string SourcePath(const std::string& relative) { return std::string(QUILL_SOURCE_DIR) + "/" + relative; }
