/*
 * Compiles a pattern through the public regcomp, then runs the POSIX NFA simulation on the
 * compiled context with a hook that, at every step, fills the precedence table both pairwise and
 * by the walk and compares them. The hook can leave the pairwise table in place of the walk's.
 * Separately, each NFA state's working marks are packed into one 64-bit value per state, so a test
 * can check every state against idle_marks().
 */
#include "tests/posix/posix_probe.h"

#include <string.h>

#include "lib/nfa/regexec_nfa_posix.h"
#include "lib/nfa/simctx.h"
#include "src/nfa/nfa.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

int match_comparing_prectables(const char *pattern, const char *subject, int flags,
                               keep_table_t keep, std::vector<match_t> &pmatch,
                               prectable_tally_t &tally)
{
    typedef libtarvo::pctx_t ctx_t;

    regex_t re;
    regcomp(&re, pattern, flags);
    ctx_t &ctx = *static_cast<ctx_t*>(re.simctx);

    std::vector<int32_t> naive;
    auto fill = [&](ctx_t &c) {
        compare_prectables(c, naive, tally);
        // compare_prectables leaves the walk's table in the context, so copying the pairwise table
        // over it is what makes the match go on with the pairwise result.
        if (keep == keep_table_t::NAIVE && !naive.empty()) {
            memcpy(c.new_prectable, naive.data(), naive.size() * sizeof(int32_t));
        }
    };

    // Every entry starts at -2 so that anything the simulation leaves unwritten stays visible.
    pmatch.assign(re.re_nsub, match_t{-2, -2});
    const int result = libtarvo::simulate_posix(ctx, subject, pmatch.size(),
        reinterpret_cast<regmatch_t*>(pmatch.data()), fill);

    regfree(&re);
    return result;
}

namespace {

uint64_t pack_marks(uint32_t closure_pos, uint32_t status, uint32_t next_arc, uint32_t active)
{
    // closure_pos fills the upper 32 bits and the rest share the lower ones, e.g. (3, 1, 2, 1)
    // packs to 0x300000121.
    return (uint64_t(closure_pos) << 32) | (status << 8) | (next_arc << 4) | active;
}

} // namespace

std::vector<uint64_t> state_marks(const nfa_t *nfa)
{
    std::vector<uint64_t> marks;
    for (size_t i = 0; i < nfa->size; ++i) {
        const nfa_state_t &s = nfa->states[i];
        marks.push_back(pack_marks(s.closure_pos, s.status, s.next_arc, s.active));
    }
    return marks;
}

uint64_t idle_marks()
{
    return pack_marks(nfa_state_t::NOT_IN_CLOSURE, 0, 0, 0);
}

} // namespace test
} // namespace tarvo
