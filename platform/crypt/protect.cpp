// Data protection on libsodium: CryptProtectData seals a block with
// crypto_secretbox (XSalsa20-Poly1305, a fresh random nonce per block) under the
// machine key or the current user's key, both kept in <root>/keys/ and made on
// first use (files only their owner may read). The frame, little-endian:
//   0 "QDPB"  4 version (1)  6 scope (1 user, 2 machine)  8 key id (8 bytes)
//   16 nonce (24 bytes)  40 sealed: MAC (16) + description size (4) +
//   description (UTF-16, no terminator) + the data.
// The key id tells "sealed for another key" (NTE_BAD_KEY_STATE) from a damaged
// block (ERROR_INVALID_DATA). Optional entropy derives a subkey of the key.
#include <quillctl/crypt.h>
#include <quillctl/root.h>
#include <sodium.h>
#include <windows.h>
#include <wincrypt.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/text.h"

namespace {

constexpr BYTE kMagic[4] = {'Q', 'D', 'P', 'B'};
constexpr WORD kVersion = 1;
constexpr WORD kScopeUser = 1;
constexpr WORD kScopeMachine = 2;
constexpr size_t kKeyIdOffset = 8;
constexpr size_t kNonceOffset = 16;
constexpr size_t kSealedOffset = kNonceOffset + crypto_secretbox_NONCEBYTES;
constexpr size_t kMinBlob = kSealedOffset + crypto_secretbox_MACBYTES + 4;
static_assert(kSealedOffset == 40 && kMinBlob == 60, "frame layout");

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void PutWord(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
DWORD GetDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

std::string KeysFolder() { return std::string(QuillGetSystemRoot()) + "/keys"; }

// The key file of a scope. A user's file is named by a hash of the user name
// (compared without regard to case, as Windows compares user names), so no
// name can reach outside the folder.
std::string KeyFile(WORD scope) {
    if (scope == kScopeMachine) return KeysFolder() + "/machine.key";
    char16_t name[UNLEN + 1] = {};
    DWORD n = UNLEN + 1;
    if (!GetUserNameW(name, &n)) name[0] = 0;
    std::u16string folded;
    for (const char16_t* c = name; *c; ++c) folded.push_back(QuillUpcaseChar(*c));
    std::string utf8 = QuillUtf16ToUtf8(folded);
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), nullptr,
                       0);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return KeysFolder() + "/user-" + hex + ".key";
}

bool ReadKey(const std::string& path, Key* key) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, key->data(), key->size());
    char extra;
    bool exact = n == static_cast<ssize_t>(key->size()) && read(fd, &extra, 1) == 0;
    close(fd);
    return exact;
}

// The key of a scope, made on first use. A new key is written to a private
// temporary file and linked into place, so two processes racing to make it end
// with one key that both read.
bool LoadKey(WORD scope, bool create, Key* key, DWORD* error) {
    std::lock_guard<std::mutex> guard([]() -> std::mutex& {
        static std::mutex m;
        return m;
    }());
    std::string path = KeyFile(scope);
    if (ReadKey(path, key)) return true;
    if (access(path.c_str(), F_OK) == 0) {
        *error = ERROR_FILE_INVALID;  // a key file that is not a key
        return false;
    }
    if (!create) {
        *error = static_cast<DWORD>(NTE_BAD_KEY_STATE);
        return false;
    }
    mkdir(KeysFolder().c_str(), 0700);
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = ERROR_CANTWRITE;
        return false;
    }
    fchmod(fd, 0600);
    Key fresh;
    randombytes_buf(fresh.data(), fresh.size());
    bool ok = write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && fsync(fd) == 0;
    close(fd);
    if (ok && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    unlink(tmp.c_str());
    sodium_memzero(fresh.data(), fresh.size());
    if (!ok || !ReadKey(path, key)) {
        *error = ERROR_CANTWRITE;
        return false;
    }
    return true;
}

void KeyId(const Key& key, BYTE out[8]) {
    static const unsigned char kLabel[] = "QDPB key id";
    crypto_generichash(out, 8, kLabel, sizeof kLabel - 1, key.data(), key.size());
}

