// The resource compiler's preprocessor and tokenizer (see preprocess.h).
#include "preprocess.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "expression.h"

namespace qrc {

namespace {

// The letter, in either case, that marks a string of 16-bit units when it
// stands before the opening quote, and a long number as a suffix.
constexpr char kLongMark = 0x4C;
// Adding 'a' - 'A' (32) turns the upper-case code into the lower-case one, 0x4C into 0x6C, so both
// cases match.
bool IsLongMark(char c) { return c == kLongMark || c == kLongMark + ('a' - 'A'); }
// The letter, in either case, of an unsigned number's suffix.
constexpr char kUnsignedMark = 0x55;
bool IsUnsignedMark(char c) { return c == kUnsignedMark || c == kUnsignedMark + ('a' - 'A'); }

// ASCII letters and the underscore, whatever the locale. The parameter is unsigned so that bytes
// of a multi-byte character arrive as 0x80 and up and fail the ranges; Tokenize then treats such a
// byte outside a string as punctuation.
bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// "res/app.rc" gives "res" and "app.rc" gives ".". "/app.rc" gives an empty string, which still
// works in FindInclude because a "/" is put between directory and name.
std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// True for regular files only, so a directory that bears the name of an include does not stop the
// search in FindInclude.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Changes ASCII capitals and leaves other bytes alone, so UTF-8 in a path survives.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Tells by the suffix, in either case, whether an included file is read for its resources or, as a
// header, for its directives alone. "App.RC2" counts as a script, "resource.h" does not.
bool IsScriptFile(const std::string& path) {
    std::string l = Lower(path);
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        // The length test comes first because l.size() - s.size() is unsigned and would wrap for a
        // path shorter than the suffix.
        return l.size() >= s.size() && l.compare(l.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".rc") || ends(".rc2") || ends(".dlg");
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes decode as
// U+FFFD, one per byte.
uint32_t DecodeUtf8(const std::string& s, size_t* i) {
    // The caller must pass *i below s.size(). Every path moves *i on by at least one, which the
    // loops in Tokenize rely on to end.
    unsigned char b = static_cast<unsigned char>(s[*i]);
    if (b < 0x80) {
        ++*i;
        return b;
    }
    // Length from the lead byte. Continuation bytes (0x80 to 0xBF) and 0xC0 and 0xC1, which could
    // only start overlong forms, give 0 and so are malformed.
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    // Also catches a sequence cut off by the end of the string, so the loop below can index s[*i +
    // k] without a check.
    if (len == 0 || *i + len > s.size()) {
        ++*i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte; each continuation byte then adds six. For C3 A9:
    // 0xC3 & 0x1F is 3, 3 << 6 is 192, and 0x29 makes it 0xE9.
    uint32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[*i + k]);
        if ((t & 0xC0) != 0x80) {
            // Steps over the lead byte alone: the byte that broke the sequence may itself start a
            // valid character and is decoded on the next call.
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    *i += len;
    return cp;
}

// Removes comments from one logical line; *inBlock carries a /* comment
// into the next line. Strings are kept intact.
std::string StripComments(const std::string& line, bool* inBlock) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (*inBlock) {
            if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
                *inBlock = false;
                ++i;
                out.push_back(' ');
            }
            continue;
        }
        if (inString) {
            out.push_back(c);
            // Copies the backslash and the character after it together, so that \" does not end
            // the string and a // later in it, as in a URL, is not taken for a comment.
            if (c == '\\' && i + 1 < line.size()) {
                out.push_back(line[++i]);
            } else if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    out.push_back(line[++i]);  // "" inside a string
                } else {
                    // The string state is local to the call: unlike a block comment, a string does
                    // not carry over into the next logical line.
                    inString = false;
                }
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            out.push_back(c);
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            *inBlock = true;
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Value of a hex digit in either case, or -1 for any other character, which the callers use as the
// end of the digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Writes one, two or three bytes by the size of the unit. 0x00E9 falls in the middle range: 0xC0 |
// 3 and 0x80 | 0x29 give C3 A9.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Splits one logical line into tokens and appends them to *out. On failure it sets *error and
// returns false, but the tokens found before the bad spot stay in *out, so a caller that goes on
// regardless must expect a partial list. Each token shares ownership of the line, and its column
// is an index into that text.
bool Tokenize(const std::shared_ptr<const std::string>& linePtr, const std::string& file, int lineNo, int lineId,
              std::vector<Token>* out, std::string* error) {
    const std::string& s = *linePtr;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        Token t;
        t.line = linePtr;
        t.file = file;
        t.lineNo = lineNo;
        t.lineId = lineId;
        t.column = i;
        // This has to be tested before identifiers, since the mark is a letter and would otherwise
        // become a name followed by a narrow string. A mark without a quote right after it is
        // still an ordinary identifier.
        bool wideString = IsLongMark(c) && i + 1 < s.size() && s[i + 1] == '"';
        if (c == '"' || wideString) {
            t.kind = TokKind::String;
            t.wide = wideString;
            i += wideString ? 2 : 1;
            bool closed = false;
            while (i < s.size()) {
                char d = s[i];
                if (d == '"') {
                    // A doubled quote stands for one quote and the string goes on: "a""b" holds a,
                    // ", b.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        t.str.push_back({'"', false});
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // A backslash that is the last character of the line does not enter here; it is
                // taken as a plain character and the string then ends as unterminated.
                if (d == '\\' && i + 1 < s.size()) {
                    char e = s[i + 1];
                    i += 2;
                    switch (e) {
                    case 'n': t.str.push_back({'\n', false}); break;
                    case 't': t.str.push_back({'\t', false}); break;
                    case 'r': t.str.push_back({'\r', false}); break;
                    case 'a': t.str.push_back({'\a', false}); break;
                    case 'b': t.str.push_back({'\b', false}); break;
                    case 'f': t.str.push_back({'\f', false}); break;
                    case 'v': t.str.push_back({'\v', false}); break;
                    case 'x':
                    case 'X': {
                        uint32_t v = 0;
                        // The digit limit decides where the escape ends: narrow "\x41F" is the
                        // byte 0x41 followed by the letter F, while the wide form is the single
                        // unit 0x41F.
                        int n = 0, maxDigits = t.wide ? 4 : 2;
                        while (n < maxDigits && i < s.size() && HexDigit(s[i]) >= 0) {
                            v = v * 16 + HexDigit(s[i]);
                            ++i;
                            ++n;
                        }
                        // A narrow \x escape is a byte; a wide one a UTF-16 unit.
                        t.str.push_back({v, !t.wide});
                        break;
                    }
                    default:
                        // Octal takes up to three digits including the one already read: \101 is
                        // 1*64 + 0*8 + 1 = 65, and in \1018 the 8 is a character of its own.
                        if (e >= '0' && e <= '7') {
                            uint32_t v = e - '0';
                            int n = 1;
                            while (n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') {
                                v = v * 8 + (s[i] - '0');
                                ++i;
                                ++n;
                            }
                            t.str.push_back({v, !t.wide});
                        } else {
                            // \\ \" \' \? and anything else: the character itself.
                            size_t j = i - 1;
                            // i is already past the escaped character, so decoding starts again
                            // from i - 1. Going through DecodeUtf8 keeps a multi-byte character
                            // after the backslash whole.
                            t.str.push_back({DecodeUtf8(s, &j), false});
                            i = j;
                        }
                    }
                    continue;
                }
                // Ordinary text is stored as code points with the flag false; the flag is true
                // just for numeric escapes in narrow strings, whose value is a byte and not a
                // character.
                t.str.push_back({DecodeUtf8(s, &i), false});
            }
            if (!closed) {
                *error = "unterminated string";
                return false;
            }
            out->push_back(std::move(t));
            continue;
        }
        if (IsIdentStart(c)) {
            size_t j = i;
            while (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j]))) ++j;
            t.kind = TokKind::Ident;
            t.text = s.substr(i, j - i);
            i = j;
            out->push_back(std::move(t));
            continue;
        }
        if (c >= '0' && c <= '9') {
            size_t j = i;
            uint64_t v = 0;
            // The prefix picks the base: 0x10 is 16, 010 is 8, 10 is 10. A lone 0 goes through the
            // octal branch and gives 0.
            if (c == '0' && j + 1 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X')) {
                j += 2;
                while (j < s.size() && HexDigit(s[j]) >= 0) v = v * 16 + HexDigit(s[j++]);
            } else if (c == '0') {
                while (j < s.size() && s[j] >= '0' && s[j] <= '7') v = v * 8 + (s[j++] - '0');
            } else {
                while (j < s.size() && s[j] >= '0' && s[j] <= '9') v = v * 10 + (s[j++] - '0');
            }
            // Takes suffix letters in any order and number. Of these only the long mark is
            // recorded; the unsigned one is accepted and dropped. They must be consumed before the
            // next test, which would reject them as letters.
            while (j < s.size() && (IsLongMark(s[j]) || IsUnsignedMark(s[j]))) {
                if (IsLongMark(s[j])) t.isLong = true;
                ++j;
            }
            // A number must not run into a name or a digit outside its base. 10px fails with
            // '10p', and 08 fails because the octal loop stops at the 8.
            if (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j]))) {
                *error = "bad number '" + s.substr(i, j + 1 - i) + "'";
                return false;
            }
            t.kind = TokKind::Number;
            t.text = s.substr(i, j - i);
            // Digits gather in 64 bits but the token keeps the low 32, so 0xFFFFFFFF is held
            // exactly and 0x100000001 becomes 1.
            t.value = static_cast<uint32_t>(v);
            i = j;
            out->push_back(std::move(t));
            continue;
        }
        if (c == '\'') {
            // A character constant, for #if.
            size_t j = i + 1;
            // Decoding moves j to where the closing quote must be, so exactly one character is
            // allowed: 'A' gives 65, while '' and 'AB' are errors.
            uint32_t v = j < s.size() ? DecodeUtf8(s, &j) : 0;
            if (j >= s.size() || s[j] != '\'') {
                *error = "bad character constant";
                return false;
            }
            t.kind = TokKind::Number;
            t.text = s.substr(i, j + 1 - i);
            t.value = v;
            i = j + 1;
            out->push_back(std::move(t));
            continue;
        }
        static const char* twoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "##"};
        t.kind = TokKind::Punct;
        t.text = std::string(1, static_cast<char>(c));
        for (const char* op : twoChar) {
            // compare() shortens the range at the end of the string, so a last single character is
            // simply unequal. The pairs are tried before the one-character form is settled, which
            // makes a<=b three tokens and not four.
            if (s.compare(i, 2, op) == 0) {
                t.text = op;
                break;
            }
        }
        i += t.text.size();
        out->push_back(std::move(t));
    }
    return true;
}

