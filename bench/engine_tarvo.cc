// libtarvo as a benchmark engine, under every algorithm and policy.

#include "bench/engines.h"

#include "tarvo/regex.h"

#include <stdio.h>

namespace tarvo_bench {
namespace {

struct compiled_t {
    regex_t re;
    std::vector<regmatch_t> pmatch;
};

// A pattern that does not compile (past the DFA size budget, say) is a
// rejected row with its message, not the end of the program: regcomp would
// print the error and exit.
void *tarvo_compile(const char *pattern, int flags)
{
    compiled_t *c = new compiled_t;
    char err[256];
    if (regcompmsg(&c->re, pattern, flags, err, sizeof err) != 0) {
        fprintf(stderr, "libtarvo (cflags %#x): %s\n", static_cast<unsigned>(flags), err);
        delete c;
        return nullptr;
    }
    // Entry 0 and one per group: every group captured, as the peers do.
    c->pmatch.resize(c->re.re_nsub + 1);
    return c;
}

long tarvo_match(void *p, const char *subject, size_t)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    if (regexec(&c->re, subject, c->pmatch.size(), c->pmatch.data(), 0) != 0) return -1;
    return static_cast<long>(c->pmatch[0].rm_eo);
}

void tarvo_release(void *p)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    regfree(&c->re);
    delete c;
}

struct algo_t {
    const char *name;
    int flags;
};

const algo_t ALGOS[] = {
    {"tarvo_dfa", 0},
    {"tarvo_dfa_leftmost", REG_LEFTMOST},
    {"tarvo_stadfa", REG_STADFA},
    {"tarvo_stadfa_leftmost", REG_LEFTMOST | REG_STADFA},
    {"tarvo_regless", REG_REGLESS},
    {"tarvo_regless_leftmost", REG_LEFTMOST | REG_REGLESS},
    {"tarvo_nfa_posix", REG_NFA},
    {"tarvo_nfa_posix_gtop", REG_NFA | REG_GTOP},
    {"tarvo_nfa_posix_kuklewicz", REG_NFA | REG_KUKLEWICZ},
    {"tarvo_nfa_posix_trie", REG_NFA | REG_TRIE},
    {"tarvo_nfa_posix_backward", REG_NFA | REG_BACKWARD},
    {"tarvo_nfa_leftmost", REG_NFA | REG_LEFTMOST},
    {"tarvo_nfa_leftmost_trie", REG_NFA | REG_LEFTMOST | REG_TRIE},
};

} // namespace

void add_tarvo_engines(std::vector<engine_t> &engines)
{
    for (const algo_t &a : ALGOS) {
        engines.push_back({a.name, true, tarvo_compile, tarvo_match, tarvo_release, a.flags});
    }
}

std::vector<engine_t> all_engines()
{
    std::vector<engine_t> engines;
    add_tarvo_engines(engines);
#ifdef TARVO_BENCH_RE2
    add_re2_engines(engines);
#endif
#ifdef TARVO_BENCH_PCRE2
    add_pcre2_engines(engines);
#endif
#ifdef TARVO_BENCH_TRE
    add_tre_engines(engines);
#endif
    add_glibc_engines(engines);
    return engines;
}

} // namespace tarvo_bench
