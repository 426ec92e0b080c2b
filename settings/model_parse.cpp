// The model data file's reader: lines of UTF-16LE keyword text, their keyword
// tokens and the three value forms (decimal, hexadecimal, quoted string), and
// the parse of the whole file into the work area that the packer lays out.
#include "model_parse.h"

namespace {

const WCHAR* const kKeywords[KW_COUNT] = {
    u"*Version",
    u"*FriendlyName",
    u"*PrinterName",
    u"*PPM",
    u"*PrivateID",
    u"*DefaultLocalDay",
    u"*DefaultLocalTime",
    u"*Flags",
    u"*PresetFlags",
    u"*SupportFeature",
    u"*DefaultMemorySize",
    u"*MemorySize",
    u"*DefaultResolution",
    u"*Resolution",
    u"*DefaultInputSlot",
    u"*InputSlot",
    u"*InputDevice",
    u"*OptionDevice",
    u"*FormDevice",
    u"*MaxForm",
    u"*MinForm",
    u"*DefaultForm",
    u"*FormPort",
    u"*FormLand",
    u"*FormPortCompatible",
    u"*FormLandCompatible",
    u"*Application",
};

inline bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

inline WCHAR Cur(const MODELREADER* pr) { return pr->line[pr->ich]; }

// Takes the next unit of the data; FALSE when fewer than two bytes remain.
bool NextUnit(MODELREADER* pr, WCHAR* pc) {
    if (pr->cbData - pr->ib < 2) {
        pr->ib = pr->cbData;
        return false;
    }
    *pc = static_cast<WCHAR>(pr->pData[pr->ib] | (pr->pData[pr->ib + 1] << 8));
    pr->ib += 2;
    return true;
}

// Reads one physical line (or the piece of it that fits the buffer) into the
// line buffer, blank lines included. FALSE at end of data with nothing read.
bool ReadRawLine(MODELREADER* pr) {
    pr->cchLine = 0;
    pr->ich = 0;
    pr->line[0] = 0;
    bool any = false;
    WCHAR c;
    while (NextUnit(pr, &c)) {
        any = true;
        if (c == u'\r' || c == u'\n') break;
        pr->line[pr->cchLine++] = c;
        if (pr->cchLine == MODEL_LINE_UNITS - 1) break;  // the rest of the physical line is read as a further line
    }
    pr->line[pr->cchLine] = 0;
    return any;
}

bool LineIsBlank(const MODELREADER* pr) {
    for (DWORD i = 0; i < pr->cchLine; i++)
        if (!IsBlank(pr->line[i])) return false;
    return true;
}

// Skips blanks; when the line is used up, goes on with the next line. FALSE
// when the data ends first.
bool SkipBlanksAcrossLines(MODELREADER* pr) {
    for (;;) {
        SkipBlanks(pr);
        if (Cur(pr) != 0) return true;
        if (!ReadModelLine(pr)) return false;
    }
}

// The common start of the number readers: blanks (across lines), an optional
// double quote (the closing quote of a preceding string) and further blanks.
bool StartNumber(MODELREADER* pr) {
    if (!SkipBlanksAcrossLines(pr)) return false;
    if (Cur(pr) == u'"') {
        pr->ich++;
        SkipBlanks(pr);
    }
    return true;
}

int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Appends the line's text from the cursor up to its end, a '%' or a double
// quote. Returns TRUE when a closing quote was met (left unconsumed).
bool AppendStringPiece(MODELREADER* pr, MODELWORKSTR* ps, DWORD* pcch, DWORD cchMax) {
    for (;;) {
        WCHAR c = Cur(pr);
        if (c == 0 || c == u'%') return false;
        if (c == u'"') return true;
        if (*pcch < cchMax) ps->sz[(*pcch)++] = c;
        pr->ich++;
    }
}

}  // namespace