Preprocessor::Preprocessor(std::vector<std::string> includeDirs, std::string platformIncludeDir)
    : m_includeDirs(std::move(includeDirs)), m_platformInclude(std::move(platformIncludeDir)) {
    // These go in before any file is read, so #ifdef tests in headers and scripts see them. A
    // later #define of the same name replaces the value and #undef removes it.
    Define("RC_INVOKED", "1");
    Define("_WIN32", "1");
    Define("_WIN64", "1");
    // What winres.h and winnt.h give a resource script.
    Define("IDC_STATIC", "(-1)");
    Define("LANG_NEUTRAL", "0x00");
    Define("LANG_ENGLISH", "0x09");
    Define("LANG_JAPANESE", "0x11");
    Define("SUBLANG_NEUTRAL", "0x00");
    Define("SUBLANG_DEFAULT", "0x01");
    Define("SUBLANG_SYS_DEFAULT", "0x02");
    Define("SUBLANG_ENGLISH_US", "0x01");
    Define("SUBLANG_ENGLISH_UK", "0x02");
    Define("SUBLANG_JAPANESE_JAPAN", "0x01");
}

// Makes an object-like macro from text, replacing one of the same name. The value goes through the
// tokenizer, so "(-1)" is stored as four tokens. Their placeholder position does not reach the
// output, because Expand gives body tokens the position of the use.
void Preprocessor::Define(const std::string& name, const std::string& value) {
    Macro m;
    auto line = std::make_shared<const std::string>(value);
    std::string error;
    Tokenize(line, "<command line>", 0, 0, &m.body, &error);
    m_macros[name] = std::move(m);
}

