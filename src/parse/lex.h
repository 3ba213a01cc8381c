#ifndef TARVO_SRC_PARSE_LEX_H
#define TARVO_SRC_PARSE_LEX_H

#include <stdint.h>

namespace tarvo {

struct AST;

// Token codes. The end of the pattern is 0, and '(', ')', '*', '+', '?' and
// '|' are their own byte values; the grammar declares the others with these
// same numbers.
enum : int {
    COUNT = 258,   // counted repetition '{m}', '{m,}' or '{m,n}'
    ERROR = 259,   // a lexical error was reported
    REGEXP = 260   // a leaf of the syntax tree
};

// The value of a token, one 64-bit cell.
union lex_value_t {
    const AST *ast;  // REGEXP: the finished leaf node
    struct {
        uint32_t min;
        uint32_t max;  // AST::MANY when unbounded
    } bounds;          // COUNT
};

// Reads the next token of a NUL-terminated pattern, advances `cur` past it,
// stores its value in `value` and returns its code. Keeps no state of its
// own, so parses on different threads do not meet here.
//
// Literal bytes, '.' and bracket expressions come out as REGEXP with a leaf
// node (on AST::flist) built here. A lexical error prints its message through
// `note_error` and yields ERROR, which no grammar rule accepts. After the end
// token the cursor is past the terminating NUL and must not be passed to
// `lex` again.
int lex(const char *&cur, lex_value_t &value);

} // namespace tarvo

#endif // TARVO_SRC_PARSE_LEX_H
