#include "tests/reference/refmatch.h"

#include <assert.h>
#include <ctype.h>

#include <algorithm>

// The parser accepts exactly the library's syntax: literal bytes, '.',
// bracket expressions with a few escapes, groups, '|', '*', '+', '?' and
// counted repetition; no anchors and no escapes outside brackets.  Like the
// library's grammar, alternation is left-associative and concatenation
// right-associative, so that the binary tree (which decides where fictive
// tags go in the tagged string) has the library's shape.
//
// The searches work on end sets: ends(n, i) is the set of positions j such
// that node n matches the subject from i to j.  A parse is then built top
// down, every choice made so that the rest can still end where it must:
// - POSIX takes the longest left operand of a concatenation, the left
//   alternative whenever it covers the same span, and the longest next
//   iteration; this is exactly the pre-order comparison of parse trees,
//   because a choice at a position is never revisited once the positions
//   before it are fixed.
// - Leftmost-greedy takes the first option in priority order whose
//   completion exists, which yields the first parse in that order.

namespace tarvo {
namespace refmatch {
namespace {

// ---------------------------------------------------------------------------
// Parser

enum token_t { T_END, T_OPEN, T_CLOSE, T_STAR, T_PLUS, T_QUEST, T_BAR, T_COUNT, T_LEAF };

struct parser_t {
    const std::string &text;
    size_t pos;
    pattern_t &out;
    std::string &error;

    token_t tok;
    uint32_t leaf;          // T_LEAF: the node
    uint32_t cmin, cmax;    // T_COUNT: the bounds

    parser_t(const std::string &t, pattern_t &o, std::string &e)
        : text(t), pos(0), out(o), error(e), tok(T_END), leaf(0), cmin(0), cmax(0)
    {}

    int at(size_t i) const { return i < text.size() ? (unsigned char)text[i] : 0; }

    bool fail(const std::string &why)
    {
        if (error.empty()) error = why;
        return false;
    }

    uint32_t add(const node_t &n)
    {
        out.nodes.push_back(n);
        return (uint32_t)out.nodes.size() - 1;
    }

    static node_t make(node_t::kind_t kind)
    {
        node_t n;
        n.kind = kind;
        n.sub1 = n.sub2 = 0;
        n.min = n.max = 0;
        n.group = 0;
        n.group_lo = n.group_hi = 0;
        n.ftag_open = n.ftag_close = n.tag_open = n.tag_close = 0;
        return n;
    }

    uint32_t leaf_set(const std::bitset<256> &bytes)
    {
        node_t n = make(node_t::SET);
        n.bytes = bytes;
        return add(n);
    }

    // One member of a bracket expression, with its escapes.
    bool class_char(uint32_t &c)
    {
        const int b = at(pos);
        if (b == 0) return fail("unterminated bracket expression");
        if (b == '[' && (at(pos + 1) == '.' || at(pos + 1) == ':' || at(pos + 1) == '=')) {
            return fail("collating elements, classes and equivalence classes are not supported");
        }
        if (b == '\\') {
            static const char ESC[] = "\\]abfnrtv";
            static const uint32_t VAL[] = {0x5C, 0x5D, 0x07, 0x08, 0x0C, 0x0A, 0x0D, 0x09, 0x0B};
            const int e = at(pos + 1);
            for (size_t k = 0; e != 0 && ESC[k]; ++k) {
                if (ESC[k] == e) {
                    pos += 2;
                    c = VAL[k];
                    return true;
                }
            }
            if (e == 'x' && isxdigit(at(pos + 2)) && isxdigit(at(pos + 3))) {
                c = (uint32_t)std::stoul(text.substr(pos + 2, 2), nullptr, 16);
                pos += 4;
                return true;
            }
            ++pos;
            c = 0x5C;
            return true;
        }
        ++pos;
        c = (uint32_t)b;
        return true;
    }

