// Windows paths to POSIX paths inside the system root: C:\ is <root>/drive_c.
// Every service that touches a file (CreateFileW, LoadLibraryW, the spooler's
// driver folder) maps its Windows path here, so all share one set of rules.
#pragma once

#include <string>

// Windows path -> POSIX path, also given to the tools.
#include <quillctl/paths.h>

// <root>/drive_c (created on first use).
std::string QuillDriveRoot();

// The full Windows form of a path (C:\a\b, case as written, "." and ".."
// folded), as GetFullPathNameW answers it. False (last error set) for the
// same refusals as QuillMapWindowsPath, except that no component is checked
// against the disk.
bool QuillFullWindowsPath(const char16_t* winPath, std::u16string* full);

// The Windows path of a POSIX path inside drive_c (<root>/drive_c/x/y ->
// C:\x\y); false when the path is outside drive_c.
bool QuillPosixToWindowsPath(const std::string& posix, std::u16string* winPath);

// The process's current folder in C: terms (C:\Windows\System32 until
// SetCurrentDirectoryW changes it), and the setter behind SetCurrentDirectoryW
// (full is a full path as QuillFullWindowsPath gives it; empty: the default).
std::u16string QuillCurrentDirectory();
void QuillSetCurrentDirectoryText(const std::u16string& full);
