#ifndef TARVO_LIB_NFA_SIMCTX_H
#define TARVO_LIB_NFA_SIMCTX_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "lib/nfa/backward_cache.h"
#include "lib/nfa/kclosure.h"
#include "lib/nfa/lclosure.h"
#include "lib/nfa/pclosure.h"
#include "lib/nfa/zclosure.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "tarvo/regex.h"

namespace tarvo {

struct khistory_t;
struct phistory_t;
struct zhistory_t;

namespace libtarvo {

// Record of the leaf stack of the history-tree walk that fills a POSIX
// precedence table: a configuration, its origin, the history node through
// whose subtree the record last came up, and the minimum tag height on its
// path up to the node being processed.
struct histleaf_t {
    uint32_t k;
    uint32_t origin;
    int32_t subtree;
    int32_t height;
};

// Everything an NFA simulation needs between regcomp and regfree, for one
// compiled expression, over one kind of tag history:
//   lhistory_t  leftmost-greedy matcher
//   phistory_t  POSIX matchers (forward and backward)
//   khistory_t  POSIX matcher with Kuklewicz history comparison
//   zhistory_t  trie matchers (POSIX and leftmost-greedy)
//
// Every buffer is sized at construction from the NFA (nstates states, ncores
// core states, ntags tags), so a match normally allocates nothing; which
// buffers exist depends on the flags. Each configuration of a closure owns
// one row of ntags offsets; rows are swapped by pointer between steps.
//
// Invariant between matches: no NFA state is marked as being in a closure,
// `reach` is empty, and the offset rows hold no state that a match reads
// before writing (every path to the final state writes every tag).
template<typename history_t>
struct simctx_t {
    const nfa_t &nfa;
    const nfa_t *forward_nfa;  // REG_BACKWARD: owned; null otherwise
    const int flags;

    history_t history;
    int32_t hidx;       // history node of the configuration that reached the final state last
    uint32_t step;      // symbols consumed: the offset of a tag met in this closure
    size_t rule;        // Rule::NONE until the final state is reached
    const char *cursor; // next byte to read
    const char *marker; // cursor when the final state was last reached

    regoff_t *new_offsets;    // ncores x ntags, rows of the closure being prepared
    regoff_t *old_offsets;    // ncores x ntags, rows of the current closure
    regoff_t *match_offsets;  // ntags, the best match so far
    bool *tag_done;           // ntags, scratch of update_offsets

    int32_t *new_prectable;   // ncores x dim, POSIX only
    int32_t *old_prectable;   // ncores x dim, POSIX only
    size_t old_prectable_dim; // configurations that old_prectable describes
    histleaf_t *leaf_stack;   // ncores, POSIX only
    std::vector<uint32_t> sorted_confs;
    std::vector<uint32_t> leaf_counts;
    std::vector<int32_t> dfs_stack;
    std::vector<uint64_t> rank_keys;  // ncores, REG_KUKLEWICZ: occurrence keys of one tag
    std::vector<uint32_t> rank_order; // ncores, REG_KUKLEWICZ: configurations in rank order
    std::vector<conf_t> moved;        // ncores, leftmost: configurations moving on
    std::vector<uint32_t> kernel;     // ncores, leftmost: closure positions of range and final states
    lclosure_t lclosures;             // leftmost: precomputed closures, if within budget
    pclosure_t pclosures;             // POSIX (GOR1 or GTOP): precomputed closures, if within budget
    zclosure_t zclosures;             // POSIX trie: precomputed one-configuration closures, if within budget
    kclosure_t kclosures;             // REG_KUKLEWICZ: precomputed one-configuration closures, if within budget

    // The bytes of each range state (of the NFA and of the forward NFA) as
    // 256-bit sets, four words per state, numbered by nfa_state_t::byte_set:
    // a step tests one bit where the range chain would take a walk and a
    // branch per range.
    std::vector<uint64_t> byte_sets;

    std::vector<conf_t> reach;    // configurations waiting for the closure
    std::vector<conf_t> closure;  // one configuration per state reached
    std::vector<nfa_state_t*> topsort_stack;  // GOR1
    std::vector<nfa_state_t*> linear_stack;   // GOR1
    gtop_queue_t gtop_queue;                  // GTOP

