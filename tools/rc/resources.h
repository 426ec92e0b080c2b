// The resource compiler's model: compiled resources (type, name, language and
// the bytes in the binary layout Windows gives the type) and the parser that
// turns the preprocessed tokens of a script into them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "preprocess.h"

namespace qrc {

// An integer id, or (id 0) an upper-case name.
struct ResId {
    uint16_t id = 0;
    std::u16string name;
    bool operator<(const ResId& o) const { return id != o.id ? id < o.id : name < o.name; }
    bool operator==(const ResId& o) const { return id == o.id && name == o.name; }
};

struct Resource {
    ResId type;
    ResId name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
    uint32_t flags = 0;  // string blocks: which of the 16 strings are defined
    std::string where;   // file:line of the statement, for messages
};

// Little-endian byte writer for the binary layouts.
struct Bytes {
    std::vector<uint8_t> v;
    void Byte(uint8_t b) { v.push_back(b); }
    void Word(uint16_t w) {
        v.push_back(static_cast<uint8_t>(w));
        v.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Dword(uint32_t d) {
        Word(static_cast<uint16_t>(d));
        Word(static_cast<uint16_t>(d >> 16));
    }
    void Text(const std::u16string& s) {  // with its terminator
        for (char16_t c : s) Word(c);
        Word(0);
    }
    void Align4() {
        while (v.size() % 4) v.push_back(0);
    }
    void Append(const std::vector<uint8_t>& b) { v.insert(v.end(), b.begin(), b.end()); }
    void SetWord(size_t at, uint16_t w) {
        v[at] = static_cast<uint8_t>(w);
        v[at + 1] = static_cast<uint8_t>(w >> 8);
    }
};

class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::vector<std::string> includeDirs);
    // Parses the whole script; false after printing the first error.
    bool Run();
    // The resources in script order, string blocks last.
    std::vector<Resource> Take();
    // Files read by BITMAP, ICON, RCDATA... (for dependency lists).
    const std::vector<std::string>& DataFiles() const { return m_dataFiles; }

private:
    struct Error {};

    // Tokens.
    const Token& Peek(size_t ahead = 0) const;
    const Token& Next();
    bool IsKeyword(const Token& t, const char* kw) const;
    bool AcceptKeyword(const char* kw);
    bool IsPunct(const char* p) const;
    bool AcceptPunct(const char* p);
    bool IsBegin() const;
    bool IsEnd() const;
    void ExpectBegin();
    void ExpectEnd();
    void AcceptComma() { AcceptPunct(","); }
    void ExpectComma();
    [[noreturn]] void Fail(const std::string& message);
    std::string Where(const Token& t) const;

    // Values.
    uint32_t Number();
    uint32_t Style(uint32_t initial);
    std::u16string String();  // one or more adjacent literals
    std::u16string TextOf(const Token& t) const;
    std::vector<uint8_t> RawBytes(const Token& t);
    ResId Name();
    std::string FileName();
    std::vector<uint8_t> ReadDataFile(const std::string& name, const Token& at);
    void SkipMemoryOptions();
    bool CommonOption(uint16_t* language);
    std::vector<uint8_t> RawData();  // BEGIN items END

    // Statements.
    void Statement();
    void StringTable();
    void Dialog(const ResId& name, bool extended, const Token& at);
    void Menu(const ResId& name, const Token& at);
    void MenuItems(Bytes& out);
    void Version(const ResId& name, const Token& at);
    void Icon(const ResId& name, const Token& at, uint16_t language);
    void Add(const ResId& type, const ResId& name, uint16_t language, std::vector<uint8_t> data, const Token& at,
             uint32_t flags = 0);

    const std::vector<Token>& m_toks;
    size_t m_pos = 0;
    std::vector<std::string> m_includeDirs;
    uint16_t m_language = 0x0409;
    uint16_t m_nextIconId = 1;
    std::vector<Resource> m_out;
    std::map<std::pair<uint16_t, uint16_t>, std::array<std::optional<std::u16string>, 16>> m_strings;
    std::map<std::pair<uint16_t, uint16_t>, std::string> m_stringWhere;
    std::vector<std::string> m_dataFiles;
};

// Writes the C++ source defining QuillResourceDirectory.
std::string EmitCpp(const std::vector<Resource>& resources, const std::string& script);

}  // namespace qrc
