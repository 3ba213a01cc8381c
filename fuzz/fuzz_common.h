// Input decoding shared by the fuzz targets and the seed writer.
//
// A structure-aware input is either a derivation or a text:
// - derivation (second byte even): the bytes choose productions of the
//   pattern grammar one by one (alternation of concatenations of factors, a
//   factor being a leaf or a group with at most one postfix operator), so
//   the pattern compiles by construction; the bytes left over make the
//   subject over {a, b, c}.
// - text (second byte odd): the pattern, a NUL, then the subject. It is used
//   only if `accepts` takes it; libFuzzer's byte mutations then walk the
//   neighbourhood of the seed patterns.
// Every pattern either way passes `accepts`, which bounds its size, so one
// compile stays small under every flag row.
#ifndef TARVO_FUZZ_FUZZ_COMMON_H
#define TARVO_FUZZ_FUZZ_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace tarvo {
namespace fuzz {

// A pattern is at most this long, nests groups at most MAX_DEPTH deep and
// has counts of at most MAX_COUNT; after counted repetitions are unrolled it
// has at most MAX_POSITIONS leaves. With these bounds every determinization
// of the flag rows stays within a few thousand states. The number of
// positions matters most: nested stars over 20-odd positions give DFA
// states whose closures hold dozens of tagged items, and such an input takes
// seconds on all rows under the sanitizers, against milliseconds for 16.
constexpr size_t MAX_PATTERN = 48;
constexpr size_t MAX_DEPTH = 6;
constexpr uint32_t MAX_COUNT = 4;
constexpr uint32_t MAX_POSITIONS = 16;
constexpr size_t MAX_SUBJECT = 12;

struct byte_reader_t {
    const uint8_t *p;
    const uint8_t *end;

    byte_reader_t(const uint8_t *data, size_t size) : p(data), end(data + size) {}
    bool empty() const { return p == end; }
    // The next byte, or 0 once the input is used up.
    uint8_t next() { return p == end ? 0 : *p++; }
};

// Recognises the subset of the pattern grammar that the targets feed to the
// library and bounds its size. Bracket members are plain bytes and ranges;
// counts are {m}, {m,} and {m,n} with one-digit bounds, m <= n. A group nests
// to at most MAX_DEPTH through an explicit counter, so the recursion is
// bounded by it.
class recognizer_t {
public:
    explicit recognizer_t(const std::string &s) : s(s), i(0), depth(0) {}

    bool accepts()
    {
        if (s.empty() || s.size() > MAX_PATTERN) return false;
        uint32_t n = 0;
        return expr(n) && i == s.size() && n <= MAX_POSITIONS;
    }

private:
    const std::string &s;
    size_t i;
    size_t depth;

    int peek() const { return i < s.size() ? (unsigned char)s[i] : -1; }

    static bool is_literal(int c)
    {
        return c > 0 && c < 0x80 && c > ' ' && !strchr_meta(c);
    }
    static bool strchr_meta(int c)
    {
        for (const char *m = "()*+?|[]{}^$\\.\x7f"; *m; ++m) {
            if (*m == c) return true;
        }
        return false;
    }
    static bool is_member(int c)
    {
        return c > ' ' && c < 0x7f && c != '\\' && c != '[' && c != ']' && c != '-' && c != '^';
    }

    // Positions are added in saturating arithmetic: any sum above the cap
    // fails the pattern anyway.
    static uint32_t sat(uint64_t v) { return v > MAX_POSITIONS + 1 ? MAX_POSITIONS + 1 : uint32_t(v); }

    bool expr(uint32_t &n)
    {
        uint32_t b = 0;
        if (!branch(b)) return false;
        n = b;
        while (peek() == '|') {
            ++i;
            if (!branch(b)) return false;
            n = sat(uint64_t(n) + b);
        }
        return true;
    }

    bool branch(uint32_t &n)
    {
        n = 0;
        bool any = false;
        for (;;) {
            const int c = peek();
            if (c == -1 || c == '|' || c == ')') return any;
            uint32_t f = 0;
            if (!factor(f)) return false;
            n = sat(uint64_t(n) + f);
            any = true;
        }
    }

