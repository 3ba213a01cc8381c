/*
 * Passes the tests' calls straight through to regcomp, regexec and regfree, and reaches into a
 * compiled record's simulation context to read or reset its closure state and the working marks of
 * its NFAs. A compiled_t keeps the regex_t in heap storage of its own, so tests hold only an
 * opaque pointer; compile pairs with release. The context accessors cast simctx either to the
 * leftmost-history context or to pctx_t, so callers must pick the accessor that matches the
 * context the record's flags built.
 */
#include "tests/interface/api.h"

#include <stddef.h>
#include <string>
#include <vector>

#include "lib/nfa/simctx.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

// Each assert ties a test constant to the public header's, so a change on either side fails the
// build instead of passing wrong flags at run time.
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
// Equal size and offsets are what let exec hand a match_t array to regexec through
// reinterpret_cast, without copying.
static_assert(sizeof(match_t) == sizeof(regmatch_t), "record layout");
static_assert(offsetof(match_t, rm_so) == offsetof(regmatch_t, rm_so), "record layout");
static_assert(offsetof(match_t, rm_eo) == offsetof(regmatch_t, rm_eo), "record layout");

struct compiled_t {
    regex_t re;
};

compiled_t *compile(const char *pattern, int flags)
{
    compiled_t *c = new compiled_t;
    // On failure the storage is deleted here and null returned, so the caller has nothing to
    // release.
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
    // No execution flags are ever passed.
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
    // Null for records built without REG_BACKWARD, as the backward tests expect.
    return static_cast<const ctx_t*>(re->re.simctx)->forward_nfa;
}

const nfa_t *context_nfa(const compiled_t *re)
{
    typedef libtarvo::simctx_t<lhistory_t> ctx_t;
    return &static_cast<const ctx_t*>(re->re.simctx)->nfa;
}

bool precomputed_closures(const compiled_t *re)
{
    typedef libtarvo::simctx_t<lhistory_t> ctx_t;
    return static_cast<const ctx_t*>(re->re.simctx)->lclosures.built;
}

void drop_precomputed_closures(compiled_t *re)
{
    typedef libtarvo::simctx_t<lhistory_t> ctx_t;
    // After clear, built reads false and the simulation walks closures at match time.
    static_cast<ctx_t*>(re->re.simctx)->lclosures.clear();
}

void set_closure_stamp(compiled_t *re, uint32_t stamp)
{
    typedef libtarvo::simctx_t<lhistory_t> ctx_t;
    // The next step increments this stamp, so 0xFFFFFFFF makes that step wrap to 0.
    static_cast<ctx_t*>(re->re.simctx)->lclosures.stamp = stamp;
}

// Records of REG_BACKWARD have a context over the POSIX history.
typedef libtarvo::simctx_t<phistory_t> pctx_t;

bool posix_precomputed_closures(const compiled_t *re)
{
    return static_cast<const pctx_t*>(re->re.simctx)->pclosures.built;
}

void drop_posix_precomputed_closures(compiled_t *re)
{
    static_cast<pctx_t*>(re->re.simctx)->pclosures.clear();
}

void set_posix_closure_stamp(compiled_t *re, uint32_t stamp)
{
    static_cast<pctx_t*>(re->re.simctx)->pclosures.stamp = stamp;
}

// Idle means closure_pos is NOT_IN_CLOSURE and status, next_arc and active are all 0; the first
// state that is not idle is reported with all four values.
static std::string stray_marks(const nfa_t &nfa, const char *which)
{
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

// The forward NFA of a REG_BACKWARD record, whose context has the POSIX
// history, or the leftmost one under REG_LEFTMOST.
static const nfa_t *second_nfa(const compiled_t *re)
{
    // The pointer must be read through the context type the flags built; reading it through the
    // other type would return the wrong field.
    if (re->re.flags & REG_LEFTMOST) return forward_nfa(re);
    return static_cast<const pctx_t*>(re->re.simctx)->forward_nfa;
}

std::string stray_marks(const compiled_t *re)
{
    std::string r = stray_marks(*re->re.nfa, "primary");
    // The forward NFA is checked only when the primary one is idle, so the report names at most
    // one state.
    if (r.empty() && (re->re.flags & REG_BACKWARD)) {
        r = stray_marks(*second_nfa(re), "forward");
    }
    return r;
}

static void state_marks(const nfa_t &nfa, std::string &out)
{
    for (size_t i = 0; i < nfa.size; ++i) {
        const nfa_state_t &s = nfa.states[i];
        // One line of six numbers per state, in state order, so two snapshots can be compared as
        // plain strings.
        out += std::to_string(s.closure_pos) + " " + std::to_string(s.status) + " "
            + std::to_string(s.next_arc) + " " + std::to_string(s.active) + " "
            + std::to_string(s.in_degree) + " " + std::to_string(s.topo_num) + "\n";
    }
}

std::string state_marks(const compiled_t *re)
{
    std::string r;
    state_marks(*re->re.nfa, r);
    if (re->re.flags & REG_BACKWARD) {
        // The separator keeps the forward NFA's lines apart from the primary's in the text.
        r += "forward\n";
        state_marks(*second_nfa(re), r);
    }
    return r;
}

const uint32_t *position_rows(const compiled_t *re)
{
    return static_cast<const pctx_t*>(re->re.simctx)->pair_rows;
}

size_t position_rows_size(const compiled_t *re)
{
    const pctx_t *ctx = static_cast<const pctx_t*>(re->re.simctx);
    // Each row holds a pair of values per tag, so 3 rows over 4 tags give 24 values.
    return ctx->npair_rows * re->re.nfa->tags.size() * 2;
}

} // namespace test
} // namespace tarvo
