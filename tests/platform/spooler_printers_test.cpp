// Printers: adding, reading at each level with the two-call sizing, changing
// with and without administer rights, enumeration, the default printer and
// deletion.
#include <cstring>

#include "spooler_fixture.h"

namespace {

// A devmode with a private part whose every byte is known.
std::vector<BYTE> MakeDevmode(WORD extra, BYTE seed) {
    // The vector zeroes the whole block first, so public fields not set below compare equal
    // between any two devmodes made here.
    std::vector<BYTE> buf(sizeof(DEVMODEW) + extra);
    auto* dm = reinterpret_cast<DEVMODEW*>(buf.data());
    // Copies 26 UTF-16 units, 52 bytes, into a field of 32 units; the six left at zero terminate
    // the name. `kTestDriver` must have at least 26 units to read.
    memcpy(dm->dmDeviceName, kTestDriver, 2 * 26);
    dm->dmSpecVersion = 0x401;
    dm->dmDriverVersion = 0x100;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    dm->dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    dm->dmPaperSize = 9;
    dm->dmOrientation = 1;
    // Each byte depends on its position, so a shifted or truncated private part shows up in a
    // memcmp. Seed 3 gives 3, 10, 17 and so on, wrapping at 256.
    for (WORD i = 0; i < extra; ++i) buf[sizeof(DEVMODEW) + i] = static_cast<BYTE>(seed + i * 7);
    return buf;
}

// Asks for the size first and then fills a buffer of exactly that size. The record's pointers lead
// into the returned vector, so the caller must keep the vector alive while using them. A failed
// read is reported but doesn't stop the test, and the buffer is returned all the same.
std::vector<BYTE> GetPrinterLevel(HANDLE h, DWORD level) {
    DWORD need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, level, b, cb, n); });
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(h, level, buf.data(), need, &need)) << "level " << level << ": " << GetLastError();
    return buf;
}

TEST_F(SpoolerTest, PrinterInfo2IsSizedByAFirstCallAndPacksItsStringsAfterTheRecord) {
    std::vector<BYTE> dm = MakeDevmode(4352, 3);
    HANDLE h = AddTestPrinter(u"Office", u"10.1.2.3", PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_RAW_ONLY,
                              reinterpret_cast<DEVMODEW*>(dm.data()));
    ASSERT_NE(h, nullptr);

    DWORD need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
    // The private part alone is 4352 bytes. The size must exceed record plus devmode, because the
    // strings need room as well.
    ASSERT_GT(need, sizeof(PRINTER_INFO_2W) + dm.size());
    std::vector<BYTE> buf(need);
    DWORD again = 0;
    SetLastError(0);
    // Together with the successful call below, this pins the reported size as the exact minimum.
    // The failed call must also report the full size again, not the one byte that is lacking.
    EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), need - 1, &again)) << "one byte short must fail";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, need);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), need, &again));

    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    // Strings may start anywhere from the end of the fixed record up to the end of the buffer. A
    // pointer outside that range would lead into memory the caller doesn't own.
    BYTE* lo = buf.data() + sizeof(PRINTER_INFO_2W);
    BYTE* hi = buf.data() + need;
    for (LPWSTR s : {pi->pPrinterName, pi->pPortName, pi->pDriverName, pi->pPrintProcessor, pi->pDatatype}) {
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(reinterpret_cast<BYTE*>(s) >= lo && reinterpret_cast<BYTE*>(s) < hi) << "string outside the buffer";
    }
    EXPECT_EQ(std::u16string(pi->pPrinterName), u"Office");
    EXPECT_EQ(std::u16string(pi->pPortName), u"IP_10.1.2.3");
    EXPECT_EQ(std::u16string(pi->pDriverName), kTestDriver);
    EXPECT_EQ(std::u16string(pi->pDatatype), u"RAW");
    EXPECT_EQ(pi->pServerName, nullptr);
    // PRINTER_ATTRIBUTE_LOCAL is expected although the test passed just the other two flags.
    // Masking leaves room for further attributes.
    EXPECT_EQ(pi->Attributes & (PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_LOCAL),
              static_cast<DWORD>(PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_LOCAL));
    ASSERT_NE(pi->pDevMode, nullptr);
    // The devmode follows strings of varying length, so its start has to be rounded up to four
    // bytes for its DWORD fields.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pi->pDevMode) % 4, 0u) << "devmode misaligned";
    EXPECT_EQ(pi->pDevMode->dmDriverExtra, 4352);
    EXPECT_EQ(memcmp(pi->pDevMode, dm.data(), dm.size()), 0) << "devmode with its private part not kept whole";
    ClosePrinter(h);
}

