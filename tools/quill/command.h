// Subcommands of the quill tool register themselves: each lives in its own file
// and declares `static QuillCommand cmd("name", "one line of help", Run);`.
#pragma once

#include <string>
#include <vector>

using QuillCommandFn = int (*)(const std::vector<std::string>& args);

struct QuillCommand {
    QuillCommand(const char* name, const char* help, QuillCommandFn run);
    const char* name;
    const char* help;
    QuillCommandFn run;
};

// The registered commands, in registration order.
const std::vector<const QuillCommand*>& QuillCommands();

// Errors are one clear line on stderr and a non-zero status.
int QuillFail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
