// Fuzz target: arbitrary form-overlay files and overlay fields of a devmode.
// The input is a control byte, the tray-numbering byte, then either the
// devmode's raw folder and name fields or the file's bytes. The overlay step
// must read nothing past the file or the fields, and leave a known status.
#include <windows.h>

#include <quillctl/root.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devmode.h"
#include "form_overlay.h"
#include "model_data.h"

namespace {

const char16_t kModelText[] =
    u"*Version 4\r\n*PrivateID 0x51524958\r\n*DefaultInputSlot \"AutoSelect\" 7\r\n"
    u"*InputSlot \"AutoSelect\" 7\r\n*DefaultForm \"A4\" 210000 297000 4233 4233 205767 292767\r\n"
    u"*FormPort \"A4\" 210000 297000 4233 4233 205767 292767\r\n"
    u"*FormPort \"A3\" 297000 420000 4233 4233 292767 415767\r\n"
    u"*FormPort \"はがき\" 100000 148000 4233 4233 95767 143767\r\n";

std::string& RootPath() {
    static std::string path;
    return path;
}

void RemoveRoot() {
    std::error_code ec;
    if (!RootPath().empty()) {
        std::filesystem::remove_all(RootPath(), ec);
    }
}

struct Setup {
    MODELDATA* model = nullptr;
    std::string formsDir;
    Setup() {
        std::vector<BYTE> bytes = {0xFF, 0xFE};
        for (const char16_t* p = kModelText; *p; ++p) {
            bytes.push_back(static_cast<BYTE>(*p & 0xFF));
            bytes.push_back(static_cast<BYTE>(*p >> 8));
        }
        model = CompileModelBuffer(bytes.data(), bytes.size());
        // A root of this process's own: the overlay file is rewritten for
        // every input, and another fuzzer process must not see it change.
        std::string root = (std::filesystem::temp_directory_path() / "quill-fuzz-overlay-XXXXXX").string();
        if (mkdtemp(root.data()) == nullptr) {
            std::abort();
        }
        RootPath() = root;  // before atexit, so the path outlives RemoveRoot
        std::atexit(RemoveRoot);
        std::filesystem::create_directories(root + "/drive_c/forms");
        QuillSetSystemRoot(root.c_str());
        formsDir = root + "/drive_c/forms";
    }
};

const Setup& Env() {
    static Setup setup;
    return setup;
}

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Setup& env = Env();
    if (size < 2 || env.model == nullptr) {
        return 0;
    }
    const uint8_t control = data[0];
    const WORD wTrayNumbering = data[1];
    data += 2;
    size -= 2;

    DRVDEVMODE dm;
    SetDefaultDevmode(&dm, nullptr, env.model);
    dm.ext.wOverlayFlags |= OVERLAY_ON;
    if (control & 1) {
        // Raw field bytes, as a foreign application may leave them.
        const size_t cbFields = sizeof(dm.ext.szOverlayFolder) + sizeof(dm.ext.szOverlayName);
        std::memset(dm.ext.szOverlayFolder, 0, cbFields);
        std::memcpy(dm.ext.szOverlayFolder, data, size < cbFields ? size : cbFields);
        CHAR path[OVERLAY_PATH_MAX];
        const DWORD cbPath = 1 + (control >> 1) % OVERLAY_PATH_MAX;
        if (BuildFormOverlayPath(path, cbPath, &dm)) {
            Check(std::memchr(path, 0, cbPath) != nullptr);
        }
    } else {
        std::strcpy(dm.ext.szOverlayFolder, "C:\\forms");
        std::strcpy(dm.ext.szOverlayName, "F");
        std::ofstream(env.formsDir + "/F.tq2", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        OVERLAYHEADER header;
        const BOOL fRead = ReadFormOverlayHeader(&header, "C:\\forms\\F.tq2");
        Check(!fRead || size >= OVERLAYHEADER_SIZE);
    }
    ApplyFormOverlay(&dm, nullptr, env.model, wTrayNumbering);
    const DWORD s = dm.ext.dwOverlayStatus;
    Check(s == 0 || s == OVERLAYSTATUS_BADTAG || s == OVERLAYSTATUS_BADPAPER || s == OVERLAYSTATUS_NONAME ||
          s == OVERLAYSTATUS_UNREADABLE || s == OVERLAYSTATUS_NOFOLDER);
    Check(dm.dm.dmFormName[31] == 0 && dm.ext.szOutPaperName[31] == 0);
    Check(dm.dm.dmOrientation == 1 || dm.dm.dmOrientation == 2);
    return 0;
}
