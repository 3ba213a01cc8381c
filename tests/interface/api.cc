#include "tests/interface/api.h"

#include <stddef.h>

#include "lib/nfa/simctx.h"
#include "src/nfa/lhistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

static_assert(NFA == REG_NFA, "flag value");
static_assert(LEFTMOST == REG_LEFTMOST, "flag value");
static_assert(TRIE == REG_TRIE, "flag value");
static_assert(GTOP == REG_GTOP, "flag value");
static_assert(NAIVEPREC == REG_NAIVEPREC, "flag value");
static_assert(BACKWARD == REG_BACKWARD, "flag value");
static_assert(KUKLEWICZ == REG_KUKLEWICZ, "flag value");
static_assert(STADFA == REG_STADFA, "flag value");
static_assert(REGLESS == REG_REGLESS, "flag value");
static_assert(SUBHIST == REG_SUBHIST, "flag value");
static_assert(TSTRING == REG_TSTRING, "flag value");
static_assert(NOMATCH == REG_NOMATCH, "result value");
static_assert(sizeof(match_t) == sizeof(regmatch_t), "record layout");
static_assert(offsetof(match_t, rm_so) == offsetof(regmatch_t, rm_so), "record layout");
static_assert(offsetof(match_t, rm_eo) == offsetof(regmatch_t, rm_eo), "record layout");

struct compiled_t {
    regex_t re;
};

compiled_t *compile(const char *pattern, int flags)
{
    compiled_t *c = new compiled_t;
    if (regcomp(&c->re, pattern, flags) != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

int compile_only(const char *pattern, int flags)
{
    regex_t re;
    return regcomp(&re, pattern, flags);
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
int flags(const compiled_t *re) { return re->re.flags; }
const nfa_t *nfa(const compiled_t *re) { return re->re.nfa; }

const nfa_t *forward_nfa(const compiled_t *re)
{
    typedef libtarvo::simctx_t<lhistory_t> ctx_t;
    return static_cast<const ctx_t*>(re->re.simctx)->forward_nfa;
}

const nfa_t *context_nfa(const compiled_t *re)
{
    typedef libtarvo::simctx_t<lhistory_t> ctx_t;
    return &static_cast<const ctx_t*>(re->re.simctx)->nfa;
}

} // namespace test
} // namespace tarvo
