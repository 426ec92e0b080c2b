// The printer form of credentials: the XOR with the credential key, Base64,
// and the key read from printer data.
#include "credential_encoding.h"

#include <cstring>

#include "value_store.h"

namespace {

// Turns short clear texts into the printer's text form and back by XOR with a repeating key and
// Base64. The field functions handle the UTF-16 fields and their limits, then pass bytes to the
// credential functions, which combine the two steps. Both directions need the same key: the
// encoded text does not record it, and a different key gives different bytes without an error.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each started group of three bytes takes four characters: 4 bytes give 4 * ((4 + 2) / 3) = 8.
INT EncodedLength(INT cb) { return 4 * ((cb + 2) / 3); }

}  // namespace

CREDENTIALKEY ReadCredentialKey(HANDLE hPrinter) {
    // The default is in place first, so each failure below simply leaves it.
    CREDENTIALKEY key = {CREDENTIAL_KEY_DEFAULT};
    if (!hPrinter) return key;
    BYTE ab[CREDENTIAL_KEY_BYTES] = {};
    DWORD type = 0, cb = 0;
    // The caller's last error is kept, since the optional read may change it.
    DWORD saved = GetLastError();
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(CREDENTIAL_KEY_VALUE), &type, ab, sizeof ab, &cb) ==
            ERROR_SUCCESS &&
        type == REG_BINARY && cb == sizeof ab)
        std::memcpy(key.ab, ab, sizeof ab);
    SetLastError(saved);
    return key;
}

void ScrambleCredential(const CREDENTIALKEY& key, const BYTE* pbIn, INT cb, BYTE* pbOut) {
    // Each byte is read before the same position is written, so pbIn and pbOut may be the same
    // buffer.
    for (INT i = 0; i < cb; ++i) pbOut[i] = static_cast<BYTE>(pbIn[i] ^ key.ab[i % CREDENTIAL_KEY_BYTES]);
}

INT Base64Encode(const BYTE* pb, INT cb, CHAR* pszOut, INT cchOut) {
    const INT n = EncodedLength(cb);
    if (cchOut < n + 1) return -1;
    INT o = 0;
    for (INT i = 0; i < cb; i += 3) {
        // Bytes missing from the last group count as 0 and show as '='. The single byte 0x41 gives
        // the values 16 and 16, hence "QQ==".
        const DWORD b0 = pb[i], b1 = i + 1 < cb ? pb[i + 1] : 0, b2 = i + 2 < cb ? pb[i + 2] : 0;
        const DWORD v = (b0 << 16) | (b1 << 8) | b2;
        pszOut[o++] = kAlphabet[(v >> 18) & 63];
        pszOut[o++] = kAlphabet[(v >> 12) & 63];
        pszOut[o++] = i + 1 < cb ? kAlphabet[(v >> 6) & 63] : '=';
        pszOut[o++] = i + 2 < cb ? kAlphabet[v & 63] : '=';
    }
    pszOut[o] = 0;
    return o;
}

INT Base64CharValue(CHAR c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

INT Base64Decode(const CHAR* psz, INT cch, BYTE* pbOut, INT cbOut) {
    // The size is judged by the raw character count, blanks and padding included, and in 64 bits
    // so that a large cch cannot overflow.
    if (static_cast<long long>(cbOut) < 3LL * ((static_cast<long long>(cch) + 3) / 4)) return -1;
    DWORD acc = 0;
    INT bits = 0, o = 0;
    for (INT i = 0; i < cch && psz[i] != 0 && psz[i] != '='; ++i) {
        const CHAR c = psz[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const INT v = Base64CharValue(c);
        if (v < 0) break;
        // Bits already written stay in acc but are cut off by the BYTE cast. For "QQ==", acc
        // becomes 16 * 64 + 16 = 1040 with 12 bits; 1040 >> 4 is 65, and the last 4 bits are
        // dropped.
        acc = (acc << 6) | static_cast<DWORD>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            pbOut[o++] = static_cast<BYTE>(acc >> bits);
        }
    }
    return o;
}

INT EncodeCredential(const CREDENTIALKEY& key, const BYTE* pbText, INT cb, CHAR* pszOut, INT* pcchOut, INT cchOut) {
    if (!pbText || !pszOut || !pcchOut) return CREDENTIAL_NO_POINTER;
    if (cb <= 0 || cchOut <= 0) return CREDENTIAL_BAD_COUNT;
    // Room for every character and the terminator.
    if (cb > 0x7FFFFFFF / 4 - 3 || cchOut < EncodedLength(cb) + 1) return CREDENTIAL_TOO_SMALL;
    // A separate buffer leaves the caller's clear text unchanged.
    BYTE* scrambled = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(cb) + 1));
    if (!scrambled) return CREDENTIAL_NO_MEMORY;
    ScrambleCredential(key, pbText, cb, scrambled);
    *pcchOut = Base64Encode(scrambled, cb, pszOut, cchOut);
    SecureZeroMemory(scrambled, static_cast<SIZE_T>(cb) + 1);
    HeapFree(GetProcessHeap(), 0, scrambled);
    return CREDENTIAL_OK;
}

