// quill printer-data: sets or shows values of an installed printer's data,
// as an administrator's tool would (job-accounting switches, the credential
// key). Values are DWORDs (decimal or 0x hexadecimal) or, with "hex:", bytes.
#include <quillctl/text.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

namespace {

const char kUsage[] = "usage: quill printer-data --printer NAME [VALUE=NUMBER | VALUE=hex:BYTES | VALUE] ...";

// Reads two characters at a time, so "01ff" appends 0x01 and then 0xff. An odd length is refused
// at once, but a bad pair further on leaves the earlier bytes in out. An empty string succeeds
// without adding a byte, so the caller has to test for that itself.
bool ParseHex(const std::string& s, std::vector<BYTE>* out) {
    if (s.size() % 2 != 0) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        char* end = nullptr;
        std::string pair = s.substr(i, 2);
        long v = strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        out->push_back(static_cast<BYTE>(v));
    }
    return true;
}

int Run(const std::vector<std::string>& args) {
    std::string printer;
    std::vector<std::string> items;
    for (size_t i = 0; i < args.size(); ++i) {
        // A --printer at the end, with no name after it, fails this test and is reported below as
        // an unknown option.
        if (args[i] == "--printer" && i + 1 < args.size())
            printer = args[++i];
        else if (!args[i].empty() && args[i][0] == '-')
            return QuillFail("printer-data: unknown option '%s' (%s)", args[i].c_str(), kUsage);
        else
            items.push_back(args[i]);
    }
    if (printer.empty() || items.empty()) return QuillFail("printer-data: %s", kUsage);
    std::u16string name = QuillUtf8ToUtf16(printer);
    // Writing printer data takes administer access, and the one handle serves both the items that
    // write and those that only show.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, &all))
        return QuillFail("printer-data: cannot open the printer '%s' to administer it (error %u)", printer.c_str(),
                         GetLastError());
    int rc = 0;
    for (const std::string& item : items) {
        size_t eq = item.find('=');
        // Without '=' eq is npos and substr takes the whole item, so value is the name in both
        // forms.
        std::u16string value = QuillUtf8ToUtf16(item.substr(0, eq));
        if (eq == std::string::npos) {
            BYTE buf[512];
            DWORD type = 0, cb = 0;
            DWORD err = GetPrinterDataW(h, value.data(), &type, buf, sizeof buf, &cb);
            if (err != ERROR_SUCCESS) {
                printf("%s: (none)\n", item.c_str());
            } else if (type == REG_DWORD && cb == 4) {
                DWORD v = 0;
                memcpy(&v, buf, 4);
                printf("%s: 0x%x\n", item.c_str(), v);
            } else {
                printf("%s: %u bytes\n", item.c_str(), cb);
            }
            continue;
        }
        std::string v = item.substr(eq + 1);
        DWORD err;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (v.rfind("hex:", 0) == 0) {
            std::vector<BYTE> bytes;
            if (!ParseHex(v.substr(4), &bytes) || bytes.empty()) {
                rc = QuillFail("printer-data: '%s' is not hex:BYTES", item.c_str());
                continue;
            }
            err = SetPrinterDataW(h, value.data(), REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        } else {
            char* end = nullptr;
            // Base 0 lets the prefix choose: 16 and 0x10 are both sixteen, while a leading zero
            // means octal, so 010 is eight.
            unsigned long n = strtoul(v.c_str(), &end, 0);
            // Empty text needs its own test because strtoul then stops at the terminator, as after
            // a good number. The upper bound matters where unsigned long is wider than a DWORD.
            if (v.empty() || *end != '\0' || n > 0xFFFFFFFFul) {
                rc = QuillFail("printer-data: '%s' is not VALUE=NUMBER", item.c_str());
                continue;
            }
            DWORD d = static_cast<DWORD>(n);
            err = SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&d), sizeof d);
        }
        // Both kinds of write end here. A failure is kept in rc and the loop goes on, so later
        // items are still written and the last failure decides the result.
        if (err != ERROR_SUCCESS)
            rc = QuillFail("printer-data: %s was not written (error %u)", item.c_str(), err);
        else
            printf("set %s\n", item.substr(0, eq).c_str());
    }
    ClosePrinter(h);
    return rc;
}

QuillCommand cmd("printer-data", "set or show values of a printer's data (job accounting, credential key)", Run);

}  // namespace