// Header mode keeps macros and adds no tokens of the header's own. It must come before Run for the
// script to see those macros.
bool Preprocessor::ReadHeader(const std::string& path) { return ReadFile(path, true, 0); }

// Reads the script with the macros defined so far and closes the token list with an End token.
// That token takes the file and line of the last real token, so an error at the end of input
// points to a useful place. No End token is added when reading fails.
bool Preprocessor::Run(const std::string& script) {
    if (!ReadFile(script, false, 0)) return false;
    Token end;
    end.kind = TokKind::End;
    end.file = m_out.empty() ? script : m_out.back().file;
    end.lineNo = m_out.empty() ? 0 : m_out.back().lineNo;
    m_out.push_back(end);
    return true;
}

// One entry per open conditional, outermost first: 1 is a branch being read, 0 one not taken yet,
// 2 one after the taken branch, 3 a conditional inside a skipped part. Lines count only if all
// entries are 1; with no open conditional they count.
bool Preprocessor::Active(const std::vector<int>& conds) const {
    for (int c : conds)
        if (c != 1) return false;
    return true;
}

// Returns the first match, or an empty string if there is none. The order is the including file's
// directory (quoted names only), the include directories as given, then the platform's; a
// project's header thus wins over a platform one of the same name. An absolute path is not
// searched for.
std::string Preprocessor::FindInclude(const std::string& name, bool angled, const std::string& dir) const {
    if (!name.empty() && name[0] == '/') return Exists(name) ? name : "";
    std::vector<std::string> dirs;
    if (!angled) dirs.push_back(dir);
    dirs.insert(dirs.end(), m_includeDirs.begin(), m_includeDirs.end());
    if (!m_platformInclude.empty()) dirs.push_back(m_platformInclude);
    std::string fixed = name;
    // Scripts often write paths with backslashes: "res\app.ico" is looked up as "res/app.ico".
    for (char& c : fixed)
        if (c == '\\') c = '/';
    for (const auto& d : dirs) {
        std::string candidate = d + "/" + fixed;
        if (Exists(candidate)) return candidate;
    }
    return "";
}

