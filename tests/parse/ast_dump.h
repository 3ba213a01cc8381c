#ifndef TARVO_TESTS_PARSE_AST_DUMP_H
#define TARVO_TESTS_PARSE_AST_DUMP_H

#include <stdio.h>
#include <string>

#include "src/parse/ast.h"

namespace tarvo {

// A one-line text form of a small syntax tree, in the notation
// ALT(ALT(STR a, STR b), STR c) or ITER(CAP(STR a), 0, 0xFFFFFFFF).
// Characters outside '!'..'~' print as \xNN; class members print as hex
// code points, "lo" or "lo-hi", after "CLS[" or, negated, "CLS^[".
// Recursive: for test trees of modest depth only.
inline std::string dump_chr(uint32_t c) {
    char buf[16];
    if (c >= 0x21 && c <= 0x7E) {
        snprintf(buf, sizeof(buf), "%c", static_cast<char>(c));
    } else {
        snprintf(buf, sizeof(buf), "\\x%02X", c);
    }
    return buf;
}

inline std::string dump_bound(uint32_t n) {
    return n == AST::MANY ? "0xFFFFFFFF" : std::to_string(n);
}

inline std::string dump(const AST *a) {
    if (!a) return "null";
    switch (a->type) {
    case AST::NIL:
        return "NIL";
    case AST::STR: {
        std::string s = "STR ";
        for (const ASTChar &c : *a->str.chars) s += dump_chr(c.chr);
        return a->str.icase ? s + "/i" : s;
    }
    case AST::CLS: {
        std::string s = a->cls.negated ? "CLS^[" : "CLS[";
        char buf[32];
        for (size_t i = 0; i < a->cls.ranges->size(); ++i) {
            const ASTRange &r = (*a->cls.ranges)[i];
            if (r.lower == r.upper) {
                snprintf(buf, sizeof(buf), "%s%02X", i ? " " : "", r.lower);
            } else {
                snprintf(buf, sizeof(buf), "%s%02X-%02X", i ? " " : "", r.lower, r.upper);
            }
            s += buf;
        }
        return s + "]";
    }
    case AST::DOT:
        return "DOT";
    case AST::DEFAULT:
        return "DEFAULT";
    case AST::ALT:
        return "ALT(" + dump(a->alt.ast1) + ", " + dump(a->alt.ast2) + ")";
    case AST::CAT:
        return "CAT(" + dump(a->cat.ast1) + ", " + dump(a->cat.ast2) + ")";
    case AST::ITER:
        return "ITER(" + dump(a->iter.ast) + ", " + dump_bound(a->iter.min) + ", "
            + dump_bound(a->iter.max) + ")";
    case AST::DIFF:
        return "DIFF(" + dump(a->diff.ast1) + ", " + dump(a->diff.ast2) + ")";
    case AST::TAG:
        return "TAG(" + (a->tag.name ? *a->tag.name : std::string("-"))
            + (a->tag.history ? ", history)" : ")");
    case AST::CAP:
        return "CAP(" + dump(a->cap) + ")";
    case AST::REF:
        return "REF(" + dump(a->ref.ast) + ", " + *a->ref.name + ")";
    }
    return "?";
}

} // namespace tarvo

#endif // TARVO_TESTS_PARSE_AST_DUMP_H
