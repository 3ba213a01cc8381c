/*
 * Builds the shared fixtures of the RE tests. make_opts turns a config_t into an option snapshot.
 * lowered_t parses a pattern, or takes a ready syntax tree, and lowers it with those options into
 * a RESpec it owns. dump prints an RE in the compact text form the tests compare against. The
 * remaining helpers build syntax trees and anchored patterns as test inputs.
 */
#include "tests/re/re_test_util.h"

#include <stdio.h>

#include "src/parse/parse.h"

namespace tarvo {
namespace test {

config_t leftmost()
{
    config_t c;
    c.posix_semantics = false;
    return c;
}

// Direction, negative-tag expansion and the fixed-tag policy go in through the conopt_t given to
// the constructor. Every other option is set only when the config asks for it, so a false or
// default field keeps whatever Opt starts with.
const opt_t *make_opts(const config_t &cfg)
{
    conopt_t con;
    con.backward = cfg.backward;
    con.expand_negative_tags = cfg.expand_negative_tags;
    con.fixed_tags_policy = cfg.fixed_tags_policy;
    Opt opt(con);
    if (cfg.posix_syntax) opt.set_posix_syntax(true);
    if (cfg.posix_semantics) opt.set_posix_semantics(true);
    if (cfg.tags) opt.set_tags(true);
    if (cfg.encoding != Enc()) opt.set_encoding(cfg.encoding);
    if (cfg.empty_class_policy != EMPTY_CLASS_MATCH_EMPTY) {
        opt.set_empty_class_policy(cfg.empty_class_policy);
    }
    if (cfg.case_insensitive) opt.set_bCaseInsensitive(true);
    if (cfg.case_inverted) opt.set_bCaseInverted(true);
    if (cfg.eof != NOEOF) opt.set_eof(cfg.eof);
    return opt.snapshot();
}

lowered_t::lowered_t(const AST *ast, const config_t &cfg)
    : con(), opts(nullptr), msg(), rm(), rules(), respec(nullptr)
{
    init(ast, cfg);
}

lowered_t::lowered_t(const char *pattern, const config_t &cfg)
    : con(), opts(nullptr), msg(), rm(), rules(), respec(nullptr)
{
    // parse builds the tree from the pattern text, and init then does the rest of the lowering,
    // the same as in the other constructor.
    init(parse(pattern), cfg);
}

void lowered_t::init(const AST *ast, const config_t &cfg)
{
    // The snapshot must exist before the RESpec is built, because its constructor receives it. The
    // rule list holds one rule, with a fresh semantic action at cfg.semact_loc.
    opts = make_opts(cfg);
    msg.filenames = cfg.filenames;
    rules.push_back(ASTRule(ast, new SemAct(cfg.semact_loc)));
    respec = new RESpec(rules, opts, msg, rm);
}

lowered_t::~lowered_t()
{
    // The three tables the RESpec refers to are deleted first, while respec can still be read to
    // reach them. Then the RESpec itself goes, and last the option snapshot.
    delete &respec->charset;
    delete &respec->tags;
    delete &respec->rules;
    delete respec;
    delete opts;
}

// Ranges are half-open [low, high) but print inclusive. So [0x61,0x64) prints as 61-63 and
// [0x61,0x62) as 61. A null list prints as {}.
static void dump_set(std::string &s, const Range *r)
{
    char buf[32];
    s += '{';
    for (const Range *p = r; p; p = p->next) {
        if (p != r) s += ',';
        if (p->high - p->low == 1) {
            snprintf(buf, sizeof(buf), "%x", p->low);
        } else {
            snprintf(buf, sizeof(buf), "%x-%x", p->low, p->high - 1);
        }
        s += buf;
    }
    s += '}';
}

// A null RE prints as null instead of failing, so a missing expansion still shows up in a string
// comparison.
static void dump(std::string &s, const RE *re)
{
    if (!re) {
        s += "null";
        return;
    }
    switch (re->type) {
        case RE::NIL: s += "nil"; break;
        case RE::SYM: dump_set(s, re->sym); break;
        case RE::ALT:
            s += "alt(";
            dump(s, re->alt.re1);
            s += ',';
            dump(s, re->alt.re2);
            s += ')';
            break;
        case RE::CAT:
            s += "cat(";
            dump(s, re->cat.re1);
            s += ',';
            dump(s, re->cat.re2);
            s += ')';
            break;
        case RE::ITER:
            s += "iter(";
            dump(s, re->iter.re);
            s += ',' + std::to_string(re->iter.min) + ','
                + (re->iter.max == AST::MANY ? std::string("inf") : std::to_string(re->iter.max))
                + ')';
            break;
        case RE::TAG:
            s += (re->tag.neg ? "-t" : "t") + std::to_string(re->tag.idx);
            // A block kept in the node: -t3[2,4) marks tags 2 and 3 absent.
            if (re->neg_code >= 2) {
                s += "[" + std::to_string(neg_block_lo(re->tag.idx, re->neg_code)) + ","
                    + std::to_string(neg_block_hi(re->tag.idx, re->neg_code)) + ")";
            }
            break;
    }
}

std::string dump(const RE *re)
{
    std::string s;
    dump(s, re);
    return s;
}

// Each byte of s becomes one ASTChar. The byte is read as unsigned, so bytes above 0x7F keep the
// values 0x80-0xFF.
const AST *str(const std::string &s, const loc_t &loc, bool icase)
{
    auto *chars = new std::vector<ASTChar>;
    for (unsigned char c : s) chars->push_back({c, loc});
    return ast_str(loc, chars, icase);
}

// Each pair becomes one ASTRange at loc, with its two bounds in the given order.
const AST *cls(std::vector<std::pair<uint32_t, uint32_t>> ranges, bool negated,
    const loc_t &loc)
{
    auto *rs = new std::vector<ASTRange>;
    for (const auto &r : ranges) rs->push_back({r.first, r.second, loc});
    return ast_cls(loc, rs, negated);
}

// Every character from the metacharacter list gets a backslash, and the whole is anchored. For
// example, a.b becomes ^a\.b$.
std::string exactly(const std::string &text)
{
    std::string re = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "$";
}

} // namespace test
} // namespace tarvo
