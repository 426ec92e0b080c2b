// Stand-in for the job-owner helper hwqlmr32: WRGetKOVAStringOfHostAddress,
// WRGetKOVAStringOfJobOwnerFromInputA and
// WRGetKOVAStringOfJobOwnerStringFromUserHostName answer what a test set
// (quillctl/companions.h) or, by default, a host address and owner strings of
// the stand-in's own making, and record every call. A nonzero result is
// success; *pcbSize is the buffer's size on entry and the answer's on return.
#include <quillctl/companions.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Answers three exported queries with a host address or an owner byte string, and logs the calls
// for a test to read back. Each query takes the lock, logs its arguments, then fills the caller's
// buffer from the settings a test installed or, with none installed, from a built-in answer. One
// lock covers both the log and the settings, so settings cannot change halfway through a query. A
// test installs its settings before the query and reads the log after it.
std::mutex g_lock;
std::vector<QUILL_OWNER_CALL> g_calls;
bool g_hasSettings = false;
QUILL_OWNER_SETTINGS g_settings = {};

const char kDefaultHost[] = "127.0.0.1";

// The caller must already hold g_lock: std::mutex is not recursive, so locking again here would
// deadlock. The zeroed struct and the copies of one byte less than the array keep a cut text
// terminated.
void Record(const char* function, WORD version, const char* owner, WORD nup, WORD tray, const DWORD* pcbSize) {
    QUILL_OWNER_CALL call = {};
    strncpy(call.function, function, sizeof(call.function) - 1);
    call.version = version;
    if (owner != nullptr) {
        strncpy(call.ownerText, owner, sizeof(call.ownerText) - 1);
    }
    call.pagesPerSheet = nup;
    call.tray = tray;
    // Logs the size the caller passed in, so this has to run before the answer overwrites
    // *pcbSize.
    call.bufferSize = pcbSize != nullptr ? *pcbSize : 0;
    g_calls.push_back(call);
}

// The default owner answer: "KOVA", the tray code, the pages per sheet, the text.
std::vector<BYTE> DefaultOwnerAnswer(const char* text, WORD nup, WORD tray) {
    // Tray and pages per sheet keep only their low byte, so tray 257 is stored as 1. The text
    // follows without a terminator: "a@b" gives 4 + 2 + 3 = 9 bytes, a null text just 6.
    std::vector<BYTE> answer = {'K', 'O', 'V', 'A', static_cast<BYTE>(tray), static_cast<BYTE>(nup)};
    for (; text != nullptr && *text != 0; ++text) {
        answer.push_back(static_cast<BYTE>(*text));
    }
    return answer;
}

INT AnswerOwner(const std::vector<BYTE>& fallback, LPBYTE pOut, LPDWORD pcbSize, LPDWORD pdwStatus) {
    if (pcbSize == nullptr) {
        return 0;
    }
    // A null buffer counts as no room whatever size comes with it, so the built-in answer then
    // reports the length it needs and returns 0.
    const DWORD cbBuffer = pOut != nullptr ? *pcbSize : 0;
    if (g_hasSettings) {
        const DWORD cb =
            g_settings.ownerLength < sizeof(g_settings.owner) ? g_settings.ownerLength : sizeof(g_settings.owner);
        // Test bytes are cut to the buffer without causing a failure: result and reported size
        // follow the settings, so a test can report 500 bytes where 20 were written.
        const DWORD cbWrite = cb < cbBuffer ? cb : cbBuffer;
        if (cbWrite != 0) {
            std::memcpy(pOut, g_settings.owner, cbWrite);
        }
        *pcbSize = g_settings.ownerReportedSize != 0 ? g_settings.ownerReportedSize : cbWrite;
        if (pdwStatus != nullptr) *pdwStatus = g_settings.ownerResult != 0 ? 0 : 1;
        return g_settings.ownerResult;
    }
    const DWORD cb = static_cast<DWORD>(fallback.size());
    *pcbSize = cb;
    if (cb > cbBuffer) {
        if (pdwStatus != nullptr) *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::memcpy(pOut, fallback.data(), cb);
    if (pdwStatus != nullptr) *pdwStatus = 0;
    return 1;
}

}  // namespace

