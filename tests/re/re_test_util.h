#ifndef TARVO_TESTS_RE_RE_TEST_UTIL_H
#define TARVO_TESTS_RE_RE_TEST_UTIL_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "src/encoding/enc.h"
#include "src/encoding/range.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/re/re.h"

namespace tarvo {
namespace test {

// Options of one lowering. The defaults are those of regcomp without flags:
// POSIX syntax and semantics, all tags may be fixed, range-form negative tags.
struct config_t {
    bool posix_syntax = true;
    bool posix_semantics = true;
    bool tags = false;
    bool backward = false;
    bool expand_negative_tags = false;
    fixed_tags_policy_t fixed_tags_policy = FIXED_TAGS_ALL;
    Enc encoding = Enc();
    empty_class_policy_t empty_class_policy = EMPTY_CLASS_MATCH_EMPTY;
    bool case_insensitive = false;
    bool case_inverted = false;
    uint32_t eof = NOEOF;
    // File names of the message sink, for located errors.
    std::vector<std::string> filenames;
    // Location of the rule's action.
    loc_t semact_loc = NOWHERE;
};

config_t leftmost();  // POSIX syntax without POSIX semantics (REG_LEFTMOST)

// One compilation's front half, built the way regcomp builds it: an option
// snapshot, a message sink, a range manager and one rule, lowered into a
// RESpec. Owns the three tables the RESpec leaves behind.
struct lowered_t {
    conopt_t con;
    const opt_t *opts;
    Msg msg;
    RangeMgr rm;
    std::vector<ASTRule> rules;
    RESpec *respec;

    lowered_t(const AST *ast, const config_t &cfg);
    lowered_t(const char *pattern, const config_t &cfg);
    ~lowered_t();

    RE *re() const { return respec->res[0]; }
    const Tag &tag(size_t i) const { return respec->tags[i]; }
    size_t ntags() const { return respec->tags.size(); }

private:
    void init(const AST *ast, const config_t &cfg);
};

// The option snapshot for a configuration; the caller deletes it.
const opt_t *make_opts(const config_t &cfg);

// A compact text form of an RE:
//   nil | {SET} | alt(x,y) | cat(x,y) | iter(x,min,max|inf) | tN | -tN
// where SET lists the intervals in hexadecimal, "61" for one unit and
// "61-63" for an inclusive interval, separated by commas; "{}" is empty.
std::string dump(const RE *re);

// Syntax-tree helpers for shapes the library parser never makes.
const AST *str(const std::string &s, const loc_t &loc = NOWHERE, bool icase = false);
const AST *cls(std::vector<std::pair<uint32_t, uint32_t>> ranges, bool negated,
               const loc_t &loc = NOWHERE);

// An anchored regular expression that matches exactly `text`, for death
// tests that compare standard error byte for byte.
std::string exactly(const std::string &text);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_RE_RE_TEST_UTIL_H
