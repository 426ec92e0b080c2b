// Lays the parse work area out as the MODELDATA block (the QXB file format),
// and checks a block read from outside against the same layout before any
// part of the driver trusts its counts and offsets.
#include <cstring>

#include "model_parse.h"

namespace {

inline DWORD RoundUp4(DWORD cb) { return (cb + 3) & ~3u; }

inline void Put32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

inline DWORD Get32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Header slot numbers of each table's count and offset, in packing order.
struct TABLESLOTS {
    MODELTABLE table;
    int slotCount;
    int slotOffset;
};

enum ROWKIND { ROW_MEMORY, ROW_WORD, ROW_RESOLUTION, ROW_FORM };

ROWKIND KindOf(MODELTABLE t) {
    switch (t) {
    case MT_MEMORYSIZE: return ROW_MEMORY;
    case MT_RESOLUTION: return ROW_RESOLUTION;
    case MT_FORMPORT:
    case MT_FORMLAND:
    case MT_FORMPORTCOMPATIBLE:
    case MT_FORMLANDCOMPATIBLE: return ROW_FORM;
    default: return ROW_WORD;
    }
}

// The packer: one walk in packing order that either only counts (pBlock
// null) or also writes.
struct PACKER {
    BYTE* pBlock;
    DWORD cbBlock;
    DWORD pos;

    void Slot(int slot, DWORD v) {
        if (pBlock) Put32(pBlock + slot * 4, v);
    }
    void Word(DWORD at, DWORD v) {
        if (pBlock && at + 4 <= cbBlock) Put32(pBlock + at, v);
    }
    // Places a string at the packing position; returns its offset.
    DWORD String(const MODELWORKSTR& s) {
        DWORD at = pos;
        if (pBlock && at + s.cb <= cbBlock) memcpy(pBlock + at, s.sz, s.cb);  // UTF-16LE on this little-endian host
        pos += RoundUp4(s.cb);
        return at;
    }
    // Writes one row's numbers and returns where its string offsets go.
    void RowNumbers(ROWKIND k, DWORD at, const MODELWORKROW& r) {
        switch (k) {
        case ROW_MEMORY:
            for (int i = 0; i < 7; i++) Word(at + i * 4, r.adw[i]);
            break;
        case ROW_WORD: Word(at + 4, r.adw[0]); break;
        case ROW_RESOLUTION:
            Word(at, r.adw[0]);
            Word(at + 8, r.adw[1]);
            Word(at + 16, r.adw[2]);
            break;
        case ROW_FORM:
            Word(at, 0);
            for (int i = 0; i < 6; i++) Word(at + 8 + i * 4, r.adw[i]);
            break;
        }
    }
    // A table's rows, then their strings (per row its first, then its second).
    void Rows(ROWKIND k, const MODELWORKROW* rows, DWORD n) {
        DWORD size = ModelTableRowSize(k == ROW_MEMORY       ? MT_MEMORYSIZE
                                       : k == ROW_RESOLUTION ? MT_RESOLUTION
                                       : k == ROW_FORM       ? MT_FORMPORT
                                                             : MT_INPUTSLOT);
        DWORD first = pos;
        for (DWORD i = 0; i < n; i++) RowNumbers(k, first + i * size, rows[i]);
        pos += n * size;
        for (DWORD i = 0; i < n; i++) {
            DWORD at = first + i * size;
            switch (k) {
            case ROW_MEMORY: break;
            case ROW_WORD: Word(at, String(rows[i].str[0])); break;
            case ROW_RESOLUTION:
                Word(at + 4, String(rows[i].str[0]));
                Word(at + 12, String(rows[i].str[1]));
                break;
            case ROW_FORM: Word(at + 4, String(rows[i].str[0])); break;
            }
        }
    }
    void Table(const MODELWORK* pw, MODELTABLE t, int slotCount, int slotOffset) {
        Slot(slotCount, pw->acRows[t]);
        Slot(slotOffset, pos);
        Rows(KindOf(t), pw->apRows[t], pw->acRows[t]);
    }
    void Record(BOOL present, ROWKIND k, const MODELWORKROW& r, int slotOffset) {
        Slot(slotOffset, pos);
        if (present) Rows(k, &r, 1);
    }

    void Run(const MODELWORK* pw) {
        pos = MODELHEADER_SIZE;
        Slot(2, pw->strFriendlyName.cb ? String(pw->strFriendlyName) : 0);
        Slot(3, pw->strPrinterName.cb ? String(pw->strPrinterName) : 0);
        Record(pw->fDefaultMemory, ROW_MEMORY, pw->rowDefaultMemory, 13);
        Table(pw, MT_MEMORYSIZE, 11, 12);
        Table(pw, MT_SUPPORTFEATURE, 14, 15);
        Table(pw, MT_RESOLUTION, 16, 17);
        Record(pw->fDefaultInputSlot, ROW_WORD, pw->rowDefaultInputSlot, 21);
        Table(pw, MT_INPUTSLOT, 19, 20);
        Table(pw, MT_INPUTDEVICE, 22, 23);
        Table(pw, MT_OPTIONDEVICE, 24, 25);
        Table(pw, MT_FORMDEVICE, 26, 27);
        Record(pw->fDefaultForm, ROW_FORM, pw->rowDefaultForm, 40);
        Table(pw, MT_FORMPORT, 32, 33);
        Table(pw, MT_FORMLAND, 34, 35);
        Table(pw, MT_FORMPORTCOMPATIBLE, 36, 37);
        Table(pw, MT_FORMLANDCOMPATIBLE, 38, 39);
        Table(pw, MT_APPLICATION, 41, 42);
        Slot(0, pos);
    }
};

// The checker walks a block in packing order and requires every table,
// record and string exactly where the packer puts it, each string terminated
// within its capacity, and the walk to end at slot 0, which is the size.
struct CHECKER {
    const BYTE* p;
    DWORD cb;
    DWORD pos;