// Replaces macros in one list of tokens, recursively. The set is passed by value, and each level
// adds the name it is replacing, so recursion ends: with A defined as A + 1, the inner A is left
// as a plain name. Names that are not macros pass through unchanged.
std::vector<Token> Preprocessor::Expand(const std::vector<Token>& in, std::set<std::string> disabled) const {
    std::vector<Token> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        auto it = t.kind == TokKind::Ident ? m_macros.find(t.text) : m_macros.end();
        if (it == m_macros.end() || disabled.count(t.text)) {
            out.push_back(t);
            continue;
        }
        const Macro& m = it->second;
        std::vector<Token> body;
        if (m.functionLike) {
            // A function-like macro used without a parenthesis is left as a plain name.
            if (i + 1 >= in.size() || in[i + 1].kind != TokKind::Punct || in[i + 1].text != "(") {
                out.push_back(t);
                continue;
            }
            // Arguments, split at top-level commas.
            std::vector<std::vector<Token>> args(1);
            size_t j = i + 2;
            int depth = 0;
            // Finds the matching ')' by depth. In F(a,(b,c)) the second comma is at depth 1, so
            // there are two arguments: a and (b,c). Inner parentheses are kept as part of the
            // argument.
            for (; j < in.size(); ++j) {
                const Token& a = in[j];
                if (a.kind == TokKind::Punct && a.text == "(") ++depth;
                if (a.kind == TokKind::Punct && a.text == ")") {
                    if (depth == 0) break;
                    --depth;
                }
                if (a.kind == TokKind::Punct && a.text == "," && depth == 0) {
                    args.emplace_back();
                    continue;
                }
                args.back().push_back(a);
            }
            // No closing parenthesis in this list. The name is kept and scanning goes on with the
            // token after it. Since ReadFile expands line by line, a call has to close on the
            // logical line where it starts.
            if (j >= in.size()) {
                out.push_back(t);
                continue;
            }
            if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
            for (const Token& b : m.body) {
                size_t k = 0;
                for (; k < m.params.size(); ++k)
                    if (b.kind == TokKind::Ident && b.text == m.params[k]) break;
                // With ID(x) defined as (x+1), ID(2) puts 2 in place of x and gives ( 2 + 1 ). A
                // parameter for which no argument was given stays in the body under its own name;
                // surplus arguments are dropped.
                if (k < m.params.size() && k < args.size()) {
                    std::vector<Token> expanded = Expand(args[k], disabled);
                    body.insert(body.end(), expanded.begin(), expanded.end());
                } else {
                    body.push_back(b);
                }
            }
            // i moves to the closing parenthesis and the loop's own step goes past it, so the
            // arguments are not output a second time.
            i = j;
        } else {
            body = m.body;
        }
        std::set<std::string> inner = disabled;
        inner.insert(t.text);
        for (Token& b : Expand(body, inner)) {
            // Result tokens take the place of the use, not of the #define, so errors point into
            // the script and a macro's tokens belong to the line that used it. line and column
            // must change together, as the column is an index into that line.
            b.file = t.file;
            b.lineNo = t.lineNo;
            b.line = t.line;
            b.lineId = t.lineId;
            b.column = t.column;
            b.fromMacro = true;
            out.push_back(std::move(b));
        }
    }
    return out;
}