// The key a block is sealed with: the scope's key, or a subkey of it bound to
// the caller's entropy.
void SealingKey(const Key& key, const DATA_BLOB* entropy, Key* out) {
    if (!entropy || !entropy->cbData || !entropy->pbData) {
        *out = key;
        return;
    }
    crypto_generichash_state st;
    crypto_generichash_init(&st, key.data(), key.size(), out->size());
    static const unsigned char kLabel[] = "QDPB entropy";
    crypto_generichash_update(&st, kLabel, sizeof kLabel - 1);
    crypto_generichash_update(&st, entropy->pbData, entropy->cbData);
    crypto_generichash_final(&st, out->data(), out->size());
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

WINBASEAPI BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                                        PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                        DATA_BLOB* pDataOut) {
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    pDataOut->cbData = 0;
    pDataOut->pbData = nullptr;
    if (!SodiumReady()) return Fail(ERROR_GEN_FAILURE);
    WORD scope = (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) ? kScopeMachine : kScopeUser;
    Key key, sealing;
    DWORD error = 0;
    if (!LoadKey(scope, true, &key, &error)) return Fail(error);
    SealingKey(key, pOptionalEntropy, &sealing);

    size_t descrUnits = szDataDescr ? QuillU16Length(szDataDescr) : 0;
    size_t plainSize = 4 + descrUnits * 2 + pDataIn->cbData;
    size_t total = kSealedOffset + crypto_secretbox_MACBYTES + plainSize;
    if (total > 0xFFFFFFFFu) return Fail(ERROR_ARITHMETIC_OVERFLOW);
    std::vector<BYTE> plain(plainSize);
    PutDword(plain.data(), static_cast<DWORD>(descrUnits * 2));
    for (size_t i = 0; i < descrUnits; ++i) PutWord(plain.data() + 4 + 2 * i, szDataDescr[i]);
    if (pDataIn->cbData) memcpy(plain.data() + 4 + descrUnits * 2, pDataIn->pbData, pDataIn->cbData);

    BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, total));
    if (!out) {
        sodium_memzero(plain.data(), plain.size());
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    memcpy(out, kMagic, 4);
    PutWord(out + 4, kVersion);
    PutWord(out + 6, scope);
    KeyId(key, out + kKeyIdOffset);
    randombytes_buf(out + kNonceOffset, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + kSealedOffset, plain.data(), plain.size(), out + kNonceOffset, sealing.data());
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(key.data(), key.size());
    sodium_memzero(sealing.data(), sealing.size());
    pDataOut->cbData = static_cast<DWORD>(total);
    pDataOut->pbData = out;
    return TRUE;
}

WINBASEAPI BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                          PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                          DATA_BLOB* pDataOut) {
    if (ppszDataDescr) *ppszDataDescr = nullptr;
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    pDataOut->cbData = 0;
    pDataOut->pbData = nullptr;
    if (!SodiumReady()) return Fail(ERROR_GEN_FAILURE);
    const BYTE* in = pDataIn->pbData;
    size_t size = pDataIn->cbData;
    if (!QuillIsProtectedBlob(in, size)) return Fail(ERROR_INVALID_DATA);
    WORD scope = GetWord(in + 6);
    Key key, sealing;
    DWORD error = 0;
    // The scope comes from the block; the caller's flags do not choose it.
    if (!LoadKey(scope, false, &key, &error)) return Fail(error);
    BYTE id[8];
    KeyId(key, id);
    if (memcmp(id, in + kKeyIdOffset, sizeof id) != 0) {
        sodium_memzero(key.data(), key.size());
        return Fail(static_cast<DWORD>(NTE_BAD_KEY_STATE));
    }
    SealingKey(key, pOptionalEntropy, &sealing);
    sodium_memzero(key.data(), key.size());
    size_t sealedSize = size - kSealedOffset;
    std::vector<BYTE> plain(sealedSize - crypto_secretbox_MACBYTES);
    bool opened = crypto_secretbox_open_easy(plain.data(), in + kSealedOffset, sealedSize, in + kNonceOffset,
                                             sealing.data()) == 0;
    sodium_memzero(sealing.data(), sealing.size());
    DWORD descrBytes = opened ? GetDword(plain.data()) : 0;
    if (!opened || descrBytes % 2 || descrBytes > plain.size() - 4) {
        sodium_memzero(plain.data(), plain.size());
        return Fail(ERROR_INVALID_DATA);
    }
    size_t dataSize = plain.size() - 4 - descrBytes;
    // LocalAlloc(0) answers no block; keep a one-byte block for empty data so the
    // caller always has something to LocalFree.
    BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, dataSize ? dataSize : 1));
    LPWSTR descr = nullptr;
    if (out && ppszDataDescr) descr = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, descrBytes + 2));
    if (!out || (ppszDataDescr && !descr)) {
        if (out) LocalFree(out);
        sodium_memzero(plain.data(), plain.size());
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (dataSize) memcpy(out, plain.data() + 4 + descrBytes, dataSize);
    if (descr) {
        for (DWORD i = 0; i < descrBytes / 2; ++i) descr[i] = GetWord(plain.data() + 4 + 2 * i);
        descr[descrBytes / 2] = 0;
        *ppszDataDescr = descr;
    }
    sodium_memzero(plain.data(), plain.size());
    pDataOut->cbData = static_cast<DWORD>(dataSize);
    pDataOut->pbData = out;
    return TRUE;
}

QUILL_CTL_API BOOL QuillIsProtectedBlob(const void* data, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    if (!p || size < kMinBlob || memcmp(p, kMagic, 4) != 0 || GetWord(p + 4) != kVersion) return FALSE;
    WORD scope = GetWord(p + 6);
    return scope == kScopeUser || scope == kScopeMachine;
}
