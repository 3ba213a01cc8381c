#ifndef TARVO_SRC_PARSE_PARSE_H
#define TARVO_SRC_PARSE_PARSE_H

namespace tarvo {

struct AST;

// Parses a NUL-terminated POSIX extended regular expression into a syntax
// tree whose nodes live on the calling thread's AST::flist. Either returns
// the root or, on a lexical or syntax error, prints the message and ends the
// compile (fail_compile: exit status 1, or compile_error inside a capture).
// Reentrant: all parser state lives in the call.
const AST *parse(const char *pattern);

} // namespace tarvo

#endif // TARVO_SRC_PARSE_PARSE_H
