// Integer expressions for the resource compiler: #if conditions and the
// numbers of resource statements (ids, coordinates, styles).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preprocess.h"

namespace qrc {

struct ExprOptions {
    // Stop before a top-level '|' (and '||', '&&'): styles are read term by
    // term so that "A | NOT B" clears B.
    bool stopAtBitOr = false;
    // #if: identifiers left after expansion count as 0.
    bool undefinedIsZero = false;
};

// Reads one expression at *pos. False with *error set on a syntax error or
// an undefined symbol.
bool EvalExpr(const std::vector<Token>& toks, size_t* pos, const ExprOptions& options, int64_t* value,
              std::string* error);

}  // namespace qrc
