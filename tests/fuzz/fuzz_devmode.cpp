// Fuzz target: arbitrary devmodes as an application may hand them in, in
// buffers that may be shorter than their headers claim, checked against the
// bytes held, merged into the driver's default record, copied and converted
// in every spooler mode. The merged record must keep its header, a valid N-up and copy count,
// and a terminator in every text field.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "constraints.h"
#include "devmode.h"
#include "model_data.h"

namespace {

const char16_t kModelText[] =
    u"*Version 4\r\n*FriendlyName \"ZEV Quillstream Fuzz QRIX\"\r\n*PrivateID 0x51524958\r\n"
    u"*DefaultResolution 600\r\n*Resolution 600 \"a\" 1 \"b\" 2 3\r\n*Resolution 1200 \"a\" 1 \"b\" 2 3\r\n"
    u"*DefaultInputSlot \"AutoSelect\" 7\r\n*InputSlot \"AutoSelect\" 7\r\n*InputSlot \"Feeder1\" 1\r\n"
    u"*InputSlot \"Manual\" 4\r\n*DefaultMemorySize 65536 1 2 3 4 5 6\r\n*MaxForm 297000 432000\r\n"
    u"*MinForm 75000 148000\r\n*DefaultForm \"A4\" 210000 297000 4233 4233 205767 292767\r\n"
    u"*FormPort \"A4\" 210000 297000 4233 4233 205767 292767\r\n";

const MODELDATA* Model() {
    static MODELDATA* model = [] {
        std::vector<BYTE> bytes = {0xFF, 0xFE};
        for (const char16_t* p = kModelText; *p; ++p) {
            bytes.push_back(static_cast<BYTE>(*p & 0xFF));
            bytes.push_back(static_cast<BYTE>(*p >> 8));
        }
        return CompileModelBuffer(bytes.data(), bytes.size());
    }();
    return model;
}

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

bool Terminated(const WCHAR* s, size_t cch) { return s[cch - 1] == 0; }

void CheckRecord(const DRVDEVMODE& dm) {
    Check(dm.dm.dmSize == sizeof(DEVMODEW) && dm.dm.dmDriverExtra == DRVEXTRA_SIZE);
    Check(dm.dm.dmCopies >= 1 && dm.dm.dmCopies <= DRV_MAX_COPIES);
    const WORD n = dm.ext.wNup;
    Check(n == 1 || n == 2 || n == 4 || n == 6 || n == 8 || n == 9 || n == 16);
    Check(Terminated(dm.dm.dmDeviceName, 32) && Terminated(dm.dm.dmFormName, 32));
    Check(Terminated(dm.ext.szOutPaperName, 32) && Terminated(dm.ext.szUserName, 21));
    Check(Terminated(dm.ext.szComputerName, 16) && Terminated(dm.ext.szLabelText, 66));
    Check(Terminated(dm.ext.szFavoriteCommentEdit, 256) && Terminated(dm.ext.szPopPassword, 26));
    Check(dm.ext.szOverlayFolder[127] == 0 && dm.ext.szOverlayName[13] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || Model() == nullptr) {
        return 0;
    }
    const uint8_t selector = data[0];
    data += 1;
    size -= 1;

    // The input devmode: exactly the bytes given, in a buffer of their size,
    // which may be fewer than its header claims (a damaged store, a careless
    // caller). The check against the bytes held comes first and reads nothing
    // past them; the merge, copy and conversions get only a devmode it found whole.
    std::vector<uint8_t> in(data, data + size);
    const DEVMODEW* pdmIn = reinterpret_cast<const DEVMODEW*>(in.data());
    if (!DevmodeWithinBlock(pdmIn, in.data(), in.size())) {
        return 0;
    }

    DRVDEVMODE rec;
    SetDefaultDevmode(&rec, nullptr, Model());
    MergeDevmode(&rec, pdmIn, nullptr, Model());
    CheckRecord(rec);
    ResolveDevmodeConstraints(&rec, nullptr, nullptr, Model());
    CheckRecord(rec);

    // Conversions into outputs of exactly the size the call may write.
    const DWORD mode = 1u << (selector & 3);
    const WORD cbOutSize = (selector & 0x10) ? 188 : 220;
    const WORD cbOutExtra = (selector & 0x20) ? 0 : DRVEXTRA_SIZE;
    size_t cbOut = static_cast<size_t>(cbOutSize) + cbOutExtra;
    if (mode == CDM_CONVERT351) {
        cbOut = 188 + DRVEXTRA_SIZE;
    }
    std::vector<uint8_t> outBuf(cbOut, 0);
    DEVMODEW* pOut = reinterpret_cast<DEVMODEW*>(outBuf.data());
    pOut->dmSpecVersion = 0x401;
    pOut->dmSize = (mode == CDM_CONVERT351) ? 220 : cbOutSize;
    pOut->dmDriverExtra = (mode == CDM_CONVERT351) ? 0 : cbOutExtra;
    LONG cb = static_cast<LONG>(cbOut);
    ConvertDevModeForSpooler(pdmIn, pOut, &cb, mode, &kDriverConvertInfo);

    // Written back to a caller whose own devmode is the input.
    if (DevmodeSpecVersion(pdmIn) != 0) {
        const size_t cbStd = pdmIn->dmSize < rec.dm.dmSize ? pdmIn->dmSize : rec.dm.dmSize;
        const size_t cbExt = pdmIn->dmDriverExtra < rec.dm.dmDriverExtra ? pdmIn->dmDriverExtra : rec.dm.dmDriverExtra;
        const size_t cbNeeded = (cbStd < 72 ? 72 : cbStd) + cbExt;
        std::vector<uint8_t> back(cbNeeded, 0);
        ConvertDevmodeOut(&rec.dm, pdmIn, reinterpret_cast<DEVMODEW*>(back.data()));
    }
    return 0;
}
