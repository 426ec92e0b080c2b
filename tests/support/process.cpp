// Running a built program from a test.
#include "process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

// Runs a program by fork and exec with its output sent to files rather than pipes, so a long
// output cannot block it while the parent waits. WaitProcess must get the same launch record that
// StartProcess had, since it reads the files named there. It reads them only after waitpid has
// returned.
std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t StartProcess(const ProcessLaunch& launch) {
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(launch.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(launch.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // Comes after the opens above, so relative output paths resolve in the test's folder,
        // while a relative program path resolves in workDir.
        if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) _exit(126);
        if (launch.usualUmask) umask(022);
        std::string bin = launch.program.string();
        std::vector<char*> argv = {bin.data()};
        std::vector<std::string> copy = launch.args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A name in both lists ends up unset.
        for (const auto& [name, value] : launch.setEnv) setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : launch.unsetEnv) unsetenv(name.c_str());
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

ProcessResult WaitProcess(pid_t pid, const ProcessLaunch& launch) {
    ProcessResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadWholeFile(launch.outFile);
    r.err = ReadWholeFile(launch.errFile);
    return r;
}
