// The printer form of a credential (the job-accounting password, the
// print-time password and the held-job key): its ANSI bytes XORed with the
// 4-byte credential key, then Base64 with '=' padding; and the key itself, a
// driver setting read from printer data.
#pragma once

#include <windows.h>

#define CREDENTIAL_KEY_BYTES 4
// Printer data holding the key (REG_BINARY, 4 bytes). Missing or of another
// size: the default key below, the one the printers are delivered with.
#define CREDENTIAL_KEY_VALUE u"DAT_CredentialKey"
#define CREDENTIAL_KEY_DEFAULT \
    { 0x51, 0x52, 0x49, 0x58 }  // "QRIX"

// Results of EncodeCredential and DecodeCredential.
#define CREDENTIAL_OK 0
#define CREDENTIAL_NO_POINTER (-1)
#define CREDENTIAL_BAD_COUNT (-2)
#define CREDENTIAL_TOO_SMALL (-3)
#define CREDENTIAL_NO_MEMORY (-10)

typedef struct _CREDENTIALKEY {
    BYTE ab[CREDENTIAL_KEY_BYTES];
} CREDENTIALKEY;

// The printer's key, or the default one.
CREDENTIALKEY ReadCredentialKey(HANDLE hPrinter);

// XORs each byte with key byte (position modulo 4); its own inverse.
void ScrambleCredential(const CREDENTIALKEY& key, const BYTE* pbIn, INT cb, BYTE* pbOut);

// Base64 of cb bytes into pszOut, which holds cchOut bytes: 4 * ceil(cb / 3)
// characters and a terminator. The number of characters, or -1 when they do
// not fit.
INT Base64Encode(const BYTE* pb, INT cb, CHAR* pszOut, INT cchOut);
// The value of a Base64 character, -1 for any other.
INT Base64CharValue(CHAR c);
// Decodes up to cch characters: blanks, tabs and line ends are skipped;
// decoding stops at a zero byte, at '=' or at a character outside the
// alphabet. The bytes written, or -1 when pbOut (cbOut bytes) is smaller than
// 3 * ceil(cch / 4).
INT Base64Decode(const CHAR* psz, INT cch, BYTE* pbOut, INT cbOut);

// Encodes cb bytes into pszOut (cchOut bytes, at least 4 * ceil(cb / 3) + 1):
// the Base64 text, terminated; *pcchOut its length without the terminator.
INT EncodeCredential(const CREDENTIALKEY& key, const BYTE* pbText, INT cb, CHAR* pszOut, INT* pcchOut, INT cchOut);
// Decodes the printer form psz (cch characters) into pbOut (cbOut bytes, at
// least 3 * ceil(cch / 4)); *pcbOut the clear bytes.
INT DecodeCredential(const CREDENTIALKEY& key, const CHAR* psz, INT cch, BYTE* pbOut, INT* pcbOut, INT cbOut);

// The devmode's 26-unit fields (szPopPassword and the like): the clear ANSI
// text (at most cchClear - 1 bytes) encoded into the field as UTF-16, and
// back. FALSE when the text does not fit.
BOOL EncodeCredentialField(const CREDENTIALKEY& key, const CHAR* pszClear, WCHAR* pszField, INT cchField);
BOOL DecodeCredentialField(const CREDENTIALKEY& key, const WCHAR* pszField, INT cchField, CHAR* pszClear, INT cchClear);
