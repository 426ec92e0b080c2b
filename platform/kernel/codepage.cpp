// Code pages: tables built once per code page from glibc's iconv (so CP932
// is the one source of truth for Shift-JIS), the two conversion functions
// with Windows' flags and sizing rules, lead bytes and the DBCS-aware
// character stepping of CharNextA/CharPrevA.
#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/text.h"
#include <quillctl/kernel.h>
#include <quillctl/root.h>
#include <windows.h>

namespace {

// U+FFFF is a Unicode noncharacter, so the sentinel cannot collide with a character that a byte
// sequence really decodes to.
constexpr char16_t kNoChar = 0xFFFF;  // no character for this byte sequence
constexpr uint16_t kNoCode = 0xFFFF;  // no byte sequence for this character
constexpr UINT kDefaultAnsiCodePage = 932;

// BuildTable fills one of these by probing iconv, and from then on it is only read through const
// pointers, which is why lookups in it need no lock. The pairs vector stays empty unless dbcs is
// set, so test dbcs or lead before indexing it.
struct CodePageTable {
    UINT codePage = 0;
    bool dbcs = false;
    char16_t single[256];
    bool lead[256] = {};
    // This is the union over all lead bytes. A byte marked here may still form no character with
    // one particular lead, in which case its pairs entry is kNoChar.
    bool trail[256] = {};         // a trail byte of some valid pair
    std::vector<char16_t> pairs;  // lead << 8 | trail
    std::vector<uint16_t> enc;    // per UTF-16 unit: byte, or lead << 8 | trail
    // False where encoding succeeds but is one-way. If U+00A5 encodes to 0x5C and 0x5C decodes to
    // U+005C, the entry for U+00A5 is false, and WC_NO_BEST_FIT_CHARS then rejects that mapping.
    std::vector<bool> exact;      // enc[w] decodes back to w
    char16_t undecodable = u'?';  // what undecodable bytes become
};

// Returns either a literal or a pointer into *buf, so buf must outlive the use of the name. Null
// means that no table can be built for cp.
const char* IconvName(UINT cp, std::string* buf) {
    if (cp == 20127) return "ANSI_X3.4-1968";
    // The part number is the offset from 28590, so 28605 gives ISO-8859-15.
    if (cp >= 28591 && cp <= 28606) {
        *buf = "ISO-8859-" + std::to_string(cp - 28590);
        return buf->c_str();
    }
    // The bound of 37 also turns away CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP. These are
    // selectors to be resolved first, not code pages with a table.
    if (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == CP_UTF7 || cp == CP_UTF8 || cp < 37)
        return nullptr;  // not byte code pages of the table kind
    *buf = "CP" + std::to_string(cp);
    return buf->c_str();
}

// Converts in with cd: 1 and the output on success, 0 when the input is an
// incomplete sequence, -1 when it is invalid.
int Probe(iconv_t cd, const char* in, size_t inLen, char* out, size_t* outLen) {
    // Returns the descriptor to its initial state, so that an incomplete sequence from the
    // previous probe cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inp = const_cast<char*>(in);
    size_t inLeft = inLen;
    char* outp = out;
    size_t outLeft = *outLen;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // EINVAL is iconv's report of input that stops in the middle of a character. BuildTable relies
    // on telling this apart from an invalid sequence, since it is how lead bytes are found.
    if (r == (size_t)-1) return errno == EINVAL ? 0 : -1;
    // Flush a stateful encoder's tail, then insist on a full, single conversion.
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    if (inLeft != 0) return -1;
    *outLen = *outLen - outLeft;
    return 1;
}

// Works in three passes: every single byte, then every lead and trail pair, then every UTF-16 unit
// back to bytes. The last pass compares its results with the first two, so the order matters. Null
// is returned when iconv lacks either direction or when the encoding needs more than two bytes for
// a character.
std::unique_ptr<CodePageTable> BuildTable(UINT cp) {
    std::string nameBuf;
    const char* name = IconvName(cp, &nameBuf);
    if (!name) return nullptr;
    iconv_t dec = iconv_open("UTF-16LE", name);
    if (dec == (iconv_t)-1) return nullptr;
    iconv_t enc = iconv_open(name, "UTF-16LE");
    if (enc == (iconv_t)-1) {
        iconv_close(dec);
        return nullptr;
    }
    auto t = std::make_unique<CodePageTable>();
    t->codePage = cp;
    // For code page 932 the replacement is U+30FB, the katakana middle dot. The other code pages
    // use a question mark.
    t->undecodable = cp == 932 ? char16_t(0x30FB) : u'?';
    bool ok = true;
    char out[16];
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        size_t outLen = sizeof out;
        int r = Probe(dec, &in, 1, out, &outLen);
        t->single[b] = kNoChar;
        // Two output bytes are exactly one UTF-16 unit. A byte that decodes to more than that does
        // not fit the table and stays kNoChar.
        if (r == 1 && outLen == 2) {
            t->single[b] = static_cast<char16_t>((unsigned char)out[0] | ((unsigned char)out[1] << 8));
        } else if (r == 0) {
            // A byte that is incomplete on its own must start a longer sequence, and one such byte
            // is enough to make the code page double-byte.
            t->lead[b] = true;
            t->dbcs = true;
        }
    }
    if (t->dbcs) {
        t->pairs.assign(65536, kNoChar);
        for (int l = 0; l < 256 && ok; ++l) {
            if (!t->lead[l]) continue;
            // Starts at 1 so that NUL is never a trail byte. A lead byte just before a terminator
            // therefore cannot swallow it.
            for (int tr = 1; tr < 256; ++tr) {
                char in[2] = {static_cast<char>(l), static_cast<char>(tr)};
                size_t outLen = sizeof out;
                int r = Probe(dec, in, 2, out, &outLen);
                if (r == 0) {
                    ok = false;  // sequences longer than two bytes: not a DBCS code page
                    break;
                }
                if (r == 1 && outLen == 2) {
                    // In code page 932 the bytes 0x82 0xA0 land at index 0x82A0, which holds
                    // U+3042.
                    t->pairs[l << 8 | tr] = static_cast<char16_t>((unsigned char)out[0] | ((unsigned char)out[1] << 8));
                    t->trail[tr] = true;
                }
            }
        }
    }
    if (ok) {
        t->enc.assign(65536, kNoCode);
        t->exact.assign(65536, false);
        for (int w = 0; w < 65536; ++w) {
            // A surrogate is only half a character and has no encoding alone, so its entry stays
            // kNoCode. EncodeTable handles surrogates before it looks here.
            if (w >= 0xD800 && w <= 0xDFFF) continue;
            // The descriptor reads UTF-16LE, so the low byte goes first: U+3042 is passed as 0x42,
            // 0x30.
            char in[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
            size_t outLen = sizeof out;
            if (Probe(enc, in, 2, out, &outLen) != 1) continue;
            uint16_t code;
            char16_t back;
            if (outLen == 1) {
                code = (unsigned char)out[0];
                back = t->single[code];
            } else if (outLen == 2 && t->dbcs && t->lead[(unsigned char)out[0]]) {
                code = static_cast<uint16_t>((unsigned char)out[0] << 8 | (unsigned char)out[1]);
                back = t->pairs[code];
            } else {
                continue;
            }
            t->enc[w] = code;
            // Compares the round trip, using the single and pairs tables filled above.
            t->exact[w] = back == w;
        }
    }
    iconv_close(dec);
    iconv_close(enc);
    if (!ok) return nullptr;
    return t;
}

// Guards the map, not the tables in it. A table is never changed or freed once inserted, so its
// pointer may be used after the lock is released.
std::mutex g_tablesLock;
// Allocated on the heap and never deleted, so the map stays usable while other static objects are
// being destroyed at exit.
std::map<UINT, std::unique_ptr<CodePageTable>>& Tables() {
    static auto* tables = new std::map<UINT, std::unique_ptr<CodePageTable>>;
    return *tables;
}

std::atomic<UINT> g_ansiCodePage{kDefaultAnsiCodePage};

// The initializer runs for its side effect: it registers a callback that puts the default code
// page back whenever the system root changes.
const bool g_resetRegistered = [] {
    QuillOnRootChange([] { g_ansiCodePage = kDefaultAnsiCodePage; });
    return true;
}();

// The table of cp (tables live for the process once built); null when cp is
// not a table code page.
const CodePageTable* Table(UINT cp) {
    // Tables are never freed, so each thread may keep the last one it used
    // (IsDBCSLeadByte is called once per byte of a scan).
    thread_local UINT lastCp = ~0u;
    thread_local const CodePageTable* lastTable = nullptr;
    // The fast path takes no lock. A null result is remembered as well, so repeated queries for a
    // code page without a table are equally cheap.
    if (cp == lastCp) return lastTable;
    std::lock_guard<std::mutex> guard(g_tablesLock);
    auto it = Tables().find(cp);
    // The table is built with the lock held, so two threads cannot build the same one. A failed
    // build is stored as null and is not tried again.
    if (it == Tables().end()) it = Tables().emplace(cp, BuildTable(cp)).first;
    lastCp = cp;
    lastTable = it->second.get();
    return lastTable;
}

// CP_ACP and its kin resolved; 0 for code pages this layer does not have.
UINT ResolveCodePage(UINT cp) {
    // The four selectors all resolve to the one current ANSI setting. Any other value passes
    // through unchanged, and the caller learns from Table whether it is supported.
    switch (cp) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP: return g_ansiCodePage.load();
    default: return cp;
    }
}

