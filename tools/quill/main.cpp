// The quill command: install a printer, print, inspect and render print streams.
// Each subcommand is its own file registering a QuillCommand.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "command.h"

namespace {

// Collects the subcommands that register themselves and hands the command line to the one whose
// name matches. The QuillCommand constructor adds its object to a list inside Registry, built on
// first use, so commands in other files can register before main whatever the order of static
// construction. The list holds bare pointers, so a command must live as long as the program.
std::vector<const QuillCommand*>& Registry() {
    static std::vector<const QuillCommand*> commands;
    return commands;
}

int Usage(FILE* out) {
    fputs("usage: quill <command> [options]\ncommands:\n", out);
    for (const QuillCommand* c : Registry()) fprintf(out, "  %-12s %s\n", c->name, c->help);
    fputs("  --help       this text\n", out);
    return out == stdout ? 0 : 2;
}

}  // namespace

QuillCommand::QuillCommand(const char* n, const char* h, QuillCommandFn r) : name(n), help(h), run(r) {
    Registry().push_back(this);
}

const std::vector<const QuillCommand*>& QuillCommands() { return Registry(); }

int QuillFail(const char* fmt, ...) {
    fputs("quill: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "help")) return Usage(stdout);
    for (const QuillCommand* c : Registry()) {
        // The handler sees just the arguments after its own name, and its result becomes the exit
        // status. With two commands of one name the first registered wins.
        if (!strcmp(c->name, argv[1])) return c->run(std::vector<std::string>(argv + 2, argv + argc));
    }
    fprintf(stderr, "quill: unknown command '%s' (see quill --help)\n", argv[1]);
    return 2;
}