// Evaluates an #if or #elif. False means an error was already printed; *result is set only when it
// returns true. Header mode does not fail: what cannot be read counts as false.
bool Preprocessor::EvalCondition(const std::vector<Token>& toks, const std::string& file, int lineNo, bool headerMode,
                                 bool* result) {
    // `defined X` and `defined(X)` first, before the names are expanded.
    std::vector<Token> replaced;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind == TokKind::Ident && toks[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < toks.size() && toks[j].kind == TokKind::Punct && toks[j].text == "(";
            if (paren) ++j;
            if (j >= toks.size() || toks[j].kind != TokKind::Ident) {
                if (headerMode) {
                    *result = false;
                    return true;
                }
                fprintf(stderr, "%s:%d: error: name expected after 'defined'\n", file.c_str(), lineNo);
                return false;
            }
            Token n = toks[j];
            n.kind = TokKind::Number;
            // Expanding first would lose the name: with FOO defined as 0, defined(FOO) would turn
            // into defined(0) and be rejected. Replaced here, it becomes the number 1.
            n.value = m_macros.count(toks[j].text) ? 1 : 0;
            n.text = n.value ? "1" : "0";
            replaced.push_back(n);
            i = j + (paren ? 1 : 0);
            continue;
        }
        replaced.push_back(toks[i]);
    }
    std::vector<Token> expanded = Expand(replaced);
    size_t pos = 0;
    int64_t v = 0;
    std::string error;
    ExprOptions options;
    options.undefinedIsZero = true;
    // Leftover tokens make the condition bad too, otherwise "1 2" would pass as 1.
    if (!EvalExpr(expanded, &pos, options, &v, &error) || pos != expanded.size()) {
        if (headerMode) {
            // A header's condition this compiler cannot read is taken as
            // false: the declarations behind it are C, not resources.
            *result = false;
            return true;
        }
        fprintf(stderr, "%s:%d: error: bad #if expression%s%s\n", file.c_str(), lineNo, error.empty() ? "" : ": ",
                error.c_str());
        return false;
    }
    *result = v != 0;
    return true;
}