// Decodes [in, in + n) with table t; false at the first undecodable
// sequence when strict.
bool DecodeTable(const CodePageTable& t, const unsigned char* in, size_t n, bool strict, std::u16string* out) {
    // Appends to *out. When strict decoding fails, the characters decoded before the bad sequence
    // are still in *out, so the caller has to discard them.
    for (size_t i = 0; i < n;) {
        unsigned char b = in[i];
        char16_t w;
        if (t.dbcs && t.lead[b]) {
            // The trail test only asks whether the byte is a trail for some lead. A pair with no
            // character of its own therefore consumes both bytes and yields one replacement, not
            // two.
            if (i + 1 < n && t.trail[in[i + 1]]) {
                w = t.pairs[b << 8 | in[i + 1]];
                i += 2;
            } else {
                // A lead byte without a trail byte: the next byte (a
                // terminator, a control, ASCII) stays a character of its own.
                w = kNoChar;
                i += 1;
            }
        } else {
            w = t.single[b];
            i += 1;
        }
        if (w == kNoChar) {
            if (strict) return false;
            w = t.undecodable;
        }
        out->push_back(w);
    }
    return true;
}

// Bytes of one character (the default character given by the caller may
// itself be a double-byte character).
std::string DefaultCharBytes(const CodePageTable& t, LPCCH lpDefaultChar) {
    if (!lpDefaultChar || !lpDefaultChar[0]) return "?";
    unsigned char b = static_cast<unsigned char>(lpDefaultChar[0]);
    // The second byte is read only after a lead byte, and a NUL there means the string holds just
    // that one byte.
    if (t.dbcs && t.lead[b] && lpDefaultChar[1]) return std::string(lpDefaultChar, 2);
    return std::string(1, lpDefaultChar[0]);
}