    bool bracket()
    {
        std::bitset<256> bytes;
        const bool negated = at(pos) == '^';
        if (negated) ++pos;
        for (;;) {
            uint32_t lo, hi;
            if (!class_char(lo)) return false;
            if (at(pos) == '-' && at(pos + 1) != ']') {
                ++pos;
                if (!class_char(hi)) return false;
                if (lo > hi) return fail("reversed range in bracket expression");
            } else {
                hi = lo;
            }
            for (uint32_t c = lo; c <= hi; ++c) bytes.set(c);
            if (at(pos) == ']') {
                ++pos;
                break;
            }
        }
        if (negated) bytes.flip();
        leaf = leaf_set(bytes);
        tok = T_LEAF;
        return true;
    }

    // '{' min '}', '{' min ',' '}' or '{' min ',' max '}'; anything else
    // leaves the '{' a literal byte.
    bool count()
    {
        size_t p = pos;
        if (!isdigit(at(p))) return false;
        uint64_t lo = 0, hi = 0;
        for (; isdigit(at(p)); ++p) lo = std::min<uint64_t>(lo * 10 + (uint64_t)(at(p) - '0'), UINT64_C(1) << 40);
        if (at(p) == '}') {
            hi = lo;
            ++p;
        } else if (at(p) == ',' && at(p + 1) == '}') {
            hi = UNBOUNDED;
            p += 2;
        } else if (at(p) == ',' && isdigit(at(p + 1))) {
            for (++p; isdigit(at(p)); ++p) hi = std::min<uint64_t>(hi * 10 + (uint64_t)(at(p) - '0'), UINT64_C(1) << 40);
            if (at(p) != '}') return false;
            ++p;
        } else {
            return false;
        }
        pos = p;
        if (lo > MAX_COUNT || (hi != UNBOUNDED && hi > MAX_COUNT)) {
            tok = T_END;
            error = "repetition count above the reference's limit";
            return true;
        }
        cmin = (uint32_t)lo;
        cmax = (uint32_t)hi;
        tok = T_COUNT;
        return true;
    }

    bool next()
    {
        const int b = at(pos);
        if (pos >= text.size()) {
            tok = T_END;
            return true;
        }
        ++pos;
        switch (b) {
        case '^':
        case '$': return fail("anchors are not supported");
        case '(': tok = T_OPEN; return true;
        case ')': tok = T_CLOSE; return true;
        case '*': tok = T_STAR; return true;
        case '+': tok = T_PLUS; return true;
        case '?': tok = T_QUEST; return true;
        case '|': tok = T_BAR; return true;
        case '.': {
            std::bitset<256> bytes;
            bytes.set();
            bytes.reset('\n');
            leaf = leaf_set(bytes);
            tok = T_LEAF;
            return true;
        }
        case '[': return bracket();
        case '{':
            if (count()) return error.empty();
            break;
        default: break;
        }
        std::bitset<256> bytes;
        bytes.set((size_t)b);
        leaf = leaf_set(bytes);
        tok = T_LEAF;
        return true;
    }

    bool expr(uint32_t &result)
    {
        if (!term(result)) return false;
        while (tok == T_BAR) {
            if (!next()) return false;
            uint32_t right;
            if (!term(right)) return false;
            node_t n = make(node_t::ALT);
            n.sub1 = result;
            n.sub2 = right;
            result = add(n);
        }
        return true;
    }

    bool term(uint32_t &result)
    {
        std::vector<uint32_t> factors;
        while (tok == T_LEAF || tok == T_OPEN) {
            uint32_t f;
            if (!factor(f)) return false;
            factors.push_back(f);
        }
        if (factors.empty()) return fail("syntax error");
        result = factors.back();
        for (size_t k = factors.size() - 1; k-- > 0;) {
            node_t n = make(node_t::CAT);
            n.sub1 = factors[k];
            n.sub2 = result;
            result = add(n);
        }
        return true;
    }

