// The built programs, modules and model files the end-to-end tests run: a
// missing one skips the test on a developer's tree and fails it under CI, so a
// broken build cannot pass there as a row of skips.
#pragma once

#include <filesystem>
#include <string>

// True when CI runs the suite (CI set to anything but empty, "0" or "false").
bool RunningUnderCi();

// When the file is missing: skips the test (fails it under CI) with
// "<what> (<path>)" and answers true, so the caller returns.
bool SkipOrFailWhenMissing(const std::filesystem::path& p, const std::string& what);
