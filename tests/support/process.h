// Running a built program from a test: its output and errors go to files,
// read back with its exit status once it ends.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out, err;
};

struct ProcessLaunch {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path outFile, errFile;  // where its output and errors go
    std::filesystem::path workDir;           // empty: the test's own folder
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    bool usualUmask = false;  // 022, whatever the test runner's mask
};

// The whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& p);

// Starts the program without waiting; a child that cannot change to its
// folder exits 126, one that cannot run the program 127.
pid_t StartProcess(const ProcessLaunch& launch);
// Waits for the process and reads the output files named at its start.
ProcessResult WaitProcess(pid_t pid, const ProcessLaunch& launch);
inline ProcessResult RunProcess(const ProcessLaunch& launch) { return WaitProcess(StartProcess(launch), launch); }
