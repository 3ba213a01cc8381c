#ifndef TARVO_SRC_PARSE_PARSE_H
#define TARVO_SRC_PARSE_PARSE_H

namespace tarvo {

struct AST;

// Parses a NUL-terminated POSIX extended regular expression into a syntax
// tree whose nodes live on AST::flist. Either returns the root or, on a
// lexical or syntax error, prints the message on standard error and ends
// the process with exit status 1. Not reentrant: the parser keeps its state
// in globals.
const AST *parse(const char *pattern);

} // namespace tarvo

#endif // TARVO_SRC_PARSE_PARSE_H
