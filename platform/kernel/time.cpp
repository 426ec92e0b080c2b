// Time of the kernel: the host's clock or a test clock that stands still
// until moved, FILETIME <-> SYSTEMTIME on the proleptic Gregorian calendar
// from 1601, local time through one bias in minutes as Windows keeps it.
#include <time.h>

#include <mutex>

#include <quillctl/kernel.h>
#include <quillctl/root.h>
#include <windows.h>

namespace {

// Answers the Windows time calls from the host's clocks or from one shared Clock that tests
// control. NowUtc, Bias and GetTickCount64 choose between the two under g_clockLock, and the
// calendar functions work on the 64-bit tick count they are given. Ticks are 100 ns long and
// counted from 1601, and a FILETIME is joined into one number before any arithmetic. The lock is
// not recursive, so code that holds it must not call NowUtc, Bias or the API functions built on
// them.
constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerSecond = 10000000;
constexpr ULONGLONG kTicksPerDay = 86400ULL * kTicksPerSecond;
constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 as FILETIME
// Largest value with the sign bit clear, so an accepted time also fits a LONGLONG.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// utc, bias and tick count only while test is set; local counts only while localOverride is set,
// whatever test says. A default Clock therefore means host time throughout.
struct Clock {
    bool test = false;
    ULONGLONG utc = 0;
    LONG bias = 0;
    ULONGLONG tick = 0;
    bool localOverride = false;
    SYSTEMTIME local{};
};

std::mutex g_clockLock;
Clock g_clock;

// The initializer runs once at static initialization, for its side effect: it registers a callback
// that drops all test settings. It stands after g_clockLock and g_clock because the callback uses
// both.
const bool g_resetRegistered = [] {
    QuillOnRootChange([] {
        std::lock_guard<std::mutex> guard(g_clockLock);
        g_clock = Clock{};
    });
    return true;
}();

ULONGLONG HostUtc() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpoch + static_cast<ULONGLONG>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

// tm_gmtoff is seconds east of UTC, while a Windows bias is the minutes to add to local time to
// get UTC, hence the sign change: two hours east is 7200 and gives -120.
LONG HostBias() {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    return static_cast<LONG>(-tm.tm_gmtoff / 60);
}

ULONGLONG NowUtc() {
    std::lock_guard<std::mutex> guard(g_clockLock);
    return g_clock.test ? g_clock.utc : HostUtc();
}

LONG Bias() {
    std::lock_guard<std::mutex> guard(g_clockLock);
    return g_clock.test ? g_clock.bias : HostBias();
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
ULONGLONG ToQuad(const FILETIME* ft) { return (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime; }

void FromQuad(ULONGLONG q, FILETIME* ft) {
    ft->dwLowDateTime = static_cast<DWORD>(q);
    ft->dwHighDateTime = static_cast<DWORD>(q >> 32);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; SystemTimeToFileTime checks the month before it
// calls this.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days from 1601-01-01 to the first day of year y.
ULONGLONG DaysBeforeYear(unsigned y) {
    // Needs y >= 1601, or the unsigned subtraction wraps. For 1970, n = 369 and the sum is 134685
    // + 92 - 3 + 0 = 134774 days, which matches kUnixEpoch.
    ULONGLONG n = y - 1601;
    return n * 365 + n / 4 - n / 100 + n / 400;
}

void QuadToSystemTime(ULONGLONG q, SYSTEMTIME* st) {
    ULONGLONG days = q / kTicksPerDay;
    ULONGLONG rest = q % kTicksPerDay;
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    // Dividing by 366 can only guess too early a year, so the loop just has to step forward. Day
    // 365 guesses 1601, and since 1602 starts at day 365 the loop moves on to 1602, leaving d = 0,
    // the first of January.
    unsigned y = static_cast<unsigned>(1601 + days / 366);
    while (DaysBeforeYear(y + 1) <= days) ++y;
    ULONGLONG d = days - DaysBeforeYear(y);
    unsigned m = 1;
    while (d >= DaysInMonth(y, m)) d -= DaysInMonth(y, m++);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d + 1);
    st->wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
    st->wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
    st->wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMs % 1000);
}

// The monotonic clock does not jump when the wall clock is set, which is what interval timing
// needs.
ULONGLONG HostTickMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

QUILL_CTL_API void QuillSetTestClock(uint64_t utcFileTime, int32_t biasMinutes) {
    std::lock_guard<std::mutex> guard(g_clockLock);
    // Only the switch from host to test time starts the tick count, at one hour. Setting the clock
    // again moves utc and bias but leaves ticks already counted or set by a test.
    if (!g_clock.test) g_clock.tick = 3600 * 1000;
    g_clock.test = true;
    g_clock.utc = utcFileTime;
    g_clock.bias = biasMinutes;
}

QUILL_CTL_API void QuillAdvanceTestClock(uint32_t milliseconds) {
    std::lock_guard<std::mutex> guard(g_clockLock);
    // Moves both clocks together, so time differences agree whichever one is read. While test is
    // off the sums are not read, and switching it on overwrites them.
    g_clock.utc += milliseconds * kTicksPerMs;
    g_clock.tick += milliseconds;
}

QUILL_CTL_API void QuillSetTestTickCount(uint64_t milliseconds) {
    std::lock_guard<std::mutex> guard(g_clockLock);
    // Fixing the tick count freezes the other clock too, so utc and bias are first taken from the
    // host instead of staying at zero.
    if (!g_clock.test) {
        g_clock.test = true;
        g_clock.utc = HostUtc();
        g_clock.bias = HostBias();
    }
    g_clock.tick = milliseconds;
}

QUILL_CTL_API void QuillClearTestClock() {
    std::lock_guard<std::mutex> guard(g_clockLock);
    g_clock = Clock{};
}

QUILL_CTL_API void QuillSetTestLocalTime(const void* systemTime) {
    std::lock_guard<std::mutex> guard(g_clockLock);
    // Null ends the override. The time given is returned by GetLocalTime exactly as it stands: it
    // is not checked, does not move with QuillAdvanceTestClock and does not affect file time
    // conversion.
    g_clock.localOverride = systemTime != nullptr;
    if (systemTime) memcpy(&g_clock.local, systemTime, sizeof(SYSTEMTIME));
}

WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    FromQuad(NowUtc(), lpSystemTimeAsFileTime);
}

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) { QuadToSystemTime(NowUtc(), lpSystemTime); }

WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    {
        // The inner block releases the lock before the calls below, which take it again through
        // NowUtc and Bias and would otherwise deadlock.
        std::lock_guard<std::mutex> guard(g_clockLock);
        if (g_clock.localOverride) {
            *lpSystemTime = g_clock.local;
            return;
        }
    }
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    QuadToSystemTime(ToQuad(&local), lpSystemTime);
}

WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    if (!lpFileTime || !lpSystemTime || ToQuad(lpFileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QuadToSystemTime(ToQuad(lpFileTime), lpSystemTime);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& st = *lpSystemTime;
    // wDayOfWeek is ignored, as on Windows.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Whole years, then whole months, then days. For 1 March 1970 that is 134774 + 31 + 28 + 0 =
    // 134833.
    ULONGLONG days = DaysBeforeYear(st.wYear);
    for (unsigned m = 1; m < st.wMonth; ++m) days += DaysInMonth(st.wYear, m);
    days += st.wDay - 1;
    ULONGLONG q = days * kTicksPerDay + ((st.wHour * 60ULL + st.wMinute) * 60 + st.wSecond) * kTicksPerSecond +
                  st.wMilliseconds * kTicksPerMs;
    FromQuad(q, lpFileTime);
    return TRUE;
}

// Both directions use the bias in force now, as Windows does, not the one of
// the date converted.
WINBASEAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Signed arithmetic lets a result before 1601 show up as negative and be refused. A bias of
    // -60 adds 36,000,000,000 ticks, one hour.
    LONGLONG q = static_cast<LONGLONG>(ToQuad(lpFileTime)) - static_cast<LONGLONG>(Bias()) * 60 * kTicksPerSecond;
    if (q < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FromQuad(static_cast<ULONGLONG>(q), lpLocalFileTime);
    return TRUE;
}

WINBASEAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG q = static_cast<LONGLONG>(ToQuad(lpLocalFileTime)) + static_cast<LONGLONG>(Bias()) * 60 * kTicksPerSecond;
    if (q < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FromQuad(static_cast<ULONGLONG>(q), lpFileTime);
    return TRUE;
}

WINBASEAPI LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
    // Compared as whole 64-bit numbers; the low halves alone would misorder times whose high
    // halves differ.
    ULONGLONG a = ToQuad(lpFileTime1), b = ToQuad(lpFileTime2);
    return a < b ? -1 : a > b ? 1 : 0;
}

WINBASEAPI ULONGLONG WINAPI GetTickCount64() {
    std::lock_guard<std::mutex> guard(g_clockLock);
    return g_clock.test ? g_clock.tick : HostTickMs();
}

// Keeps the low 32 bits, so the value wraps to zero after 2^32 ms, about 49.7 days.
WINBASEAPI DWORD WINAPI GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
