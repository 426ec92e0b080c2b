// The table of the DRVDEVMODE's fields the tools know, with the formatting
// and parsing of a field's value.
#include "devmode_table.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Takes name and offset from the same token, so the two cannot drift apart: F(ext.wZoom, FK_WORD)
// gives "ext.wZoom" with the offset of that member. The two zeros mean no text length and no
// dmFields bit.
#define F(name, kind) \
    DevmodeField { #name, offsetof(DRVDEVMODE, name), kind, 0, 0 }
// For a field that has a DM_ bit; ApplyDevmodeSetting adds that bit to dmFields when it sets the
// field.
#define FB(name, kind, bit) \
    DevmodeField { #name, offsetof(DRVDEVMODE, name), kind, 0, bit }
// For texts. The count is in characters of the kind, WCHARs for FK_TEXTW and bytes for FK_TEXTA,
// and includes the terminating zero.
#define FT(name, kind, count) \
    DevmodeField { #name, offsetof(DRVDEVMODE, name), kind, count, 0 }

// The position is the slot's index in aDevSlots, so a name put in the middle renames the slots
// after it. A name missing at the end would leave a null pointer, which BuildTable would try to
// add to a string.
const char* const kSlotNames[DRV_SLOT_COUNT] = {
    "Feeder1", "Feeder2", "Feeder3", "Feeder4", "Feeder5", "MSF", "Manual", "ENV", "Duplex", "Sorter", "Plotter",
    "NIC",     "RCC",     "FIN1",    "FIN2",    "LCS",     "FUT", "HDD",    "MP",  "INN",    "HCS",
};

// Builds the table in runs: plain fields come from lists, array elements from loops that make
// their names. Lookup takes the first match, so an entry whose name equals an earlier one would
// never be found.
std::vector<DevmodeField> BuildTable() {
    // dmFormName is written out in full because it has both a length and a DM_ bit, a pair that
    // none of the macros takes.
    std::vector<DevmodeField> t = {
        DevmodeField{"dm.dmDeviceName", offsetof(DRVDEVMODE, dm.dmDeviceName), FK_TEXTW, 32, 0},
        F(dm.dmSpecVersion, FK_HEXWORD),
        F(dm.dmDriverVersion, FK_HEXWORD),
        F(dm.dmSize, FK_WORD),
        F(dm.dmDriverExtra, FK_WORD),
        F(dm.dmFields, FK_HEXDWORD),
        FB(dm.dmOrientation, FK_SHORT, DM_ORIENTATION),
        FB(dm.dmPaperSize, FK_SHORT, DM_PAPERSIZE),
        FB(dm.dmPaperLength, FK_SHORT, DM_PAPERLENGTH),
        FB(dm.dmPaperWidth, FK_SHORT, DM_PAPERWIDTH),
        FB(dm.dmScale, FK_SHORT, DM_SCALE),
        FB(dm.dmCopies, FK_SHORT, DM_COPIES),
        FB(dm.dmDefaultSource, FK_SHORT, DM_DEFAULTSOURCE),
        FB(dm.dmPrintQuality, FK_SHORT, DM_PRINTQUALITY),
        FB(dm.dmColor, FK_SHORT, DM_COLOR),
        FB(dm.dmDuplex, FK_SHORT, DM_DUPLEX),
        FB(dm.dmYResolution, FK_SHORT, DM_YRESOLUTION),
        FB(dm.dmTTOption, FK_SHORT, DM_TTOPTION),
        FB(dm.dmCollate, FK_SHORT, DM_COLLATE),
        DevmodeField{"dm.dmFormName", offsetof(DRVDEVMODE, dm.dmFormName), FK_TEXTW, 32, DM_FORMNAME},
        FB(dm.dmNup, FK_DWORD, DM_NUP),
        FB(dm.dmICMMethod, FK_DWORD, DM_ICMMETHOD),
        FB(dm.dmICMIntent, FK_DWORD, DM_ICMINTENT),
        FB(dm.dmMediaType, FK_DWORD, DM_MEDIATYPE),
        FB(dm.dmDitherType, FK_DWORD, DM_DITHERTYPE),
        F(ext.wOverlayFlags, FK_HEXWORD),
        FT(ext.szOverlayFolder, FK_TEXTA, 128),
        FT(ext.szOverlayName, FK_TEXTA, 14),
        F(ext.wReserved364, FK_WORD),
        F(ext.dwOverlayStatus, FK_HEXDWORD),
        FT(ext.szFormTag, FK_TEXTA, 20),
        F(ext.dwPrivateId, FK_HEXDWORD),
        F(ext.dwFeatures, FK_HEXDWORD),
        F(ext.dwOptions, FK_HEXDWORD),
        F(ext.dwTrayCountMask, FK_HEXDWORD),
        F(ext.wFavoriteId, FK_WORD),
        F(ext.wOutPaperIndex, FK_WORD),
        F(ext.wOutPaperLength, FK_WORD),
        F(ext.wOutPaperWidth, FK_WORD),
        FT(ext.szOutPaperName, FK_TEXTW, 32),
        F(ext.wZoom, FK_WORD),
        F(ext.wAutoMediaType, FK_WORD),
        F(ext.wOutputChoice, FK_WORD),
        F(ext.wNup, FK_WORD),
        F(ext.wNupFrame, FK_WORD),
        F(ext.wNupOrder, FK_WORD),
        F(ext.wFeatureValue, FK_WORD),
    };
    // Elements are 4 bytes apart, so "ext.aLayoutMargins[2]" lies 8 bytes into the array. The
    // spelling of these names matters: the settings in devmode_fields.cpp refer to them by exactly
    // this text, and TableField expects every one to be found.
    for (int i = 0; i < 4; ++i) {
        t.push_back({"ext.aLayoutMargins[" + std::to_string(i) + "]", offsetof(DRVDEVMODE, ext.aLayoutMargins) + 4 * i,
                     FK_LONG, 0, 0});
    }
    // WORDs this time, hence the step of 2.
    for (int i = 0; i < 3; ++i) {
        t.push_back({"ext.awReserved516[" + std::to_string(i) + "]", offsetof(DRVDEVMODE, ext.awReserved516) + 2 * i,
                     FK_WORD, 0, 0});
    }
    const std::vector<DevmodeField> more = {
        FT(ext.szComputerName, FK_TEXTW, 16),
        FT(ext.szJobUserName, FK_TEXTW, 17),
        FT(ext.szAltJobUserName, FK_TEXTW, 17),
        F(ext.dwMemoryKB, FK_DWORD),
    };
    t.insert(t.end(), more.begin(), more.end());
    // A slot takes 4 bytes, a flags WORD followed by a value WORD, and gets an entry for each. For
    // Feeder2, index 1, they lie at 4 and 6 bytes into the array.
    for (int i = 0; i < DRV_SLOT_COUNT; ++i) {
        const size_t off = offsetof(DRVDEVMODE, ext.aDevSlots) + 4 * i;
        t.push_back({std::string("ext.aDevSlots[") + kSlotNames[i] + "].wFlags", off, FK_HEXWORD, 0, 0});
        t.push_back({std::string("ext.aDevSlots[") + kSlotNames[i] + "].wValue", off + 2, FK_WORD, 0, 0});
    }
    // The aShadow members repeat names found directly in ext, such as wNup. The two do not clash,
    // because FindDevmodeField drops only the part up to the first dot and the shadow's short name
    // stays "aShadow.wNup". The stamp record's "on" entry is written by hand, as its offset is
    // that of the record plus STAMPREC_ON.
    const std::vector<DevmodeField> rest = {
        F(ext.aShadow.wPaperSize, FK_WORD),
        F(ext.aShadow.wPaperLength, FK_WORD),
        F(ext.aShadow.wPaperWidth, FK_WORD),
        FT(ext.aShadow.szFormName, FK_TEXTW, 32),
        F(ext.aShadow.wOrientation, FK_WORD),
        F(ext.aShadow.wDefaultSource, FK_WORD),
        F(ext.aShadow.wDuplex, FK_WORD),
        F(ext.aShadow.wPrintQuality, FK_WORD),
        F(ext.aShadow.wOverlayFlags, FK_HEXWORD),
        F(ext.aShadow.dwFeatures, FK_HEXDWORD),
        F(ext.aShadow.dwOptions, FK_HEXDWORD),
        F(ext.aShadow.wOutPaperIndex, FK_WORD),
        F(ext.aShadow.wOutPaperLength, FK_WORD),
        F(ext.aShadow.wOutPaperWidth, FK_WORD),
        FT(ext.aShadow.szOutPaperName, FK_TEXTW, 32),
        F(ext.aShadow.wZoom, FK_WORD),
        F(ext.aShadow.wAutoMediaType, FK_WORD),
        F(ext.aShadow.wOutputChoice, FK_WORD),
        F(ext.aShadow.wNup, FK_WORD),
        F(ext.aShadow.wNupFrame, FK_WORD),
        F(ext.aShadow.wNupOrder, FK_WORD),
        F(ext.aShadow.dwCoverBodySource, FK_DWORD),
        F(ext.aShadow.dwCoverSheets, FK_DWORD),
        F(ext.aShadow.dwPaperDetail, FK_DWORD),
        F(ext.aShadow.dwDefaultSource, FK_DWORD),
        F(ext.aShadow.wManualMediaType, FK_WORD),
        F(ext.aShadow.wTrayMediaType, FK_WORD),
        F(ext.aShadow.dwFrontCoverSource, FK_DWORD),
        F(ext.aShadow.dwBackCoverSource, FK_DWORD),
        F(ext.aShadow.dwStartSheetSource, FK_DWORD),
        F(ext.aShadow.dwEndSheetSource, FK_DWORD),
        F(ext.aShadow.dwDetailSheetSource, FK_DWORD),
        FT(ext.szJobOwner, FK_TEXTW, 25),
        FT(ext.szOwnerInput, FK_TEXTW, 25),
        F(ext.dwLabelOn, FK_DWORD),
        F(ext.dwLabelKind, FK_DWORD),
        FT(ext.szLabelText, FK_TEXTW, 66),
        F(ext.dwLabelPosition, FK_DWORD),
        FT(ext.szUserName, FK_TEXTW, 21),
        F(ext.dwStampNumber, FK_DWORD),
        DevmodeField{"ext.abStampRecord.on", offsetof(DRVDEVMODE, ext.abStampRecord) + STAMPREC_ON, FK_DWORD, 0, 0},
        F(ext.dwStampEditorNew, FK_DWORD),
        F(ext.dwPaperLengthCopy, FK_DWORD),
        F(ext.dwPaperWidthCopy, FK_DWORD),
        F(ext.wReserved2060, FK_WORD),
        F(ext.wReserved2062, FK_WORD),
        F(ext.caColorAdjust.caSize, FK_WORD),
        F(ext.caColorAdjust.caFlags, FK_WORD),
        F(ext.caColorAdjust.caIlluminantIndex, FK_WORD),
        F(ext.caColorAdjust.caRedGamma, FK_WORD),
        F(ext.caColorAdjust.caGreenGamma, FK_WORD),
        F(ext.caColorAdjust.caBlueGamma, FK_WORD),
        F(ext.caColorAdjust.caReferenceBlack, FK_WORD),
        F(ext.caColorAdjust.caReferenceWhite, FK_WORD),
        F(ext.caColorAdjust.caContrast, FK_SHORT),
        F(ext.caColorAdjust.caBrightness, FK_SHORT),
        F(ext.caColorAdjust.caColorfulness, FK_SHORT),
        F(ext.caColorAdjust.caRedGreenTint, FK_SHORT),
        F(ext.dwRotate180, FK_DWORD),
        F(ext.dwPaperDetail, FK_DWORD),
        F(ext.dwDetailBodySource, FK_DWORD),
        F(ext.dwDetailSheetSource, FK_DWORD),
        F(ext.dwDetailSheetPrint, FK_DWORD),
        F(ext.dwPaperDetailChosen, FK_DWORD),
        F(ext.dwCoverSheets, FK_DWORD),
        F(ext.dwFrontCoverSource, FK_DWORD),
        F(ext.dwBackCoverSource, FK_DWORD),
        F(ext.dwCoverBodySource, FK_DWORD),
        F(ext.dwCoverExtraSource, FK_DWORD),
        F(ext.dwStartSheetSource, FK_DWORD),
        F(ext.dwEndSheetSource, FK_DWORD),
        F(ext.dwStartSheetOn, FK_DWORD),
        F(ext.dwEndSheetOn, FK_DWORD),
        F(ext.dwCoverSheetsChosen, FK_DWORD),
        F(ext.dwStampEditorDirty, FK_DWORD),
        F(ext.dwConfidentialMark, FK_DWORD),
        F(ext.wOffsetStackMode, FK_WORD),
        F(ext.dwOffsetPageCount, FK_DWORD),
        F(ext.dwOffsetCopyCount, FK_DWORD),
        F(ext.wStapleMode, FK_WORD),
        F(ext.wPunchMode, FK_WORD),
        F(ext.wStaplePosition, FK_WORD),
        F(ext.wFinishingEdge, FK_WORD),
        F(ext.wDuplexFavoriteMark, FK_WORD),
        F(ext.dwFinishing, FK_DWORD),
        F(ext.dwStampFirstPageOnly, FK_DWORD),
        F(ext.dwDuplexAllowed, FK_DWORD),
        F(ext.dwNupAllowed, FK_DWORD),
        F(ext.wManualMediaType, FK_WORD),
        F(ext.wTrayMediaType, FK_WORD),
        F(ext.wImageAdjustMode, FK_WORD),
        F(ext.dwImageAdjustClass, FK_DWORD),
        F(ext.dwHoldMode, FK_DWORD),
        FT(ext.szHoldUserId, FK_TEXTW, 25),
        F(ext.wHoldJobNameMode, FK_DWORD),
        FT(ext.szHoldJobName, FK_TEXTW, 25),
        FT(ext.szSetUserId, FK_TEXTW, 33),
        FT(ext.szPopUserId, FK_TEXTW, 33),
        F(ext.bGroupA, FK_BYTE),
        F(ext.bGroupB, FK_BYTE),
    };
    t.insert(t.end(), rest.begin(), rest.end());
    // The settings in devmode_fields.cpp use elements 0 to 3 for brightness and 4 to 7 for
    // contrast; the first contrast value thus lies 16 bytes into the array.
    for (int i = 0; i < 8; ++i) {
        t.push_back({"ext.alImageAdjust[" + std::to_string(i) + "]", offsetof(DRVDEVMODE, ext.alImageAdjust) + 4 * i,
                     FK_LONG, 0, 0});
    }
    for (int i = 0; i < 6; ++i) {
        t.push_back(
            {"ext.abGroupBytes[" + std::to_string(i) + "]", offsetof(DRVDEVMODE, ext.abGroupBytes) + i, FK_BYTE, 0, 0});
    }
    return t;
}

// Converts up to the first zero or cchMax units, whichever comes first, so a field filled to its
// end without a terminator is not read past.
std::string Utf16ToUtf8(const WCHAR* psz, size_t cchMax) {
    size_t n = 0;
    // The bound has to be tested before the unit is read.
    while (n < cchMax && psz[n] != 0) {
        ++n;
    }
    // The conversion call treats a length of 0 as an error, so an empty text is answered here.
    if (n == 0) {
        return std::string();
    }
    // Four bytes per unit is more than enough: a single unit needs at most three in UTF-8, and a
    // surrogate pair needs four for its two units.
    std::string out(n * 4 + 1, '\0');
    int cb = WideCharToMultiByte(CP_UTF8, 0, psz, static_cast<int>(n), out.data(), static_cast<int>(out.size()),
                                 nullptr, nullptr);
    // With an explicit input length no terminator is written, so cb is the text's exact length. A
    // failed conversion gives an empty string.
    out.resize(cb > 0 ? cb : 0);
    return out;
}

// There is no direct call from the ANSI code page to UTF-8, so the text goes through UTF-16.
std::string AnsiToUtf8(const CHAR* psz, size_t cbMax) {
    size_t n = 0;
    while (n < cbMax && psz[n] != 0) {
        ++n;
    }
    if (n == 0) {
        return std::string();
    }
    // A character takes at least one byte in the code page, so n units are enough.
    std::vector<WCHAR> wide(n + 1);
    int cch = MultiByteToWideChar(CP_ACP, 0, psz, static_cast<int>(n), wide.data(), static_cast<int>(wide.size()));
    // The converted length is passed as the limit, and a failed conversion becomes an empty text.
    return Utf16ToUtf8(wide.data(), cch > 0 ? cch : 0);
}

}  // namespace

// Turns a field into text by its kind alone: unsigned, signed or hexadecimal numbers, and texts in
// quotes. The quotes are for display, as ParseDevmodeField would store them as part of the text.
std::string FormatDevmodeField(const DRVDEVMODE& dm, const DevmodeField& f) {
    // The table knows fields only as byte offsets, so values are copied out with memcpy instead of
    // being read through a typed pointer that might not be aligned.
    const BYTE* pb = reinterpret_cast<const BYTE*>(&dm) + f.offset;
    char buf[64];
    WORD w;
    DWORD d;
    switch (f.kind) {
    case FK_WORD:
        std::memcpy(&w, pb, 2);
        snprintf(buf, sizeof(buf), "%u", w);
        return buf;
    case FK_SHORT:
        std::memcpy(&w, pb, 2);
        // The cast brings back the sign: the bits 0xFFFF print as -1 here, but as 65535 under
        // FK_WORD.
        snprintf(buf, sizeof(buf), "%d", static_cast<SHORT>(w));
        return buf;
    case FK_HEXWORD:
        std::memcpy(&w, pb, 2);
        snprintf(buf, sizeof(buf), "0x%X", w);
        return buf;
    case FK_DWORD:
        std::memcpy(&d, pb, 4);
        snprintf(buf, sizeof(buf), "%u", d);
        return buf;
    case FK_LONG:
        std::memcpy(&d, pb, 4);
        // The same for 32 bits: 0xFFFFFFFF prints as -1.
        snprintf(buf, sizeof(buf), "%d", static_cast<LONG>(d));
        return buf;
    case FK_HEXDWORD:
        std::memcpy(&d, pb, 4);
        snprintf(buf, sizeof(buf), "0x%X", d);
        return buf;
    case FK_BYTE: snprintf(buf, sizeof(buf), "%u", pb[0]); return buf;
    case FK_TEXTW: {
        // The whole field is copied, whatever follows its terminator; Utf16ToUtf8 then stops at
        // the first zero.
        std::vector<WCHAR> text(f.count);
        std::memcpy(text.data(), pb, f.count * sizeof(WCHAR));
        return "\"" + Utf16ToUtf8(text.data(), f.count) + "\"";
    }
    case FK_TEXTA: return "\"" + AnsiToUtf8(reinterpret_cast<const CHAR*>(pb), f.count) + "\"";
    }
    // Reached only by a kind that has no case above.
    return std::string();
}

// Sets a field from its text form; FALSE when the value does not parse.
bool ParseDevmodeField(DRVDEVMODE* pdm, const DevmodeField& f, const std::string& value) {
    // Only the field's own bytes are written. The DM_ bit in dmFields is left alone, unlike in
    // ApplyDevmodeSetting, so a caller that needs the bit has to set it.
    BYTE* pb = reinterpret_cast<BYTE*>(pdm) + f.offset;
    if (f.kind == FK_TEXTW) {
        // UTF-8 never gives more UTF-16 units than it has bytes, so this holds the text, and the
        // extra unit takes the zero added below.
        std::vector<WCHAR> wide(value.size() + 1);
        int cch = MultiByteToWideChar(CP_UTF8, 0, value.c_str(), static_cast<int>(value.size()), wide.data(),
                                      static_cast<int>(wide.size()));
        // One place is kept for the terminator: a count of 32 accepts 31 units and refuses 32. The
        // field has not been touched at this point.
        if (cch < 0 || static_cast<size_t>(cch) >= f.count) {
            return false;
        }
        wide[cch] = 0;
        // Clearing the whole field first keeps the tail of a longer old text from staying behind
        // the new one.
        std::memset(pb, 0, f.count * sizeof(WCHAR));
        std::memcpy(pb, wide.data(), (cch + 1) * sizeof(WCHAR));
        return true;
    }
    if (f.kind == FK_TEXTA) {
        std::vector<WCHAR> wide(value.size() + 1);
        int cch = MultiByteToWideChar(CP_UTF8, 0, value.c_str(), static_cast<int>(value.size()), wide.data(),
                                      static_cast<int>(wide.size()));
        std::vector<CHAR> ansi(f.count + 8, 0);
        // The limit is the field's size in bytes, so a text that does not fit makes the conversion
        // fail and cb is 0.
        int cb = cch > 0 ? WideCharToMultiByte(CP_ACP, 0, wide.data(), cch, ansi.data(), static_cast<int>(f.count),
                                               nullptr, nullptr)
                         : 0;
        // A text that fills the field exactly is refused as well, since no byte would be left for
        // the zero: szOverlayName with its 14 takes 13. An empty value passes and clears the
        // field.
        if (cch > 0 && (cb <= 0 || static_cast<size_t>(cb) >= f.count)) {
            return false;
        }
        std::memset(pb, 0, f.count);
        // The terminator comes from the memset, as only the text's own bytes are copied.
        std::memcpy(pb, ansi.data(), cb > 0 ? cb : 0);
        return true;
    }
    char* end = nullptr;
    // Base 0 reads "0x" as hexadecimal, so what FormatDevmodeField prints for the hex kinds can be
    // given back. It also makes "010" octal, which is 8. The 64-bit result holds every DWORD, up
    // to 4294967295.
    long long n = std::strtoll(value.c_str(), &end, 0);
    // An empty value needs its own test, because strtoll then stops at once on the terminating
    // zero and looks successful. Leftover characters, as in "12a", fail.
    if (value.empty() || end == nullptr || *end != '\0') {
        return false;
    }
    switch (f.kind) {
    case FK_WORD:
    case FK_SHORT:
    case FK_HEXWORD: {
        // The three 16-bit kinds share one path, since sign matters only when printing: -1 is
        // stored as 0xFFFF and FK_SHORT shows it as -1 again.
        WORD w = static_cast<WORD>(n);
        std::memcpy(pb, &w, 2);
        return true;
    }
    case FK_BYTE: pb[0] = static_cast<BYTE>(n); return true;
    // Takes the 4-byte kinds, signed or not. A new kind of another size needs a case of its own,
    // or this would write over its neighbours.
    default: {
        DWORD d = static_cast<DWORD>(n);
        std::memcpy(pb, &d, 4);
        return true;
    }
    }
}

// Built on the first call and not changed afterwards, so pointers into it stay valid for the life
// of the program. Callers rely on that: devmode_fields.cpp compares entries by address to tell
// whether two names mean the same field.
const std::vector<DevmodeField>& DevmodeFields() {
    static const std::vector<DevmodeField> table = BuildTable();
    return table;
}

// Finds a field by its full name or by what follows the first dot, without regard to case, so
// "dm.dmOrientation" and "dmorientation" give the same entry. The answer is null for an unknown
// name, which callers taking a name from the user must expect.
const DevmodeField* FindDevmodeField(const std::string& name) {
    for (const DevmodeField& f : DevmodeFields()) {
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return &f;
        const size_t dot = f.name.find('.');
        if (dot != std::string::npos && strcasecmp(f.name.c_str() + dot + 1, name.c_str()) == 0) return &f;
    }
    return nullptr;
}
