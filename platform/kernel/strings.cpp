// lstr* functions on 16-bit and ANSI strings. A null string reads as empty,
// and a null destination is refused, where Windows would trap the fault.
#include <windows.h>

#include <string>

#include "kernel/text.h"

// Wipes memory and supplies the plain copy, append, compare and length calls. Apart from the
// bounded copies, the writers take no buffer size, so the caller must provide room for the text
// and its terminator. Each writer hands back the destination pointer it was given.
WINBASEAPI PVOID WINAPI QuillSecureZeroMemory(PVOID ptr, SIZE_T cnt) {
    // The volatile pointer keeps the stores from being dropped as dead when the buffer is not read
    // again.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(ptr);
    while (cnt--) *p++ = 0;
    return ptr;
}

WINBASEAPI int WINAPI lstrlenW(LPCWSTR lpString) { return static_cast<int>(QuillU16Length(lpString)); }

WINBASEAPI LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1) return nullptr;
    if (!lpString2) lpString2 = u"";
    LPWSTR d = lpString1;
    while ((*d++ = *lpString2++) != 0) {
    }
    return lpString1;
}

// Copies at most iMaxLength - 1 units and always terminates.
WINBASEAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (!lpString1 || iMaxLength <= 0) return lpString1;
    if (!lpString2) lpString2 = u"";
    int i = 0;
    // With iMaxLength 4, "abcdef" becomes "abc" plus the terminator: the loop stops at index 3,
    // which stays free for the zero. A length of 1 stores just the terminator.
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

WINBASEAPI LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1) return nullptr;
    // The copy starts on the old terminator and overwrites it; a null source is handled inside
    // lstrcpyW.
    lstrcpyW(lpString1 + QuillU16Length(lpString1), lpString2);
    return lpString1;
}

WINBASEAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return QuillCompareU16(lpString1 ? lpString1 : u"", lpString2 ? lpString2 : u"", false);
}

WINBASEAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return QuillCompareU16(lpString1 ? lpString1 : u"", lpString2 ? lpString2 : u"", true);
}

WINBASEAPI int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(strlen(lpString)) : 0; }

WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1) return nullptr;
    return strcpy(lpString1, lpString2 ? lpString2 : "");
}

WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || iMaxLength <= 0) return lpString1;
    if (!lpString2) lpString2 = "";
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1) return nullptr;
    strcat(lpString1, lpString2 ? lpString2 : "");
    return lpString1;
}