TEST_F(SpoolerTest, OtherLevelsCarryTheirFields) {
    HANDLE h = AddTestPrinter(u"Lab", u"192.168.0.9", PRINTER_ATTRIBUTE_ENABLE_BIDI);
    std::vector<BYTE> b1 = GetPrinterLevel(h, 1);
    auto* p1 = reinterpret_cast<PRINTER_INFO_1W*>(b1.data());
    EXPECT_EQ(std::u16string(p1->pName), u"Lab");
    // The level 1 description is the name, the driver and an empty last part joined by commas; the
    // final comma stays even with nothing after it.
    EXPECT_EQ(std::u16string(p1->pDescription), std::u16string(u"Lab,") + kTestDriver + u",");

    std::vector<BYTE> b4 = GetPrinterLevel(h, 4);
    auto* p4 = reinterpret_cast<PRINTER_INFO_4W*>(b4.data());
    EXPECT_EQ(std::u16string(p4->pPrinterName), u"Lab");
    EXPECT_EQ(p4->pServerName, nullptr);
    EXPECT_TRUE(p4->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);

    std::vector<BYTE> b5 = GetPrinterLevel(h, 5);
    auto* p5 = reinterpret_cast<PRINTER_INFO_5W*>(b5.data());
    EXPECT_EQ(std::u16string(p5->pPrinterName), u"Lab");
    EXPECT_EQ(std::u16string(p5->pPortName), u"IP_192.168.0.9");

    // An unsupported level is reported as such even though the buffer is also too small, so a
    // caller doing the sizing call doesn't mistake it for a request for more room.
    DWORD need = 0;
    EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AddPrinterRefusesWhatItCannotUse) {
    ASSERT_TRUE(QuillSpoolerAddTcpPort(u"IP_1.1.1.1", u"1.1.1.1", 0));
    HANDLE first = AddTestPrinter(u"Taken");
    // Each case spoils one thing and names the error it must give. "TAKEN" collides with "Taken"
    // because names are compared without regard to case. A comma or backslash is refused since
    // both have a meaning when a name is opened, as in ",XcvPort ..." and "\\server\printer". The
    // last case pairs a non-RAW datatype with a printer that is marked RAW only.
    struct Case {
        const char16_t* name;
        const char16_t* port;
        const char16_t* driver;
        const char16_t* processor;
        const char16_t* datatype;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {u"A", u"IP_1.1.1.1", u"No Such Driver", u"winprint", u"RAW", 0, ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"A", u"IP_9.9.9.9", kTestDriver, u"winprint", u"RAW", 0, ERROR_UNKNOWN_PORT},
        {u"TAKEN", u"IP_1.1.1.1", kTestDriver, u"winprint", u"RAW", 0, ERROR_PRINTER_ALREADY_EXISTS},
        {u"a,b", u"IP_1.1.1.1", kTestDriver, u"winprint", u"RAW", 0, ERROR_INVALID_PRINTER_NAME},
        {u"a\\b", u"IP_1.1.1.1", kTestDriver, u"winprint", u"RAW", 0, ERROR_INVALID_PRINTER_NAME},
        {u"", u"IP_1.1.1.1", kTestDriver, u"winprint", u"RAW", 0, ERROR_INVALID_PRINTER_NAME},
        {u"A", u"IP_1.1.1.1", kTestDriver, u"otherproc", u"RAW", 0, ERROR_UNKNOWN_PRINTPROCESSOR},
        {u"A", u"IP_1.1.1.1", kTestDriver, u"winprint", u"NT EMF 1.008", PRINTER_ATTRIBUTE_RAW_ONLY,
         ERROR_INVALID_DATATYPE},
    };
    for (const Case& c : cases) {
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = const_cast<LPWSTR>(c.name);
        pi.pPortName = const_cast<LPWSTR>(c.port);
        pi.pDriverName = const_cast<LPWSTR>(c.driver);
        pi.pPrintProcessor = const_cast<LPWSTR>(c.processor);
        pi.pDatatype = const_cast<LPWSTR>(c.datatype);
        pi.Attributes = c.attributes;
        // Several neighbouring cases expect the same error, so the code is cleared to keep a
        // leftover from the previous case from passing as this one's.
        SetLastError(0);
        EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr)
            << "printer '" << QuillUtf16ToUtf8(c.name) << "'";
        EXPECT_EQ(GetLastError(), c.error) << "printer '" << QuillUtf16ToUtf8(c.name) << "'";
    }
    ClosePrinter(first);
}

