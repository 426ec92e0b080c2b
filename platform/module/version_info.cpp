// Version information (winver.h): the VS_VERSIONINFO resource of a module
// file, fetched without running the module's entry point, and VerQueryValueW
// walking that block. The block is a tree of nodes, each
//   WORD wLength (whole node), WORD wValueLength, WORD wType (1 text, 0 binary),
//   the NUL-terminated key, padding to 4, the value, padding to 4, children,
// with every length checked against the node that holds it.
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "kernel/text.h"
#include "module/module_table.h"

namespace {

// The VS_VERSIONINFO bytes of a resource directory.
bool VersionFromDirectory(const QUILL_RESOURCE_DIRECTORY* dir, std::vector<BYTE>* out) {
    if (!dir) return false;
    for (DWORD i = 0; i < dir->count; ++i) {
        const QUILL_RESOURCE& r = dir->entries[i];
        if (r.typeId == 16 && r.nameId == VS_VERSION_INFO) {
            out->assign(r.data, r.data + r.size);
            return true;
        }
    }
    return false;
}

// The file's version block; false with the last error set.
bool ReadVersionBlock(LPCWSTR path, std::vector<BYTE>* out) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    const QUILL_RESOURCE_DIRECTORY* dir = nullptr;
    std::u16string name(path);
    size_t slash = name.find_last_of(u"\\/");
    MODULE* exe = ModExecutable();
    MODULE* sys = ModFindSystem(slash == std::u16string::npos ? name : name.substr(slash + 1));
    void* opened = nullptr;
    if (QuillCompareU16(exe->winPath, name, true) == 0) {
        dir = exe->resources;
    } else if (sys && (slash == std::u16string::npos || QuillCompareU16(std::u16string_view(name).substr(0, slash + 1),
                                                                        u"C:\\Windows\\System32\\", true) == 0)) {
        dir = sys->resources;
    } else if (MODULE* loaded = ModFindByWinPath(path)) {
        dir = loaded->resources;
    } else {
        std::string posix;
        std::u16string winPath;
        if (!ModLocateFile(path, &posix, &winPath)) {
            if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        if (MODULE* m = ModFindByPosixPath(posix)) {
            dir = m->resources;
        } else {
            // Opened for its data only: no entry point runs, and it is
            // closed again before returning.
            opened = dlopen(posix.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (!opened) {
                SetLastError(ERROR_BAD_EXE_FORMAT);
                return false;
            }
            dir = ModResourceDirectory(opened);
        }
    }
    bool ok = VersionFromDirectory(dir, out);
    if (opened) dlclose(opened);
    if (!ok) SetLastError(dir ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
    return ok;
}

WORD ReadWord(const BYTE* p) {
    WORD v;
    memcpy(&v, p, 2);
    return v;
}

size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// One node of the block, its bounds checked: [start, start + length) lies in
// [start, limit).
struct Node {
    const BYTE* start = nullptr;
    size_t length = 0;
    WORD valueLength = 0;
    WORD type = 0;
    std::u16string key;
    const BYTE* value = nullptr;
    size_t valueBytes = 0;
    const BYTE* children = nullptr;  // first child, up to start + length
};

bool ParseNode(const BYTE* start, const BYTE* limit, Node* n) {
    if (limit - start < 6) return false;
    n->start = start;
    n->length = ReadWord(start);
    n->valueLength = ReadWord(start + 2);
    n->type = ReadWord(start + 4);
    if (n->length < 6 || n->length > static_cast<size_t>(limit - start)) return false;
    const BYTE* end = start + n->length;
    const BYTE* p = start + 6;
    n->key.clear();
    while (true) {
        if (end - p < 2) return false;
        WORD c = ReadWord(p);
        p += 2;
        if (!c) break;
        n->key.push_back(c);
    }
    p = start + Align4(p - start);
    // Text values count characters, binary values bytes.
    n->valueBytes = n->type == 1 ? static_cast<size_t>(n->valueLength) * 2 : n->valueLength;
    if (p > end || n->valueBytes > static_cast<size_t>(end - p)) {
        // A value whose recorded length overruns its node is cut to the node.
        if (p > end) p = end;
        n->valueBytes = end - p;
    }
    n->value = p;
    const BYTE* after = p + n->valueBytes;
    size_t childOffset = Align4(after - start);
    n->children = childOffset < n->length ? start + childOffset : end;
    return true;
}

}  // namespace

WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle) *lpdwHandle = 0;
    std::vector<BYTE> block;
    if (!ReadVersionBlock(lptstrFilename, &block)) return 0;
    return static_cast<DWORD>(block.size());
}

WINBASEAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
    if (!lpData || dwLen == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> block;
    if (!ReadVersionBlock(lptstrFilename, &block)) return FALSE;
    size_t n = block.size() < dwLen ? block.size() : dwLen;
    memcpy(lpData, block.data(), n);
    if (n < block.size() && n >= 2) {
        // A cut copy records its own length, so VerQueryValueW stays inside it.
        WORD len = static_cast<WORD>(n);
        memcpy(lpData, &len, 2);
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* base = static_cast<const BYTE*>(pBlock);
    Node node;
    // The root's own length bounds everything below it.
    if (!ParseNode(base, base + ReadWord(base), &node)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    std::u16string path(lpSubBlock);
    size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == u'\\') ++pos;
        if (pos >= path.size()) break;
        size_t next = path.find(u'\\', pos);
        std::u16string part = path.substr(pos, next == std::u16string::npos ? std::u16string::npos : next - pos);
        pos = next == std::u16string::npos ? path.size() : next;
        const BYTE* end = node.start + node.length;
        const BYTE* p = node.children;
        bool found = false;
        while (p < end) {
            Node child;
            if (!ParseNode(p, end, &child)) break;
            if (QuillCompareU16(child.key, part, true) == 0) {
                node = child;
                found = true;
                break;
            }
            p = child.start + Align4(child.length);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
    }
    if (node.start == base) {
        // "\": the fixed information.
        if (node.valueBytes < sizeof(VS_FIXEDFILEINFO)) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return FALSE;
        }
        *lplpBuffer = const_cast<BYTE*>(node.value);
        if (puLen) *puLen = static_cast<UINT>(node.valueBytes);
        return TRUE;
    }
    *lplpBuffer = const_cast<BYTE*>(node.value);
    if (puLen) *puLen = static_cast<UINT>(node.type == 1 ? node.valueBytes / 2 : node.valueBytes);
    return TRUE;
}
