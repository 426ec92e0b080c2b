// The resource statements of a script: top level, LANGUAGE, STRINGTABLE,
// files (BITMAP, ICON, HTML...), RCDATA and custom types with inline data.
// Dialogs, menus and version information have their own files.
#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "expression.h"
#include "resources.h"

namespace qrc {

namespace {

// Turns the token list of a script into resources by recursive descent. Run calls Statement until
// the End token; each statement moves m_pos through Peek, Next and EvalExpr, and hands its
// finished bytes to Add, which collects them in m_out. Strings take another way: StringTable
// gathers them in m_strings, and Take packs them into resources at the end. A syntax error or
// unusable data file prints a message and throws Error, which Run turns into false, so Take
// belongs after a Run that returned true.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = a.size();
    for (size_t i = 0; i < n; ++i) {
        if (!b[i]) return false;
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return b[n] == 0;
}

// Code points above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00. Values beyond U+10FFFF become U+FFFD.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
}

// Changes ASCII letters alone. Resource names and named types are stored this way, so Add finds
// duplicates that differ just in case.
std::u16string Upper(const std::u16string& s) {
    std::u16string out = s;
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return out;
}

// A directory of the wanted name does not count, so the search in ReadDataFile goes on to the next
// place.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One code point in the system ANSI code page (932), for narrow strings in
// raw data. False when the code page has no such character.
bool ToCp932(uint32_t cp, std::vector<uint8_t>* out) {
    // Opened once and kept for later calls; a failed open is remembered too, and then every
    // character is refused.
    static iconv_t cd = iconv_open("CP932", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // ASCII bypasses the converter, so a backslash stays the byte 0x5C whatever the conversion
    // table makes of it.
    if (cp < 0x80) {
        out->push_back(static_cast<uint8_t>(cp));
        return true;
    }
    // Built low byte first to match UTF-32LE on a host of either byte order.
    char in[4] = {static_cast<char>(cp), static_cast<char>(cp >> 8), static_cast<char>(cp >> 16),
                  static_cast<char>(cp >> 24)};
    char buf[8];
    char* ip = in;
    char* op = buf;
    size_t il = 4, ol = sizeof(buf);
    // Puts the shared converter back in its initial state, so an earlier failed call has no
    // influence on this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return false;
    out->insert(out->end(), buf, op);
    return true;
}

}  // namespace

Parser::Parser(const std::vector<Token>& tokens, std::vector<std::string> includeDirs)
    : m_toks(tokens), m_includeDirs(std::move(includeDirs)) {}

// Looking past the end gives the last token again. The list must therefore not be empty, and the
// loops that wait for End rely on End being its last token.
const Token& Parser::Peek(size_t ahead) const {
    size_t i = m_pos + ahead;
    return i < m_toks.size() ? m_toks[i] : m_toks.back();
}

// Stays on the last token instead of running off the list. The reference returned is to the token
// just passed, so callers can still use it after the move.
const Token& Parser::Next() {
    const Token& t = Peek();
    if (m_pos < m_toks.size() - 1) ++m_pos;
    return t;
}

// Keywords match in any case, but a quoted string is never one: "BEGIN" in quotes remains text.
bool Parser::IsKeyword(const Token& t, const char* kw) const {
    return t.kind == TokKind::Ident && EqualNoCase(t.text, kw);
}

bool Parser::AcceptKeyword(const char* kw) {
    if (!IsKeyword(Peek(), kw)) return false;
    Next();
    return true;
}

bool Parser::IsPunct(const char* p) const { return Peek().kind == TokKind::Punct && Peek().text == p; }

bool Parser::AcceptPunct(const char* p) {
    if (!IsPunct(p)) return false;
    Next();
    return true;
}

bool Parser::IsBegin() const { return IsKeyword(Peek(), "BEGIN") || IsPunct("{"); }
bool Parser::IsEnd() const { return IsKeyword(Peek(), "END") || IsPunct("}"); }

// Fail throws, so Next is reached just when the token fits; the other checks in this class lean on
// Fail in the same way.
void Parser::ExpectBegin() {
    if (!IsBegin()) Fail("BEGIN expected");
    Next();
}

void Parser::ExpectEnd() {
    if (!IsEnd()) Fail("END expected");
    Next();
}

void Parser::ExpectComma() {
    if (!AcceptPunct(",")) Fail("',' expected");
}

std::string Parser::Where(const Token& t) const { return t.file + ":" + std::to_string(t.lineNo); }

// The position and the text shown are those of the current token, so a caller that fails after
// consuming something points at what follows it.
void Parser::Fail(const std::string& message) {
    const Token& t = Peek();
    std::string found = t.kind == TokKind::End      ? "end of file"
                        : t.kind == TokKind::String ? "a string"
                                                    : "'" + t.text + "'";
    fprintf(stderr, "%s: error: %s (at %s)\n", Where(t).c_str(), message.c_str(), found.c_str());
    throw Error();
}

// EvalExpr moves m_pos itself. The cast keeps the low 32 bits, so -1 becomes 0xFFFFFFFF, which the
// callers' checks against 0xFFFF then refuse. A comma is no operator here and ends the number.
uint32_t Parser::Number() {
    int64_t v = 0;
    std::string error;
    ExprOptions options;
    if (!EvalExpr(m_toks, &m_pos, options, &v, &error)) Fail(error);
    return static_cast<uint32_t>(v);
}

uint32_t Parser::Style(uint32_t initial) {
    // "A | B | NOT C": each term added, NOT terms cleared, from left to right.
    uint32_t value = initial;
    ExprOptions options;
    options.stopAtBitOr = true;
    do {
        // NOT is taken here, before EvalExpr could read it as a complement. With an initial 0x50,
        // "1 | NOT 0x10" goes to 0x51 and then to 0x41.
        bool clear = AcceptKeyword("NOT");
        int64_t term = 0;
        std::string error;
        if (!EvalExpr(m_toks, &m_pos, options, &term, &error)) Fail(error);
        if (clear) {
            value &= ~static_cast<uint32_t>(term);
        } else {
            value |= static_cast<uint32_t>(term);
        }
    } while (AcceptPunct("|"));
    return value;
}

std::u16string Parser::TextOf(const Token& t) const {
    std::u16string out;
    for (const StrUnit& u : t.str) {
        if (u.isByte) {
            out.push_back(static_cast<char16_t>(u.value & 0xFF));  // a byte escape reads as Latin-1
        } else {
            AppendCodePoint(out, u.value);
        }
    }
    return out;
}

// Neighbouring literals join into one string: "ab" "cd" gives abcd. At least one is required,
// though it may be empty.
std::u16string Parser::String() {
    if (Peek().kind != TokKind::String) Fail("string expected");
    std::u16string out;
    while (Peek().kind == TokKind::String) out += TextOf(Next());
    return out;
}

// Wide text is written as UTF-16 with the low byte first, so L"A" gives 41 00. In narrow text a
// byte escape goes out unchanged, and other characters must exist in the code page.
std::vector<uint8_t> Parser::RawBytes(const Token& t) {
    std::vector<uint8_t> out;
    for (const StrUnit& u : t.str) {
        if (t.wide) {
            std::u16string s;
            AppendCodePoint(s, u.value);
            for (char16_t c : s) {
                out.push_back(static_cast<uint8_t>(c));
                out.push_back(static_cast<uint8_t>(c >> 8));
            }
        } else if (u.isByte) {
            out.push_back(static_cast<uint8_t>(u.value));
        } else if (!ToCp932(u.value, &out)) {
            fprintf(stderr, "%s: error: U+%04X has no code in code page 932; use a wide string (L\"...\")\n",
                    Where(t).c_str(), u.value);
            throw Error();
        }
    }
    return out;
}

ResId Parser::Name() {
    ResId id;
    const Token& t = Peek();
    // An identifier still present here is taken as a name, not as an undefined symbol. NOT is left
    // to Number, where it begins an expression.
    if (t.kind == TokKind::Ident && !IsKeyword(t, "NOT")) {
        id.name = Upper(std::u16string(t.text.begin(), t.text.end()));
        Next();
        return id;
    }
    if (t.kind == TokKind::String) {
        id.name = Upper(TextOf(Next()));
        if (id.name.empty()) Fail("empty resource name");
        return id;
    }
    uint32_t v = Number();
    // Zero is refused as well as anything over 16 bits, which includes negative numbers after
    // their cast to unsigned.
    if (v == 0 || v > 0xFFFF) Fail("resource id must lie in 1..65535");
    id.id = static_cast<uint16_t>(v);
    return id;
}

std::string Parser::FileName() {
    const Token& t = Peek();
    std::string name;
    if (t.kind == TokKind::String) {
        // The source spelling, not the decoded string: "res\\x.bmp" and
        // "res\new.bmp" both name a path (the second is no line feed).
        std::string raw = Narrow(TextOf(t));
        // The source line can be used only when the token was written there itself. A token from a
        // macro keeps its decoded text, and so does a wide one, whose L shifts the opening quote
        // away from the column.
        if (!t.fromMacro && t.line && !t.wide) {
            size_t start = t.column + 1;
            size_t end = t.line->find('"', start);
            if (end != std::string::npos) raw = t.line->substr(start, end - start);
        }
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\') {
                // A doubled backslash counts as one separator, so res\\x.bmp and res\x.bmp both
                // give res/x.bmp.
                if (i + 1 < raw.size() && raw[i + 1] == '\\') ++i;
                name.push_back('/');
            } else {
                name.push_back(raw[i]);
            }
        }
        Next();
        return name;
    }
    if (t.kind == TokKind::End || t.fromMacro || !t.line) Fail("file name expected");
    // A file name without quotes runs to the next blank on its line; the
    // tokens it was cut into are skipped.
    size_t end = t.line->find_first_of(" \t", t.column);
    if (end == std::string::npos) end = t.line->size();
    name = t.line->substr(t.column, end - t.column);
    for (char& c : name)
        if (c == '\\') c = '/';
    // In `X BITMAP res\a.bmp` the name starts at column 9 and ends at 18, so the tokens that begin
    // before 18 are skipped. The line id keeps the comparison from running on into the next line,
    // where columns start again.
    int lineId = t.lineId;
    while (Peek().kind != TokKind::End && Peek().lineId == lineId && Peek().column < end) Next();
    return name;
}

