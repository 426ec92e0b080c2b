// The main of a benchmark that works on an installed printer: a system root
// of its own with a K4A40 printer installed by quill, the benchmarks run, and
// the root removed again.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline int RunBenchmarksWithPrinter(int argc, char** argv, const char* program) {
    std::string root = "/tmp/quill-" + std::string(program) + "-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) return 1;
    setenv("QUILL_ROOT", root.c_str(), 1);
    const std::string install = std::string(QUILL_BINARY_DIR) + "/bin/quill install --model K4A40 >/dev/null";
    if (std::system(install.c_str()) != 0) {
        fprintf(stderr, "%s: quill install failed\n", program);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