void InitModelReader(MODELREADER* pr, const BYTE* pData, size_t cbData) {
    pr->pData = pData;
    pr->cbData = pData ? cbData : 0;
    pr->ib = 0;
    pr->cchLine = 0;
    pr->ich = 0;
    pr->line[0] = 0;
    if (pr->cbData >= 2 && pData[0] == 0xFF && pData[1] == 0xFE) pr->ib = 2;
}

BOOL ReadModelLine(MODELREADER* pr) {
    while (ReadRawLine(pr)) {
        if (!LineIsBlank(pr)) return TRUE;
    }
    pr->cchLine = 0;
    pr->ich = 0;
    pr->line[0] = 0;
    return FALSE;
}

void SkipBlanks(MODELREADER* pr) {
    while (IsBlank(Cur(pr))) pr->ich++;
}

DWORD ReadToken(MODELREADER* pr, WCHAR* pszToken, DWORD cchToken) {
    DWORD n = 0;
    SkipBlanks(pr);
    for (;;) {
        WCHAR c = Cur(pr);
        if (c == 0 || IsBlank(c) || c == u'\r' || c == u'\n') break;
        pr->ich++;
        if (c == u':') continue;
        if (n < MODEL_TOKEN_MAX && n + 1 < cchToken) pszToken[n++] = c;
        if (c == u';') break;
    }
    if (cchToken) pszToken[n] = 0;
    return n;
}

