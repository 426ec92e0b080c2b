// HtmlHelpW in hhctrl.ocx: no help viewer exists here, so each call is
// recorded (file, command, data) for tests to read through quillctl/shell.h.
// A topic request answers a window handle no window has, as a shown viewer
// would; a request without a file fails.
#include <htmlhelp.h>
#include <quillctl/module.h>
#include <quillctl/shell.h>
#include <windows.h>

#include <string>

#include "kernel/call_log.h"

namespace {

struct Call {
    std::u16string file;
    UINT command;
    DWORD_PTR data;
};

}  // namespace

WINBASEAPI HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
    (void)hwndCaller;
    CallLog<Call>::Of().Add(Call{pszFile ? std::u16string(pszFile) : std::u16string(), uCommand, dwData});
    switch (uCommand) {
    case HH_CLOSE_ALL:
    case HH_INITIALIZE:
    case HH_UNINITIALIZE: return nullptr;
    }
    if (!pszFile || !*pszFile) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x48480001));  // the viewer's stand-in handle
}

QUILL_CTL_API int QuillHelpCallCount() { return CallLog<Call>::Of().Count(); }

QUILL_CTL_API BOOL QuillHelpCall(int index, char16_t* file, int fileChars, UINT* command, DWORD_PTR* data) {
    Call c;
    if (!CallLog<Call>::Of().Get(index, &c)) return FALSE;
    CopyOutU16(c.file, file, fileChars);
    if (command) *command = c.command;
    if (data) *data = c.data;
    return TRUE;
}

namespace {
const BOOL s_exported = QuillRegisterSystemModule(
    u"hhctrl.ocx", {{"HtmlHelpW", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&HtmlHelpW))}});
}  // namespace
