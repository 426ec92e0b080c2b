// A second process for the registry tests: writes or reads one value of
// HKEY_LOCAL_MACHINE in a given system root, so a test can show that what one
// process writes another reads, and that a write cut short leaves no trace.
//   regprobe ROOT set KEY NAME DATA       exit 0, or the registry error
//   regprobe ROOT abortset KEY NAME DATA  dies inside the write (exit 42)
//   regprobe ROOT get KEY NAME            prints DATA; exit 2 no key, 3 no value
#include <cstdio>
#include <cstring>
#include <string>

#include <quillctl/registry.h>
#include <quillctl/root.h>
#include <windows.h>

namespace {

std::u16string Widen(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<unsigned char>(*s));  // ASCII arguments only
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: regprobe ROOT set|abortset|get KEY NAME [DATA]\n");
        return 64;
    }
    QuillSetSystemRoot(argv[1]);
    std::string op = argv[2];
    std::u16string key = Widen(argv[3]);
    std::u16string name = Widen(argv[4]);
    if (op == "set" || op == "abortset") {
        if (argc < 6) return 64;
        std::u16string data = Widen(argv[5]);
        // Armed before the key is made: the first write of the two, whichever
        // it is, dies inside its transaction.
        if (op == "abortset") QuillRegAbortInsideNextWrite(42);
        HKEY h = nullptr;
        LONG e = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
        if (e) return static_cast<int>(e);
        e = RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(h);
        return static_cast<int>(e);
    }
    if (op == "get") {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return 2;
        WCHAR buf[256] = {};
        DWORD size = sizeof(buf) - sizeof(WCHAR);
        LONG e = RegQueryValueExW(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(h);
        if (e == ERROR_FILE_NOT_FOUND) return 3;
        if (e) return static_cast<int>(e);
        for (const WCHAR* p = buf; *p; ++p) putchar(*p < 0x80 ? static_cast<char>(*p) : '?');
        return 0;
    }
    return 64;
}
