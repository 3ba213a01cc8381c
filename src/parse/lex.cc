#include "src/parse/lex.h"

// Lexer of POSIX extended regular expressions over bytes.
//
// One call reads one token. Literal bytes, '.' and bracket expressions are
// turned into finished leaf nodes here, so the parser only combines them.
// The language is small: no escapes outside brackets (a backslash there is
// an ordinary byte), no anchors, no named classes or collating elements, and
// a '{' that does not start a well-formed count is an ordinary byte.
//
// The cursor only moves forward and never past the terminating NUL, except
// for the single step over it that ends the pattern or an unterminated
// bracket expression; no state is kept between calls.

#include <memory>
#include <vector>

#include "src/msg/location.h"
#include "src/msg/msg.h"
#include "src/parse/ast.h"
#include "src/util/string_utils.h"

namespace tarvo {

static_assert(sizeof(lex_value_t) == 8, "a token value is one 64-bit cell");

static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

static bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A one-byte string node.
static int literal(uint8_t byte, lex_value_t &value) {
    value.ast = ast_byte(byte);
    return REGEXP;
}

// Counted repetition. `cur` is just past the '{'. If the braces hold
// "m}", "m,}" or "m,n}" with decimal m and n, consumes them and returns
// COUNT (or ERROR on overflow). Otherwise leaves `cur` alone and returns 0:
// the '{' is then an ordinary byte.
static int lex_count(const char *&cur, lex_value_t &value) {
    const char *p = cur;
    const char *min_begin = p, *min_end, *max_begin = nullptr, *max_end = nullptr;

    if (!is_digit(*p)) return 0;
    while (is_digit(*p)) ++p;
    min_end = p;

    if (*p == ',') {
        ++p;
        if (is_digit(*p)) {
            max_begin = p;
            while (is_digit(*p)) ++p;
            max_end = p;
        }
    } else {
        // '{m}': the maximum is the minimum
        max_begin = min_begin;
        max_end = min_end;
    }
    if (*p != '}') return 0;
    cur = p + 1;

    uint32_t min = 0, max = AST::MANY;
    if (!s_to_u32_unsafe(min_begin, min_end, min)
            || (max_begin && !s_to_u32_unsafe(max_begin, max_end, max))) {
        note_error("repetition count overflow");
        return ERROR;
    }
    value.bounds.min = min;
    value.bounds.max = max;
    return COUNT;
}

// Reads one member character of a bracket expression, with escapes, into
// `c` and advances `cur`. Returns true on failure: the end of the pattern,
// or a collating element, character class or equivalence class, which are
// reported here.
static bool lex_cls_chr(const char *&cur, uint32_t &c) {
    switch (*cur) {
    case '\0':
        ++cur;
        return true;
    case '[':
        switch (cur[1]) {
        case '.':
            cur += 2;
            note_error("collating characters not supported");
            return true;
        case ':':
            cur += 2;
            note_error("character classes not supported");
            return true;
        case '=':
            cur += 2;
            note_error("equivalence classes not supported");
            return true;
        default:
            ++cur;
            c = '[';
            return false;
        }
    case '\\':
        switch (cur[1]) {
        case '\\': c = 0x5C; cur += 2; return false;
        case ']':  c = 0x5D; cur += 2; return false;
        case 'a':  c = 0x07; cur += 2; return false;
        case 'b':  c = 0x08; cur += 2; return false;
        case 'f':  c = 0x0C; cur += 2; return false;
        case 'n':  c = 0x0A; cur += 2; return false;
        case 'r':  c = 0x0D; cur += 2; return false;
        case 't':  c = 0x09; cur += 2; return false;
        case 'v':  c = 0x0B; cur += 2; return false;
        case 'x':
            // exactly two hexadecimal digits; cur[3] is read only when cur[2]
            // is a digit, so never past the terminating NUL
            if (is_hex_digit(cur[2]) && is_hex_digit(cur[3])) {
                c = unesc_hex(cur, cur + 4);
                cur += 4;
                return false;
            }
            break;
        default:
            break;
        }
        // any other escape is a backslash; the next byte is the next member
        ++cur;
        c = 0x5C;
        return false;
    default:
        c = static_cast<uint8_t>(*cur++);
        return false;
    }
}

// Bracket expression. `cur` is just past the '['. The first member is read
// before any test for ']', so a ']' right after '[' or '[^' is a member and
// the class is never empty.
static int lex_cls(const char *&cur, lex_value_t &value) {
    bool negated = false;
    if (*cur == '^') {
        negated = true;
        ++cur;
    }

    std::unique_ptr<std::vector<ASTRange>> ranges(new std::vector<ASTRange>);
    // Room for the members of most classes, so that the vector does not
    // grow one member at a time.
    ranges->reserve(8);
    for (;;) {
        uint32_t lo, hi;
        if (lex_cls_chr(cur, lo)) break;
        if (*cur == '-' && cur[1] != ']') {
            ++cur;
            if (lex_cls_chr(cur, hi) || lo > hi) break;
        } else {
            // a '-' before ']' is left for the next round as a member
            hi = lo;
        }
        ranges->push_back(ASTRange{lo, hi, NOWHERE});
        if (*cur == ']') {
            ++cur;
            value.ast = ast_cls(NOWHERE, ranges.release(), negated);
            return REGEXP;
        }
    }

    // The pattern's only NUL is its terminator; if the failed read stepped
    // over it, the rest of the pattern is empty (and `cur` is past the end).
    const char *rest = cur[-1] == '\0' ? "" : cur;
    note_error("syntax error: %s\n", rest);
    return ERROR;
}

int lex(const char *&cur, lex_value_t &value) {
    const char c = *cur++;
    switch (c) {
    case '\0':
        return 0;
    case '^':
    case '$':
        note_error("anchors are not supported");
        return ERROR;
    case '(':
    case ')':
    case '*':
    case '+':
    case '?':
    case '|':
        return c;
    case '.':
        value.ast = ast_dot(NOWHERE);
        return REGEXP;
    case '[':
        return lex_cls(cur, value);
    case '{': {
        const int token = lex_count(cur, value);
        if (token != 0) return token;
        return literal('{', value);
    }
    default:
        return literal(static_cast<uint8_t>(c), value);
    }
}

} // namespace tarvo