// Appends to *out and only ever sets *usedDefault to true, so the caller must start it at false.
// Each character without an acceptable code becomes defChar, and a surrogate pair yields one
// defChar rather than two.
void EncodeTable(const CodePageTable& t, const char16_t* in, size_t n, bool noBestFit, const std::string& defChar,
                 std::string* out, bool* usedDefault) {
    for (size_t i = 0; i < n; ++i) {
        char16_t w = in[i];
        uint16_t code = kNoCode;
        if (w >= 0xD800 && w <= 0xDFFF) {
            // No code page of the table kind has characters beyond the BMP;
            // a pair counts as one character.
            if (w <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) ++i;
        } else if (!noBestFit || t.exact[w]) {
            code = t.enc[w];
        }
        if (code == kNoCode) {
            *out += defChar;
            *usedDefault = true;
        } else if (code > 0xFF) {
            out->push_back(static_cast<char>(code >> 8));
            out->push_back(static_cast<char>(code & 0xFF));
        } else {
            out->push_back(static_cast<char>(code));
        }
    }
}

// How many bytes of mb (a valid string of code page t) fit into limit
// without splitting a double-byte character.
size_t FitBytes(const CodePageTable* t, const std::string& mb, size_t limit) {
    // A null t means the string is UTF-8. With the code page 932 bytes 82 A0 82 A0 and a limit of
    // 3, the second character would end at 4, so the result is 2.
    size_t i = 0;
    while (i < mb.size()) {
        size_t len = 1;
        unsigned char b = static_cast<unsigned char>(mb[i]);
        if (t && t->dbcs && t->lead[b] && i + 1 < mb.size()) {
            len = 2;
        } else if (!t && b >= 0xC0) {
            // UTF-8: keep a character's continuation bytes with it.
            while (i + len < mb.size() && (static_cast<unsigned char>(mb[i + len]) & 0xC0) == 0x80) ++len;
        }
        if (i + len > limit) break;
        i += len;
    }
    return i;
}

// False for UTF-8 and for unsupported code pages, because Table gives null for them. Callers that
// step through text then move one byte at a time.
bool IsLead(UINT cp, BYTE b) {
    const CodePageTable* t = Table(ResolveCodePage(cp));
    return t && t->dbcs && t->lead[b];
}

}  // namespace

