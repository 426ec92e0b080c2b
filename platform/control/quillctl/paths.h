// The POSIX path inside the system root of a Windows path, for the tools
// that read and write files the Windows side names. Not a Windows header.
#pragma once

#include <string>

// Maps "C:\a\b" (also "c:/a/b", "\a\b" on drive C, and paths relative to the
// process's current folder, C:\Windows\System32 by default) to
// <root>/drive_c/a/b. Each existing component is resolved without regard to
// case (its name on disk is used); "." and ".." are folded, never above C:\.
// Refused with ERROR_BAD_PATHNAME: UNC (\\server\share), device (\\.\x) and
// \\?\ paths, other drive letters, reserved device names (CON, NUL, COM1...).
// Refused with ERROR_INVALID_NAME: a component holding < > : " | ? * or a
// control character. Refused with ERROR_PATH_NOT_FOUND: a folder on the way
// that does not exist, unless forCreate, in which case missing components are
// kept as written (so a caller can create the folders). The last component
// need not exist in either mode; the caller finds out when it opens it.
bool QuillMapWindowsPath(const char16_t* winPath, std::string* posix, bool forCreate = false);