TEST_F(SpoolerTest, HandleWithoutAdministerRightsChangesNothing) {
    std::vector<BYTE> dm = MakeDevmode(16, 1);
    HANDLE admin = AddTestPrinter(u"Shared", u"127.0.0.1", 0, reinterpret_cast<DEVMODEW*>(dm.data()));
    DWORD one = 1;
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"DAT_Tray500"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
              static_cast<DWORD>(ERROR_SUCCESS));

    // None of these access masks contains PRINTER_ACCESS_ADMINISTER, so each write below must be
    // refused while reads still work.
    for (DWORD access : {0u, static_cast<DWORD>(PRINTER_ACCESS_USE), static_cast<DWORD>(PRINTER_READ)}) {
        HANDLE user = Open(u"Shared", access);
        DWORD two = 2;
        EXPECT_EQ(
            SetPrinterDataW(user, const_cast<LPWSTR>(u"DAT_Tray500"), REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4),
            static_cast<DWORD>(ERROR_ACCESS_DENIED))
            << "access " << access;
        EXPECT_EQ(SetPrinterDataExW(user, u"DsDriver", u"printColor", REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4),
                  static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(DeletePrinterDataW(user, const_cast<LPWSTR>(u"DAT_Tray500")),
                  static_cast<DWORD>(ERROR_ACCESS_DENIED));

        // Starts from the printer's own current record and swaps two pointers in it, so the record
        // is otherwise valid and the refusal comes from the handle's rights.
        std::vector<BYTE> b2 = GetPrinterLevel(user, 2);
        auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(b2.data());
        // Same public part and length as the original; just the 16 private bytes differ, starting
        // at 99 instead of 1. The memcmp below therefore has to cover the private part to notice a
        // change.
        std::vector<BYTE> other = MakeDevmode(16, 99);
        pi->pComment = const_cast<LPWSTR>(u"changed");
        pi->pDevMode = reinterpret_cast<DEVMODEW*>(other.data());
        SetLastError(0);
        EXPECT_FALSE(SetPrinterW(user, 2, b2.data(), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

        // Read back through the same handle: nothing moved.
        DWORD type = 0, value = 0, need = 0;
        // The value is still 1 if neither the write of 2 nor the deletion above took effect; a
        // deletion would make this read fail.
        EXPECT_EQ(GetPrinterDataW(user, const_cast<LPWSTR>(u"DAT_Tray500"), &type, reinterpret_cast<LPBYTE>(&value), 4,
                                  &need),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(value, 1u) << "DAT_Tray500 changed through a handle without administer rights";
        std::vector<BYTE> after = GetPrinterLevel(user, 2);
        auto* pa = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
        EXPECT_EQ(std::u16string(pa->pComment), u"");
        EXPECT_EQ(memcmp(pa->pDevMode, dm.data(), dm.size()), 0) << "default devmode changed";
        ClosePrinter(user);
    }
    ClosePrinter(admin);
}

TEST_F(SpoolerTest, SetPrinterReplacesTheDefaultDevmodeAndRenames) {
    HANDLE h = AddTestPrinter(u"Before");
    std::vector<BYTE> b2 = GetPrinterLevel(h, 2);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(b2.data());
    EXPECT_EQ(pi->pDevMode, nullptr);
    std::vector<BYTE> dm = MakeDevmode(300, 42);
    // SetPrinterW takes the whole record, so the fields not meant to change keep what was just
    // read. The new pointers refer to memory outside `b2`, which must stay alive until the call
    // returns.
    pi->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    pi->pPrinterName = const_cast<LPWSTR>(u"After");
    pi->pComment = const_cast<LPWSTR>(u"2F east");
    ASSERT_TRUE(SetPrinterW(h, 2, b2.data(), 0)) << GetLastError();

    // Reads through the handle opened before the rename: it follows the printer, not the name it
    // was opened with.
    std::vector<BYTE> after = GetPrinterLevel(h, 2);
    auto* pa = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
    EXPECT_EQ(std::u16string(pa->pPrinterName), u"After");
    EXPECT_EQ(std::u16string(pa->pComment), u"2F east");
    ASSERT_NE(pa->pDevMode, nullptr);
    EXPECT_EQ(memcmp(pa->pDevMode, dm.data(), dm.size()), 0);
    HANDLE old = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Before"), &old, nullptr));
    // The old name must stop working, and the new one is found whatever its case.
    HANDLE renamed = Open(u"after", 0);
    EXPECT_NE(renamed, nullptr);
    ClosePrinter(renamed);

    // A devmode whose public size is not one Windows knows is refused.
    reinterpret_cast<DEVMODEW*>(dm.data())->dmSize = 8;
    pa->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_FALSE(SetPrinterW(h, 2, after.data(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AStoredDevmodeIsHandedOutOnlyWhenItHoldsWhatItsHeaderClaims) {
    // `held` is how many bytes are stored, `size` and `extra` are what the header claims, and
    // `handedOut` is the length a reader must get. A devmode is given out when its size is a known
    // one and size plus extra fits in what is held. With a 220-byte DEVMODEW, the second case
    // claims 220 + 200 = 420 bytes but holds 300, so the reader gets none; the seventh holds 240
    // and claims 228, so 228 are given out and 12 dropped.
    struct Case {
        size_t held;
        WORD size, extra;
        size_t handedOut;  // 0: no devmode
    } cases[] = {
        {4572, 0xFFFF, 0xFFFF, 0},                       // claims far more than it holds
        {300, sizeof(DEVMODEW), 200, 0},                 // a private part cut short
        {sizeof(DEVMODEW) + 7, sizeof(DEVMODEW), 8, 0},  // one byte short
        {60, sizeof(DEVMODEW), 0, 0},                    // shorter than the header itself
        {100, 10, 0, 0},                                 // a header Windows does not know
        {sizeof(DEVMODEW) + 8, sizeof(DEVMODEW), 8, sizeof(DEVMODEW) + 8},
        {sizeof(DEVMODEW) + 20, sizeof(DEVMODEW), 8, sizeof(DEVMODEW) + 8},  // bytes past it dropped
        {188, 188, 0, 188},                                                  // an older, smaller devmode
    };
    HANDLE h = AddTestPrinter(u"P");
    for (const Case& c : cases) {
        std::vector<BYTE> blob = MakeDevmode(0, 1);
        // Cuts the 220-byte devmode short or pads it with 0x5A, depending on the case.
        blob.resize(c.held, 0x5A);
        // The two sizes end at byte 72. The 60-byte case ends before them, so writing them there
        // would run past the blob.
        if (c.held >= offsetof(DEVMODEW, dmDriverExtra) + 2) {
            memcpy(blob.data() + offsetof(DEVMODEW, dmSize), &c.size, 2);
            memcpy(blob.data() + offsetof(DEVMODEW, dmDriverExtra), &c.extra, 2);
        }
        // Stores the bytes without going through SetPrinterW, which refuses a header it doesn't
        // know; this way the check made on reading is what gets tested.
        ASSERT_TRUE(QuillSpoolerStoreRawDevmode(u"P", blob.data(), blob.size()));
        std::vector<BYTE> b = GetPrinterLevel(h, 2);
        const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(b.data())->pDevMode;
        if (c.handedOut == 0) {
            EXPECT_EQ(dm, nullptr) << "held " << c.held << ", dmSize " << c.size << ", dmDriverExtra " << c.extra;
            continue;
        }
        ASSERT_NE(dm, nullptr) << "held " << c.held;
        EXPECT_EQ(static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra, c.handedOut);
        // The claimed length must lie wholly inside the caller's buffer, or a reader trusting the
        // header would run off its end.
        EXPECT_LE(reinterpret_cast<const BYTE*>(dm) + c.handedOut, b.data() + b.size()) << "held " << c.held;
        EXPECT_EQ(memcmp(dm, blob.data(), c.handedOut), 0) << "held " << c.held;
    }
    // A job takes the printer's devmode only when it is whole.
    std::vector<BYTE> cut(300, 0);
    // Again a claim of 420 bytes with 300 held.
    WORD size = sizeof(DEVMODEW), extra = 200;
    memcpy(cut.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    memcpy(cut.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    ASSERT_TRUE(QuillSpoolerStoreRawDevmode(u"P", cut.data(), cut.size()));
    DOC_INFO_1W di = {const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(id, 0u);
    DWORD need = SizeOf([&](LPBYTE bb, DWORD cb, LPDWORD n) { return GetJobW(h, id, 2, bb, cb, n); });
    std::vector<BYTE> jb(need);
    ASSERT_TRUE(GetJobW(h, id, 2, jb.data(), need, &need));
    // The job still starts; it just carries no devmode.
    EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(jb.data())->pDevMode, nullptr);
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, UserWithoutAdministerRightGetsOnlyUseHandles) {
    HANDLE h = AddTestPrinter(u"P");
    ClosePrinter(h);
    // Switched after the printer is added and its handle closed, so it bears on the opens below.
    QuillSpoolerSetUserMayAdminister(FALSE);
    // GENERIC_ALL doesn't contain the administer bit itself, so refusing it shows that the generic
    // right is understood as including administration.
    for (DWORD access : {static_cast<DWORD>(PRINTER_ALL_ACCESS), static_cast<DWORD>(PRINTER_ACCESS_ADMINISTER),
                         static_cast<DWORD>(GENERIC_ALL)}) {
        PRINTER_DEFAULTSW def = {nullptr, nullptr, access};
        HANDLE x = nullptr;
        SetLastError(0);
        EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &x, &def)) << "access " << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    HANDLE use = Open(u"P", PRINTER_ACCESS_USE);
    EXPECT_NE(use, nullptr);
    ClosePrinter(use);
}

TEST_F(SpoolerTest, EnumPrintersListsPrintersInTheOrderTheyWereAdded) {
    // Added in reverse alphabetical order, so a sorted list would fail the test.
    ClosePrinter(AddTestPrinter(u"Zeta", u"10.0.0.1"));
    ClosePrinter(AddTestPrinter(u"Alpha", u"10.0.0.2"));
    // A start value of 7 shows that the failed call really sets the count to 0.
    DWORD need = 0, count = 7;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(count, 0u);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count));
    ASSERT_EQ(count, 2u);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(std::u16string(pi[0].pPrinterName), u"Zeta");
    EXPECT_EQ(std::u16string(pi[1].pPrinterName), u"Alpha");
    EXPECT_EQ(std::u16string(pi[1].pPortName), u"IP_10.0.0.2");
}

TEST_F(SpoolerTest, DefaultPrinterFollowsSetAndDelete) {
    DWORD cch = 0;
    // With no default set, the error is "not found" even though the buffer is also too small.
    EXPECT_FALSE(GetDefaultPrinterW(nullptr, &cch));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE a = AddTestPrinter(u"First");
    HANDLE b = AddTestPrinter(u"Second");
    EXPECT_FALSE(SetDefaultPrinterW(u"Missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // The name matches in any case, but reading it back below gives the spelling the printer was
    // added with.
    ASSERT_TRUE(SetDefaultPrinterW(u"second"));
    cch = 3;
    char16_t small[3];
    EXPECT_FALSE(GetDefaultPrinterW(small, &cch));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(cch, 7u) << "needed characters with the terminator";
    char16_t name[16];
    // The count is both input and output: the failed call left the needed 7 in it ("Second" and
    // the terminator), so the buffer's real size is set again.
    cch = 16;
    ASSERT_TRUE(GetDefaultPrinterW(name, &cch));
    EXPECT_EQ(std::u16string(name), u"Second");

    ASSERT_TRUE(DeletePrinter(b));
    ClosePrinter(b);
    // Deleting the default printer leaves no default; the spooler doesn't fall back to "First"
    // until asked to.
    EXPECT_FALSE(GetDefaultPrinterW(name, &cch));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(SetDefaultPrinterW(nullptr)) << "no name takes the first printer";
    cch = 16;
    ASSERT_TRUE(GetDefaultPrinterW(name, &cch));
    EXPECT_EQ(std::u16string(name), u"First");
    ClosePrinter(a);
}

TEST_F(SpoolerTest, DeletedPrinterIsGoneForEveryHandle) {
    HANDLE h = AddTestPrinter(u"Old");
    HANDLE other = Open(u"Old", PRINTER_ACCESS_USE);
    HANDLE user = Open(u"Old", PRINTER_ACCESS_USE);
    EXPECT_FALSE(DeletePrinter(user)) << "deleting needs administer rights";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(DeletePrinter(h));
    DWORD need = 0;
    // The handle stays open but its printer is gone, hence an error about the name and not about
    // the handle.
    EXPECT_FALSE(GetPrinterW(other, 2, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    HANDLE again = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Old"), &again, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // Handles to a deleted printer still have to be closed, the one that deleted it included.
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_TRUE(ClosePrinter(other));
    EXPECT_TRUE(ClosePrinter(user));
    EXPECT_FALSE(ClosePrinter(h)) << "a closed handle is no handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerTest, PrinterNamesOfThisMachineOpenWithTheServerPrefix) {
    ClosePrinter(AddTestPrinter(u"Desk"));
    char16_t computer[32];
    DWORD n = 32;
    ASSERT_TRUE(GetComputerNameW(computer, &n));
    // Builds \\COMPUTER\Desk, each backslash being doubled in the source.
    std::u16string full = u"\\\\" + std::u16string(computer) + u"\\Desk";
    HANDLE h = Open(full.c_str(), 0);
    EXPECT_NE(h, nullptr);
    ClosePrinter(h);
    HANDLE x = nullptr;
    // The server part must be this machine: "Desk" exists here, yet under another server's name it
    // isn't found.
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"\\\\elsewhere\\Desk"), &x, nullptr));
}

}  // namespace
