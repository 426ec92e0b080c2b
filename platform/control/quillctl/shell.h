// Side doors of the file dialogs, the folder browser and help, not Windows
// API: the scripted user's answers to the next file dialog or folder
// browser, and the record of HtmlHelpW's calls (cleared when the system
// root changes).
#pragma once

#include <windef.h>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// Queues the person's answer to the next GetOpenFileNameW/GetSaveFileNameW:
// the name typed (relative to the dialog's folder, or a full path) and
// Open/Save pressed; null presses Cancel. A check that fails (a message
// box) leaves the dialog open for the next queued action.
QUILL_CTL_API void QuillUserAnswerFileDialog(const char16_t* name);
// Queues the answer to the next SHBrowseForFolderW: the folder typed and OK
// pressed; null presses Cancel.
QUILL_CTL_API void QuillUserAnswerFolderBrowser(const char16_t* folder);

// HtmlHelpW's calls so far, oldest first.
QUILL_CTL_API int QuillHelpCallCount();
QUILL_CTL_API BOOL QuillHelpCall(int index, char16_t* file, int fileChars, UINT* command, DWORD_PTR* data);

// ShellExecuteW's calls so far, oldest first: the operation and the file.
QUILL_CTL_API int QuillShellExecuteCallCount();
QUILL_CTL_API BOOL QuillShellExecuteCall(int index, char16_t* operation, int operationChars, char16_t* file,
                                         int fileChars);