    bool factor(uint32_t &n)
    {
        if (!primary(n)) return false;
        const int c = peek();
        if (c == '*' || c == '+' || c == '?') {
            ++i;
            return true;
        }
        if (c != '{') return true;
        ++i;
        uint32_t lo = 0, hi = 0;
        if (!digit(lo)) return false;
        if (peek() == '}') {
            hi = lo;
        } else if (peek() == ',') {
            ++i;
            if (peek() == '}') {
                hi = lo + 1;  // {m,}: m copies and one iterated
            } else if (!digit(hi) || hi < lo) {
                return false;
            }
        } else {
            return false;
        }
        if (peek() != '}') return false;
        ++i;
        n = sat(uint64_t(n) * (hi ? hi : 1));
        return true;
    }

    bool digit(uint32_t &v)
    {
        const int c = peek();
        if (c < '0' || c > '0' + int(MAX_COUNT)) return false;
        v = uint32_t(c - '0');
        ++i;
        return true;
    }

    bool primary(uint32_t &n)
    {
        const int c = peek();
        if (c == '(') {
            if (++depth > MAX_DEPTH) return false;
            ++i;
            if (peek() == ')') {
                n = 0;
            } else if (!expr(n)) {
                return false;
            }
            if (peek() != ')') return false;
            ++i;
            --depth;
            return true;
        }
        n = 1;
        if (c == '.' || is_literal(c)) {
            ++i;
            return true;
        }
        if (c != '[') return false;
        ++i;
        if (peek() == '^') ++i;
        bool any = false;
        while (peek() != ']' || !any) {
            const int lo = peek();
            if (!is_member(lo)) return false;
            ++i;
            if (peek() == '-' && i + 1 < s.size() && s[i + 1] != ']') {
                ++i;
                const int hi = peek();
                if (!is_member(hi) || hi < lo) return false;
                ++i;
            }
            any = true;
        }
        ++i;
        return true;
    }
};

inline bool accepts(const std::string &pattern)
{
    return recognizer_t(pattern).accepts();
}

// Builds a pattern from a derivation. The grammar is walked with the depth
// bound of the recognizer; once the input runs out every choice is the first
// one (a leaf), so generation always ends.
class pattern_gen_t {
public:
    explicit pattern_gen_t(byte_reader_t &in) : in(in) {}

    std::string pattern()
    {
        std::string s;
        expr(s, 0);
        return s;
    }

    // The rest of the input as a subject over {a, b, c}.
    std::string subject()
    {
        std::string s;
        while (!in.empty() && s.size() < MAX_SUBJECT) s += char('a' + in.next() % 3);
        return s;
    }

private:
    byte_reader_t &in;

    void expr(std::string &s, size_t depth)
    {
        const uint8_t nalt = in.next() % 8 < 6 ? 1 : 2;
        for (uint8_t k = 0; k < nalt; ++k) {
            if (k) s += '|';
            const uint8_t nfac = 1 + in.next() % 3;
            for (uint8_t f = 0; f < nfac; ++f) factor(s, depth);
        }
    }

    void factor(std::string &s, size_t depth)
    {
        const uint8_t c = in.next();
        static const char *const LEAVES[] = {"a", "b", "a", "b", ".", "[ab]", "[^a]", "()"};
        if (c % 4 != 3 || depth + 1 >= MAX_DEPTH) {
            s += LEAVES[(c >> 2) % 8];
        } else {
            s += '(';
            expr(s, depth + 1);
            s += ')';
        }
        const uint8_t op = in.next();
        static const char *const OPS[] = {
            "", "", "", "*", "+", "?", "*", "{0}", "{1}", "{2}", "{0,1}", "{0,2}",
            "{1,2}", "{2,3}", "{1,}", "{0,}"};
        s += OPS[op % 16];
    }
};

// Decodes one structure-aware input; false when the input is a text whose
// pattern `accepts` refuses.
inline bool decode(const uint8_t *data, size_t size, bool &leftmost, std::string &pattern,
                   std::string &subject)
{
    byte_reader_t in(data, size);
    leftmost = in.next() & 1;
    if (in.next() & 1) {
        pattern.clear();
        while (!in.empty() && *in.p != 0) pattern += char(in.next());
        in.next();
        subject.clear();
        while (!in.empty() && subject.size() < MAX_SUBJECT) {
            const uint8_t c = in.next();
            if (c == 0) break;
            subject += char(c);
        }
    } else {
        pattern_gen_t gen(in);
        pattern = gen.pattern();
        subject = gen.subject();
    }
    return accepts(pattern);
}

} // namespace fuzz
} // namespace tarvo

#endif // TARVO_FUZZ_FUZZ_COMMON_H
