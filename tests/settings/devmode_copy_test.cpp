// Copying devmodes across sizes and versions, writing one to a caller's buffer,
// and the spooler's conversion modes (sizes, headers and last errors).
#include "devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A devmode of the given sizes in a buffer, every byte filled with `fill`,
// with a proper header.
std::vector<BYTE> MakeDevmode(WORD cbSize, WORD cbExtra, BYTE fill, WORD wSpec = 0x401, WORD wDriver = 0x0100) {
    // The 64 spare bytes let a test look just past the devmode and see that nothing was written
    // there. The header goes in after the fill, which would otherwise overwrite the sizes.
    std::vector<BYTE> buf(static_cast<size_t>(cbSize) + cbExtra + 64, fill);
    DEVMODEW* pdm = reinterpret_cast<DEVMODEW*>(buf.data());
    pdm->dmSpecVersion = wSpec;
    pdm->dmDriverVersion = wDriver;
    pdm->dmSize = cbSize;
    pdm->dmDriverExtra = cbExtra;
    return buf;
}

DEVMODEW* Dm(std::vector<BYTE>& buf) { return reinterpret_cast<DEVMODEW*>(buf.data()); }

}  // namespace

// The sizes 188, 212 and 220 decide the version alone, so the 0x999 in the header is ignored. For
// other sizes the header's own field is returned: 156 gives its 0x300, and 200 gives its 0.
TEST(DevmodeCopyTest, SpecVersionBySize) {
    EXPECT_EQ(DevmodeSpecVersion(nullptr), 0);
    struct {
        WORD size, specVersion, expected;
    } cases[] = {
        {188, 0x999, 0x320}, {212, 0x999, 0x400}, {220, 0x999, 0x401}, {156, 0x300, 0x300}, {200, 0, 0},
    };
    for (auto& c : cases) {
        auto buf = MakeDevmode(c.size, 0, 0, c.specVersion);
        EXPECT_EQ(DevmodeSpecVersion(Dm(buf)), c.expected) << "dmSize " << c.size;
    }
}

TEST(DevmodeCopyTest, OlderSourceKeepsDestinationHeaderAndTail) {
    auto src = MakeDevmode(188, 0, 0x11, 0x320, 0x0042);
    auto dst = MakeDevmode(220, DRVEXTRA_SIZE, 0x22);
    // The result is the number of bytes copied: the smaller standard part, 188, plus the smaller
    // private part, 0.
    EXPECT_EQ(CopyDevmode(Dm(src), Dm(dst)), 188);
    const DEVMODEW* pdm = Dm(dst);
    // Sizes and versions stay the destination's, since they describe its buffer; the source's
    // 0x0042 must not come through.
    EXPECT_EQ(pdm->dmSize, 220);
    EXPECT_EQ(pdm->dmDriverExtra, DRVEXTRA_SIZE);
    EXPECT_EQ(pdm->dmDriverVersion, 0x0100);
    EXPECT_EQ(pdm->dmSpecVersion, 0x401);
    EXPECT_EQ(dst[0], 0x11) << "dmDeviceName comes from the source";
    EXPECT_EQ(dst[187], 0x11);
    EXPECT_EQ(dst[188], 0x22) << "bytes beyond the source's standard part stay";
    EXPECT_EQ(dst[220], 0x22) << "a source without private bytes copies none";
}

TEST(DevmodeCopyTest, PrivateBytesGoBehindEachDevmodePart) {
    // A 212-byte source with 10 private bytes into a full driver devmode.
    auto src = MakeDevmode(212, 10, 0x33);
    std::memset(src.data() + 212, 0x44, 10);
    auto dst = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    // 212 standard and 10 private bytes make 222. The private ones move from offset 212 to 220,
    // and the gap from 212 to 219 keeps its old content.
    EXPECT_EQ(CopyDevmode(Dm(src), Dm(dst)), 222);
    EXPECT_EQ(dst[211], 0x33);
    EXPECT_EQ(dst[212], 0x00);
    EXPECT_EQ(dst[220], 0x44) << "private bytes land behind the destination's DEVMODEW part";
    EXPECT_EQ(dst[229], 0x44);
    EXPECT_EQ(dst[230], 0x00);

    // A larger source is cut to the destination's sizes.
    auto big = MakeDevmode(220, 6000, 0x55);
    auto small = MakeDevmode(188, 100, 0x00, 0x320);
    // Both parts are cut, 188 + 100 = 288, so offset 288 is the first byte that must stay
    // untouched.
    EXPECT_EQ(CopyDevmode(Dm(big), Dm(small)), 288);
    EXPECT_EQ(Dm(small)->dmSize, 188);
    EXPECT_EQ(Dm(small)->dmSpecVersion, 0x320);
    EXPECT_EQ(small[188 + 99], 0x55);
    EXPECT_EQ(small[188 + 100], 0x00);
}

TEST(DevmodeCopyTest, VersionZeroCopiesNothing) {
    // 200 is not a known size and the version field is 0, so the layout can't be told. The copy
    // returns -1, as it does for a null source or destination.
    auto bad = MakeDevmode(200, 0, 0x77, 0);
    auto dst = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    EXPECT_EQ(CopyDevmode(Dm(bad), Dm(dst)), -1);
    EXPECT_EQ(CopyDevmode(nullptr, Dm(dst)), -1);
    EXPECT_EQ(CopyDevmode(Dm(dst), nullptr), -1);
    EXPECT_EQ(dst[0], 0x00);
}

