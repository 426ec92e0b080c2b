// The engine's general services: memory shared with the global heap, text
// conversion with truncation, local time from the test clock, the driver's
// file names of a device, recursive semaphores, brushes realised through the
// driver, and objects freed when deleted.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_engine_recorder.h"
#include "quillctl/gdi.h"
#include "quillctl/kernel.h"
#include "system_root.h"

namespace {

// Calls the engine's non-drawing services directly and checks return values, last errors and the
// counts of live heap blocks and engine objects. Much of what is checked is state outside the
// test, such as the test clock, the last error and those counts, so a test takes a baseline,
// resets a value or puts it back. The brush test goes furthest. It places a callback in a device's
// function table, has the engine call it through a brush on that device's surface, and reads back
// the record the callback left.
class GdiEngineServices : public SystemRootTest {};

TEST_F(GdiEngineServices, MemoryIsTheGlobalHeap) {
    // The count is taken as a baseline because blocks from elsewhere may already be live; only the
    // difference of one counts.
    size_t before = QuillHeapLiveBlocks();
    BYTE* p = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, 64, 0x74736574);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
    EXPECT_EQ(QuillHeapLiveBlocks(), before + 1);
    EXPECT_EQ(GlobalFree(p), nullptr) << "a block of EngAllocMem is a global block";
    EXPECT_EQ(QuillHeapLiveBlocks(), before);
    EXPECT_EQ(EngAllocMem(0, 0, 0), nullptr);
    // Armed directly before the call, so that the very next allocation is the one that has to
    // fail.
    QuillHeapFailAfter(1);
    EXPECT_EQ(EngAllocMem(FL_ZERO_MEMORY, 16, 0), nullptr) << "a failed allocation is passed on";
}

TEST_F(GdiEngineServices, TextConversionTruncatesAtWholeCharacters) {
    // Needed by the later calls that take no code page argument, EngMultiByteToUnicodeN and
    // EngGetCurrentCodePage.
    QuillSetAnsiCodePage(932);
    char sjis[] = "A\x82\xA0";  // "A" and HIRAGANA LETTER A
    WCHAR w[4] = {};
    // Sizes and results on the wide side are bytes: three input bytes become two WCHARs, hence 4
    // and not 2.
    EXPECT_EQ(EngMultiByteToWideChar(932, w, sizeof w, sjis, 3), 4) << "two characters, four bytes";
    EXPECT_EQ(w[1], 0x3042);
    WCHAR one[1] = {};
    EXPECT_EQ(EngMultiByteToWideChar(932, one, sizeof one, sjis, 3), 2) << "cut to the buffer, no error";
    EXPECT_EQ(one[0], u'A');
    char out[2] = {};
    WCHAR src[2] = {u'A', 0x3042};
    // The 4 is the byte length of the two WCHARs. 'A' takes one of the two output bytes, and the
    // second character needs two where one is left, so the count stops at 1.
    EXPECT_EQ(EngWideCharToMultiByte(932, src, 4, out, 2), 1) << "a double-byte character is not split";
    ULONG cb = 0;
    WCHAR u[8] = {};
    EngMultiByteToUnicodeN(u, sizeof u, &cb, sjis, 3);
    EXPECT_EQ(cb, 4u);
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, 932);
}

TEST_F(GdiEngineServices, LocalTimeComesFromTheClock) {
    // 2024-03-05 06:07:08.009 UTC, local time nine hours ahead.
    SYSTEMTIME st{2024, 3, 2, 5, 6, 7, 8, 9};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // The two halves are joined into one 64-bit tick count. The bias is in minutes and is
    // subtracted from UTC: 06:07 minus -540 minutes gives 15:07 on the same day.
    QuillSetTestClock(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, -540);
    ENG_TIME_FIELDS tf{};
    EngQueryLocalTime(&tf);
    EXPECT_EQ(tf.usYear, 2024);
    EXPECT_EQ(tf.usMonth, 3);
    EXPECT_EQ(tf.usDay, 5);
    EXPECT_EQ(tf.usHour, 15);
    EXPECT_EQ(tf.usMinute, 7);
    EXPECT_EQ(tf.usSecond, 8);
    EXPECT_EQ(tf.usMilliseconds, 9);
    EXPECT_EQ(tf.usWeekday, 2) << "a Tuesday";
    // The test clock outlives the test body, so it is cleared here to keep later tests on the real
    // time.
    QuillClearTestClock();
}

