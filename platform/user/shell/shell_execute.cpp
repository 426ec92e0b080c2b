// ShellExecuteW: the request is recorded (operation, file, parameters) for
// tests to read through quillctl/shell.h and answers as a started program
// does; without a file it fails with ERROR_FILE_NOT_FOUND's value, 2.
#include <quillctl/shell.h>
#include <shellapi.h>
#include <windows.h>

#include <string>

#include "kernel/call_log.h"

namespace {

struct Call {
    std::u16string operation, file, parameters;
};

std::u16string Text(LPCWSTR psz) { return psz ? std::u16string(psz) : std::u16string(); }

}  // namespace

WINBASEAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd) {
    (void)hwnd;
    (void)lpDirectory;
    (void)nShowCmd;
    if (!lpFile || !*lpFile) return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(2));
    CallLog<Call>::Of().Add(Call{Text(lpOperation), Text(lpFile), Text(lpParameters)});
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

QUILL_CTL_API int QuillShellExecuteCallCount() { return CallLog<Call>::Of().Count(); }

QUILL_CTL_API BOOL QuillShellExecuteCall(int index, char16_t* operation, int operationChars, char16_t* file,
                                         int fileChars) {
    Call c;
    if (!CallLog<Call>::Of().Get(index, &c)) return FALSE;
    CopyOutU16(c.operation, operation, operationChars);
    CopyOutU16(c.file, file, fileChars);
    return TRUE;
}
