// Stand-in for the SNMP helper module the printer-interface module loads by
// its "SI" companion name: six exports with ANSI strings over a real SNMP
// client (snmp_client.*). Its own settings come from the "SN" companion file
// whose path the driver hands to CreateCSNMP_Drv; see ReadSettings.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "snmp_client.h"

namespace {

constexpr DWORD kValueBuffer = 256;  // bytes of the callers' text value buffers
constexpr DWORD kOidBuffer = 256;    // bytes of the callers' OID buffers
constexpr DWORD kMaxSettingsFile = 16384;

struct HELPERSESSION {
    snmpclient::Session* client;
    snmpclient::Oid root;  // the walk's subtree; empty outside a walk
};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool ParseNumber(const std::string& s, unsigned lo, unsigned hi, unsigned* out) {
    if (s.empty() || s.size() > 9) return false;
    unsigned n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n < lo || n > hi) return false;
    *out = n;
    return true;
}

// The "SN" file: lines "name = value"; '#' or ';' starts a comment. Names:
//   port     the agent's UDP port, 1-65535 (161)
//   timeout  milliseconds per request, 10-60000 (2000)
//   retries  0-10 (1)
//   version  "1" or "2c" (2c)
// A missing file keeps every default. A line that cannot be read makes the
// session fail rather than talk to an agent the settings did not mean.
bool ReadSettings(LPCSTR pszPath, snmpclient::Settings* settings) {
    if (!pszPath || !*pszPath) return true;
    HANDLE h =
        CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    std::string text(kMaxSettingsFile, '\0');
    DWORD got = 0;
    const BOOL ok = ReadFile(h, text.data(), kMaxSettingsFile, &got, nullptr);
    CloseHandle(h);
    if (!ok || got >= kMaxSettingsFile) return false;
    text.resize(got);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t comment = line.find_first_of("#;");
        if (comment != std::string::npos) line.resize(comment);
        line = Trim(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        const std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        unsigned n = 0;
        if (name == "port" && ParseNumber(value, 1, 65535, &n)) {
            settings->port = n;
        } else if (name == "timeout" && ParseNumber(value, 10, 60000, &n)) {
            settings->timeoutMs = n;
        } else if (name == "retries" && ParseNumber(value, 0, 10, &n)) {
            settings->retries = n;
        } else if (name == "version" && (value == "1" || value == "2c")) {
            settings->v1 = value == "1";
        } else {
            return false;
        }
    }
    return true;
}

// The printer's address as the port monitor gives it: an IPv4 address, an IPv6
// address (bracketed here) or a host name. Anything else is refused, so the text
// can never choose another transport ("tcp:", "unix:") or a file.
bool MakeHost(LPCSTR pszAddress, std::string* host) {
    if (!pszAddress) return false;
    const std::string a = pszAddress;
    if (a.empty() || a.size() > 253) return false;
    bool colon = false;
    for (char c : a) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == ':') {
            colon = true;
        } else if (!hex && !(c >= 'g' && c <= 'z') && !(c >= 'G' && c <= 'Z') && c != '.' && c != '-') {
            return false;
        }
    }
    if (a[0] == '-' || a[0] == '.') return false;
    if (colon) {
        for (char c : a) {
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') return false;
        }
        *host = "[" + a + "]";
    } else {
        *host = a;
    }
    return true;
}

void PutText(LPSTR pszOut, DWORD cbOut, const std::string& text) {
    if (!pszOut || cbOut == 0) return;
    size_t n = text.size() < cbOut - 1 ? text.size() : cbOut - 1;
    const size_t nul = text.find('\0');
    if (nul != std::string::npos && nul < n) n = nul;
    memcpy(pszOut, text.data(), n);
    pszOut[n] = 0;
}

bool Within(const snmpclient::Oid& root, const snmpclient::Oid& name) {
    if (name.size() <= root.size()) return false;
    for (size_t i = 0; i < root.size(); ++i)
        if (name[i] != root[i]) return false;
    return true;
}