TEST(DevmodeCopyTest, ConvertOutTakesReferenceSizes) {
    auto src = MakeDevmode(220, DRVEXTRA_SIZE, 0x66);
    // Reference smaller in both: its sizes and versions.
    auto ref = MakeDevmode(188, 0, 0x00, 0x320, 0x0007);
    // Starts with larger sizes than the reference, so the checks below show that the output header
    // is replaced and not kept.
    auto out = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    ASSERT_TRUE(ConvertDevmodeOut(Dm(src), Dm(ref), Dm(out)));
    EXPECT_EQ(Dm(out)->dmSize, 188);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 0);
    // The private sizes differ, 0 against DRVEXTRA_SIZE, so the driver version is the reference's.
    // When they are equal, as in the next case, the source's 0x0100 wins over 0x0555.
    EXPECT_EQ(Dm(out)->dmDriverVersion, 0x0007);
    EXPECT_EQ(Dm(out)->dmSpecVersion, 0x320);
    EXPECT_EQ(out[187], 0x66);
    // The reference has no private part, so nothing is written behind the 188 standard bytes.
    EXPECT_EQ(out[188], 0x00);

    // Equal private sizes: the driver version comes from the source.
    auto ref2 = MakeDevmode(220, DRVEXTRA_SIZE, 0x00, 0x401, 0x0555);
    auto out2 = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    ASSERT_TRUE(ConvertDevmodeOut(Dm(src), Dm(ref2), Dm(out2)));
    EXPECT_EQ(Dm(out2)->dmDriverVersion, 0x0100);
    EXPECT_EQ(out2[DRVDEVMODE_SIZE - 1], 0x66);

    // Without a reference the source goes out raw.
    auto out3 = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    ASSERT_TRUE(ConvertDevmodeOut(Dm(src), nullptr, Dm(out3)));
    EXPECT_EQ(0, std::memcmp(out3.data(), src.data(), DRVDEVMODE_SIZE));
}

TEST(DevmodeCopyTest, SpoolerConvertModes) {
    auto in = MakeDevmode(220, DRVEXTRA_SIZE, 0x12);
    const DRVCONVERTINFO* info = &kDriverConvertInfo;

    // No size pointer.
    SetLastError(0);
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), nullptr, nullptr, CDM_CONVERT, info), CONVERT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // CDM_CONVERT: the output's own sizes must fit the buffer.
    auto out = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    // One byte less than the 220 + DRVEXTRA_SIZE that the output's header asks for.
    LONG cb = DRVDEVMODE_SIZE - 1;
    SetLastError(0);
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out), &cb, CDM_CONVERT, info), CONVERT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // cb works both ways: it goes in as the buffer size and comes back as the bytes used, here
    // 10000 in and 220 + 4352 = 4572 out.
    cb = 10000;
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out), &cb, CDM_CONVERT, info), CONVERT_DONE);
    EXPECT_EQ(cb, DRVDEVMODE_SIZE);
    EXPECT_EQ(out[DRVDEVMODE_SIZE - 1], 0x12);

    // CDM_CONVERT351: needs 188 + 4352 bytes.
    auto out351 = MakeDevmode(220, DRVEXTRA_SIZE, 0x00);
    cb = 100;
    SetLastError(0);
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out351), &cb, CDM_CONVERT351, info), CONVERT_FAILED);
    EXPECT_EQ(cb, 188 + DRVEXTRA_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A null output with size 0 asks for the size: the call fails, but cb comes back as 188 + 4352
    // = 4540, which is then enough for the real call.
    cb = 0;
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), nullptr, &cb, CDM_CONVERT351, info), CONVERT_FAILED);
    EXPECT_EQ(cb, 188 + DRVEXTRA_SIZE);
    cb = 188 + DRVEXTRA_SIZE;
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out351), &cb, CDM_CONVERT351, info), CONVERT_DONE);
    // The output came in with a dmSize of 220, so this mode sets the older sizes itself and does
    // not follow the output's header as CDM_CONVERT does.
    EXPECT_EQ(Dm(out351)->dmSize, 188);
    EXPECT_EQ(Dm(out351)->dmSpecVersion, 0x320);
    EXPECT_EQ(Dm(out351)->dmDriverExtra, DRVEXTRA_SIZE);
    EXPECT_EQ(out351[188], 0x12) << "private part right behind the 188-byte standard part";
    EXPECT_EQ(out351[188 + DRVEXTRA_SIZE - 1], 0x12);

    // CDM_DRIVER_DEFAULT: the caller fills the defaults.
    cb = 220;
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out), &cb, CDM_DRIVER_DEFAULT, info), CONVERT_FAILED);
    EXPECT_EQ(cb, DRVDEVMODE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    cb = DRVDEVMODE_SIZE;
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out), &cb, CDM_DRIVER_DEFAULT, info), CONVERT_FILLDEFAULTS);
    EXPECT_EQ(cb, DRVDEVMODE_SIZE);

    // Another mode is not handled, without a last error.
    SetLastError(1234);
    cb = DRVDEVMODE_SIZE;
    EXPECT_EQ(ConvertDevModeForSpooler(Dm(in), Dm(out), &cb, 8, info), CONVERT_UNHANDLED);
    EXPECT_EQ(GetLastError(), 1234u);
}
