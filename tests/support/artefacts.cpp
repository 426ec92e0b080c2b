// Built artefacts of the end-to-end tests.
#include "artefacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

bool RunningUnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

bool SkipOrFailWhenMissing(const std::filesystem::path& p, const std::string& what) {
    if (std::filesystem::is_regular_file(p)) return false;
    // Fatal either way, so the test body does not run after a SetUp that called this.
    if (RunningUnderCi()) {
        [&] { FAIL() << what << " (" << p << "), and CI does not skip"; }();
    } else {
        [&] { GTEST_SKIP() << what << " (" << p << ")"; }();
    }
    return true;
}
