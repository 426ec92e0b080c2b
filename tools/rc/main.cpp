// qrc, the resource compiler: turns a .rc script (the Windows resource
// language, UTF-8) into a C++ source that defines the module's exported
// resource directory.
//   qrc SCRIPT.rc -o OUT.cpp [-I DIR]... [-D NAME[=VALUE]]... [--depfile DEP]
// The platform's winuser.h and winver.h are read first, so scripts have the
// style, resource-type and version constants without including anything.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "preprocess.h"
#include "resources.h"

namespace {

int Usage() {
    fprintf(stderr, "usage: qrc SCRIPT.rc -o OUT.cpp [-I DIR]... [-D NAME[=VALUE]]... [--depfile DEP]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script, output, depfile;
    std::vector<std::string> includes;
    std::vector<std::pair<std::string, std::string>> defines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* flag) -> std::string {
            size_t n = strlen(flag);
            if (a.size() > n) return a.substr(n);
            if (i + 1 >= argc) return "";
            return argv[++i];
        };
        if (a.rfind("-o", 0) == 0) {
            output = value("-o");
        } else if (a.rfind("-I", 0) == 0) {
            includes.push_back(value("-I"));
        } else if (a.rfind("-D", 0) == 0) {
            std::string d = value("-D");
            size_t eq = d.find('=');
            defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
        } else if (a == "--depfile") {
            if (i + 1 >= argc) return Usage();
            depfile = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return Usage();
        }
    }
    if (script.empty() || output.empty()) return Usage();

    qrc::Preprocessor pp(includes, QRC_PLATFORM_INCLUDE);
    for (const auto& [name, value] : defines) pp.Define(name, value);
    for (const char* header : {"/winuser.h", "/winver.h"}) {
        if (!pp.ReadHeader(std::string(QRC_PLATFORM_INCLUDE) + header)) return 1;
    }
    if (!pp.Run(script)) return 1;
    qrc::Parser parser(pp.Tokens(), includes);
    if (!parser.Run()) return 1;
    std::vector<qrc::Resource> resources = parser.Take();
    std::string text = qrc::EmitCpp(resources, script);

    // Written whole or not at all, so a failed run leaves no half file that
    // a later build would take as up to date.
    std::string tmp = output + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) {
            fprintf(stderr, "%s: error: cannot write\n", tmp.c_str());
            return 1;
        }
    }
    if (rename(tmp.c_str(), output.c_str()) != 0) {
        fprintf(stderr, "%s: error: cannot write\n", output.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::ofstream dep(depfile);
        dep << output << ":";
        for (const auto& f : pp.Files()) dep << " \\\n  " << f;
        for (const auto& f : parser.DataFiles()) dep << " \\\n  " << f;
        dep << "\n";
    }
    return 0;
}
