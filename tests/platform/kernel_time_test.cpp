// Time of the kernel: the test clock, local time through the bias, and the
// FILETIME/SYSTEMTIME conversions on the Gregorian calendar.
#include <windows.h>

#include <quillctl/kernel.h>

#include "system_root.h"

namespace {

// Checks clock readings and calendar conversions against known instants. A test clock replaces the
// host's, so that kLeapDayUtc can be read back as system time, local time and FILETIME; the same
// constant is the expected result when a SYSTEMTIME is converted. A FILETIME holds a 64-bit count
// of 100 ns units in two 32-bit halves, which the tests join before comparing. The last test
// leaves the test clock unset and therefore allows ranges instead of exact values.
class KernelTimeTest : public SystemRootTest {};

// 2024-02-29 12:34:56.789 UTC (a Thursday), in 100 ns units since 1601.
constexpr uint64_t kLeapDayUtc = 0x01DA6B0BB3E67C50ULL;

// Takes the day before the day of the week, while SYSTEMTIME stores them the other way round, as
// the initialisers below show. Sunday is 0, so Thursday is 4. The text in what tells the calls
// apart when a check fails.
void ExpectTime(const SYSTEMTIME& st, int y, int mo, int d, int dow, int h, int mi, int s, int ms, const char* what) {
    EXPECT_EQ(st.wYear, y) << what;
    EXPECT_EQ(st.wMonth, mo) << what;
    EXPECT_EQ(st.wDay, d) << what;
    EXPECT_EQ(st.wDayOfWeek, dow) << what;
    EXPECT_EQ(st.wHour, h) << what;
    EXPECT_EQ(st.wMinute, mi) << what;
    EXPECT_EQ(st.wSecond, s) << what;
    EXPECT_EQ(st.wMilliseconds, ms) << what;
}

}  // namespace

TEST_F(KernelTimeTest, TestClockStandsStillUntilAdvanced) {
    // The bias is in minutes and is what must be added to local time to get UTC, so -540 puts
    // local time 9 hours ahead: 12:34 becomes 21:34.
    QuillSetTestClock(kLeapDayUtc, -540);  // Japan: UTC+9
    SYSTEMTIME st;
    GetSystemTime(&st);
    ExpectTime(st, 2024, 2, 29, 4, 12, 34, 56, 789, "system time");
    GetLocalTime(&st);
    ExpectTime(st, 2024, 2, 29, 4, 21, 34, 56, 789, "local time");
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, kLeapDayUtc);

    DWORD tick = GetTickCount();
    Sleep(20);
    EXPECT_EQ(GetTickCount(), tick) << "the test clock moved by itself";
    // The step is in milliseconds and moves the tick count and the time of day together. 21:34
    // plus three hours is 00:34 on March 1, as February 29 was the last day of the month.
    QuillAdvanceTestClock(3 * 3600 * 1000);  // past local midnight
    EXPECT_EQ(GetTickCount(), tick + 3 * 3600 * 1000);
    GetLocalTime(&st);
    ExpectTime(st, 2024, 3, 1, 5, 0, 34, 56, 789, "local time after three hours");

    QuillSetTestTickCount(0xFFFFFFF0ULL);
    // 0xFFFFFFF0 + 0x20 = 0x100000010. GetTickCount returns the low 32 bits, 0x10, and
    // GetTickCount64 the whole value.
    QuillAdvanceTestClock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u) << "GetTickCount wraps at 2^32";
    EXPECT_EQ(GetTickCount64(), 0x100000010ULL);
}

TEST_F(KernelTimeTest, LocalTimeOverrideCanBeInvalid) {
    // Month 13, day 32, hour 25 and minute 61 do not exist. The override is handed out as given,
    // neither checked nor normalised, so callers can be tested with broken dates.
    SYSTEMTIME bad = {2024, 13, 0, 32, 25, 61, 0, 0};
    QuillSetTestLocalTime(&bad);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wMonth, 13);
    EXPECT_EQ(st.wHour, 25);
    // Null removes the override, and local time follows the test clock again.
    QuillSetTestLocalTime(nullptr);
    QuillSetTestClock(kLeapDayUtc, 0);
    GetLocalTime(&st);
    EXPECT_EQ(st.wMonth, 2);
}

TEST_F(KernelTimeTest, FileTimeConversions) {
    FILETIME zero = {0, 0};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&zero, &st));
    ExpectTime(st, 1601, 1, 1, 1, 0, 0, 0, 0, "FILETIME 0");  // a Monday

    FILETIME ft;
    // The day of the week is given as 0 although the date is a Thursday; the conversion ignores
    // that field.
    SYSTEMTIME leap = {2024, 2, 0, 29, 12, 34, 56, 789};
    ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
    EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, kLeapDayUtc);

    struct Bad {
        WORD y, mo, d, h, mi, s, ms;
    } bad[] = {
        {2023, 2, 29, 0, 0, 0, 0},  // not a leap year
        {1900, 2, 29, 0, 0, 0, 0},  // century, not a leap year
        {2024, 4, 31, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},    {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 0, 1000}, {1600, 12, 31, 0, 0, 0, 0},
    };
    for (const Bad& b : bad) {
        // The record needs a day of the week between month and day; it is passed as 0.
        SYSTEMTIME s = {b.y, b.mo, 0, b.d, b.h, b.mi, b.s, b.ms};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&s, &ft)) << b.y << "-" << b.mo << "-" << b.d << " " << b.h << ":" << b.mi;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // A century year is a leap year if 400 divides it, which holds for 2000 but not for 1900 in
    // the table above.
    SYSTEMTIME y2000 = {2000, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_TRUE(SystemTimeToFileTime(&y2000, &ft)) << "2000 is a leap year";

    // With the top bit set the count is 2^63 or more, beyond what the conversion accepts.
    FILETIME huge = {0, 0x80000000u};
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));

    QuillSetTestClock(kLeapDayUtc, -540);
    FILETIME utc = {0x00000000u, 0x01DA0000u}, local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // Local time is ahead, so the unsigned difference does not wrap.
    uint64_t diff = ((uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime) -
                    ((uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime);
    EXPECT_EQ(diff, 9ULL * 3600 * 10000000) << "local is UTC+9";
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&back, &utc), 0);
    EXPECT_EQ(CompareFileTime(&utc, &local), -1);
    EXPECT_EQ(CompareFileTime(&local, &utc), 1);
}

TEST_F(KernelTimeTest, HostClockWithoutTestClock) {
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2024);
    DWORD a = GetTickCount();
    Sleep(15);
    // The unsigned subtraction stays right when the count wraps in between: from 0xFFFFFFF8 to 0x8
    // is 0x10.
    EXPECT_GE(GetTickCount() - a, 10u);
}
