// Canonical form of tag command lists.
//
// Each list is cut into runs of consecutive commands of one kind (set, copy,
// add), and each run is put in order and rid of repetitions:
//   - set commands are independent of each other (they read no register),
//     so the run is sorted by (lhs, rhs, value) and duplicates are dropped;
//   - copy commands are sorted and deduplicated the same way and then put in
//     topological order, so that no copy overwrites a register that a later
//     copy of the run still reads; under staDFA the order of the copies is
//     meaningful and is kept, only repeated commands are dropped;
//   - add commands extend a register by its own old value and are not
//     reordered; only repeated commands are dropped.
// Sorting exchanges the contents of records of one kind (which have the same
// size) and keeps the links.  Lists that differ only in the order of
// independent commands thus become equal, and runs shrink.
//
// Cost: O(L log L) per run of L set or copy commands, O(L^2) per add run.

#include "src/dfa/cfg/cfg.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/options/opt.h"

namespace tarvo {

namespace {

enum kind_t { SET, COPY, ADD };

kind_t kind_of(const tcmd_t *p)
{
    if (tcmd_t::is_set(p)) return SET;
    return tcmd_t::is_copy(p) ? COPY : ADD;
}

// Sorts the run (set or copy commands only) by (lhs, rhs, first history
// element) and unlinks each command equal to the one before it.  `link`
// points at the run's first command, `end` follows the run.
typedef std::tuple<tagver_t, tagver_t, tagver_t> key_t;

// Scratch of the sorts, kept across runs so that a run allocates nothing.
struct sort_scratch_t {
    std::vector<tcmd_t *> run;
    std::vector<key_t> keys;
};

void sort_and_dedup(tcmd_t **link, tcmd_t *end, sort_scratch_t &scratch)
{
    // A run of one command is sorted and has no repeats.
    if (*link == end || (*link)->next == end) return;

    std::vector<tcmd_t*> &run = scratch.run;
    run.clear();
    for (tcmd_t *p = *link; p != end; p = p->next) run.push_back(p);

    std::vector<key_t> &keys = scratch.keys;
    keys.clear();
    for (const tcmd_t *p : run) keys.emplace_back(p->lhs, p->rhs, p->history[0]);
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < run.size(); ++i) {
        run[i]->lhs = std::get<0>(keys[i]);
        run[i]->rhs = std::get<1>(keys[i]);
        run[i]->history[0] = std::get<2>(keys[i]);
    }

    tcmd_t **pp = link;
    for (size_t i = 0; i < run.size(); ++i) {
        if (i > 0 && keys[i] == keys[i - 1]) continue;
        *pp = run[i];
        pp = &run[i]->next;
    }
    *pp = end;
}

// Content order of commands: lhs, rhs, then the history elements.
bool less_content(const tcmd_t *x, const tcmd_t *y)
{
    if (x->lhs != y->lhs) return x->lhs < y->lhs;
    if (x->rhs != y->rhs) return x->rhs < y->rhs;
    const tagver_t *h = x->history, *g = y->history;
    for (; *h != 0 && *h == *g; ++h, ++g) {}
    return *h < *g;
}

// Runs this short are deduplicated by pairwise comparison; longer runs by
// a stable sort, so that a run costs O(n log n), not O(n^2).
constexpr size_t SHORT_RUN = 8;

// Unlinks each command of the run equal to an earlier one, keeping order.
void dedup_keep_order(tcmd_t **link, tcmd_t *end)
{
    size_t n = 0;
    for (const tcmd_t *p = *link; p != end && n <= SHORT_RUN; p = p->next) ++n;
    if (n > SHORT_RUN) {
        // A stable sort of the positions puts the first of equal commands
        // first; the others are repeats.
        std::vector<tcmd_t *> run;
        for (tcmd_t *p = *link; p != end; p = p->next) run.push_back(p);
        std::vector<uint32_t> order(run.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&run](uint32_t a, uint32_t b) {
            return less_content(run[a], run[b]);
        });
        std::vector<bool> repeated(run.size(), false);
        for (size_t i = 1; i < order.size(); ++i) {
            if (tcmd_t::equal(*run[order[i - 1]], *run[order[i]])) repeated[order[i]] = true;
        }
        tcmd_t **pp = link;
        for (size_t i = 0; i < run.size(); ++i) {
            if (repeated[i]) continue;
            *pp = run[i];
            pp = &run[i]->next;
        }
        *pp = end;
        return;
    }

    tcmd_t *first = *link;
    for (tcmd_t **pp = link; *pp != end;) {
        tcmd_t *p = *pp;
        bool repeated = false;
        for (const tcmd_t *q = first; q != p; q = q->next) {
            if (tcmd_t::equal(*q, *p)) {
                repeated = true;
                break;
            }
        }
        if (repeated) {
            *pp = p->next;
        } else {
            pp = &p->next;
        }
    }
}

} // namespace

void cfg_t::normalization(cfg_t &cfg, const opt_t *opts)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    std::vector<uint32_t> indegree(nver);
    sort_scratch_t scratch;

    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        for (tcmd_t **link = cfg.bblocks[b].cmd; *link;) {
            const kind_t kind = kind_of(*link);
            tcmd_t *end = *link;
            while (end && kind_of(end) == kind) end = end->next;
            // A run of one command (most runs) is in canonical form.
            if ((*link)->next == end) {
                link = &(*link)->next;
                continue;
            }

            switch (kind) {
            case SET:
                sort_and_dedup(link, end, scratch);
                break;
            case COPY:
                if (opts->stadfa) {
                    dedup_keep_order(link, end);
                } else {
                    sort_and_dedup(link, end, scratch);
                    // A cycle of copies is left in place, linked after the
                    // ordered part; the run is well formed either way.
                    tcmd_t::topsort(link, end, indegree.data());
                }
                break;
            case ADD:
                dedup_keep_order(link, end);
                break;
            }

            while (*link != end) link = &(*link)->next;
        }
    }
}

} // namespace tarvo
