/*
 * Holds a regex_t in a heap record of its own. `compile` must come first and `release` last; the
 * other calls read the record between them. `exec` passes `match_t` arrays to regexec as
 * `regmatch_t`. The inspection helpers reach into the primary NFA and cast the record's simulation
 * context to the POSIX-history context.
 */
#include "tests/backward/backward_api.h"

#include <stddef.h>

#include "lib/nfa/simctx.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace backtest {

// The header copies these values so tests need not include the public header; a drift breaks the
// build here.
static_assert(NFA == REG_NFA, "flag value");
static_assert(LEFTMOST == REG_LEFTMOST, "flag value");
static_assert(GTOP == REG_GTOP, "flag value");
static_assert(NAIVEPREC == REG_NAIVEPREC, "flag value");
static_assert(BACKWARD == REG_BACKWARD, "flag value");
static_assert(NOMATCH == REG_NOMATCH, "result value");
// These layout checks are what let `exec` reinterpret a `match_t` array as `regmatch_t`.
static_assert(sizeof(match_t) == sizeof(regmatch_t), "record layout");
static_assert(offsetof(match_t, rm_so) == offsetof(regmatch_t, rm_so), "record layout");
static_assert(offsetof(match_t, rm_eo) == offsetof(regmatch_t, rm_eo), "record layout");

// Records without REG_LEFTMOST, as the backward tests make them, have a
// context over the POSIX history.
typedef libtarvo::simctx_t<phistory_t> pctx_t;

struct compiled_t {
    regex_t re;
};

compiled_t *compile(const char *pattern, int flags)
{
    compiled_t *c = new compiled_t;
    // On failure the record is deleted without regfree.
    if (regcomp(&c->re, pattern, flags) != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

int exec(const compiled_t *re, const char *subject, size_t nmatch, match_t *pmatch)
{
    return regexec(&re->re, subject, nmatch, reinterpret_cast<regmatch_t*>(pmatch), 0);
}

void release(compiled_t *re)
{
    regfree(&re->re);
    delete re;
}

size_t nsub(const compiled_t *re) { return re->re.re_nsub; }

static std::string stray_marks(const nfa_t &nfa, const char *which)
{
    // Returns at the first state with any nonzero mark, so later states are not reported.
    for (size_t i = 0; i < nfa.size; ++i) {
        const nfa_state_t &s = nfa.states[i];
        if (s.closure_pos == nfa_state_t::NOT_IN_CLOSURE && s.status == 0
            && s.next_arc == 0 && s.active == 0) continue;
        return std::string(which) + " NFA state " + std::to_string(i)
            + ": closure_pos " + std::to_string(s.closure_pos)
            + ", status " + std::to_string(s.status)
            + ", next_arc " + std::to_string(s.next_arc)
            + ", active " + std::to_string(s.active);
    }
    return "";
}

std::string stray_marks(const compiled_t *re)
{
    std::string r = stray_marks(*re->re.nfa, "primary");
    // The forward NFA is checked only under REG_BACKWARD, and only if the primary NFA showed no
    // stray marks.
    if (r.empty() && (re->re.flags & REG_BACKWARD)) {
        // The cast holds only for records compiled without REG_LEFTMOST.
        const pctx_t *ctx = static_cast<const pctx_t*>(re->re.simctx);
        r = stray_marks(*ctx->forward_nfa, "forward");
    }
    return r;
}

std::vector<const int64_t*> position_arrays(const compiled_t *re)
{
    const pctx_t *ctx = static_cast<const pctx_t*>(re->re.simctx);
    return {ctx->offsets4, ctx->offsets5, ctx->offsets6};
}

size_t position_array_size(const compiled_t *re)
{
    const nfa_t &nfa = *re->re.nfa;
    // Two values per tag per state: 10 states and 3 tags give 60.
    return nfa.size * nfa.tags.size() * 2;
}

} // namespace backtest
} // namespace tarvo
