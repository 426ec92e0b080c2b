// HtmlHelpW in hhctrl.ocx: no help viewer exists here, so each call is
// recorded (file, command, data) for tests to read through quillctl/shell.h.
// A topic request answers a window handle no window has, as a shown viewer
// would; a request without a file fails.
#include <htmlhelp.h>
#include <quillctl/module.h>
#include <quillctl/root.h>
#include <quillctl/shell.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Call {
    std::u16string file;
    UINT command;
    DWORD_PTR data;
};

std::mutex& Lock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<Call>& Calls() {
    static auto* v = [] {
        auto* calls = new std::vector<Call>;
        QuillOnRootChange([] {
            std::lock_guard<std::mutex> g(Lock());
            Calls().clear();
        });
        return calls;
    }();
    return *v;
}

}  // namespace

WINBASEAPI HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
    (void)hwndCaller;
    {
        std::lock_guard<std::mutex> g(Lock());
        Calls().push_back(Call{pszFile ? std::u16string(pszFile) : std::u16string(), uCommand, dwData});
    }
    switch (uCommand) {
    case HH_CLOSE_ALL:
    case HH_INITIALIZE:
    case HH_UNINITIALIZE: return nullptr;
    }
    if (!pszFile || !*pszFile) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x48480001));  // the viewer's stand-in handle
}

QUILL_CTL_API int QuillHelpCallCount() {
    std::lock_guard<std::mutex> g(Lock());
    return (int)Calls().size();
}

QUILL_CTL_API BOOL QuillHelpCall(int index, char16_t* file, int fileChars, UINT* command, DWORD_PTR* data) {
    std::lock_guard<std::mutex> g(Lock());
    if (index < 0 || index >= (int)Calls().size()) return FALSE;
    const Call& c = Calls()[(size_t)index];
    if (file && fileChars > 0) {
        size_t n = std::min(c.file.size(), (size_t)fileChars - 1);
        std::copy(c.file.begin(), c.file.begin() + (ptrdiff_t)n, file);
        file[n] = 0;
    }
    if (command) *command = c.command;
    if (data) *data = c.data;
    return TRUE;
}

namespace {
const BOOL s_exported = QuillRegisterSystemModule(
    u"hhctrl.ocx", {{"HtmlHelpW", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&HtmlHelpW))}});
}  // namespace