    DWORD Slot(int slot) const { return Get32(p + slot * 4); }

    // The string at the packing position, at most cchMax characters.
    bool String(DWORD off, DWORD cchMax) {
        if (off != pos || off > cb || (cb - off) < 2) return false;
        DWORD cch = 0;
        for (;;) {
            DWORD at = off + cch * 2;
            if (cb - at < 2) return false;  // no terminator inside the block
            if ((p[at] | p[at + 1]) == 0) break;
            if (++cch > cchMax) return false;
        }
        pos += RoundUp4((cch + 1) * 2);
        return pos <= cb;
    }
    bool Rows(ROWKIND k, DWORD first, DWORD n) {
        DWORD size = k == ROW_MEMORY ? 28 : k == ROW_WORD ? 8 : k == ROW_RESOLUTION ? 20 : 32;
        if (first != pos || first > cb || n > (cb - first) / size) return false;
        pos += n * size;
        for (DWORD i = 0; i < n; i++) {
            DWORD at = first + i * size;
            switch (k) {
            case ROW_MEMORY: break;
            case ROW_WORD:
                if (!String(Get32(p + at), MODEL_STRING_MAX)) return false;
                break;
            case ROW_RESOLUTION:
                if (!String(Get32(p + at + 4), MODEL_STRING_MAX) || !String(Get32(p + at + 12), MODEL_STRING_MAX))
                    return false;
                break;
            case ROW_FORM:
                if (!String(Get32(p + at + 4), MODEL_STRING_MAX)) return false;
                break;
            }
        }
        return true;
    }
    bool Table(MODELTABLE t, int slotCount, int slotOffset) {
        DWORD n = Slot(slotCount);
        if (n > ModelTableLimit(t)) return false;
        return Rows(KindOf(t), Slot(slotOffset), n);
    }
    // A single record is present when the next table does not start at its
    // own offset; its presence is told by the following table's offset.
    bool Record(ROWKIND k, int slotOffset, int slotNextOffset) {
        DWORD off = Slot(slotOffset);
        if (off != pos) return false;
        if (Slot(slotNextOffset) == pos) return true;  // absent
        return Rows(k, off, 1);
    }
    bool Name(int slot) {
        DWORD off = Slot(slot);
        return off == 0 || String(off, MODEL_NAME_MAX);
    }

    bool Run() {
        pos = MODELHEADER_SIZE;
        return Name(2) && Name(3) && Record(ROW_MEMORY, 13, 12) && Table(MT_MEMORYSIZE, 11, 12) &&
               Table(MT_SUPPORTFEATURE, 14, 15) && Table(MT_RESOLUTION, 16, 17) && Record(ROW_WORD, 21, 20) &&
               Table(MT_INPUTSLOT, 19, 20) && Table(MT_INPUTDEVICE, 22, 23) && Table(MT_OPTIONDEVICE, 24, 25) &&
               Table(MT_FORMDEVICE, 26, 27) && Record(ROW_FORM, 40, 33) && Table(MT_FORMPORT, 32, 33) &&
               Table(MT_FORMLAND, 34, 35) && Table(MT_FORMPORTCOMPATIBLE, 36, 37) &&
               Table(MT_FORMLANDCOMPATIBLE, 38, 39) && Table(MT_APPLICATION, 41, 42) && pos == Slot(0);
    }
};

}  // namespace

DWORD SizeModelData(const MODELWORK* pw) {
    PACKER packer{nullptr, 0, 0};
    packer.Run(pw);
    return packer.pos;
}

void PackModelData(const MODELWORK* pw, BYTE* pBlock, DWORD cbBlock) {
    if (!pBlock || cbBlock < MODELHEADER_SIZE) return;
    // The plain slots come from the work area's header; the packer then sets
    // every count, offset and slot 0.
    const DWORD* slots = reinterpret_cast<const DWORD*>(&pw->hdr);
    for (int i = 0; i < MODELHEADER_SLOTS; i++) Put32(pBlock + i * 4, slots[i]);
    Put32(pBlock + 10 * 4, 0);
    PACKER packer{pBlock, cbBlock, 0};
    packer.Run(pw);
}

BOOL ValidateModelBlock(const BYTE* pData, size_t cbData) {
    if (!pData || cbData <= MODELHEADER_SIZE || cbData > 0x7FFFFFFF) return FALSE;
    if (Get32(pData) != cbData) return FALSE;
    CHECKER checker{pData, static_cast<DWORD>(cbData), 0};
    return checker.Run() ? TRUE : FALSE;
}

MODELDATA* CompileModelBuffer(const BYTE* pData, size_t cbData) {
    MODELWORK* pw = static_cast<MODELWORK*>(GlobalAlloc(GPTR, sizeof(MODELWORK)));
    if (!pw) return nullptr;
    InitModelWork(pw);
    ParseModelData(pw, pData, cbData);
    DWORD cb = SizeModelData(pw);
    BYTE* pBlock = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));
    if (pBlock) PackModelData(pw, pBlock, cb);
    GlobalFree(pw);
    return reinterpret_cast<MODELDATA*>(pBlock);
}
