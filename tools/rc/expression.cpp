// Integer expressions of the resource language and of #if: C operators and
// precedence, 64-bit intermediate values truncated to 32 bits by the caller,
// and the resource language's NOT (a complement; in a style it clears bits,
// which the parser handles itself).
#include "expression.h"

namespace qrc {

namespace {

// Evaluates an expression while parsing it, by recursive descent with one method for each level of
// precedence. A binary level reads its left operand from the next tighter level, then loops over
// its own operators, which makes them group from the left. The methods share the caller's cursor
// and error text, and a false result is passed straight up. Reading stops at the first token that
// cannot continue the expression, and the cursor is left there for the caller to judge.
class Eval {
public:
    Eval(const std::vector<Token>& t, size_t* pos, const ExprOptions& o, std::string* e)
        : toks(t), p(pos), opt(o), error(e) {}

    // Starting at Xor leaves "|", "||", "&&" and "?" unread at the top level: "1 ^ 2 | 4" gives 3
    // with the cursor on "|".
    bool Top(int64_t* v) { return opt.stopAtBitOr ? Xor(v) : Ternary(v); }

private:
    const std::vector<Token>& toks;
    size_t* p;
    const ExprOptions& opt;
    std::string* error;

    // Past the end a default token stands in, so the other methods can look at the current token
    // without a bounds check.
    const Token& Cur() const {
        static const Token end;
        return *p < toks.size() ? toks[*p] : end;
    }
    bool IsPunct(const char* s) const { return Cur().kind == TokKind::Punct && Cur().text == s; }
    bool Accept(const char* s) {
        if (!IsPunct(s)) return false;
        ++*p;
        return true;
    }
    // The first message is kept, so a later failure cannot hide the cause.
    bool Fail(const std::string& msg) {
        if (error->empty()) *error = msg;
        return false;
    }