TEST_F(GdiEngineServices, DriverFileNamesOfADevice) {
    eng::DeviceSetup setup;
    setup.driverPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4d.dll";
    setup.dataFile = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QVK4A20.QMD";
    HDEV hdev = eng::CreateDevice(setup);
    EXPECT_EQ(std::u16string(EngGetDriverName(hdev)), setup.driverPath);
    EXPECT_EQ(std::u16string(EngGetPrinterDataFileName(hdev)), setup.dataFile);
    eng::DeleteDevice(hdev);
    // Cleared first, so that the error read below must come from the lookup with the deleted
    // handle.
    SetLastError(0);
    EXPECT_EQ(EngGetDriverName(hdev), nullptr) << "a deleted device";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(GdiEngineServices, SemaphoresMayBeTakenAgainByTheirHolder) {
    HSEMAPHORE s = EngCreateSemaphore();
    ASSERT_NE(s, nullptr);
    EngAcquireSemaphore(s);
    // Taken a second time on the same thread; a lock that does not recurse would hang here. One
    // release is needed for each acquire before the delete.
    EngAcquireSemaphore(s);
    EngReleaseSemaphore(s);
    EngReleaseSemaphore(s);
    EngDeleteSemaphore(s);
    EngSetLastError(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// DrvRealizeBrush of a test driver: keeps what it is given.
struct Realized {
    ULONG iHatch;
    LONG cx, cy;
    ULONG fmt;
    ULONG fore, back;
    BYTE row0;
};
// A global because the callback's parameters have no room for test state; the test sets it to zero
// before use.
static int g_realizeCalls = 0;

static BOOL APIENTRY TestRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pat, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
    ++g_realizeCalls;
    // The memory belongs to the brush. What is written here is what BRUSHOBJ_pvGetRbrush hands to
    // the test.
    Realized* r = (Realized*)BRUSHOBJ_pvAllocRbrush(pbo, sizeof(Realized));
    if (!r) return FALSE;
    r->iHatch = iHatch;
    r->cx = pat->sizlBitmap.cx;
    r->cy = pat->sizlBitmap.cy;
    r->fmt = pat->iBitmapFormat;
    // In the 1-bpp pattern index 0 is background and index 1 is foreground; the translation turns
    // them into device colours.
    r->back = XLATEOBJ_iXlate(pxlo, 0);
    r->fore = XLATEOBJ_iXlate(pxlo, 1);
    r->row0 = *(BYTE*)pat->pvScan0;
    return TRUE;
}

TEST_F(GdiEngineServices, HatchBrushIsRealisedOnceByTheDriver) {
    g_realizeCalls = 0;
    HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    PFN fns[INDEX_LAST + 1] = {};
    // The only filled entry; the remaining slots stay null.
    fns[INDEX_DrvRealizeBrush] = (PFN)(void*)&TestRealizeBrush;
    DEVINFO di{};
    di.hpalDefault = pal;
    eng::DeviceSetup setup;
    setup.fns = fns;
    setup.devInfo = &di;
    HDEV hdev = eng::CreateDevice(setup);
    HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    EngAssociateSurface(hs, hdev, 0);
    SURFOBJ* pso = EngLockSurface(hs);
    BRUSHOBJ* pbo = eng::CreateHatchBrush(hdev, pso, HS_HORIZONTAL, RGB(255, 0, 0), RGB(255, 255, 255));
    ASSERT_EQ(pbo->iSolidColor, 0xFFFFFFFFu);
    // This first request makes the engine call TestRealizeBrush. The second one below must return
    // the same pointer and leave the call count at 1.
    const Realized* r = (const Realized*)BRUSHOBJ_pvGetRbrush(pbo);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->iHatch, (ULONG)HS_HORIZONTAL);
    EXPECT_EQ(r->cx, 8);
    EXPECT_EQ(r->cy, 8);
    EXPECT_EQ(r->fmt, (ULONG)BMF_1BPP);
    // With a PAL_RGB device palette the translated value equals the RGB() value, here 0x0000FF for
    // red.
    EXPECT_EQ(r->fore, (ULONG)RGB(255, 0, 0)) << "colours in the device palette";
    EXPECT_EQ(r->back, (ULONG)RGB(255, 255, 255));
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), (PVOID)r) << "realised once";
    EXPECT_EQ(g_realizeCalls, 1);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(pbo), 0xFFFFFFFFu) << "not a solid brush";
    BRUSHOBJ* solid = eng::CreateSolidBrush(0x00FF00, RGB(0, 255, 0));
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid), (ULONG)RGB(0, 255, 0));
    eng::DeleteBrush(solid);
    eng::DeleteBrush(pbo);
    // Teardown runs from user to used: brushes, surface, device, and last the palette that the
    // device has as its default.
    EngUnlockSurface(pso);
    EngDeleteSurface(hs);
    eng::DeleteDevice(hdev);
    EngDeletePalette(pal);
}

TEST_F(GdiEngineServices, DeletedObjectsLeaveNothingBehind) {
    size_t before = eng::LiveObjectCount();
    RECTL r{0, 0, 4, 4};
    CLIPOBJ* pco = eng::CreateClipFromRects(&r, 1);
    // The path is an object of its own, counted beside the clip and deleted separately. With the
    // translation and the transform this makes the four objects expected below.
    PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
    XLATEOBJ* x = eng::CreateIdentityXlate();
    XFORML m{1, 0, 0, 1, 0, 0};
    XFORMOBJ* xo = eng::CreateXform(m);
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), (ULONG)GX_IDENTITY);
    EXPECT_EQ(eng::LiveObjectCount(), before + 4);
    EngDeletePath(ppo);
    eng::DeleteClip(pco);
    eng::DeleteXlate(x);
    eng::DeleteXform(xo);
    EXPECT_EQ(eng::LiveObjectCount(), before);
    EXPECT_EQ(QuillGdiEngineLiveObjects(), before);
}

TEST_F(GdiEngineServices, AbortIsReportedToTheDriver) {
    engtest::RecordingDevice dev(8, 8);
    EXPECT_FALSE(EngCheckAbort(dev.Surface()));
    // The flag is set through the device handle but queried through a surface of that device, and
    // it can be taken back.
    QuillGdiEngineSetAbort(dev.Hdev(), TRUE);
    EXPECT_TRUE(EngCheckAbort(dev.Surface()));
    QuillGdiEngineSetAbort(dev.Hdev(), FALSE);
    EXPECT_FALSE(EngCheckAbort(dev.Surface()));
}

}  // namespace
