// Text helpers shared by the platform's services: UTF-16 <-> UTF-8 for the
// POSIX side (file names, SQLite, iconv), case folding of UTF-16 names and
// std::u16string forms of the kernel's 16-bit string functions.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 <-> UTF-8, also given to the tools.
#include <quillctl/text.h>

// Text in the system ANSI code page (GetACP) to UTF-16 and back, with the
// rules of MultiByteToWideChar/WideCharToMultiByte (flags 0): undecodable
// bytes and unmappable characters become the code page's default characters.
std::u16string QuillAnsiToU16(std::string_view s);
std::string QuillU16ToAnsi(std::u16string_view s);

// Upper case of one UTF-16 unit as Windows compares names without regard to
// case: ASCII, Latin-1, Latin Extended-A pairs, Greek, Cyrillic and the
// full-width Latin letters. Other units are returned unchanged.
char16_t QuillUpcaseChar(char16_t c);

// Ordinal comparison of two UTF-16 strings, after QuillUpcaseChar when
// ignoreCase. Answers <0, 0 or >0.
int QuillCompareU16(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// Length of a NUL-terminated UTF-16 string (0 for null).
size_t QuillU16Length(const char16_t* s);

// The kernel's wsprintfW-style formatting into a std::u16string, without the
// 1024-character limit of wsprintfW (see winbase.h for the conversions).
std::u16string QuillFormatU16(const char16_t* format, ...);
std::u16string QuillFormatU16V(const char16_t* format, va_list args);