QUILL_CTL_API BOOL QuillSetAnsiCodePage(UINT codePage) {
    // Table is asked without resolving cp first, so selectors such as CP_ACP are refused. The
    // stored setting is thus always a concrete code page, and ResolveCodePage needs only one step.
    if (codePage != CP_UTF8 && !Table(codePage)) return FALSE;
    g_ansiCodePage = codePage;
    return TRUE;
}

WINBASEAPI UINT WINAPI GetACP() { return g_ansiCodePage.load(); }
WINBASEAPI UINT WINAPI GetOEMCP() { return g_ansiCodePage.load(); }

WINBASEAPI BOOL WINAPI IsValidCodePage(UINT CodePage) {
    return CodePage == CP_UTF8 || (CodePage > CP_THREAD_ACP && Table(CodePage) != nullptr);
}

WINBASEAPI BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
    if (!lpCPInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT cp = ResolveCodePage(CodePage);
    // Clearing the structure also supplies the zero pair that ends the lead byte list. It happens
    // before the code page is looked up, so a failed call leaves the structure cleared too.
    memset(lpCPInfo, 0, sizeof *lpCPInfo);
    lpCPInfo->DefaultChar[0] = '?';
    if (cp == CP_UTF8) {
        lpCPInfo->MaxCharSize = 4;
        return TRUE;
    }
    const CodePageTable* t = Table(cp);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpCPInfo->MaxCharSize = t->dbcs ? 2 : 1;
    // Lead bytes as (first, last) range pairs, a zero pair ending the list.
    int k = 0;
    // The bound keeps the last two bytes of LeadByte free for the terminating pair. Lead bytes
    // 0x81 to 0x9F and 0xE0 to 0xFC would be stored as 81 9F E0 FC, followed by zeros.
    for (int b = 0; b < 256 && k + 1 < MAX_LEADBYTES - 1; ++b) {
        if (!t->lead[b]) continue;
        int e = b;
        while (e + 1 < 256 && t->lead[e + 1]) ++e;
        lpCPInfo->LeadByte[k++] = static_cast<BYTE>(b);
        lpCPInfo->LeadByte[k++] = static_cast<BYTE>(e);
        // Continues after the range just stored; otherwise its second byte would open another,
        // overlapping range.
        b = e;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) { return IsLead(CodePage, TestChar); }
WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsLead(CP_ACP, TestChar); }

WINBASEAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
    // A length of zero is an error rather than an empty conversion, and -1 is the only negative
    // length accepted. Converting in place is refused when both pointers are equal.
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        (cchWideChar > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = ResolveCodePage(CodePage);
    // With -1 the terminator is converted and counted, so "abc" gives 4. With an explicit length
    // no terminator is added to the output.
    size_t n = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    std::u16string wide;
    if (cp == CP_UTF8) {
        if (dwFlags & ~MB_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        bool invalid = false;
        wide = QuillUtf8ToUtf16(std::string_view(lpMultiByteStr, n), &invalid);
        if (invalid && strict) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        // Precomposed and composite exclude each other. Of the flags accepted here, only
        // MB_ERR_INVALID_CHARS changes how DecodeTable works.
        if ((dwFlags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
            ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        const CodePageTable* t = Table(cp);
        if (!t) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (!DecodeTable(*t, reinterpret_cast<const unsigned char*>(lpMultiByteStr), n, strict, &wide)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    if (wide.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A zero size asks for the required length in UTF-16 units. The whole conversion has already
    // run, so invalid input is reported by the sizing call as well.
    if (cchWideChar == 0) return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar)) {
        // A buffer that is too small is still filled completely, without a terminator, although
        // the call returns 0.
        memcpy(lpWideCharStr, wide.data(), cchWideChar * sizeof(WCHAR));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

WINBASEAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = ResolveCodePage(CodePage);
    size_t n = cchWideChar == -1 ? QuillU16Length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    std::string mb;
    const CodePageTable* t = nullptr;
    if (cp == CP_UTF8) {
        if (dwFlags & ~WC_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        // The default character parameters are rejected for UTF-8, even when the caller only
        // passes a place for the flag.
        if (lpDefaultChar || lpUsedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        bool invalid = false;
        mb = QuillUtf16ToUtf8(lpWideCharStr, n, &invalid);
        if (invalid && (dwFlags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        if (dwFlags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        t = Table(cp);
        if (!t) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        bool used = false;
        EncodeTable(*t, lpWideCharStr, n, (dwFlags & WC_NO_BEST_FIT_CHARS) != 0, DefaultCharBytes(*t, lpDefaultChar),
                    &mb, &used);
        // Stored before the size checks, so a sizing call or one that fails for lack of space also
        // reports whether the default character was needed.
        if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    }
    if (mb.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cbMultiByte == 0) return static_cast<int>(mb.size());
    if (mb.size() > static_cast<size_t>(cbMultiByte)) {
        // Copies whole characters only, so fewer than cbMultiByte bytes may be written. In the
        // UTF-8 case t is still null, which tells FitBytes how to find the boundaries.
        memcpy(lpMultiByteStr, mb.data(), FitBytes(t, mb, cbMultiByte));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(lpMultiByteStr, mb.data(), mb.size());
    return static_cast<int>(mb.size());
}

// Lenient conversion for internal callers: undecodable bytes become the table's replacement
// character and no error is reported. The code page is read once, so a change on another thread
// cannot affect a conversion halfway through.
std::u16string QuillAnsiToU16(std::string_view s) {
    std::u16string out;
    UINT cp = GetACP();
    if (cp == CP_UTF8) return QuillUtf8ToUtf16(s);
    if (const CodePageTable* t = Table(cp))
        DecodeTable(*t, reinterpret_cast<const unsigned char*>(s.data()), s.size(), false, &out);
    return out;
}

// Counterpart of QuillAnsiToU16. Best-fit mappings are allowed, and characters without a code
// become a question mark, with no sign of the loss to the caller.
std::string QuillU16ToAnsi(std::u16string_view s) {
    std::string out;
    UINT cp = GetACP();
    if (cp == CP_UTF8) return QuillUtf16ToUtf8(s);
    bool used = false;
    if (const CodePageTable* t = Table(cp)) EncodeTable(*t, s.data(), s.size(), false, "?", &out, &used);
    return out;
}

// ---------------------------------------------------------------- ANSI text

WINBASEAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    // Both strings are decoded first, so the comparison works on characters rather than on raw
    // code page bytes. Null counts as an empty string.
    return QuillCompareU16(QuillAnsiToU16(lpString1 ? lpString1 : ""), QuillAnsiToU16(lpString2 ? lpString2 : ""),
                           false);
}

WINBASEAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    return QuillCompareU16(QuillAnsiToU16(lpString1 ? lpString1 : ""), QuillAnsiToU16(lpString2 ? lpString2 : ""),
                           true);
}

WINBASEAPI LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags) {
    // At the terminator the pointer does not move, so a loop must test for NUL itself to end.
    if (!lpCurrentChar || !*lpCurrentChar) return const_cast<LPSTR>(lpCurrentChar);
    // A lead byte directly before the terminator counts as one byte; stepping two would jump past
    // the end of the string.
    if (IsLead(CodePage, static_cast<BYTE>(*lpCurrentChar)) && lpCurrentChar[1])
        return const_cast<LPSTR>(lpCurrentChar + 2);
    return const_cast<LPSTR>(lpCurrentChar + 1);
}

WINBASEAPI LPSTR WINAPI CharNextA(LPCSTR lpsz) { return CharNextExA(CP_ACP, lpsz, 0); }

// Rescans from lpStart on every call, so walking backwards through a long string takes quadratic
// time. lpStart must lie on a character boundary, or the pairing of bytes goes wrong.
WINBASEAPI LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags) {
    if (!lpStart || !lpCurrentChar || lpCurrentChar <= lpStart) return const_cast<LPSTR>(lpStart);
    // Only a scan from the start can tell a trail byte from a lead byte.
    LPCSTR p = lpStart;
    for (;;) {
        // For the bytes 82 A0 41 in code page 932, a current position of 3 gives 2, and a position
        // of 2 gives 0. If the position is 1, inside the pair, the last condition limits the step
        // to one byte and the lead byte is returned.
        LPCSTR next = p + ((IsLead(CodePage, static_cast<BYTE>(*p)) && p[1] && p + 1 < lpCurrentChar) ? 2 : 1);
        if (next >= lpCurrentChar) return const_cast<LPSTR>(p);
        p = next;
    }
}

WINBASEAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    return CharPrevExA(CP_ACP, lpszStart, lpszCurrent, 0);
}

WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
    // Steps by one UTF-16 unit, so the two halves of a surrogate pair are visited separately.
    if (!lpsz || !*lpsz) return const_cast<LPWSTR>(lpsz);
    return const_cast<LPWSTR>(lpsz + 1);
}

WINBASEAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
    // No scan is needed here, unlike in CharPrevExA, because the step back is always one unit. The
    // result never lies before lpszStart.
    if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPWSTR>(lpszStart);
    return const_cast<LPWSTR>(lpszCurrent - 1);
}
