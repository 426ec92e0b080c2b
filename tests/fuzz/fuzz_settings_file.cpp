// Fuzz target: a settings export file as a user may pick any file to import
// (any bytes, of any length), through the reader that checks it before the
// import takes its devmode. What the reader accepts must lie wholly inside the
// file, and the devmode taken from it is terminated before any text is read.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "devmode.h"
#include "settings_file.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool Inside(const BYTE* p, size_t cb, const uint8_t* data, size_t size) {
    return p >= data && cb <= size && p - data <= static_cast<ptrdiff_t>(size - cb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SETTINGSFILEVIEW view;
    if (ReadSettingsFile(data, size, u"ZEV Quillstream K4A40 QRIX", &view) != 0) return 0;
    Check(Inside(view.pbDriverName, SETTINGSFILE_DRIVERNAME_BYTES, data, size));
    Check(Inside(view.pbDevmode, sizeof(DRVDEVMODE), data, size));
    Check(Inside(view.pbPaperTable, view.cbPaperTable, data, size));
    Check(Inside(view.pbTTTable, view.cbTTTable, data, size));
    Check(Inside(view.pbPaperNames, size_t(view.cForms) * SETTINGSFILE_PAPERNAME_BYTES, data, size));
    Check(Inside(view.pbPaperIds, size_t(view.cForms) * sizeof(WORD), data, size));
    Check(view.pbPaperIds + size_t(view.cForms) * sizeof(WORD) == data + size);
    for (DWORD i = 0; i < view.cForms; ++i) {
        WORD id = 0;
        memcpy(&id, view.pbPaperIds + i * sizeof(WORD), sizeof id);
        Check(id <= view.cForms);
    }
    DRVDEVMODE dm;
    memcpy(&dm, view.pbDevmode, sizeof dm);
    TerminateDevmodeTexts(&dm);
    Check(lstrlenW(dm.dm.dmFormName) < CCHFORMNAME);
    Check(lstrlenW(dm.ext.szOutPaperName) < 32);
    return 0;
}
