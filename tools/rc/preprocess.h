// The resource compiler's front end: reads a .rc script and the headers it
// includes, runs the preprocessor (#include, #define with or without
// parameters, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma
// code_page, #error) and yields the script's tokens with macros expanded.
// Headers (any included file whose name does not end in .rc, .rc2 or .dlg)
// contribute only their directives, as the Windows resource compiler reads
// them, so C declarations in them are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qrc {

enum class TokKind { Ident, Number, String, Punct, End };

// One piece of a narrow string literal: a source character (a code point)
// or a byte written as an escape (\x80, \201).
struct StrUnit {
    uint32_t value;
    bool isByte;
};

struct Token {
    TokKind kind = TokKind::End;
    std::string text;          // identifier, punctuator, number spelling
    uint32_t value = 0;        // numbers
    bool isLong = false;       // numbers with an L suffix
    bool wide = false;         // strings of 16-bit units (the long mark before the quote)
    std::vector<StrUnit> str;  // string contents, escapes decoded
    // Where the token came from, for messages and for file names written
    // without quotes (the parser re-reads the source line).
    std::shared_ptr<const std::string> line;
    std::string file;
    int lineNo = 0;
    size_t column = 0;
    int lineId = 0;  // unique per source line read
    bool fromMacro = false;
};

struct Macro {
    bool functionLike = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

class Preprocessor {
public:
    Preprocessor(std::vector<std::string> includeDirs, std::string platformIncludeDir);
    void Define(const std::string& name, const std::string& value);
    // Reads a header for its definitions only (the implicit winuser.h).
    bool ReadHeader(const std::string& path);
    // Reads the script; false after printing an error.
    bool Run(const std::string& script);
    const std::vector<Token>& Tokens() const { return m_out; }
    // Expands the macros of a token list (used by #if and by the parser).
    std::vector<Token> Expand(const std::vector<Token>& in, std::set<std::string> disabled = {}) const;
    bool IsDefined(const std::string& name) const { return m_macros.count(name) > 0; }
    // Files read, for dependency lists.
    const std::vector<std::string>& Files() const { return m_files; }

private:
    bool ReadFile(const std::string& path, bool headerMode, int depth);
    bool Directive(const std::string& text, const std::string& file, int lineNo, const std::string& dir,
                   bool headerMode, int depth, std::vector<int>& conds);
    bool Active(const std::vector<int>& conds) const;
    bool EvalCondition(const std::vector<Token>& toks, const std::string& file, int lineNo, bool headerMode,
                       bool* result);
    std::string FindInclude(const std::string& name, bool angled, const std::string& dir) const;

    std::vector<std::string> m_includeDirs;
    std::string m_platformInclude;
    std::map<std::string, Macro> m_macros;
    std::vector<Token> m_out;
    std::vector<std::string> m_files;
    int m_nextLineId = 1;
};

// Splits one logical line into tokens. False (with *error set) on a bad
// token such as an unterminated string.
bool Tokenize(const std::shared_ptr<const std::string>& line, const std::string& file, int lineNo, int lineId,
              std::vector<Token>* out, std::string* error);

// UTF-8 text of a UTF-16 string, for messages.
std::string Narrow(const std::u16string& s);

}  // namespace qrc
