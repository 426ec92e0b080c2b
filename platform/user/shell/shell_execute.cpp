// ShellExecuteW: the request is recorded (operation, file, parameters) for
// tests to read through quillctl/shell.h and answers as a started program
// does; without a file it fails with ERROR_FILE_NOT_FOUND's value, 2.
#include <quillctl/root.h>
#include <quillctl/shell.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Call {
    std::u16string operation, file, parameters;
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

std::u16string Text(LPCWSTR psz) { return psz ? std::u16string(psz) : std::u16string(); }

void CopyOut(const std::u16string& s, char16_t* out, int chars) {
    if (!out || chars <= 0) return;
    size_t n = std::min(s.size(), (size_t)chars - 1);
    std::copy(s.begin(), s.begin() + (ptrdiff_t)n, out);
    out[n] = 0;
}

}  // namespace

WINBASEAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd) {
    (void)hwnd;
    (void)lpDirectory;
    (void)nShowCmd;
    if (!lpFile || !*lpFile) return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(2));
    {
        std::lock_guard<std::mutex> g(Lock());
        Calls().push_back(Call{Text(lpOperation), Text(lpFile), Text(lpParameters)});
    }
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

QUILL_CTL_API int QuillShellExecuteCallCount() {
    std::lock_guard<std::mutex> g(Lock());
    return (int)Calls().size();
}

QUILL_CTL_API BOOL QuillShellExecuteCall(int index, char16_t* operation, int operationChars, char16_t* file,
                                         int fileChars) {
    std::lock_guard<std::mutex> g(Lock());
    if (index < 0 || index >= (int)Calls().size()) return FALSE;
    const Call& c = Calls()[(size_t)index];
    CopyOut(c.operation, operation, operationChars);
    CopyOut(c.file, file, fileChars);
    return TRUE;
}