    bool factor(uint32_t &result)
    {
        if (!primary(result)) return false;
        uint32_t lo, hi;
        switch (tok) {
        case T_STAR: lo = 0; hi = UNBOUNDED; break;
        case T_PLUS: lo = 1; hi = UNBOUNDED; break;
        case T_QUEST: lo = 0; hi = 1; break;
        case T_COUNT: lo = cmin; hi = cmax; break;
        default: return true;
        }
        // A repetition whose upper bound is below its lower bound repeats
        // exactly the lower bound of times.
        if (hi != UNBOUNDED && hi < lo) hi = lo;
        if (hi == 0 && out.nodes[result].kind == node_t::GROUP) {
            return fail("group repeated zero times");
        }
        node_t n = make(node_t::REPEAT);
        n.sub1 = result;
        n.min = lo;
        n.max = hi;
        result = add(n);
        return next();
    }

    bool primary(uint32_t &result)
    {
        if (tok == T_LEAF) {
            result = leaf;
            return next();
        }
        assert(tok == T_OPEN);
        const uint32_t group = ++out.ngroups;
        if (!next()) return false;
        uint32_t body;
        if (tok == T_CLOSE) {
            body = add(make(node_t::EMPTY));
        } else if (!expr(body)) {
            return false;
        }
        if (tok != T_CLOSE) return fail("syntax error");
        node_t n = make(node_t::GROUP);
        n.sub1 = body;
        n.group = group;
        result = add(n);
        return next();
    }
};

// Children are created before their parents, so one pass in creation order
// sees every subtree finished.
void collect_groups(pattern_t &p)
{
    for (node_t &n : p.nodes) {
        uint32_t lo = UINT32_MAX, hi = 0;
        auto join = [&](const node_t &c) {
            if (c.group_lo < c.group_hi) {
                lo = std::min(lo, c.group_lo);
                hi = std::max(hi, c.group_hi);
            }
        };
        switch (n.kind) {
        case node_t::CAT:
        case node_t::ALT: join(p.nodes[n.sub1]); join(p.nodes[n.sub2]); break;
        case node_t::REPEAT: join(p.nodes[n.sub1]); break;
        case node_t::GROUP:
            join(p.nodes[n.sub1]);
            lo = std::min(lo, n.group);
            hi = std::max(hi, n.group + 1);
            break;
        default: break;
        }
        if (lo < hi) {
            n.group_lo = lo;
            n.group_hi = hi;
        }
    }
}

// Tag numbers in the order in which lowering creates the tags: a capture pair
// for the outermost of directly nested groups before the tags of its content;
// for a concatenation or alternative that contains groups, a fictive pair
// around each operand that is not a group, created just before the tags of
// that operand.  The whole match has tags 1 and 2, so tag k is shown as k + 3.
void number_tags(pattern_t &p, uint32_t n, uint32_t &next)
{
    node_t &x = p.nodes[n];
    switch (x.kind) {
    case node_t::GROUP: {
        uint32_t inner = n;
        while (p.nodes[p.nodes[inner].sub1].kind == node_t::GROUP) inner = p.nodes[inner].sub1;
        x.tag_open = 3 + next++;
        x.tag_close = 3 + next++;
        number_tags(p, p.nodes[inner].sub1, next);
        break;
    }
    case node_t::CAT:
    case node_t::ALT: {
        const bool tagged = x.group_lo < x.group_hi;
        for (uint32_t op : {x.sub1, x.sub2}) {
            if (tagged && p.nodes[op].kind != node_t::GROUP) {
                p.nodes[op].ftag_open = 3 + next++;
                p.nodes[op].ftag_close = 3 + next++;
            }
            number_tags(p, op, next);
        }
        break;
    }
    case node_t::REPEAT: number_tags(p, x.sub1, next); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Search

posset_t above(size_t k)
{
    posset_t m;
    m.set();
    return k + 1 > MAX_SUBJECT ? posset_t() : m << (k + 1);
}

class search_t {
public:
    search_t(const pattern_t &p, const std::string &s, policy_t pol)
        : pat(p), subj(s), len(s.size()), policy(pol),
          memo(p.nodes.size() * (s.size() + 1)), known(memo.size(), 0)
    {}

    result_t run()
    {
        result_t r;
        r.matched = false;
        const posset_t &e0 = ends(pat.root, 0);
        size_t e = len + 1;
        for (size_t k = len + 1; k-- > 0;) {
            if (e0.test(k)) {
                e = k;
                break;
            }
        }
        if (e > len) return r;

        r.matched = true;
        hist.assign(pat.ngroups + 1, {});
        hist[0].push_back(pair_t(0, (int64_t)e));
        ts = "1 ";
        if (policy == policy_t::POSIX) {
            posix(pat.root, 0, e);
        } else {
            posset_t only;
            only.set(e);
            const size_t end = first(pat.root, 0, only);
            assert(end == e);
            (void)end;
        }
        ts += "2 ";
        for (std::vector<pair_t> &h : hist) {
            if (h.empty()) h.push_back(pair_t(-1, -1));
        }
        r.history = hist;
        r.tstring = ts;
        return r;
    }

private:
    const pattern_t &pat;
    const std::string &subj;
    const size_t len;
    const policy_t policy;
    std::vector<posset_t> memo;
    std::vector<char> known;
    std::vector<std::vector<pair_t>> hist;
    std::string ts;

    const node_t &node(uint32_t n) const { return pat.nodes[n]; }

    // ends(n, i): every j such that node n matches subject[i, j).
    const posset_t &ends(uint32_t n, size_t i)
    {
        const size_t slot = n * (len + 1) + i;
        if (known[slot]) return memo[slot];
        const node_t &x = node(n);
        posset_t r;
        switch (x.kind) {
        case node_t::EMPTY: r.set(i); break;
        case node_t::SET:
            if (i < len && x.bytes.test((unsigned char)subj[i])) r.set(i + 1);
            break;
        case node_t::GROUP: r = ends(x.sub1, i); break;
        case node_t::ALT: r = ends(x.sub1, i) | ends(x.sub2, i); break;
        case node_t::CAT: {
            const posset_t mid = ends(x.sub1, i);
            for (size_t k = i; k <= len; ++k) {
                if (mid.test(k)) r |= ends(x.sub2, k);
            }
            break;
        }
        case node_t::REPEAT: r = repeat_ends(x, i); break;
        }
        known[slot] = 1;
        memo[slot] = r;
        return memo[slot];
    }

    posset_t step(uint32_t body, const posset_t &from)
    {
        posset_t r;
        for (size_t k = 0; k <= len; ++k) {
            if (from.test(k)) r |= ends(body, k);
        }
        return r;
    }

    // Empty iterations beyond the minimum never change the set of spans, so
    // the ends of a repetition are those of min..max unrestricted iterations.
    posset_t repeat_ends(const node_t &x, size_t i)
    {
        posset_t now;
        now.set(i);
        if (x.max == 0) return now;
        const uint32_t m1 = std::max<uint32_t>(x.min, 1);
        for (uint32_t c = 0; c < m1; ++c) now = step(x.sub1, now);
        posset_t all = now;
        // Once a step adds nothing new, later steps add nothing either:
        // step distributes over union.
        for (uint32_t c = m1; x.max == UNBOUNDED || c < x.max; ++c) {
            now = step(x.sub1, now);
            if ((now & ~all).none()) break;
            all |= now;
        }
        if (x.min == 0) all.set(i);
        return all;
    }

    void record(uint32_t group, size_t i, size_t j)
    {
        hist[group].push_back(pair_t((int64_t)i, (int64_t)j));
    }

    // An alternative not taken, or a repetition run zero times, marks every
    // group inside it as not taking part.
    void negate(uint32_t n)
    {
        const node_t &x = node(n);
        for (uint32_t g = x.group_lo; g < x.group_hi; ++g) hist[g].push_back(pair_t(-1, -1));
    }

    void tag(uint32_t t)
    {
        if (t != 0 && policy == policy_t::POSIX) ts += std::to_string(t) + " ";
    }

    void byte(size_t i)
    {
        ts += subj[i];
        ts += ' ';
    }

    // Which iteration counts a repetition can be in: counts past the minimum
    // of an unbounded repetition behave alike and share the last state.
    struct iter_table_t {
        uint32_t m1, top;
        bool bounded;
        std::vector<posset_t> can; // can[c]: positions from which, after c
                                   // iterations, the repetition can finish
        uint32_t state(uint32_t c) const { return std::min(c, top); }
    };

    // Whether iteration number c (1-based) must consume input.
    bool must_consume(const iter_table_t &t, uint32_t c) const
    {
        if (c <= t.m1) return false;
        return policy == policy_t::POSIX || !t.bounded;
    }

    // Fills t.can for finishing anywhere in `fin`, over positions [i, len].
    void iter_table(const node_t &x, size_t i, const posset_t &fin, iter_table_t &t)
    {
        t.m1 = std::max<uint32_t>(x.min, 1);
        t.bounded = x.max != UNBOUNDED;
        t.top = t.bounded ? x.max : t.m1;
        t.can.assign(t.top + 1, posset_t());
        for (uint32_t c = t.top + 1; c-- > 0;) {
            posset_t &cur = t.can[c];
            const uint32_t nxt = t.state(c + 1);
            const bool more = !t.bounded || c < t.top;
            const bool consume = must_consume(t, c + 1);
            // Positions descend so that the last (self-referencing) state of
            // an unbounded repetition sees its later positions finished.
            const bool empty_ends = !t.bounded && c + 1 >= t.m1;
            for (size_t k = len + 1; k-- > i;) {
                bool ok = c >= t.m1 && fin.test(k);
                if (!ok && more) {
                    posset_t go = ends(x.sub1, k) & t.can[nxt];
                    if (consume) {
                        go &= above(k);
                    } else if (empty_ends && !fin.test(k)) {
                        go.reset(k);
                    }
                    ok = go.any();
                }
                if (ok) cur.set(k);
            }
        }
    }

    // The ends of iteration c + 1 from position p after which the repetition
    // can still finish in `fin`.  An empty pass through the shared body of an
    // unbounded loop ends the loop: another iteration would enter the same
    // automaton states again without consuming input.
    posset_t next_iterations(const node_t &x, const iter_table_t &t, uint32_t c, size_t p,
                             const posset_t &fin)
    {
        posset_t go;
        if (t.bounded && c >= t.top) return go;
        go = ends(x.sub1, p) & t.can[t.state(c + 1)];
        if (must_consume(t, c + 1)) {
            go &= above(p);
        } else if (!t.bounded && c + 1 >= t.m1 && go.test(p) && !fin.test(p)) {
            go.reset(p);
        }
        return go;
    }

    void posix(uint32_t n, size_t i, size_t j)
    {
        const node_t &x = node(n);
        tag(x.ftag_open);
        switch (x.kind) {
        case node_t::EMPTY: break;
        case node_t::SET: byte(i); break;
        case node_t::GROUP:
            tag(x.tag_open);
            record(x.group, i, j);
            posix(x.sub1, i, j);
            tag(x.tag_close);
            break;
        case node_t::ALT:
            if (ends(x.sub1, i).test(j)) {
                posix(x.sub1, i, j);
                negate(x.sub2);
            } else {
                negate(x.sub1);
                posix(x.sub2, i, j);
            }
            break;
        case node_t::CAT: {
            const posset_t mid = ends(x.sub1, i);
            size_t k = j + 1;
            while (k-- > i) {
                if (mid.test(k) && ends(x.sub2, k).test(j)) break;
            }
            assert(k >= i && k <= j);
            posix(x.sub1, i, k);
            posix(x.sub2, k, j);
            break;
        }
        case node_t::REPEAT: {
            if (x.max == 0) break;
            posset_t fin;
            fin.set(j);
            iter_table_t t;
            iter_table(x, i, fin, t);
            if (!t.can[0].test(i)) {
                assert(x.min == 0 && i == j);
                negate(x.sub1);
                break;
            }
            size_t p = i;
            for (uint32_t c = 0; c < t.m1 || p != j; ++c) {
                const posset_t go = next_iterations(x, t, c, p, fin);
                size_t k = j + 1;
                while (k-- > p && !go.test(k)) {}
                assert(k >= p && k <= j && go.test(k));
                posix(x.sub1, p, k);
                p = k;
            }
            break;
        }
        }
        tag(x.ftag_close);
    }

    size_t first(uint32_t n, size_t i, const posset_t &fin)
    {
        const node_t &x = node(n);
        size_t e = i;
        tag(x.ftag_open);
        switch (x.kind) {
        case node_t::EMPTY: break;
        case node_t::SET:
            byte(i);
            e = i + 1;
            break;
        case node_t::GROUP:
            tag(x.tag_open);
            e = first(x.sub1, i, fin);
            record(x.group, i, e);
            tag(x.tag_close);
            break;
        case node_t::ALT:
            if ((ends(x.sub1, i) & fin).any()) {
                e = first(x.sub1, i, fin);
                negate(x.sub2);
            } else {
                negate(x.sub1);
                e = first(x.sub2, i, fin);
            }
            break;
        case node_t::CAT: {
            const posset_t left = ends(x.sub1, i);
            posset_t mid;
            for (size_t k = i; k <= len; ++k) {
                if (left.test(k) && (ends(x.sub2, k) & fin).any()) mid.set(k);
            }
            const size_t k = first(x.sub1, i, mid);
            e = first(x.sub2, k, fin);
            break;
        }
        case node_t::REPEAT: {
            if (x.max == 0) break;
            iter_table_t t;
            iter_table(x, i, fin, t);
            if (!t.can[0].test(i)) {
                assert(x.min == 0 && fin.test(i));
                negate(x.sub1);
                break;
            }
            // One more iteration is preferred to stopping whenever the rest
            // can still finish.
            for (uint32_t c = 0;; ++c) {
                const posset_t go = next_iterations(x, t, c, e, fin);
                if (go.none()) break;
                const size_t from = e;
                e = first(x.sub1, e, go);
                if (e == from && !t.bounded && c + 1 >= t.m1) break;
            }
            break;
        }
        }
        tag(x.ftag_close);
        assert(fin.test(e));
        return e;
    }
};

} // namespace

bool compile(const std::string &pattern, pattern_t &out, std::string &error)
{
    out = pattern_t();
    out.root = 0;
    out.ngroups = 0;
    error.clear();
    if (pattern.size() > MAX_PATTERN) {
        error = "pattern longer than the reference's limit";
        return false;
    }
    if (pattern.find('\0') != std::string::npos) {
        error = "NUL in pattern";
        return false;
    }
    parser_t p(pattern, out, error);
    if (!p.next()) return false;
    if (!p.expr(out.root)) return false;
    if (p.tok != T_END || !error.empty()) {
        if (error.empty()) error = "syntax error";
        return false;
    }
    collect_groups(out);
    uint32_t next = 0;
    number_tags(out, out.root, next);
    return true;
}

result_t match(const pattern_t &pattern, const std::string &subject, policy_t policy)
{
    assert(subject.size() <= MAX_SUBJECT && "subject longer than the reference's limit");
    search_t s(pattern, subject, policy);
    return s.run();
}

std::string submatch_text(const result_t &result)
{
    std::string t;
    if (!result.matched) return t;
    for (size_t g = 0; g < result.history.size(); ++g) {
        if (g > 0) t += ",";
        for (const pair_t &p : result.history[g]) {
            if (p.first < 0) {
                t += "(?,?)";
            } else {
                t += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
            }
        }
    }
    return t;
}

} // namespace refmatch
} // namespace tarvo
