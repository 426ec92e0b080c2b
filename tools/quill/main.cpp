// The quill command: install a printer, print, inspect and render print streams.
#include <cstdio>
#include <cstring>

namespace {

int Usage(FILE* out) {
    fputs("usage: quill <command> [options]\n"
          "commands:\n"
          "  --help            this text\n",
          out);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "help")) return Usage(stdout);
    fprintf(stderr, "quill: unknown command '%s' (see quill --help)\n", argv[1]);
    return 2;
}
