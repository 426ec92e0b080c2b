// quill printers: the printers of the system root, one a line, with their
// driver and port; the default printer is marked with '*'.
#include <quillctl/text.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"

namespace {

int Run(const std::vector<std::string>& args) {
    if (!args.empty()) return QuillFail("printers: takes no arguments");
    DWORD need = 0, count = 0;
    // Called without a buffer just to learn the size in need; the second call fills the buffer.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
    // At least one byte, so that data() has storage to point at even when need is 0.
    std::vector<BYTE> buf(need ? need : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count))
        return QuillFail("printers: cannot list the printers (error %u)", GetLastError());
    if (count == 0) {
        printf("no printers (see quill install)\n");
        return 0;
    }
    char16_t def[256] = {};
    DWORD cch = 256;
    // With no default printer the name becomes empty, so no named printer gets the '*'.
    if (!GetDefaultPrinterW(def, &cch)) def[0] = 0;
    // The names in these records point into buf too, so buf has to outlive the loop.
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i) {
        bool isDefault = std::u16string(p[i].pPrinterName) == def;
        printf("%c %s\tdriver: %s\tport: %s\n", isDefault ? '*' : ' ', QuillUtf16ToUtf8(p[i].pPrinterName).c_str(),
               QuillUtf16ToUtf8(p[i].pDriverName).c_str(), QuillUtf16ToUtf8(p[i].pPortName).c_str());
    }
    return 0;
}

QuillCommand cmd("printers", "list the printers (* marks the default)", Run);

}  // namespace
