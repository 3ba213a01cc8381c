// Construction of the precomputed leftmost-greedy closures.
//
// The closures are found breadth first over their start states: closure 0
// starts at the root, and each range state met for the first time gives its
// successor a closure number if it has none. Each closure is the depth-first
// walk of the simulation (regexec_nfa_leftmost.cc) from its start state
// alone, with its own visit stamps instead of the states' working marks and
// its own one-step history, whose paths are folded into tag operations as
// they reach kernel states.
//
// Every unit of work is counted against the budget, so construction stops
// after O(budget) time however large the closures would be; the scratch is
// O(states + tags) and is released on return.

#include "lib/nfa/lclosure.h"

#include <assert.h>
#include <utility>

#include "lib/nfa/fold_path.h"
#include "src/nfa/conf.h"
#include "src/nfa/lhistory.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

namespace {

constexpr uint32_t NONE = 0xFFFFFFFFu;
static_assert(lclosure_t::NEG == FOLD_NEG, "the tables read folded operations");

} // namespace

void lclosure_t::clear()
{
    std::vector<uint32_t>().swap(first);
    std::vector<entry_t>().swap(entries);
    std::vector<uint32_t>().swap(ops);
    std::vector<uint32_t>().swap(taken);
    std::vector<move_t>().swap(cur);
    std::vector<move_t>().swap(next);
    nkernel = 0;
    stamp = 0;
    built = false;
}

size_t lclosure_budget(size_t nstates)
{
    return 4096 + 8 * nstates;
}

bool build_lclosures(const nfa_t &nfa, size_t budget, lclosure_t &t)
{
    t.clear();
    if (!nfa.root) return false;

    const size_t nstates = nfa.size;
    const std::vector<Tag> &tags = nfa.tags;
    std::vector<uint32_t> closure_of(nstates, NONE);  // start state -> closure
    std::vector<uint32_t> kernel_of(nstates, NONE);   // kernel state -> number
    std::vector<uint32_t> seen(nstates, NONE);        // state -> closure that visited it last
    std::vector<uint32_t> done(tags.size(), 0);
    std::vector<nfa_state_t*> starts;
    std::vector<std::pair<nfa_state_t*, int32_t>> stack;
    lhistory_t hist;
    size_t work = 0;
    uint32_t nkernel = 0;

    auto index = [&nfa](const nfa_state_t *s) { return static_cast<size_t>(s - nfa.states); };

    closure_of[index(nfa.root)] = 0;
    starts.push_back(nfa.root);
    t.first.push_back(0);
    for (size_t c = 0; c < starts.size(); ++c) {
        hist.init();
        stack.clear();
        stack.push_back({starts[c], HIST_ROOT});
        while (!stack.empty()) {
            nfa_state_t *s = stack.back().first;
            int32_t hidx = stack.back().second;
            stack.pop_back();

            for (;;) {
                if (++work > budget) {
                    t.clear();
                    return false;
                }
                const size_t i = index(s);
                if (seen[i] == c) break;
                seen[i] = static_cast<uint32_t>(c);

                if (s->kind == nfa_state_t::ALT) {
                    stack.push_back({s->alt.out2, hidx});
                    s = s->alt.out1;
                    continue;
                }
                if (s->kind == nfa_state_t::TAG) {
                    hidx = hist.link(hidx, s->tag.info);
                    s = s->tag.out;
                    continue;
                }

                // A kernel state: range or final.
                lclosure_t::entry_t e;
                if (kernel_of[i] == NONE) kernel_of[i] = nkernel++;
                e.kernel = kernel_of[i];
                e.byte_set = lclosure_t::FINAL;
                e.next = NONE;
                if (s->kind == nfa_state_t::RAN) {
                    e.byte_set = s->byte_set;
                    const size_t j = index(s->ran.out);
                    if (closure_of[j] == NONE) {
                        closure_of[j] = static_cast<uint32_t>(starts.size());
                        starts.push_back(s->ran.out);
                    }
                    e.next = closure_of[j];
                }
                e.ops = static_cast<uint32_t>(t.ops.size());
                t.entries.push_back(e);
                // A fold stamp per entry: entries are fewer than the budget.
                work += 4 + fold_path(hist, hidx, tags, done,
                                      static_cast<uint32_t>(t.entries.size()), t.ops, nullptr);
                if (work > budget) {
                    t.clear();
                    return false;
                }
                break;
            }
        }
        t.first.push_back(static_cast<uint32_t>(t.entries.size()));
    }

    // Configurations rest in kernel states only, one per state, so the
    // simulation's offset rows (ncores of them) cover every step.
    if (nkernel > nfa.ncores) {
        t.clear();
        return false;
    }

    t.entries.push_back({0, lclosure_t::FINAL, NONE, static_cast<uint32_t>(t.ops.size())});
    t.nkernel = nkernel;
    t.taken.assign(nkernel, 0);
    t.stamp = 0;
    t.cur.resize(nkernel);
    t.next.resize(nkernel);
    t.built = true;
    return true;
}

} // namespace libtarvo
} // namespace tarvo
