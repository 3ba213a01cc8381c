#ifndef TARVO_LIB_DFA_RLDFA_H
#define TARVO_LIB_DFA_RLDFA_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/re/tag.h"
#include "tarvo/regex.h"

namespace tarvo {

struct dfa_t;
struct nfa_t;
struct opt_t;

namespace libtarvo {

// Where one item of a target state came from: the item of the source state
// (index in its kernel) and the tags that item crossed on the way (its
// lookahead history, applied on this transition; 0 for none).
struct rldfa_backlink_t {
    uint32_t origin;
    uint32_t hidx;
};

// One transition: the target state (dfa_t::NIL for none) and one backlink per
// item of the target's kernel, in kernel order.
struct rldfa_arc_t {
    size_t target;
    rldfa_backlink_t *backlinks;
};

// One state: an arc per symbol class; the final item of the kernel
// (NOT_FINAL if none) and its lookahead history.
struct rldfa_state_t {
    static constexpr uint32_t NOT_FINAL = 0xFFFFFFFFu;

    rldfa_arc_t *arcs;
    uint32_t final_item;
    uint32_t final_hidx;
};

// A registerless DFA: the states of determinization without tag versions
// or commands. Each transition instead keeps backlinks from the items of the
// target state to those of the source, so a match can be replayed backwards
// from its final item, reading the position of every tag from the histories
// on the way.
//
// Owns the option snapshot and the determinization context (`ctx` is a
// determ_context_t over phistory_t when the snapshot has posix_semantics,
// over lhistory_t otherwise); the context's history tree is what the
// backlinks' history indices refer to, and its slab holds the kernels and
// backlink arrays. `offsets` and `log` are per-match scratch, so one
// automaton serves one match at a time.
//
// The forward run reads a flat copy of the arcs: `columns` maps a byte to a
// column (the symbol class; byte 0, the end of the subject, has a column of
// its own after the classes), and row s * ncols of `trans` and `backs` holds
// state s's targets and backlinks. A target entry is the target's row
// offset, or, with the FINAL bit, the target's state number when the target
// is final; STOP ends the run (a NIL arc, or the end column). `log` only
// grows: its size is a high-water mark, and a run writes its first steps.
struct rldfa_t {
    static constexpr uint32_t FINAL = 0x80000000u;
    static constexpr uint32_t STOP = 0xFFFFFFFFu;

    const opt_t *opts;
    void *ctx;
    std::vector<rldfa_state_t *> states;  // state 0 is the initial state
    regoff_t *offsets;                    // per tag
    std::vector<uint32_t> log;  // arc of each step: an index into trans and backs
    uint32_t columns[256];
    uint32_t ncols;
    std::vector<uint32_t> trans;
    std::vector<const rldfa_backlink_t *> backs;

    // Builds the automaton of `nfa`; `dfa` contributes its symbol classes,
    // tags and version bookkeeping and gets no states. Takes ownership of
    // `opts` once constructed; if construction throws, `opts` stays with
    // the caller.
    rldfa_t(const nfa_t &nfa, dfa_t &dfa, const opt_t *opts);
    ~rldfa_t();
    rldfa_t(const rldfa_t &) = delete;
    rldfa_t &operator=(const rldfa_t &) = delete;
};

// State lookup of the registerless DFA: finds or adds the kernel of the
// context's closure (kernels that differ by a one-to-one renaming of
// versions are one state), adds a state for a new kernel, and records the
// target of the arc being built.
template<typename ctx_t>
void find_state_regless(ctx_t &ctx, rldfa_t &rldfa);

// Submatches with the registerless DFA: the forward run logs the backlinks
// of each step, the backward walk from the final item reads the tag
// positions. `ctx_t` selects the policy (POSIX or leftmost-greedy context).
template<typename ctx_t>
int regexec_dfa_regless(const regex_t *preg, const char *string, size_t nmatch,
                        regmatch_t pmatch[], int eflags);

// A tag on the path of a match: its position, its index, whether it was
// marked absent, and the history node that recorded it with that node's tag
// (a negative node that stands for a range of tags gives one event per tag
// of the range, all with the node's index and tag).
struct tag_event_t {
    regoff_t pos;
    uint32_t tag;
    bool neg;
    uint32_t node_tag;
    int32_t node;
};

// Matches `string` with the registerless DFA and lists every tag on the path
// of the match, newest first (positions descending; at one position in the
// reverse of the order the path met them). Returns false, with nothing
// listed, if there is no match; `len` receives the length of the match.
bool regless_events(rldfa_t &rldfa, const size_t *char2class, const char *string,
                    regoff_t &len, std::vector<tag_event_t> &events);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_DFA_RLDFA_H