QUILL_EXPORT INT WINAPI WRGetKOVAStringOfHostAddress(LPSTR pszOut, LPDWORD pcbSize, LPDWORD pdwStatus) {
    std::lock_guard<std::mutex> guard(g_lock);
    Record("WRGetKOVAStringOfHostAddress", 0, nullptr, 0, 0, pcbSize);
    if (pcbSize == nullptr) {
        return 0;
    }
    const DWORD cbBuffer = pszOut != nullptr ? *pcbSize : 0;
    const char* host = g_hasSettings ? g_settings.host : kDefaultHost;
    const size_t len = strnlen(host, sizeof(g_settings.host) - 1);
    INT result = g_hasSettings ? g_settings.hostResult : 1;
    if (cbBuffer != 0) {
        // As much of the text as the buffer takes; the terminator only when it fits.
        const size_t n = len < cbBuffer ? len : cbBuffer;
        std::memcpy(pszOut, host, n);
        if (n < cbBuffer) pszOut[n] = 0;
    }
    const DWORD reported =
        g_hasSettings && g_settings.hostReportedSize != 0 ? g_settings.hostReportedSize : static_cast<DWORD>(len + 1);
    // Only the built-in answer fails for lack of room. Its 9 characters need 10 bytes: a buffer of
    // 9 gets the text unterminated, a result of 0 and a size of 10.
    if (!g_hasSettings && len + 1 > cbBuffer) {
        result = 0;
    }
    *pcbSize = reported;
    if (pdwStatus != nullptr) *pdwStatus = result != 0 ? 0 : 1;
    return result;
}

QUILL_EXPORT INT WINAPI WRGetKOVAStringOfJobOwnerFromInputA(WORD wVersion, LPCSTR pszOwner, WORD wPagesPerSheet,
                                                            WORD wTray, LPBYTE pOut, LPDWORD pcbSize,
                                                            LPDWORD pdwStatus) {
    std::lock_guard<std::mutex> guard(g_lock);
    Record("WRGetKOVAStringOfJobOwnerFromInputA", wVersion, pszOwner, wPagesPerSheet, wTray, pcbSize);
    return AnswerOwner(DefaultOwnerAnswer(pszOwner, wPagesPerSheet, wTray), pOut, pcbSize, pdwStatus);
}

QUILL_EXPORT INT WINAPI WRGetKOVAStringOfJobOwnerStringFromUserHostName(WORD wVersion, WORD wPagesPerSheet, WORD wTray,
                                                                        LPBYTE pOut, LPDWORD pcbSize,
                                                                        LPDWORD pdwStatus) {
    std::lock_guard<std::mutex> guard(g_lock);
    Record("WRGetKOVAStringOfJobOwnerStringFromUserHostName", wVersion, nullptr, wPagesPerSheet, wTray, pcbSize);
    char user[128] = {};
    char computer[64] = {};
    DWORD cbUser = sizeof(user), cbComputer = sizeof(computer);
    // A failed lookup leaves its part empty but the "@" stays. At most 127 + 1 + 63 characters go
    // into the 200 bytes, so nothing is cut.
    if (!GetUserNameA(user, &cbUser)) user[0] = 0;
    if (!GetComputerNameA(computer, &cbComputer)) computer[0] = 0;
    char text[200];
    strncpy(text, user, sizeof(text) - 1);
    text[sizeof(text) - 1] = 0;
    strncat(text, "@", sizeof(text) - strlen(text) - 1);
    strncat(text, computer, sizeof(text) - strlen(text) - 1);
    return AnswerOwner(DefaultOwnerAnswer(text, wPagesPerSheet, wTray), pOut, pcbSize, pdwStatus);
}

// ------------------------------------------------------------ test side doors

QUILL_EXPORT void QuillOwnerSet(const QUILL_OWNER_SETTINGS* settings) {
    std::lock_guard<std::mutex> guard(g_lock);
    // A null pointer drops the settings and brings the built-in answers back.
    g_hasSettings = settings != nullptr;
    g_settings = settings != nullptr ? *settings : QUILL_OWNER_SETTINGS{};
    g_settings.host[sizeof(g_settings.host) - 1] = 0;
}

QUILL_EXPORT DWORD QuillOwnerCallCount(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<DWORD>(g_calls.size());
}

// Indexes start at 0 in call order; the caller gets a copy that later calls cannot change.
QUILL_EXPORT BOOL QuillOwnerGetCall(DWORD index, QUILL_OWNER_CALL* out) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (out == nullptr || index >= g_calls.size()) {
        return FALSE;
    }
    *out = g_calls[index];
    return TRUE;
}

QUILL_EXPORT void QuillOwnerClearCalls(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.clear();
}