bool Follows(const snmpclient::Oid& a, const snmpclient::Oid& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

// A session with the agent at pszAddress; null when the address, the community
// or the settings file cannot be used. No packet is sent yet.
QUILL_EXPORT HANDLE WINAPI CreateCSNMP_Drv(LPCSTR pszAddress, LPCSTR pszCommunity, LPCSTR pszSettingsPath) {
    std::string host;
    snmpclient::Settings settings;
    if (!MakeHost(pszAddress, &host) || !pszCommunity || !*pszCommunity || strlen(pszCommunity) > 255 ||
        !ReadSettings(pszSettingsPath, &settings))
        return nullptr;
    snmpclient::Session* client = snmpclient::Open(host, pszCommunity, settings);
    if (!client) return nullptr;
    HELPERSESSION* s = new HELPERSESSION;
    s->client = client;
    return s;
}

// The value of one object as text (a number in decimal) into a 256-byte buffer.
QUILL_EXPORT BOOL WINAPI GetData_Drv(HANDLE hSession, LPSTR pszValue, INT reserved, LPCSTR pszOid) {
    (void)reserved;
    HELPERSESSION* s = static_cast<HELPERSESSION*>(hSession);
    if (pszValue) pszValue[0] = 0;
    snmpclient::Oid name;
    snmpclient::Value value;
    if (!s || !pszValue || !snmpclient::ParseOid(pszOid, &name) ||
        snmpclient::Get(s->client, name, &value) != snmpclient::Status::Ok)
        return FALSE;
    PutText(pszValue, kValueBuffer, value.text);
    return TRUE;
}

// Starts a walk of the subtree under pszOid.
QUILL_EXPORT BOOL WINAPI GetNext_Start_Drv(HANDLE hSession, LPCSTR pszOid) {
    HELPERSESSION* s = static_cast<HELPERSESSION*>(hSession);
    if (!s) return FALSE;
    s->root.clear();
    return snmpclient::ParseOid(pszOid, &s->root);
}

// The object after the OID in pszOid (256 bytes), whose name replaces it. At the
// end of the walk's subtree (or when the agent answers an OID that does not
// follow) the buffer is left as it was and the call succeeds with an empty
// value: the caller sees the OID stop changing. FALSE on a failed request, an
// integer asked of a value that is not one, or outside a walk.
QUILL_EXPORT BOOL WINAPI GetNext_Drv(HANDLE hSession, LPSTR pszValue, INT* pnValue, INT reserved, LPSTR pszOid) {
    (void)reserved;
    HELPERSESSION* s = static_cast<HELPERSESSION*>(hSession);
    if (pszValue) pszValue[0] = 0;
    if (pnValue) *pnValue = 0;
    snmpclient::Oid current, next;
    if (!s || s->root.empty() || !pszOid || !snmpclient::ParseOid(pszOid, &current)) return FALSE;
    snmpclient::Value value;
    const snmpclient::Status st = snmpclient::GetNext(s->client, current, &next, &value);
    if (st == snmpclient::Status::Failed) return FALSE;
    if (st == snmpclient::Status::EndOfView || !Within(s->root, next) || !Follows(current, next)) return TRUE;
    const std::string text = snmpclient::FormatOid(next);
    if (text.size() >= kOidBuffer) return FALSE;
    if (pnValue) {
        if (!value.isInteger) return FALSE;
        *pnValue = static_cast<INT>(value.integer);
    }
    PutText(pszValue, kValueBuffer, value.text);
    memcpy(pszOid, text.c_str(), text.size() + 1);
    return TRUE;
}

QUILL_EXPORT void WINAPI GetNext_End_Drv(HANDLE hSession) {
    HELPERSESSION* s = static_cast<HELPERSESSION*>(hSession);
    if (s) s->root.clear();
}

QUILL_EXPORT void WINAPI DeleteCSNMP_Drv(HANDLE hSession) {
    HELPERSESSION* s = static_cast<HELPERSESSION*>(hSession);
    if (!s) return;
    snmpclient::Close(s->client);
    delete s;
}