INT DecodeCredential(const CREDENTIALKEY& key, const CHAR* psz, INT cch, BYTE* pbOut, INT* pcbOut, INT cbOut) {
    if (!psz || !pbOut || !pcbOut) return CREDENTIAL_NO_POINTER;
    if (cch <= 0 || cbOut <= 0) return CREDENTIAL_BAD_COUNT;
    const INT n = Base64Decode(psz, cch, pbOut, cbOut);
    if (n < 0) return CREDENTIAL_TOO_SMALL;
    // Undone in place; n is 0 when no byte could be decoded, which still counts as success.
    ScrambleCredential(key, pbOut, n, pbOut);
    *pcbOut = n;
    return CREDENTIAL_OK;
}

BOOL EncodeCredentialField(const CREDENTIALKEY& key, const CHAR* pszClear, WCHAR* pszField, INT cchField) {
    if (!pszClear || !pszField || cchField <= 0) return FALSE;
    // At most 256 bytes are taken; they need 4 * 86 + 1 = 345 characters, which fit in text.
    const INT cb = static_cast<INT>(strnlen(pszClear, 256));
    // Handled here because EncodeCredential refuses a count of 0.
    if (cb == 0) {
        pszField[0] = 0;
        return TRUE;
    }
    CHAR text[350];
    INT cch = 0;
    if (EncodeCredential(key, reinterpret_cast<const BYTE*>(pszClear), cb, text, &cch, sizeof text) != CREDENTIAL_OK ||
        cch >= cchField)
        return FALSE;
    // The loop runs through cch itself to copy the terminator.
    for (INT i = 0; i <= cch; ++i) pszField[i] = static_cast<WCHAR>(static_cast<BYTE>(text[i]));
    return TRUE;
}

BOOL DecodeCredentialField(const CREDENTIALKEY& key, const WCHAR* pszField, INT cchField, CHAR* pszClear,
                           INT cchClear) {
    if (!pszField || !pszClear || cchClear <= 0) return FALSE;
    pszClear[0] = 0;
    CHAR text[64];
    INT cch = 0;
    // The field may lack a terminator, so cchField also ends the loop. At most 63 characters are
    // taken, for which the decoder asks 3 * 16 = 48 bytes of clear.
    while (cch < cchField && cch < static_cast<INT>(sizeof text) - 1 && pszField[cch] != 0) {
        if (pszField[cch] > 0x7F) return FALSE;  // not a printer form
        text[cch] = static_cast<CHAR>(pszField[cch]);
        ++cch;
    }
    if (cch == 0) return TRUE;
    BYTE clear[64];
    INT cb = 0;
    // A length equal to cchClear is refused too, as the terminator needs a place.
    if (DecodeCredential(key, text, cch, clear, &cb, sizeof clear) != CREDENTIAL_OK || cb >= cchClear) return FALSE;
    std::memcpy(pszClear, clear, static_cast<size_t>(cb));
    pszClear[cb] = 0;
    SecureZeroMemory(clear, sizeof clear);
    return TRUE;
}
