// The kernel's formatter, shared by wsprintfW/wsprintfA and the StringCch
// printf functions. crt adds the C-runtime conversions (%f %e %g, '*',
// '+', ' ', z sizes) that wsprintf does not know.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// wsprintf's output limit, in characters with the terminator.
constexpr size_t kWsprintfMax = 1024;

std::u16string QuillFormatW(const char16_t* format, va_list args, bool crt);
std::string QuillFormatA(const char* format, va_list args, bool crt);