// Handles one directive line, already joined and free of comments; text must contain a '#'.
// Returns false after printing an error, which stops the whole run. In header mode most malformed
// directives are ignored instead, but unbalanced conditionals still fail.
bool Preprocessor::Directive(const std::string& text, const std::string& file, int lineNo, const std::string& dir,
                             bool headerMode, int depth, std::vector<int>& conds) {
    size_t i = text.find('#') + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && IsIdentChar(static_cast<unsigned char>(text[j]))) ++j;
    std::string name = text.substr(i, j - i);
    // rest starts right after the directive name with its blanks kept.
    std::string rest = j < text.size() ? text.substr(j) : "";
    auto fail = [&](const std::string& msg) {
        fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), lineNo, msg.c_str());
        return false;
    };
    // Tokenizes the rest of the line under a fresh line id. In header mode a failure is ignored
    // and the caller works with the tokens found up to that point.
    auto tokens = [&](std::vector<Token>* out) {
        std::string error;
        auto line = std::make_shared<const std::string>(rest);
        if (!Tokenize(line, file, lineNo, m_nextLineId++, out, &error)) {
            if (headerMode) return true;
            return fail(error);
        }
        return true;
    };

    // Conditionals are followed even inside skipped parts.
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // The condition is not evaluated in a skipped part, where it may be meaningless. An entry
        // is still pushed so that its #endif pops this one and not the outer conditional; 3 is
        // left alone by #elif and #else.
        if (!Active(conds)) {
            conds.push_back(3);
            return true;
        }
        bool taken = false;
        if (name == "if") {
            std::vector<Token> toks;
            if (!tokens(&toks)) return false;
            if (!EvalCondition(toks, file, lineNo, headerMode, &taken)) return false;
        } else {
            std::vector<Token> toks;
            if (!tokens(&toks)) return false;
            if (toks.empty() || toks[0].kind != TokKind::Ident) {
                if (!headerMode) return fail("name expected after #" + name);
            } else {
                taken = m_macros.count(toks[0].text) > 0;
            }
            if (name == "ifndef") taken = !taken;
        }
        conds.push_back(taken ? 1 : 0);
        return true;
    }
    if (name == "elif") {
        if (conds.empty()) return fail("#elif without #if");
        int& top = conds.back();
        // For #if 0, #elif 1, #else the entry goes 0, 1, 2, so one branch at most is read. Once a
        // branch was taken, later #elif conditions are not evaluated.
        if (top == 1) {
            top = 2;
        } else if (top == 0) {
            std::vector<Token> toks;
            if (!tokens(&toks)) return false;
            bool taken = false;
            if (!EvalCondition(toks, file, lineNo, headerMode, &taken)) return false;
            top = taken ? 1 : 0;
        }
        return true;
    }
    if (name == "else") {
        if (conds.empty()) return fail("#else without #if");
        int& top = conds.back();
        top = top == 0 ? 1 : top == 1 ? 2 : top;
        return true;
    }
    if (name == "endif") {
        if (conds.empty()) return fail("#endif without #if");
        conds.pop_back();
        return true;
    }
    // The conditionals above must be handled before this line, or a skipped part would never find
    // its end. From here on, directives act only in parts being read.
    if (!Active(conds)) return true;

    if (name == "define") {
        size_t k = 0;
        while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t')) ++k;
        size_t n = k;
        while (n < rest.size() && IsIdentChar(static_cast<unsigned char>(rest[n]))) ++n;
        if (n == k) return headerMode ? true : fail("macro name expected");
        std::string macroName = rest.substr(k, n - k);
        Macro m;
        size_t bodyStart = n;
        // The parenthesis has to touch the name: A(x) takes a parameter, while in "A (1)" the
        // blank makes (1) the body of an object-like macro.
        if (n < rest.size() && rest[n] == '(') {
            m.functionLike = true;
            size_t close = rest.find(')', n);
            if (close == std::string::npos) return headerMode ? true : fail("')' expected in macro parameters");
            std::string params = rest.substr(n + 1, close - n - 1);
            std::stringstream ss(params);
            std::string p;
            while (std::getline(ss, p, ',')) {
                size_t a = p.find_first_not_of(" \t"), b = p.find_last_not_of(" \t");
                // Names are trimmed and empty ones dropped, so F() has no parameters yet is still
                // function-like.
                if (a != std::string::npos) m.params.push_back(p.substr(a, b - a + 1));
            }
            bodyStart = close + 1;
        }
        std::string error;
        auto line = std::make_shared<const std::string>(rest.substr(bodyStart));
        if (!Tokenize(line, file, lineNo, m_nextLineId++, &m.body, &error)) {
            if (!headerMode) return fail(error);
            // Drops the tokens read before the error. The macro itself is still defined, so #ifdef
            // works for a header macro whose body is not readable here.
            m.body.clear();
        }
        m_macros[macroName] = std::move(m);
        return true;
    }
    if (name == "undef") {
        std::vector<Token> toks;
        if (!tokens(&toks)) return false;
        if (!toks.empty() && toks[0].kind == TokKind::Ident) m_macros.erase(toks[0].text);
        return true;
    }
    if (name == "include") {
        size_t k = rest.find_first_of("\"<");
        if (k == std::string::npos) return headerMode ? true : fail("file name expected after #include");
        // The opening character decides both the closing one and whether the including file's own
        // directory is searched.
        bool angled = rest[k] == '<';
        size_t close = rest.find(angled ? '>' : '"', k + 1);
        if (close == std::string::npos) return headerMode ? true : fail("unterminated #include file name");
        std::string target = rest.substr(k + 1, close - k - 1);
        std::string found = FindInclude(target, angled, dir);
        if (found.empty()) {
            // System headers (<windows.h>, <winres.h>, <cstddef>) that are not
            // on the include path are taken as read: their constants are
            // built in or come from the platform's headers.
            if (angled || headerMode) return true;
            return fail("cannot find include file '" + target + "'");
        }
        // Stops a file that includes itself without a guard, which would otherwise recurse until
        // the stack runs out.
        if (depth > 32) return fail("#include nested too deeply");
        // The mode follows from the included file's suffix and not from the file that includes it:
        // a script's "resource.h" gives macros, its "dialogs.dlg" gives tokens. A failure in the
        // included file is passed up to the first caller.
        return ReadFile(found, !IsScriptFile(found), depth + 1);
    }
    if (name == "pragma") {
        std::vector<Token> toks;
        if (!tokens(&toks)) return false;
        if (!toks.empty() && toks[0].kind == TokKind::Ident && toks[0].text == "code_page" && !headerMode) {
            // Scripts are read as UTF-8; only that code page is accepted.
            if (toks.size() >= 3 && toks[2].kind == TokKind::Number && toks[2].value == 65001) return true;
            if (toks.size() >= 3 && toks[2].kind == TokKind::Ident && toks[2].text == "DEFAULT") return true;
            return fail("only #pragma code_page(65001) is supported: scripts are UTF-8");
        }
        return true;
    }
    if (name == "error") {
        if (headerMode) return true;
        return fail("#error" + rest);
    }
    // Accepted without effect, like a '#' alone on its line.
    if (name == "line" || name == "warning" || name == "ident" || name.empty()) return true;
    if (headerMode) return true;
    return fail("unknown directive #" + name);
}

