// Resources of a module: FindResourceW/ExW over the module's resource
// directory (quillctl/module.h), LoadResource, LockResource, SizeofResource,
// and the string resources of LoadStringW/A, read from the Windows layout of
// string blocks (block n holds ids 16(n-1) .. 16(n-1)+15, each string a WORD
// count of characters followed by the characters, no terminator).
#include <cstring>

#include <windows.h>

#include "kernel/text.h"
#include "module/module_table.h"

namespace {

// A type or name as the caller gave it: an integer id, or a string
// (upper-cased; "#123" means id 123).
struct ResKey {
    WORD id = 0;
    std::u16string name;
};

bool MakeKey(LPCWSTR p, ResKey* key) {
    if (!p) return false;
    if (IS_INTRESOURCE(p)) {
        key->id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
        return true;
    }
    if (p[0] == u'#') {
        DWORD v = 0;
        const WCHAR* q = p + 1;
        if (!*q) return false;
        for (; *q; ++q) {
            if (*q < u'0' || *q > u'9') return false;
            v = v * 10 + (*q - u'0');
            if (v > 0xFFFF) return false;
        }
        key->id = static_cast<WORD>(v);
        return true;
    }
    for (const WCHAR* q = p; *q; ++q) key->name.push_back(QuillUpcaseChar(*q));
    return true;
}

bool Matches(WORD id, const WCHAR* name, const ResKey& key) {
    if (key.id) return id == key.id;
    return id == 0 && name && key.name == name;
}

LANGID UiLanguage() { return GetUserDefaultUILanguage(); }

// Picks among the entries of one type and name: the exact language when one
// is asked for; otherwise the user's UI language, neutral, the UI language's
// primary language, US English, then the first in the directory.
const QUILL_RESOURCE* Pick(const QUILL_RESOURCE_DIRECTORY* dir, const ResKey& type, const ResKey& name, bool exact,
                           WORD language, DWORD* error) {
    const QUILL_RESOURCE* candidates[5] = {};
    const QUILL_RESOURCE* first = nullptr;
    bool typeSeen = false;
    LANGID ui = exact ? language : UiLanguage();
    for (DWORD i = 0; i < dir->count; ++i) {
        const QUILL_RESOURCE* r = &dir->entries[i];
        if (!Matches(r->typeId, r->typeName, type)) continue;
        typeSeen = true;
        if (!Matches(r->nameId, r->nameName, name)) continue;
        if (!first) first = r;
        if (r->language == ui && !candidates[0]) candidates[0] = r;
        if (exact) continue;
        if (r->language == 0 && !candidates[1]) candidates[1] = r;
        if (PRIMARYLANGID(r->language) == PRIMARYLANGID(ui) && !candidates[2]) candidates[2] = r;
        if (r->language == 0x409 && !candidates[3]) candidates[3] = r;
    }
    if (!first) {
        *error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
        return nullptr;
    }
    if (exact) {
        if (!candidates[0]) *error = ERROR_RESOURCE_LANG_NOT_FOUND;
        return candidates[0];
    }
    for (const QUILL_RESOURCE* c : candidates)
        if (c) return c;
    return first;
}

HRSRC Find(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, bool exact, WORD language) {
    ResKey type, name;
    if (!MakeKey(lpType, &type) || !MakeKey(lpName, &name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = ModFromHandle(hModule);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!m->resources) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    const QUILL_RESOURCE* r = Pick(m->resources, type, name, exact, language, &error);
    if (!r) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<QUILL_RESOURCE*>(r));
}

// The entry an HRSRC stands for, when it belongs to the module.
const QUILL_RESOURCE* Entry(HMODULE hModule, HRSRC hResInfo) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = ModFromHandle(hModule);
    if (!m || !m->resources || !hResInfo) return nullptr;
    auto* r = reinterpret_cast<const QUILL_RESOURCE*>(hResInfo);
    const QUILL_RESOURCE* begin = m->resources->entries;
    if (r < begin || r >= begin + m->resources->count) return nullptr;
    return r;
}

