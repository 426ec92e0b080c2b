// quill model: inspection of model data. `dump FILE` prints the block of a
// model data file (or of a QXB cache file) field by field; `compile FILE -o
// OUT` writes the block's bytes, which are what the QXB cache file holds.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "model_data.h"
#include "qrix.h"

namespace {

// Works in two passes: the first call only measures, the second fills the buffer. Length -1 means
// the source is null-terminated, so n counts the terminator too. n is 0 on failure and 1 for an
// empty string, and both return an empty result. "A4" gives n = 3, and the final resize drops the
// terminator to leave 2 bytes.
std::string Utf8(LPCWSTR s) {
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// Owns the block for one run of a subcommand and frees it on every return path. Hand it on by
// pointer, as LoadBlock takes it: a copy would free the same block twice.
struct GlobalBlock {
    MODELDATA* p = nullptr;
    ~GlobalBlock() {
        if (p) GlobalFree(p);
    }
};

// The block of a file: a QXB file's bytes when they form a sound block,
// else the parse of a model data file.
bool LoadBlock(const std::string& path, GlobalBlock* out, bool* fromCache, std::string* error) {
    // Model data files are some hundred kilobytes; 64 MB is far past any.
    std::vector<uint8_t> bytes;
    if (!QrixReadInputFile(path, size_t{64} << 20, &bytes, error)) return false;
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    *fromCache = ValidateModelBlock(data, bytes.size()) != FALSE;
    // The bytes vector dies when this function returns, so a cached block is copied out. The copy
    // comes from GlobalAlloc because GlobalBlock releases it with GlobalFree.
    if (*fromCache) {
        out->p = static_cast<MODELDATA*>(GlobalAlloc(GPTR, bytes.size()));
        if (out->p) memcpy(out->p, data, bytes.size());
    } else {
        out->p = CompileModelBuffer(data, bytes.size());
    }
    // Null here means either a failed allocation or a failed parse. Neither branch writes to
    // error, so the caller words that message itself.
    return out->p != nullptr;
}

// The quotes keep an empty string visible as "" in the dump.
std::string Q(const MODELDATA* m, DWORD off) { return "\"" + Utf8(ModelString(m, off)) + "\""; }

void PrintForm(const char* label, const MODELDATA* m, const MODELFORM* f) {
    printf("%s %s %u x %u area %u %u %u %u\n", label, Q(m, f->offName).c_str(), f->dwWidth, f->dwLength, f->dwLeft,
           f->dwTop, f->dwRight, f->dwBottom);
}

void PrintMemory(const char* label, const MODELMEMORY* r) {
    printf("%s %u KB limits", label, r->dwSizeKB);
    for (DWORD v : r->adwLimit) printf(" %u", v);
    printf("\n");
}

// Expects a block that LoadBlock accepted. The default-record getters may return null and are
// tested, while the indexed getters are used directly because i stays below ModelTableCount for
// the same table.
void Dump(const MODELDATA* m) {
    const MODELHEADER& h = m->hdr;
    printf("size %u\n", h.cbSize);
    // Cast so that a value with the top bit set prints as negative: 0xFFFFFFFF shows as -1.
    printf("version %d\n", static_cast<LONG>(h.dwVersion));
    printf("friendly_name %s\n", Q(m, h.offFriendlyName).c_str());
    printf("printer_name %s\n", Q(m, h.offPrinterName).c_str());
    printf("ppm %d\n", static_cast<LONG>(h.dwPPM));
    printf("private_id 0x%08X\n", h.dwPrivateId);
    printf("default_local_day %u\n", h.dwDefaultLocalDay);
    // Padded to four digits, so 930 prints as 0930.
    printf("default_local_time %04u\n", h.dwDefaultLocalTime);
    printf("flags 0x%X\n", h.dwFlags);
    printf("preset_flags 0x%X\n", h.dwPresetFlags);
    printf("max_form %u x %u\n", h.dwMaxFormWidth, h.dwMaxFormLength);
    printf("min_form %u x %u\n", h.dwMinFormWidth, h.dwMinFormLength);
    printf("default_resolution %u\n", h.dwDefaultResolution);
    if (const MODELMEMORY* d = GetModelDefaultMemory(m)) PrintMemory("default_memory", d);
    // Shared by the memory and form loops. The longest label, form_land_compatible[4294967295],
    // takes 33 bytes with its terminator.
    char label[64];
    for (DWORD i = 0; i < ModelTableCount(m, MT_MEMORYSIZE); i++) {
        snprintf(label, sizeof label, "memory[%u]", i);
        PrintMemory(label, GetModelMemory(m, i));
    }
    for (DWORD i = 0; i < ModelTableCount(m, MT_RESOLUTION); i++) {
        const MODELRESOLUTION* r = GetModelResolution(m, i);
        printf("resolution[%u] %u dpi %s gamma %u, from 5.1 %s gamma %u\n", i, r->dwDpi, Q(m, r->offPattern).c_str(),
               r->dwGamma, Q(m, r->offPatternXp).c_str(), r->dwGammaXp);
    }
    if (const MODELWORD* s = GetModelDefaultInputSlot(m))
        printf("default_input_slot %s %u\n", Q(m, s->offName).c_str(), s->dwValue);
    // Each table listed here must hold MODELWORD records, since the loop reads them all through
    // GetModelWord. hex selects 0x%08X over plain decimal.
    const struct {
        MODELTABLE t;
        const char* name;
        bool hex;
    } words[] = {{MT_SUPPORTFEATURE, "support_feature", true}, {MT_INPUTSLOT, "input_slot", false},
                 {MT_INPUTDEVICE, "input_device", true},       {MT_OPTIONDEVICE, "option_device", true},
                 {MT_FORMDEVICE, "form_device", true},         {MT_APPLICATION, "application", true}};
    for (const auto& w : words) {
        for (DWORD i = 0; i < ModelTableCount(m, w.t); i++) {
            const MODELWORD* r = GetModelWord(m, w.t, i);
            if (w.hex)
                printf("%s[%u] %s 0x%08X\n", w.name, i, Q(m, r->offName).c_str(), r->dwValue);
            else
                printf("%s[%u] %s %u\n", w.name, i, Q(m, r->offName).c_str(), r->dwValue);
        }
    }
    if (const MODELFORM* f = GetModelDefaultForm(m)) PrintForm("default_form", m, f);
    const struct {
        MODELTABLE t;
        const char* name;
    } forms[] = {{MT_FORMPORT, "form_port"},
                 {MT_FORMLAND, "form_land"},
                 {MT_FORMPORTCOMPATIBLE, "form_port_compatible"},
                 {MT_FORMLANDCOMPATIBLE, "form_land_compatible"}};
    for (const auto& t : forms) {
        for (DWORD i = 0; i < ModelTableCount(m, t.t); i++) {
            snprintf(label, sizeof label, "%s[%u]", t.name, i);
            PrintForm(label, m, GetModelForm(m, t.t, i));
        }
    }
}

int Usage() { return QuillFail("usage: quill model dump FILE | quill model compile FILE -o OUT"); }

// args[0] is the subcommand. Argument counts and the place of -o are matched exactly, so any other
// order or extra word ends in the usage message.
int Run(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "dump") {
        GlobalBlock block;
        bool fromCache = false;
        std::string why;
        if (!LoadBlock(args[1], &block, &fromCache, &why)) {
            if (!why.empty()) return QuillFail("model dump: %s", why.c_str());
            return QuillFail("model dump: %s holds no model data this can read", args[1].c_str());
        }
        Dump(block.p);
        return 0;
    }
    if (args.size() == 4 && args[0] == "compile" && args[2] == "-o") {
        GlobalBlock block;
        bool fromCache = false;
        std::string why;
        if (!LoadBlock(args[1], &block, &fromCache, &why)) {
            if (!why.empty()) return QuillFail("model compile: %s", why.c_str());
            return QuillFail("model compile: %s holds no model data this can read", args[1].c_str());
        }
        // Opened only after the block has loaded, so an unreadable input leaves an existing OUT
        // untouched.
        std::ofstream out(args[3], std::ios::binary | std::ios::trunc);
        // The length comes from the block's own header, not from the size of the input file.
        out.write(reinterpret_cast<const char*>(block.p), block.p->hdr.cbSize);
        // A failed open leaves the stream in a failed state and the write does nothing, so this
        // test catches that case too.
        if (!out) return QuillFail("model compile: cannot write %s", args[3].c_str());
        return 0;
    }
    return Usage();
}

QuillCommand cmd("model", "model data: dump FILE | compile FILE -o OUT", Run);

}  // namespace