// Reads one file: joins continued lines, strips comments, passes directives on, and in script mode
// adds the expanded tokens of other lines to m_out. An #include comes back here through Directive,
// so an included file's tokens land at the point of the #include. Conditionals and comment state
// are local, so each file starts with neither open.
bool Preprocessor::ReadFile(const std::string& path, bool headerMode, int depth) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: error: cannot open\n", path.c_str());
        return false;
    }
    char real[PATH_MAX];
    // The resolved path makes different spellings of one file, such as "a.h" and "x/../a.h", count
    // as the same. The path as given is used if it cannot be resolved.
    std::string canonical = realpath(path.c_str(), real) ? real : path;
    static std::set<std::string> onceFiles;
    if (onceFiles.count(canonical)) return true;
    m_files.push_back(canonical);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // A byte order mark left in place would stand before a '#' on the first line and keep it from
    // being seen as a directive.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
        fprintf(stderr, "%s: error: UTF-16 scripts are not supported; save it as UTF-8\n", path.c_str());
        return false;
    }
    std::string dir = DirOf(path);
    std::vector<int> conds;
    bool inBlock = false;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        // One logical line: physical lines joined where they end in '\'.
        std::string logical;
        int firstLine = lineNo + 1;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string phys = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? text.size() : nl + 1;
            ++lineNo;
            // The file is read in binary, so CR LF endings keep their CR. It has to go first or a
            // '\' before it would not be seen as the last character.
            if (!phys.empty() && phys.back() == '\r') phys.pop_back();
            if (!phys.empty() && phys.back() == '\\') {
                phys.pop_back();
                logical += phys;
                continue;
            }
            logical += phys;
            break;
        }
        bool wasInBlock = inBlock;
        // Runs for every line, also in headers and skipped parts, because a block comment opened
        // there can hide directives further down.
        std::string code = StripComments(logical, &inBlock);
        size_t first = code.find_first_not_of(" \t");
        if (first != std::string::npos && code[first] == '#' && !wasInBlock) {
            if (code.find("once", first) != std::string::npos && code.find("pragma", first) != std::string::npos &&
                code.find_first_not_of(" \t", code.find("once") + 4) == std::string::npos) {
                onceFiles.insert(canonical);
                continue;
            }
            if (!Directive(code, path, firstLine, dir, headerMode, depth, conds)) return false;
            continue;
        }
        // Skipped here are a header's C declarations, lines in inactive branches and lines with
        // nothing left after comments are removed.
        if (headerMode || !Active(conds) || first == std::string::npos) continue;
        // One copy of the line is shared by its tokens and lives as long as they do. It is the
        // text after comment removal, and token columns refer to that.
        auto line = std::make_shared<const std::string>(code);
        std::vector<Token> toks;
        std::string error;
        if (!Tokenize(line, path, firstLine, m_nextLineId++, &toks, &error)) {
            fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), firstLine, error.c_str());
            return false;
        }
        // Macros are expanded as each line is read, so a line sees the definitions in force at
        // that point, and a later #define or #undef does not change it.
        std::vector<Token> expanded = Expand(toks);
        m_out.insert(m_out.end(), expanded.begin(), expanded.end());
    }
    // The list belongs to this file, so a conditional must be closed in the file that opened it.
    if (!conds.empty()) {
        fprintf(stderr, "%s: error: #if without #endif\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace qrc