BOOL EqualKeyword(LPCWSTR a, LPCWSTR b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

DWORD FindKeyword(LPCWSTR pszToken) {
    for (DWORD i = 0; i < KW_COUNT; i++)
        if (EqualKeyword(pszToken, kKeywords[i])) return i + 1;
    return 0;
}

DWORD ReadKeywordId(MODELREADER* pr) {
    WCHAR token[MODEL_TOKEN_MAX + 1];
    if (ReadToken(pr, token, MODEL_TOKEN_MAX + 1) == 0) return 0;
    return FindKeyword(token);
}

LONG ReadDecimal(MODELREADER* pr) {
    if (!StartNumber(pr)) return 0;
    bool negative = false;
    if (Cur(pr) == u'-') {
        negative = true;
        pr->ich++;
    }
    DWORD value = 0;  // unsigned so that an overlong number wraps instead of overflowing
    while (Cur(pr) >= u'0' && Cur(pr) <= u'9') {
        value = value * 10 + static_cast<DWORD>(Cur(pr) - u'0');
        pr->ich++;
    }
    if (Cur(pr) == u'.') {
        while (Cur(pr) != 0 && !IsBlank(Cur(pr)) && Cur(pr) != u'"') pr->ich++;
    }
    if (negative) value = 0u - value;
    return static_cast<LONG>(value);
}

DWORD ReadHex(MODELREADER* pr) {
    if (!StartNumber(pr)) return 0;
    if (Cur(pr) != u'0') return 0;
    pr->ich++;
    if (Cur(pr) == u'x' || Cur(pr) == u'X') pr->ich++;
    DWORD value = 0;
    int d;
    while ((d = HexDigit(Cur(pr))) >= 0) {
        value = (value << 4) | static_cast<DWORD>(d);
        pr->ich++;
    }
    return value;
}

// A string without an opening quote on its line is read as empty and nothing
// of the line is consumed; the reader never looks past the current line for
// the opening quote, so it cannot run beyond the data.
void ReadQuotedString(MODELREADER* pr, MODELWORKSTR* ps, DWORD cchMax) {
    DWORD cch = 0;
    if (cchMax > MODEL_NAME_MAX) cchMax = MODEL_NAME_MAX;
    DWORD i = pr->ich;
    while (pr->line[i] != 0 && pr->line[i] != u'"') i++;
    if (pr->line[i] == u'"') {
        pr->ich = i + 1;
        DWORD lines = 1;
        while (!AppendStringPiece(pr, ps, &cch, cchMax)) {
            // The string goes on: the second line joins the first directly,
            // each further line follows a line feed.
            if (!ReadModelLine(pr)) break;
            lines++;
            if (lines > 2 && cch < cchMax) ps->sz[cch++] = u'\n';
        }
    }
    ps->sz[cch] = 0;
    ps->cb = (cch + 1) * sizeof(WCHAR);
}

void InitModelWork(MODELWORK* pw) {
    static const DWORD kLimits[MT_COUNT] = {
        MODEL_SMALL_TABLE_MAX, MODEL_SMALL_TABLE_MAX, MODEL_SMALL_TABLE_MAX, MODEL_SMALL_TABLE_MAX,
        MODEL_LARGE_TABLE_MAX, MODEL_LARGE_TABLE_MAX, MODEL_LARGE_TABLE_MAX, MODEL_LARGE_TABLE_MAX,
        MODEL_LARGE_TABLE_MAX, MODEL_LARGE_TABLE_MAX, MODEL_LARGE_TABLE_MAX, MODEL_LARGE_TABLE_MAX,
    };
    static_assert(MT_MEMORYSIZE == 0 && MT_INPUTSLOT == 3 && MT_COUNT == 12, "the four small tables come first");
    MODELWORKROW* p = pw->aRowStore;
    for (int t = 0; t < MT_COUNT; t++) {
        pw->apRows[t] = p;
        pw->acRows[t] = 0;
        p += kLimits[t];
    }
}

namespace {

// The next free row of a table, or none when the table is full.
MODELWORKROW* NextRow(MODELWORK* pw, MODELTABLE table) {
    if (pw->acRows[table] >= ModelTableLimit(table)) return nullptr;
    return &pw->apRows[table][pw->acRows[table]++];
}

void ReadNumbers(MODELREADER* pr, DWORD* padw, int n) {
    for (int i = 0; i < n; i++) padw[i] = static_cast<DWORD>(ReadDecimal(pr));
}

// String then hexadecimal (or decimal) word.
void ReadNamedWord(MODELREADER* pr, MODELWORKROW* row, bool hex) {
    ReadQuotedString(pr, &row->str[0], MODEL_STRING_MAX);
    row->adw[0] = hex ? ReadHex(pr) : static_cast<DWORD>(ReadDecimal(pr));
}

void ReadForm(MODELREADER* pr, MODELWORKROW* row) {
    ReadQuotedString(pr, &row->str[0], MODEL_STRING_MAX);
    ReadNumbers(pr, row->adw, 6);
}

void ClearRow(MODELWORKROW* row) {
    for (DWORD& d : row->adw) d = 0;
    for (MODELWORKSTR& s : row->str) {
        s.cb = 0;
        s.sz[0] = 0;
    }
}

}  // namespace

void ParseModelData(MODELWORK* pw, const BYTE* pData, size_t cbData) {
    // The reader's 160-unit line is small; it lives on the stack.
    MODELREADER reader;
    MODELREADER* pr = &reader;
    InitModelReader(pr, pData, cbData);
    MODELHEADER* h = &pw->hdr;
    while (ReadModelLine(pr)) {
        DWORD id = ReadKeywordId(pr);
        MODELWORKROW* row = nullptr;
        switch (id) {
        case KW_VERSION: h->dwVersion = static_cast<DWORD>(ReadDecimal(pr)); break;
        case KW_FRIENDLYNAME: ReadQuotedString(pr, &pw->strFriendlyName, MODEL_NAME_MAX); break;
        case KW_PRINTERNAME: ReadQuotedString(pr, &pw->strPrinterName, MODEL_NAME_MAX); break;
        case KW_PPM: h->dwPPM = static_cast<DWORD>(ReadDecimal(pr)); break;
        case KW_PRIVATEID: h->dwPrivateId = ReadHex(pr); break;
        case KW_DEFAULTLOCALDAY: h->dwDefaultLocalDay = static_cast<DWORD>(ReadDecimal(pr)); break;
        case KW_DEFAULTLOCALTIME: h->dwDefaultLocalTime = static_cast<DWORD>(ReadDecimal(pr)); break;
        case KW_FLAGS: h->dwFlags = ReadHex(pr); break;
        case KW_PRESETFLAGS: h->dwPresetFlags = ReadHex(pr); break;
        case KW_SUPPORTFEATURE:
            if ((row = NextRow(pw, MT_SUPPORTFEATURE))) ReadNamedWord(pr, row, true);
            break;
        case KW_DEFAULTMEMORYSIZE:
            ClearRow(&pw->rowDefaultMemory);
            ReadNumbers(pr, pw->rowDefaultMemory.adw, 7);
            pw->fDefaultMemory = TRUE;
            break;
        case KW_MEMORYSIZE:
            if ((row = NextRow(pw, MT_MEMORYSIZE))) ReadNumbers(pr, row->adw, 7);
            break;
        case KW_DEFAULTRESOLUTION: h->dwDefaultResolution = static_cast<DWORD>(ReadDecimal(pr)); break;
        case KW_RESOLUTION:
            if ((row = NextRow(pw, MT_RESOLUTION))) {
                row->adw[0] = static_cast<DWORD>(ReadDecimal(pr));
                ReadQuotedString(pr, &row->str[0], MODEL_STRING_MAX);
                row->adw[1] = static_cast<DWORD>(ReadDecimal(pr));
                ReadQuotedString(pr, &row->str[1], MODEL_STRING_MAX);
                row->adw[2] = static_cast<DWORD>(ReadDecimal(pr));
            }
            break;
        case KW_DEFAULTINPUTSLOT:
            ClearRow(&pw->rowDefaultInputSlot);
            ReadNamedWord(pr, &pw->rowDefaultInputSlot, false);
            pw->fDefaultInputSlot = TRUE;
            break;
        case KW_INPUTSLOT:
            if ((row = NextRow(pw, MT_INPUTSLOT))) ReadNamedWord(pr, row, false);
            break;
        case KW_INPUTDEVICE:
            if ((row = NextRow(pw, MT_INPUTDEVICE))) ReadNamedWord(pr, row, true);
            break;
        case KW_OPTIONDEVICE:
            if ((row = NextRow(pw, MT_OPTIONDEVICE))) ReadNamedWord(pr, row, true);
            break;
        case KW_FORMDEVICE:
            if ((row = NextRow(pw, MT_FORMDEVICE))) ReadNamedWord(pr, row, true);
            break;
        case KW_MAXFORM:
            h->dwMaxFormWidth = static_cast<DWORD>(ReadDecimal(pr));
            h->dwMaxFormLength = static_cast<DWORD>(ReadDecimal(pr));
            break;
        case KW_MINFORM:
            h->dwMinFormWidth = static_cast<DWORD>(ReadDecimal(pr));
            h->dwMinFormLength = static_cast<DWORD>(ReadDecimal(pr));
            break;
        case KW_DEFAULTFORM:
            ClearRow(&pw->rowDefaultForm);
            ReadForm(pr, &pw->rowDefaultForm);
            pw->fDefaultForm = TRUE;
            break;
        case KW_FORMPORT:
            if ((row = NextRow(pw, MT_FORMPORT))) ReadForm(pr, row);
            break;
        case KW_FORMLAND:
            if ((row = NextRow(pw, MT_FORMLAND))) ReadForm(pr, row);
            break;
        case KW_FORMPORTCOMPATIBLE:
            if ((row = NextRow(pw, MT_FORMPORTCOMPATIBLE))) ReadForm(pr, row);
            break;
        case KW_FORMLANDCOMPATIBLE:
            if ((row = NextRow(pw, MT_FORMLANDCOMPATIBLE))) ReadForm(pr, row);
            break;
        case KW_APPLICATION:
            if ((row = NextRow(pw, MT_APPLICATION))) ReadNamedWord(pr, row, true);
            break;
        default: break;  // unknown keyword or comment: the line is skipped
        }
    }
}
