// A fresh system root per test: every test that touches platform state derives
// from SystemRootTest, so no test depends on the machine or on another test.
#pragma once

#include <gtest/gtest.h>

#include <string>

class SystemRootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The root folder of this test (a POSIX path).
    const std::string& RootPath() const { return m_root; }

private:
    std::string m_root;
};

// Folder of the built modules (build/modules) and of the source tree.
std::string BuiltModulesDir();
std::string SourcePath(const std::string& relative);