// Finds string uID: its characters and count. False with the last error
// set when it does not exist.
bool FindString(HINSTANCE hInstance, UINT uID, const WCHAR** text, int* length) {
    if (uID > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    HRSRC block = FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
    const QUILL_RESOURCE* r = block ? Entry(hInstance, block) : nullptr;
    if (!r) {
        // A module without the block, or without strings at all, lacks the
        // string: one answer for the caller either way.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    unsigned index = uID & 15;
    const BYTE* p = r->data;
    const BYTE* end = r->data + r->size;
    for (unsigned i = 0; i <= index; ++i) {
        if (end - p < 2) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return false;
        }
        WORD count;
        memcpy(&count, p, 2);
        p += 2;
        if (static_cast<size_t>(end - p) < static_cast<size_t>(count) * 2) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return false;
        }
        if (i == index) {
            // The directory marks the strings the script defined; without a
            // mark (a block not made by qrc) a string exists when it has
            // characters, as Windows sees it.
            bool present = r->flags ? (r->flags >> index) & 1 : count > 0;
            if (!present) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return false;
            }
            *text = reinterpret_cast<const WCHAR*>(p);
            *length = count;
            return true;
        }
        p += static_cast<size_t>(count) * 2;
    }
    return false;
}

}  // namespace

WINBASEAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    return Find(hModule, lpType, lpName, false, 0);
}

WINBASEAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    // The neutral language asks for the caller's own choice, as FindResourceW.
    if (wLanguage == 0) return Find(hModule, lpType, lpName, false, 0);
    return Find(hModule, lpType, lpName, true, wLanguage);
}

WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    std::u16string name, type;
    LPCWSTR n = reinterpret_cast<LPCWSTR>(lpName);
    LPCWSTR t = reinterpret_cast<LPCWSTR>(lpType);
    if (lpName && !IS_INTRESOURCE(lpName)) {
        name = QuillAnsiToU16(lpName);
        n = name.c_str();
    }
    if (lpType && !IS_INTRESOURCE(lpType)) {
        type = QuillAnsiToU16(lpType);
        t = type.c_str();
    }
    return FindResourceW(hModule, n, t);
}

WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    const QUILL_RESOURCE* r = Entry(hModule, hResInfo);
    if (!r) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The data lives in the module's read-only data; the handle is its
    // address, as on Windows.
    return const_cast<BYTE*>(r->data);
}

WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    const QUILL_RESOURCE* r = Entry(hModule, hResInfo);
    if (!r) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return r->size;
}

WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }

WINBASEAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WCHAR* text = nullptr;
    int length = 0;
    if (!FindString(hInstance, uID, &text, &length)) {
        if (cchBufferMax > 0) lpBuffer[0] = 0;
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    if (cchBufferMax == 0) {
        // The caller receives a pointer to the string inside the resource.
        const WCHAR* ro = text;
        memcpy(lpBuffer, &ro, sizeof(ro));
        return length;
    }
    int n = length < cchBufferMax - 1 ? length : cchBufferMax - 1;
    memcpy(lpBuffer, text, static_cast<size_t>(n) * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return n;
}

WINBASEAPI int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lpBuffer[0] = 0;
    const WCHAR* text = nullptr;
    int length = 0;
    if (!FindString(hInstance, uID, &text, &length)) return 0;
    // Character by character, so a cut never splits a double-byte character
    // or a surrogate pair.
    std::string out;
    for (int i = 0; i < length;) {
        int units = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length) ? 2 : 1;
        std::string piece = QuillU16ToAnsi(std::u16string_view(text + i, units));
        if (out.size() + piece.size() > static_cast<size_t>(cchBufferMax - 1)) break;
        out += piece;
        i += units;
    }
    memcpy(lpBuffer, out.data(), out.size());
    lpBuffer[out.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(out.size());
}