    // REG_BACKWARD only: rows of position pairs of the backward pass, ntags
    // pairs each (pair [0] is the leftmost occurrence of the tag met so far,
    // [1] the rightmost). A configuration names its row by index in `hidx`.
    // A row is written once, when it is taken from the free stack, and is
    // then shared by every configuration that continues it without meeting a
    // tag; it returns to the free stack when the last configuration of
    // `reach` or `closure` that names it goes. Live rows are at most one per
    // configuration of `reach` and of `closure` and one candidate, so
    // 2 * nstates + 1 rows suffice. Each context has its own, so backward
    // matches on different records do not share state.
    uint32_t *pair_rows;   // npair_rows x ntags x 2
    uint32_t *row_refs;    // npair_rows: configurations naming each row
    int32_t *free_rows;    // npair_rows: stack of rows that none names
    size_t npair_rows;
    size_t nfree_rows;
    backward_cache_t backward_cache;  // REG_BACKWARD: closures kept for replay
    forward_dfa_t forward_dfa;        // REG_BACKWARD: steps of the forward pass

    // `nsub` (submatch slots, whole match included) is accepted for the
    // caller's convenience; the context has no use for it. Under
    // REG_BACKWARD the context takes ownership of `forward_nfa` and its
    // tables.
    simctx_t(const nfa_t &nfa, const nfa_t *forward_nfa, size_t nsub, int flags);

    // Whether range state s accepts byte c.
    bool accepts(const nfa_state_t *s, uint32_t c) const
    {
        return (byte_sets[4 * s->byte_set + (c >> 6)] >> (c & 63)) & 1u;
    }

    ~simctx_t();
    simctx_t(const simctx_t &) = delete;
    simctx_t &operator=(const simctx_t &) = delete;
};

// Fills ctx.pclosures with the precomputed closures of the context's NFA
// (whose range states have their byte sets numbered), run by the context's
// own closure and table methods, and returns true; or, if the work exceeds
// `budget` units, leaves them empty and returns false. The context is left
// as between matches.
bool build_pclosures(simctx_t<phistory_t> &ctx, size_t budget);

// Numbers the closure byte sets of the backward matcher's two NFAs (whose
// range states have their byte sets numbered) after the range sets: every
// other state's set is the union of the sets of the range states in its
// epsilon closure, with the forward NFA's final state taking every byte.
// Linear in the NFAs' size; throws std::bad_alloc as the constructor does.
void build_closure_sets(simctx_t<phistory_t> &ctx);

// Sizes ctx.backward_cache (empty) and the closing tags that each state's
// epsilon closure can write, and ctx.forward_dfa (empty); leaves either
// disabled if its largest entry would exceed its bound. Runs after
// build_closure_sets, when the record is made.
void build_backward_cache(simctx_t<phistory_t> &ctx);

// Fills ctx.kclosures with the precomputed closures of the Kuklewicz
// matcher's NFA (whose range states have their byte sets numbered), run by
// the context's own closure, and returns true; or, if the work exceeds
// `budget` units, leaves them empty and returns false. The context is left
// as between matches.
bool build_kclosures(simctx_t<khistory_t> &ctx, size_t budget);

// Fills ctx.zclosures with the precomputed closures of the POSIX trie
// matcher's NFA (whose range states have their byte sets numbered), run by
// the context's own closure, and returns true; or, if the work exceeds
// `budget` units, leaves them empty and returns false. The context is left
// as between matches.
bool build_zclosures(simctx_t<zhistory_t> &ctx, size_t budget);

// Folds the tag history of configuration `conf` into an offset row: row `row`
// of new_offsets, or match_offsets if the configuration is in the final state
// (then `row` is ignored and the match is recorded as ending before the
// byte just read). The row starts as a copy of the configuration's origin row;
// the newest occurrence of each tag on the history path wins.
template<typename history_t>
void update_offsets(simctx_t<history_t> &ctx, const conf_t &conf, uint32_t row);

// Gives the n configurations `moved` of the current closure, those that
// move on to the next step, their offset rows: the k-th gets row k of the
// next step, its origin's row with its history folded in. When every
// configuration's origin is its own index, as when one configuration moves
// on from one, the rows are updated where they stand; otherwise they are
// built in new_offsets, which then becomes old_offsets.
template<typename history_t>
void move_offsets(simctx_t<history_t> &ctx, const conf_t *moved, size_t n);

// Writes the result of a match whose final tag offsets are `offsets` and
// whose end is one byte before `marker`: entry 0 of pmatch is {0, end}, then
// each capture tag pair fills one entry per group it stands for (nested
// groups with the same extent get the same offsets); fictive pairs are
// skipped. At most `nmatch` entries are written.
void write_pmatch(const nfa_t &nfa, const regoff_t *offsets, const char *string,
                  const char *marker, size_t nmatch, regmatch_t pmatch[]);

// Leftmost-greedy submatches by NFA simulation (REG_NFA | REG_LEFTMOST).
int regexec_nfa_leftmost(const regex_t *preg, const char *string, size_t nmatch,
                         regmatch_t pmatch[], int eflags);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_SIMCTX_H
