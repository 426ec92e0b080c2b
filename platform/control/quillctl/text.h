// UTF-16 <-> UTF-8 conversion of the platform, for the tools that pass
// Windows-side text to and from the command line and the POSIX file system.
// Not a Windows header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 to UTF-8. n is a count of char16_t; npos reads up to the terminating
// NUL (a null s gives ""). An unpaired surrogate becomes U+FFFD.
std::string QuillUtf16ToUtf8(const char16_t* s, size_t n = std::string::npos);
inline std::string QuillUtf16ToUtf8(std::u16string_view s) { return QuillUtf16ToUtf8(s.data(), s.size()); }

// UTF-8 to UTF-16. A malformed sequence (bad lead, truncated, overlong,
// surrogate code point, beyond U+10FFFF) becomes one U+FFFD per bad byte run.
std::u16string QuillUtf8ToUtf16(std::string_view s);
// The same conversions, telling whether anything had to be replaced.
std::string QuillUtf16ToUtf8(const char16_t* s, size_t n, bool* hadInvalid);
std::u16string QuillUtf8ToUtf16(std::string_view s, bool* hadInvalid);
