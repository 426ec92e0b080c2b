// The StringCch/StringCb functions: bounded copies, appends, lengths and
// printf into a destination that always ends terminated.
#include <strsafe.h>

#include <string>

#include "kernel/format.h"
#include <windows.h>

namespace {

// Funnels every exported call into a few templates shared by the wide and ANSI forms. Copies end
// in CopyN, appends find the end of the text and then use CopyN for the rest, and printf formats
// into a string first and copies that. The Cb entry points turn bytes into characters and then
// follow the same path. This helper counts up to max units and returns max when no terminator was
// found, which its callers use as the sign of unterminated text.
template <typename Ch>
size_t Length(const Ch* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// Copies at most n units of src to dest (cch units), terminating.
template <typename Ch>
HRESULT CopyN(Ch* dest, size_t cch, const Ch* src, size_t n) {
    // Zero capacity is refused because there would be no room even for the terminator; nothing is
    // written in that case.
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    static const Ch empty[1] = {0};
    if (!src) src = empty;
    size_t len = Length(src, n);
    HRESULT hr = S_OK;
    // Truncation still leaves usable text: "hello" into 4 units gives "hel" plus the terminator
    // and the insufficient buffer code. Text of exactly cch units is also cut, since the
    // terminator needs a place.
    if (len >= cch) {
        len = cch - 1;
        hr = STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    for (size_t i = 0; i < len; ++i) dest[i] = src[i];
    dest[len] = 0;
    return hr;
}

template <typename Ch>
HRESULT CatN(Ch* dest, size_t cch, const Ch* src, size_t n) {
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t used = Length(dest, cch);
    if (used == cch) return STRSAFE_E_INVALID_PARAMETER;  // destination not terminated
    // At least one unit is left here, so CopyN accepts the size. With "ab" in 5 units, 3 remain:
    // appending "cdef" stores "cd" and reports truncation.
    return CopyN(dest + used, cch - used, src, n);
}

template <typename Ch>
HRESULT LengthOf(const Ch* s, size_t max, size_t* out) {
    // Cleared before the checks, so a failed call leaves 0 and not a stale length.
    if (out) *out = 0;
    if (!s || max > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t n = Length(s, max);
    // Reaching max means no terminator within the limit: "abc" fails with max 3 and gives 3 with
    // max 4. A max of 0 fails as well.
    if (n == max) return STRSAFE_E_INVALID_PARAMETER;
    if (out) *out = n;
    return S_OK;
}

template <typename Ch>
HRESULT Put(Ch* dest, size_t cch, const std::basic_string<Ch>& s) {
    // The size is just an upper bound, so an embedded zero in the formatted text ends the copy
    // early.
    return CopyN(dest, cch, s.c_str(), s.size());
}

}  // namespace

WINBASEAPI HRESULT WINAPI StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
    return CopyN(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}
WINBASEAPI HRESULT WINAPI StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy) {
    if (cchToCopy > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    return CopyN(pszDest, cchDest, pszSrc, cchToCopy);
}
WINBASEAPI HRESULT WINAPI StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
    return CatN(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}
WINBASEAPI HRESULT WINAPI StringCchCatNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToAppend) {
    if (cchToAppend > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    return CatN(pszDest, cchDest, pszSrc, cchToAppend);
}
WINBASEAPI HRESULT WINAPI StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
    return LengthOf(psz, cchMax, pcchLength);
}
WINBASEAPI HRESULT WINAPI StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList) {
    if (!pszFormat) return STRSAFE_E_INVALID_PARAMETER;
    // The whole text is formatted before the destination is checked, so a bad or short buffer is
    // noticed only after that work.
    return Put(pszDest, cchDest, QuillFormatW(pszFormat, argList, true));
}
WINBASEAPI HRESULT WINAPIV StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfW(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return hr;
}
WINBASEAPI HRESULT WINAPI StringCbCopyW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc) {
    // Division drops an odd trailing byte: 7 bytes hold 3 characters, and 1 byte holds none and is
    // refused.
    return StringCchCopyW(pszDest, cbDest / sizeof(WCHAR), pszSrc);
}
WINBASEAPI HRESULT WINAPI StringCbCatW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc) {
    return StringCchCatW(pszDest, cbDest / sizeof(WCHAR), pszSrc);
}
WINBASEAPI HRESULT WINAPI StringCbLengthW(LPCWSTR psz, size_t cbMax, size_t* pcbLength) {
    size_t cch = 0;
    HRESULT hr = LengthOf(psz, cbMax / sizeof(WCHAR), &cch);
    // On failure cch is still 0, so the caller gets 0 bytes together with the error.
    if (pcbLength) *pcbLength = cch * sizeof(WCHAR);
    return hr;
}
WINBASEAPI HRESULT WINAPIV StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfW(pszDest, cbDest / sizeof(WCHAR), pszFormat, args);
    va_end(args);
    return hr;
}

WINBASEAPI HRESULT WINAPI StringCchCopyA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc) {
    return CopyN(pszDest, cchDest, pszSrc ? pszSrc : "", STRSAFE_MAX_CCH);
}
WINBASEAPI HRESULT WINAPI StringCchCopyNA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc, size_t cchToCopy) {
    if (cchToCopy > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    return CopyN(pszDest, cchDest, pszSrc ? pszSrc : "", cchToCopy);
}
WINBASEAPI HRESULT WINAPI StringCchCatA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc) {
    return CatN(pszDest, cchDest, pszSrc ? pszSrc : "", STRSAFE_MAX_CCH);
}
WINBASEAPI HRESULT WINAPI StringCchLengthA(LPCSTR psz, size_t cchMax, size_t* pcchLength) {
    return LengthOf(psz, cchMax, pcchLength);
}
WINBASEAPI HRESULT WINAPI StringCchVPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, va_list argList) {
    if (!pszFormat) return STRSAFE_E_INVALID_PARAMETER;
    return Put(pszDest, cchDest, QuillFormatA(pszFormat, argList, true));
}
WINBASEAPI HRESULT WINAPIV StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfA(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return hr;
}
WINBASEAPI HRESULT WINAPI StringCbCopyA(LPSTR pszDest, size_t cbDest, LPCSTR pszSrc) {
    // An ANSI character is one byte, so the byte count passes through unchanged.
    return StringCchCopyA(pszDest, cbDest, pszSrc);
}
WINBASEAPI HRESULT WINAPIV StringCbPrintfA(LPSTR pszDest, size_t cbDest, LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfA(pszDest, cbDest, pszFormat, args);
    va_end(args);
    return hr;
}
