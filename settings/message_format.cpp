// FormatResourceMessage: the format is copied into a bounded buffer while the
// units the whole text needs are counted, so that a caller can size a second
// call exactly.
#include "message_format.h"

namespace {

struct SINK {
    LPWSTR out;
    DWORD cchOut;
    DWORD written;  // units in out, terminator not counted
    DWORD needed;   // units of the whole text, terminator not counted
    bool counting;  // go on counting once the buffer is full

    bool Full() const { return cchOut == 0 || written + 1 >= cchOut; }
    // FALSE once nothing more is to be done.
    bool Put(WCHAR c) {
        needed++;
        if (!Full()) out[written++] = c;
        return counting || !Full();
    }
    bool PutText(LPCWSTR s) {
        for (; *s; s++)
            if (!Put(*s)) return false;
        return true;
    }
};

void FormatNumber(WCHAR* buf, DWORD value, bool negative, unsigned base, bool upper) {
    WCHAR tmp[12];
    int n = 0;
    do {
        unsigned d = value % base;
        tmp[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
        value /= base;
    } while (value);
    int o = 0;
    if (negative) buf[o++] = u'-';
    while (n) buf[o++] = tmp[--n];
    buf[o] = 0;
}

}  // namespace

DWORD FormatResourceMessageV(HMODULE hLanguage, LPWSTR pszOut, DWORD cchOut, LPDWORD pcchNeeded, LPCWSTR pszFormat,
                             va_list args) {
    SINK sink{pszOut, pszOut ? cchOut : 0, 0, 0, pcchNeeded != nullptr};
    bool go = !sink.Full() || sink.counting;
    for (LPCWSTR p = pszFormat; go && p && *p; p++) {
        if (*p != u'%') {
            go = sink.Put(*p);
            continue;
        }
        WCHAR conv = *++p;
        if (conv == 0) break;  // a '%' at the very end inserts nothing
        WCHAR num[16];
        switch (conv) {
        case u'!': {
            UINT id = va_arg(args, UINT);
            WCHAR text[256] = {};
            if (hLanguage) LoadStringW(hLanguage, id, text, 256);
            go = sink.PutText(text);
            break;
        }
        case u's': {
            LPCWSTR s = va_arg(args, LPCWSTR);
            // A missing text stands as one blank, counted like any other unit.
            go = s ? sink.PutText(s) : sink.Put(u' ');
            break;
        }
        case u'c': go = sink.Put(static_cast<WCHAR>(va_arg(args, int) & 0xFFFF)); break;
        case u'd': {
            LONG v = va_arg(args, LONG);
            DWORD mag = v < 0 ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v);
            FormatNumber(num, mag, v < 0, 10, false);
            go = sink.PutText(num);
            break;
        }
        case u'u':
            FormatNumber(num, va_arg(args, DWORD), false, 10, false);
            go = sink.PutText(num);
            break;
        case u'x':
        case u'X':
            FormatNumber(num, va_arg(args, DWORD), false, 16, conv == u'X');
            go = sink.PutText(num);
            break;
        default: go = sink.Put(conv); break;
        }
    }
    if (sink.cchOut) pszOut[sink.written] = 0;
    if (pcchNeeded) *pcchNeeded = sink.needed + 1;
    return sink.written;
}

DWORD FormatResourceMessage(HMODULE hLanguage, LPWSTR pszOut, DWORD cchOut, LPDWORD pcchNeeded, LPCWSTR pszFormat,
                            ...) {
    va_list args;
    va_start(args, pszFormat);
    DWORD n = FormatResourceMessageV(hLanguage, pszOut, cchOut, pcchNeeded, pszFormat, args);
    va_end(args);
    return n;
}