// A relative name is looked for first beside the file that holds the statement, then in the
// include directories in their given order; the first hit wins. For a statement in sub/a.rc that
// first place is sub. An absolute name is tried as it stands.
std::vector<uint8_t> Parser::ReadDataFile(const std::string& name, const Token& at) {
    std::vector<std::string> dirs;
    size_t slash = at.file.rfind('/');
    dirs.push_back(slash == std::string::npos ? "." : at.file.substr(0, slash));
    dirs.insert(dirs.end(), m_includeDirs.begin(), m_includeDirs.end());
    std::string path;
    if (!name.empty() && name[0] == '/') {
        if (Exists(name)) path = name;
    } else {
        for (const auto& d : dirs) {
            if (Exists(d + "/" + name)) {
                path = d + "/" + name;
                break;
            }
        }
    }
    if (path.empty()) {
        fprintf(stderr, "%s: error: cannot find file '%s'\n", Where(at).c_str(), name.c_str());
        throw Error();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    // The path that was found is recorded, not the name as written in the script.
    m_dataFiles.push_back(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void Parser::SkipMemoryOptions() {
    static const char* options[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                    "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
    // A full pass without a match ends the loop, so the words may come in any order. "PURE
    // PRELOAD" needs a second pass, because PRELOAD is tried before PURE.
    bool again = true;
    while (again) {
        again = false;
        for (const char* o : options) {
            if (AcceptKeyword(o)) again = true;
        }
    }
}

// Sets the caller's language and leaves m_language alone, so the choice ends with the one resource
// or table. LANGUAGE 17, 1 gives (1 << 10) | 17 = 0x0411. The values of the other two options are
// read and dropped. False means the token is no option and nothing was consumed.
bool Parser::CommonOption(uint16_t* language) {
    if (AcceptKeyword("LANGUAGE")) {
        uint32_t primary = Number();
        ExpectComma();
        uint32_t sub = Number();
        *language = static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
        return true;
    }
    if (AcceptKeyword("CHARACTERISTICS") || AcceptKeyword("VERSION")) {
        Number();
        return true;
    }
    return false;
}

std::vector<uint8_t> Parser::RawData() {
    // Numbers are WORDs, or DWORDs with an L suffix; narrow strings are
    // code page 932 bytes and wide strings UTF-16, neither terminated.
    Bytes out;
    ExpectBegin();
    while (!IsEnd()) {
        if (Peek().kind == TokKind::End) Fail("END expected");
        if (Peek().kind == TokKind::String) {
            out.Append(RawBytes(Next()));
        } else {
            // The width of a number comes from its first token.
            bool isLong = false;
            // The scan must run before Number moves m_pos. It looks at the tokens up to the next
            // comma, string or end of the block, so an L on a later operand counts too: "1 + 2L"
            // is written as the four bytes of 3.
            for (size_t k = m_pos; k < m_toks.size(); ++k) {
                const Token& t = m_toks[k];
                if (t.kind == TokKind::Number && t.isLong) isLong = true;
                if (t.kind == TokKind::Punct && t.text == ",") break;
                if (t.kind == TokKind::String || t.kind == TokKind::End || IsKeyword(t, "END") ||
                    (t.kind == TokKind::Punct && t.text == "}"))
                    break;
            }
            uint32_t v = Number();
            if (isLong) {
                out.Dword(v);
            } else {
                out.Word(static_cast<uint16_t>(v));
            }
        }
        AcceptComma();
    }
    ExpectEnd();
    return out.v;
}

// Type, name and language together identify a resource, so the same name may appear once for each
// language. The place of definition is stored with it to let a later duplicate point back to the
// first.
void Parser::Add(const ResId& type, const ResId& name, uint16_t language, std::vector<uint8_t> data, const Token& at,
                 uint32_t flags) {
    for (const Resource& r : m_out) {
        if (r.type == type && r.name == name && r.language == language) {
            fprintf(stderr, "%s: error: resource defined twice (first at %s)\n", Where(at).c_str(), r.where.c_str());
            throw Error();
        }
    }
    Resource r;
    r.type = type;
    r.name = name;
    r.language = language;
    r.data = std::move(data);
    r.flags = flags;
    r.where = Where(at);
    m_out.push_back(std::move(r));
}

// The message is already printed where Error is thrown, so there is nothing to report here.
// Resources added before the error remain in m_out.
bool Parser::Run() {
    try {
        while (Peek().kind != TokKind::End) Statement();
    } catch (const Error&) {
        return false;
    }
    return true;
}

void Parser::StringTable() {
    const Token& at = Peek();
    SkipMemoryOptions();
    // A copy, so that a LANGUAGE option of this table does not carry over to later statements.
    uint16_t language = m_language;
    while (CommonOption(&language)) {
    }
    ExpectBegin();
    while (!IsEnd()) {
        const Token& entry = Peek();
        if (entry.kind == TokKind::End) Fail("END expected");
        uint32_t id = Number();
        if (id > 0xFFFF) Fail("string id must lie in 0..65535");
        AcceptComma();
        std::u16string text = String();
        // Take stores the length in 16 bits, so a longer string could not be counted.
        if (text.size() > 0xFFFF) Fail("string too long");
        // Sixteen neighbouring ids share a block and blocks count from 1: id 35 goes to block 3,
        // slot 3. The language is part of the key, so several tables may fill one block, but not
        // with the same id twice.
        auto key = std::make_pair(language, static_cast<uint16_t>((id >> 4) + 1));
        auto& block = m_strings[key];
        // The test is whether the slot was set, not whether it has text, so an empty string also
        // counts as defined.
        if (block[id & 15]) {
            fprintf(stderr, "%s: error: string %u defined twice\n", Where(entry).c_str(), id);
            throw Error();
        }
        block[id & 15] = text;
        // A block filled by several tables keeps the place of the first one.
        if (!m_stringWhere.count(key)) m_stringWhere[key] = Where(at);
    }
    ExpectEnd();
}

// Statements that begin with a keyword are tried first, because Name would accept LANGUAGE or
// STRINGTABLE as the name of a resource. What remains has the form name, type, contents, and the
// type decides who reads the contents.
void Parser::Statement() {
    const Token& at = Peek();
    if (AcceptKeyword("LANGUAGE")) {
        uint32_t primary = Number();
        ExpectComma();
        uint32_t sub = Number();
        // Unlike the option inside a resource, this holds for the statements that follow, until
        // the next LANGUAGE.
        m_language = static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
        return;
    }
    if (AcceptKeyword("STRINGTABLE")) {
        StringTable();
        return;
    }
    if (IsKeyword(at, "CHARACTERISTICS") || IsKeyword(at, "VERSION")) {
        Next();
        Number();
        return;
    }
    ResId name = Name();
    const Token& typeTok = Peek();
    if (typeTok.kind == TokKind::End) Fail("resource type expected");
    struct FileType {
        const char* keyword;
        uint16_t type;
    };
    static const FileType fileTypes[] = {{"BITMAP", 2},    {"FONT", 8}, {"MESSAGETABLE", 11}, {"HTML", 23},
                                         {"PLUGPLAY", 19}, {"VXD", 20}, {"ANICURSOR", 21},    {"ANIICON", 22}};
    if (AcceptKeyword("DIALOGEX")) return Dialog(name, true, at);
    if (AcceptKeyword("DIALOG")) return Dialog(name, false, at);
    if (AcceptKeyword("MENU")) return Menu(name, at);
    if (AcceptKeyword("VERSIONINFO")) return Version(name, at);
    // These have to be refused by name, or the code for custom types below would accept them and
    // store their contents under a type called, say, MENUEX.
    if (IsKeyword(typeTok, "MENUEX") || IsKeyword(typeTok, "ACCELERATORS") || IsKeyword(typeTok, "CURSOR") ||
        IsKeyword(typeTok, "TOOLBAR") || IsKeyword(typeTok, "DLGINIT") || IsKeyword(typeTok, "TEXTINCLUDE") ||
        IsKeyword(typeTok, "DLGINCLUDE"))
        Fail(typeTok.text + " resources are not supported by this compiler");
    // Options may change this copy for the one resource; m_language stays as it is.
    uint16_t language = m_language;
    if (AcceptKeyword("ICON")) {
        SkipMemoryOptions();
        return Icon(name, at, language);
    }
    for (const FileType& f : fileTypes) {
        if (AcceptKeyword(f.keyword)) {
            SkipMemoryOptions();
            std::string file = FileName();
            std::vector<uint8_t> data = ReadDataFile(file, at);
            if (f.type == 2) {
                // A .bmp file loses its BITMAPFILEHEADER: the resource begins
                // with the BITMAPINFOHEADER.
                if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M')
                    Fail("'" + file + "' is not a bitmap file");
                data.erase(data.begin(), data.begin() + 14);
            }
            ResId type;
            type.id = f.type;
            Add(type, name, language, std::move(data), at);
            return;
        }
    }
    // RCDATA and custom types: a file, or data between BEGIN and END.
    ResId type;
    if (AcceptKeyword("RCDATA")) {
        type.id = 10;
    } else if (typeTok.kind == TokKind::Ident) {
        type.name = Upper(std::u16string(typeTok.text.begin(), typeTok.text.end()));
        Next();
    } else if (typeTok.kind == TokKind::String) {
        type.name = Upper(TextOf(Next()));
    } else {
        uint32_t v = Number();
        if (v == 0 || v > 0xFFFF) Fail("resource type must lie in 1..65535");
        type.id = static_cast<uint16_t>(v);
    }
    SkipMemoryOptions();
    while (CommonOption(&language)) {
    }
    // BEGIN or an opening brace means inline data; anything else is read as a file name.
    std::vector<uint8_t> data = IsBegin() ? RawData() : ReadDataFile(FileName(), at);
    Add(type, name, language, std::move(data), at);
}

void Parser::Icon(const ResId& name, const Token& at, uint16_t language) {
    // An .ico file: ICONDIR (reserved, type 1, count), 16-byte entries
    // (width, height, colours, reserved, planes, bit count, bytes, offset).
    // Each image becomes an RT_ICON of its own id; the group (RT_GROUP_ICON)
    // lists them with 14-byte entries that end in the image's id.
    std::string file = FileName();
    std::vector<uint8_t> ico = ReadDataFile(file, at);
    // Both helpers read low byte first and check no bounds, so the size checks have to come before
    // their use. In the next check the size test stands first for that reason.
    auto word = [&](size_t at) { return static_cast<uint16_t>(ico[at] | (ico[at + 1] << 8)); };
    auto dword = [&](size_t at) { return static_cast<uint32_t>(word(at) | (word(at + 2) << 16)); };
    if (ico.size() < 6 || word(0) != 0 || word(2) != 1) Fail("'" + file + "' is not an icon file");
    uint16_t count = word(4);
    // The directory must fit in full before its entries are read: two images need 6 + 32 = 38
    // bytes.
    if (count == 0 || ico.size() < 6 + 16u * count) Fail("'" + file + "' has a damaged icon directory");
    Bytes group;
    group.Word(0);
    group.Word(1);
    group.Word(count);
    for (uint16_t i = 0; i < count; ++i) {
        size_t e = 6 + 16u * i;
        uint32_t bytes = dword(e + 8), offset = dword(e + 12);
        // Testing the offset first keeps the subtraction from wrapping, and comparing with the
        // remainder avoids an overflow in offset + bytes.
        if (offset > ico.size() || bytes > ico.size() - offset) Fail("'" + file + "' has an image outside the file");
        // The counter runs on through the whole script, so the images of two icons do not get the
        // same id from it.
        uint16_t id = m_nextIconId++;
        ResId image;
        image.id = id;
        ResId iconType;
        iconType.id = 3;
        Add(iconType, image, language, std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + bytes), at);
        // The first four bytes are copied, then come planes, bit count, size and id: 4 + 2 + 2 + 4
        // + 2 = 14 bytes. The id takes the place of the file offset, which means nothing once the
        // images are separate resources.
        for (int k = 0; k < 4; ++k) group.Byte(ico[e + k]);
        group.Word(word(e + 4));
        group.Word(word(e + 6));
        group.Dword(bytes);
        group.Word(id);
    }
    ResId groupType;
    groupType.id = 14;
    Add(groupType, name, language, group.v, at);
}

// Empties the parser: the strings are cleared and m_out is moved away, so it is to be called once.
// String blocks land after the other resources.
std::vector<Resource> Parser::Take() {
    // String blocks: 16 counted strings each, in language and block order.
    for (auto& [key, block] : m_strings) {
        Bytes b;
        uint32_t mask = 0;
        for (int i = 0; i < 16; ++i) {
            // An unset slot is written with length 0, because a string is found by counting
            // through the slots before it.
            const std::u16string text = block[i] ? *block[i] : std::u16string();
            // The mask tells a missing string from an empty one, as both have length 0 in the
            // data. Ids 16 and 18 alone give block 2 with mask 5.
            if (block[i]) mask |= 1u << i;
            b.Word(static_cast<uint16_t>(text.size()));
            for (char16_t c : text) b.Word(c);
        }
        Resource r;
        r.type.id = 6;
        r.name.id = key.second;
        r.language = key.first;
        r.data = b.v;
        r.flags = mask;
        r.where = m_stringWhere[key];
        m_out.push_back(std::move(r));
    }
    m_strings.clear();
    return std::move(m_out);
}

}  // namespace qrc