    // The branches recurse into Ternary, so the operator groups from the right: "0 ? 1 : 0 ? 2 :
    // 3" reads "0 ? 2 : 3" as its last operand and gives 3. Both branches are read whichever is
    // picked, as their tokens have to be consumed.
    bool Ternary(int64_t* v) {
        if (!LogOr(v)) return false;
        if (!Accept("?")) return true;
        int64_t a, b;
        if (!Ternary(&a)) return false;
        if (!Accept(":")) return Fail("':' expected in conditional expression");
        if (!Ternary(&b)) return false;
        *v = *v ? a : b;
        return true;
    }
    bool LogOr(int64_t* v) {
        if (!LogAnd(v)) return false;
        while (Accept("||")) {
            // The right side is read before *v is looked at, so the cursor moves past it even when
            // the left side already decides the result.
            int64_t r;
            if (!LogAnd(&r)) return false;
            *v = (*v || r) ? 1 : 0;
        }
        return true;
    }
    bool LogAnd(int64_t* v) {
        if (!BitOr(v)) return false;
        while (Accept("&&")) {
            int64_t r;
            if (!BitOr(&r)) return false;
            *v = (*v && r) ? 1 : 0;
        }
        return true;
    }
    bool BitOr(int64_t* v) {
        if (!Xor(v)) return false;
        while (Accept("|")) {
            int64_t r;
            if (!Xor(&r)) return false;
            *v |= r;
        }
        return true;
    }
    bool Xor(int64_t* v) {
        if (!BitAnd(v)) return false;
        while (Accept("^")) {
            int64_t r;
            if (!BitAnd(&r)) return false;
            *v ^= r;
        }
        return true;
    }
    bool BitAnd(int64_t* v) {
        if (!Equality(v)) return false;
        while (Accept("&")) {
            int64_t r;
            if (!Equality(&r)) return false;
            *v &= r;
        }
        return true;
    }
    // A comparison yields 0 or 1 and becomes the left operand of the next: "2 == 2 == 1" is 1 ==
    // 1, so 1.
    bool Equality(int64_t* v) {
        if (!Relational(v)) return false;
        while (true) {
            bool eq = IsPunct("=="), ne = IsPunct("!=");
            if (!eq && !ne) return true;
            ++*p;
            int64_t r;
            if (!Relational(&r)) return false;
            *v = eq ? (*v == r) : (*v != r);
        }
    }
    // Works from the left like the other levels: "3 > 2 > 1" becomes 1 > 1, which is 0.
    bool Relational(int64_t* v) {
        if (!Shift(v)) return false;
        while (true) {
            std::string op = Cur().kind == TokKind::Punct ? Cur().text : "";
            if (op != "<" && op != ">" && op != "<=" && op != ">=") return true;
            ++*p;
            int64_t r;
            if (!Shift(&r)) return false;
            *v = op == "<" ? *v < r : op == ">" ? *v > r : op == "<=" ? *v <= r : *v >= r;
        }
    }
    bool Shift(int64_t* v) {
        if (!Additive(v)) return false;
        while (true) {
            bool left = IsPunct("<<"), right = IsPunct(">>");
            if (!left && !right) return true;
            ++*p;
            int64_t r;
            if (!Additive(&r)) return false;
            // C++ leaves a shift of a 64-bit value undefined outside 0..63. The left shift below
            // goes through an unsigned type so that bits may move into or past the sign.
            if (r < 0 || r > 63) return Fail("shift count out of range");
            *v = left ? static_cast<int64_t>(static_cast<uint64_t>(*v) << r) : *v >> r;
        }
    }
    // The loop, not recursion, gives the left grouping: "10 - 3 - 2" goes from 10 to 7 to 5.
    bool Additive(int64_t* v) {
        if (!Multiplicative(v)) return false;
        while (true) {
            bool plus = IsPunct("+"), minus = IsPunct("-");
            if (!plus && !minus) return true;
            ++*p;
            int64_t r;
            if (!Multiplicative(&r)) return false;
            *v = plus ? *v + r : *v - r;
        }
    }
    bool Multiplicative(int64_t* v) {
        if (!Unary(v)) return false;
        while (true) {
            std::string op = Cur().kind == TokKind::Punct ? Cur().text : "";
            if (op != "*" && op != "/" && op != "%") return true;
            ++*p;
            int64_t r;
            if (!Unary(&r)) return false;
            // Covers "/" and "%" alike, since a zero divisor is undefined for both.
            if (op != "*" && r == 0) return Fail("division by zero");
            *v = op == "*" ? *v * r : op == "/" ? *v / r : *v % r;
        }
    }
    // Each prefix operator recurses into Unary, so they stack and apply from the inside out: "-~1"
    // is ~1 = -2, then 2.
    bool Unary(int64_t* v) {
        if (Accept("-")) {
            if (!Unary(v)) return false;
            *v = -*v;
            return true;
        }
        if (Accept("+")) return Unary(v);
        if (Accept("~")) {
            if (!Unary(v)) return false;
            *v = ~*v;
            return true;
        }
        if (Accept("!")) {
            if (!Unary(v)) return false;
            *v = !*v;
            return true;
        }
        // Has to come before Primary, which would take NOT for an ordinary identifier and report
        // it as undefined or count it as 0.
        if (Cur().kind == TokKind::Ident && Cur().text == "NOT") {
            ++*p;
            if (!Unary(v)) return false;
            *v = ~*v;
            return true;
        }
        return Primary(v);
    }
    bool Primary(int64_t* v) {
        const Token& t = Cur();
        if (t.kind == TokKind::Number) {
            *v = t.value;
            ++*p;
            return true;
        }
        if (Accept("(")) {
            int64_t inner;
            // Parentheses restart at the loosest level even under stopAtBitOr, so a style term
            // such as "(1 | 2)" is read whole, as 3.
            if (!Ternary(&inner)) return false;
            if (!Accept(")")) return Fail("')' expected");
            *v = inner;
            return true;
        }
        if (t.kind == TokKind::Ident) {
            if (opt.undefinedIsZero) {
                ++*p;
                *v = 0;
                // A function-like macro that was not defined: skip its arguments.
                if (IsPunct("(")) {
                    // The depth keeps nested parentheses together: for "F(a, (b))" it runs 1, 2,
                    // 1, 0 and the cursor ends after the last ")". An unclosed list ends with the
                    // tokens.
                    int depth = 0;
                    do {
                        if (IsPunct("(")) ++depth;
                        if (IsPunct(")")) --depth;
                        ++*p;
                    } while (depth > 0 && Cur().kind != TokKind::End && *p < toks.size());
                }
                return true;
            }
            return Fail("undefined symbol '" + t.text + "'");
        }
        if (t.kind == TokKind::End || *p >= toks.size()) return Fail("number expected, found end of statement");
        return Fail("number expected, found '" + (t.kind == TokKind::String ? std::string("string") : t.text) + "'");
    }
};

}  // namespace

// Tokens after the expression are no error; the caller checks what *pos points at. *error should
// be empty on entry, because a message already there is kept. On failure *pos may have moved and
// *value is not to be used.
bool EvalExpr(const std::vector<Token>& toks, size_t* pos, const ExprOptions& options, int64_t* value,
              std::string* error) {
    Eval e(toks, pos, options, error);
    return e.Top(value);
}

}  // namespace qrc
