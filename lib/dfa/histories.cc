// Whole submatch histories and tagged strings from the registerless DFA.
//
// The registerless DFA's backward walk sees every tag on the path of the
// match, not only the newest value of each: listed oldest first, they are
// the parse of the subject. A submatch slot's history is the sequence of
// values of its tag pair; a tagged string is the subject with the tags
// written in between the bytes.
//
// Which automaton walks: a registerless record's own; otherwise a
// registerless DFA of the record's NFA that is built lazily, state by state
// as the queries reach them. The states a query needs are at most one per
// byte, so a query costs O(bytes * closure) whatever the size of the whole
// automaton (which can be exponential in the expression, where the NFA
// matchers are not). A record made with REG_SUBHIST or REG_TSTRING keeps its
// lazy automaton across queries, so a repeated query builds nothing; other
// records build one per query. The NFA of a tagged-DFA record has its
// negative tags expanded into one node per tag, the others have one node
// per range of tags; the walk reads either form. A backward record's own
// NFA runs from right to left, so its automaton comes from a second,
// forward NFA that regcomp lowers with the record's tags.
//
// Every automaton here is built by the same determinization as the
// record's DFA matchers, with the record's policy, so its parse is the one
// that every matcher of that policy reports.
//
// A query is bounded like a compile: the lazy automaton obeys the DFA
// construction budget (states and bytes) within one query, so a long
// subject over an expression whose DFA is huge cannot take memory without
// limit. A query that passes the budget or runs out of memory fails (null
// result, errno ENOMEM) and leaves the record's automaton started anew;
// nothing is printed and the process goes on.

#include "lib/dfa/histories.h"

#include <errno.h>
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "lib/record.h"
#include "src/dfa/budget.h"
#include "src/dfa/determinization.h"
#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/msg/msg.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/re/re.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

// The condition name that a context refers to for its lifetime; the library
// has no start conditions.
const std::string NO_CONDITION;

// Target of an arc that has not been built yet.
constexpr size_t UNBUILT = dfa_t::NIL - 1;

// A lazy automaton that has grown past this many states is dropped and
// started anew before the next query: a query adds at most one state per
// byte, so this bounds what queries leave behind, not what one query needs.
constexpr size_t MAX_KEPT_STATES = 4096;

// The DFA record that a registerless DFA uses for its symbol classes, tags
// and version bookkeeping; frees what dfa_t leaves to its owner.
struct bookkeeping_dfa_t {
    dfa_t dfa;

    explicit bookkeeping_dfa_t(const nfa_t &nfa) : dfa(nfa, Rule::NONE, Rule::NONE) {}
    ~bookkeeping_dfa_t()
    {
        delete &dfa.history_versions;
        delete[] dfa.final_versions;
        delete &dfa.tcpool;
    }
    bookkeeping_dfa_t(const bookkeeping_dfa_t &) = delete;
    bookkeeping_dfa_t &operator=(const bookkeeping_dfa_t &) = delete;
};

// The options of a REG_REGLESS compilation with the given policy.
const opt_t *regless_options(bool posix)
{
    conopt_t globopts;
    globopts.backward = false;
    globopts.stadfa = false;
    globopts.expand_negative_tags = false;
    Opt opts(globopts);
    opts.set_posix_syntax(true);
    opts.set_posix_semantics(posix);
    return opts.snapshot();
}

// A registerless DFA whose arcs are built on first use: the same kernels,
// closures and backlinks as the registerless matcher's automaton, whose
// construction builds every arc of every state up front. State numbers are
// kernel indices; `arcs` holds nchars arcs per state, state after state.
// Backlink arrays live in the context's slab.
template<typename ctx_t>
struct lazy_rldfa_t {
    bookkeeping_dfa_t owner;
    std::unique_ptr<const opt_t> opts;
    Msg msg;  // the context's sink; every warning is off
    ctx_t ctx;
    const size_t nchars;
    std::vector<rldfa_arc_t> arcs;
    std::vector<uint32_t> final_item;  // per state: rldfa_state_t::NOT_FINAL if none
    std::vector<uint32_t> final_hidx;  // per state
    std::vector<const rldfa_backlink_t *> log;  // backlinks of each step of a query

    lazy_rldfa_t(const nfa_t &nfa, bool posix)
        : owner(nfa), opts(regless_options(posix)), msg()
        , ctx(opts.get(), msg, NO_CONDITION, nfa, owner.dfa), nchars(owner.dfa.nchars)
        , arcs(), final_item(), final_hidx(), log()
    {
        const uint32_t init = init_tag_versions(ctx);
        ctx.reach.clear();
        ctx.reach.push_back(clos_t{ctx.nfa.root, 0, init, 0, 0});
        closure(ctx);
        ctx.origin = dfa_t::NIL;
        find_state();
    }

    // The state of the closure just computed: finds or adds its kernel.
    size_t find_state()
    {
        if (do_find_state<ctx_t, false, true>(ctx)) {
            arcs.resize(arcs.size() + nchars, rldfa_arc_t{UNBUILT, nullptr});
            uint32_t item = rldfa_state_t::NOT_FINAL, hidx = 0;
            for (size_t i = 0; i < ctx.closure.size(); ++i) {
                const clos_t &c = ctx.closure[i];
                if (c.state->kind == nfa_state_t::FIN) {
                    item = static_cast<uint32_t>(i);
                    hidx = c.look_hidx;
                    break;
                }
            }
            final_item.push_back(item);
            final_hidx.push_back(hidx);
        }
        return ctx.target;
    }

    const rldfa_arc_t &arc(size_t state, uint32_t k)
    {
        const size_t a = state * nchars + k;
        if (arcs[a].target != UNBUILT) return arcs[a];

        ctx.origin = static_cast<uint32_t>(state);
        reach_on_symbol(ctx, k);
        closure(ctx);
        const size_t target = find_state();
        const size_t n = ctx.closure.size();
        rldfa_backlink_t *backlinks = ctx.allocator.template alloct<rldfa_backlink_t>(n);
        for (size_t j = 0; j < n; ++j) {
            backlinks[j].origin = ctx.closure[j].origin;
            backlinks[j].hidx = ctx.closure[j].trans_hidx;
        }
        arcs[a] = rldfa_arc_t{target, backlinks};
        // What the context holds plus the arcs; the log grows with the
        // subject, one pointer per byte, like the result.
        check_dfa_budget(ctx.kernels.size(),
                         determ_bytes(ctx) + arcs.capacity() * sizeof(rldfa_arc_t));
        return arcs[a];
    }

    // The forward run, as the registerless matcher's: logs the backlinks of
    // every step and finds the last final state passed.
    bool run_forward(const size_t *char2class, const char *string, const char *&end,
                     uint32_t &item, uint32_t &hidx)
    {
        log.clear();
        size_t s = 0;
        bool matched = false;
        for (const char *p = string;;) {
            const unsigned char b = static_cast<unsigned char>(*p++);
            if (final_item[s] != rldfa_state_t::NOT_FINAL) {
                matched = true;
                item = final_item[s];
                hidx = final_hidx[s];
                end = p;
            }
            // The end of the subject needs no arc: the walk never reads it.
            if (b == 0) break;
            const rldfa_arc_t &a = arc(s, static_cast<uint32_t>(char2class[b]));
            log.push_back(a.backlinks);
            if (a.target == dfa_t::NIL) break;
            s = a.target;
        }
        return matched;
    }

    // The backward walk from the final item: every tag on the path of the
    // match, newest first (a negative node in range form gives one event
    // per tag of its range).
    void walk_back(regoff_t len, uint32_t item, uint32_t hidx, std::vector<tag_event_t> &out) const
    {
        const std::vector<Tag> &tags = ctx.nfa.tags;
        for (regoff_t i = len;;) {
            for (int32_t h = static_cast<int32_t>(hidx); h != HIST_ROOT;) {
                const auto &n = ctx.history.node(h);
                if (!n.neg) {
                    out.push_back(tag_event_t{i, n.idx, false, n.idx, h});
                } else {
                    size_t lo = tags[n.idx].neg_lo, hi = tags[n.idx].neg_hi;
                    if (lo == Tag::RIGHTMOST) {
                        lo = n.idx;
                        hi = lo + 1;
                    }
                    for (size_t u = hi; u > lo; --u) {
                        out.push_back(tag_event_t{i, static_cast<uint32_t>(u - 1), true, n.idx, h});
                    }
                }
                h = n.pred;
            }
            if (i == 0) break;
            --i;
            const rldfa_backlink_t &b = log[static_cast<size_t>(i)][item];
            item = b.origin;
            hidx = b.hidx;
        }
    }

    bool events(const size_t *char2class, const char *string, regoff_t &len,
                std::vector<tag_event_t> &out)
    {
        const char *end = nullptr;
        uint32_t item = 0, hidx = 0;
        if (!run_forward(char2class, string, end, item, hidx)) return false;
        len = end - string - 1;
        walk_back(len, item, hidx, out);
        return true;
    }
};

} // namespace

// The lazy automaton of one NFA with the record's policy, and the byte
// classes of that NFA.
struct history_dfa_t {
    const nfa_t &nfa;
    const bool posix;
    std::unique_ptr<lazy_rldfa_t<pdetctx_t>> pdfa;
    std::unique_ptr<lazy_rldfa_t<ldetctx_t>> ldfa;
    size_t char2class[256];

    history_dfa_t(const nfa_t &nfa, int flags)
        : nfa(nfa), posix(!(flags & REG_LEFTMOST)), pdfa(), ldfa(), char2class()
    {
        fill_char2class(nfa.charset, char2class);
        restart();
    }

    void restart()
    {
        pdfa.reset();
        ldfa.reset();
        if (posix) {
            pdfa.reset(new lazy_rldfa_t<pdetctx_t>(nfa, true));
        } else {
            ldfa.reset(new lazy_rldfa_t<ldetctx_t>(nfa, false));
        }
    }

    // Whether the automaton is there: a failed query drops it.
    bool built() const { return posix ? pdfa != nullptr : ldfa != nullptr; }

    bool events(const char *string, regoff_t &len, std::vector<tag_event_t> &out)
    {
        if (!built()) restart();
        const size_t nstates = posix ? pdfa->final_item.size() : ldfa->final_item.size();
        if (nstates > MAX_KEPT_STATES) restart();
        return posix ? pdfa->events(char2class, string, len, out)
                     : ldfa->events(char2class, string, len, out);
    }
};

histories_t::histories_t() : nfa(nullptr), dfa(nullptr), scratch() {}

histories_t::~histories_t()
{
    delete dfa;
    if (nfa) delete_nfa(nfa);
}

namespace {

// Whether the record's own registerless DFA answers the queries.
bool has_own_rldfa(int flags)
{
    return !(flags & (REG_NFA | REG_BACKWARD)) && (flags & REG_REGLESS);
}

// The tagged NFA of the expression read forwards, for a backward record: a
// third lowering of the rules with the record's tags (POSIX syntax and
// semantics) and negative tags in range form, as the registerless DFA
// wants; its symbol classes are split.
nfa_t *forward_tagged_nfa(const std::vector<ASTRule> &rules, Msg &msg, RangeMgr &rmgr)
{
    std::unique_ptr<const opt_t> o(regless_options(true));
    std::unique_ptr<RESpec> respec(new RESpec(rules, o.get(), msg, rmgr));
    respec_tables_t tables = {respec.get()};
    find_fixed_tags(*respec);
    insert_default_tags(*respec);
    split_charset(*respec);
    tables.respec = nullptr;
    return build_nfa(*respec).release();
}

} // namespace

histories_t *make_histories(const std::vector<ASTRule> &rules, Msg &msg, RangeMgr &rmgr,
                            const nfa_t &nfa, int flags)
{
    std::unique_ptr<histories_t> hist(new histories_t);
    if (flags & REG_BACKWARD) hist->nfa = forward_tagged_nfa(rules, msg, rmgr);
    if ((flags & (REG_SUBHIST | REG_TSTRING)) && !has_own_rldfa(flags)) {
        hist->dfa = new history_dfa_t(hist->nfa ? *hist->nfa : nfa, flags);
    }
    return hist.release();
}

history_scratch_t *record_scratch(const regex_t *preg)
{
    return owns_histories(preg->flags) ? &preg->hist->scratch : nullptr;
}

namespace {

// Ends a query that passed the budget or ran out of memory: the kept
// automaton may be cut short in the middle of a step, so it is dropped (the
// next query starts it anew) and the caller sees null with errno ENOMEM.
const std::vector<Tag> *query_failed(history_dfa_t *kept)
{
    if (kept) {
        kept->pdfa.reset();
        kept->ldfa.reset();
    }
    errno = ENOMEM;
    return nullptr;
}

} // namespace

const std::vector<Tag> *match_tag_events(const regex_t *preg, const char *string,
                                         regoff_t &len, history_scratch_t &scratch)
{
    std::vector<tag_event_t> &events = scratch.events;
    events.clear();

    const int flags = preg->flags;
    history_dfa_t *kept = owns_histories(flags) ? preg->hist->dfa : nullptr;
    const std::vector<Tag> *tags = nullptr;
    bool matched = false;
    // The budget check reports through the diagnostics of the thread: the
    // capture turns its message into compile_error, which ends the query
    // (the text is not wanted, so the buffer is empty).
    diag_capture_t capture(nullptr, 0);
    try {
        if (has_own_rldfa(flags)) {
            tags = &preg->nfa->tags;
            matched = regless_events(*preg->rldfa, preg->char2class, string, len, events);
        } else if (kept) {
            tags = &kept->nfa.tags;
            matched = kept->events(string, len, events);
        } else {
            const nfa_t &nfa = (flags & REG_BACKWARD) ? *preg->hist->nfa : *preg->nfa;
            history_dfa_t h(nfa, flags);
            tags = &nfa.tags;
            matched = h.events(string, len, events);
        }
    } catch (const compile_error &) {
        return query_failed(kept);
    } catch (const std::bad_alloc &) {
        return query_failed(kept);
    } catch (const std::length_error &) {
        return query_failed(kept);
    }
    if (!matched) return nullptr;
    std::reverse(events.begin(), events.end());
    return tags;
}

namespace {

// Which negative events of range-form nodes stand for their node's own
// block of tags.
//
// A range-form negative node for tag v heads the block [neg_lo, neg_hi), but
// the range is kept in the tag, and v heads every block that starts with the
// same pair: an optional group and the operand of an alternative around it,
// say. The range is then the widest of them, wider than the block of a node
// that skips only the inner one. The path meets a tag u of the node's own
// block again only after it re-enters the block, through the block's first
// tag (neg_lo, set when the block is taken) or through a node for v (when it
// is skipped again), or when a node of an enclosing block marks the whole
// block absent, neg_lo first. A tag u of the range that the path meets again
// (set, or marked absent by another node) before any event of neg_lo or v
// therefore lies outside the node's block, and the node's negative event for
// it is dropped. The tags neg_lo and v themselves are in every block the
// node can stand for.
//
// Leaves one flag per event in `s.keep`.
void own_block_events(const std::vector<Tag> &tags, history_scratch_t &s)
{
    const size_t NEVER = ~size_t(0);
    const std::vector<tag_event_t> &events = s.events;
    std::vector<size_t> &next_event = s.next_event;
    std::vector<uint8_t> &keep = s.keep;
    next_event.assign(tags.size(), NEVER);
    keep.assign(events.size(), 1);

    // Backwards, one node's events at a time: the events of a node do not
    // bound one another.
    for (size_t i = events.size(); i > 0;) {
        size_t j = i - 1;
        while (j > 0 && events[j - 1].node == events[i - 1].node) --j;
        for (size_t k = j; k < i; ++k) {
            const tag_event_t &e = events[k];
            if (!e.neg || e.tag == e.node_tag) continue;
            const size_t lo = tags[e.node_tag].neg_lo;
            if (lo == Tag::RIGHTMOST || e.tag == lo) continue;
            const size_t bound = std::min(next_event[lo], next_event[e.node_tag]);
            if (next_event[e.tag] < bound) keep[k] = 0;
        }
        for (size_t k = j; k < i; ++k) {
            if (keep[k]) next_event[events[k].tag] = k;
        }
        i = j;
    }
}

// Drops repeated absent marks of one skip.
//
// Where the path skips a part of the expression it marks every group of
// that part absent, but in range form the nodes of one skip can cover
// overlapping ranges (a range is the widest block its tag heads), so a tag
// can be marked twice in one skip. Every loop body that holds a group is a
// group itself, so a new iteration sets that group's opening tag before
// anything inside is marked again: a run of absent marks with no set tag
// in between belongs to one skip and marks each tag at most once.
void one_mark_per_skip(size_t ntags, history_scratch_t &s)
{
    const size_t NEVER = ~size_t(0);
    std::vector<size_t> &marked_in = s.next_event;
    marked_in.assign(ntags, NEVER);
    size_t run = 0;
    for (size_t k = 0; k < s.events.size(); ++k) {
        const tag_event_t &e = s.events[k];
        if (!s.keep[k]) continue;
        if (!e.neg) {
            ++run;
        } else if (marked_in[e.tag] == run) {
            s.keep[k] = 0;
        } else {
            marked_in[e.tag] = run;
        }
    }
}

} // namespace

void subhistories(const std::vector<Tag> &tags, regoff_t len, size_t nmatch,
                  history_scratch_t &s)
{
    s.sizes.clear();
    s.offs.clear();
    if (nmatch == 0) return;

    // The values of every tag, oldest first: a stable counting sort of the
    // kept events by tag, so the values of tag t are
    // values[first_value[t] .. first_value[t + 1]).
    const size_t ntags = tags.size();
    own_block_events(tags, s);
    one_mark_per_skip(ntags, s);
    const std::vector<tag_event_t> &events = s.events;
    std::vector<size_t> &first = s.first_value;
    first.assign(ntags + 1, 0);
    for (size_t k = 0; k < events.size(); ++k) {
        if (s.keep[k]) ++first[events[k].tag + 1];
    }
    for (size_t t = 0; t < ntags; ++t) first[t + 1] += first[t];
    s.values.resize(first[ntags]);
    std::vector<size_t> &cursor = s.next_event;
    cursor.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(ntags));
    for (size_t k = 0; k < events.size(); ++k) {
        const tag_event_t &e = events[k];
        if (s.keep[k]) s.values[cursor[e.tag]++] = e.neg ? -1 : e.pos;
    }

    s.sizes.push_back(1);
    s.offs.push_back(regmatch_t{0, len});

    // Slots in the order tags_to_submatch fills them.
    for (size_t t = 0; t + 1 < ntags && s.sizes.size() < nmatch; t += 2) {
        const Tag &tag = tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;

        const regoff_t *so = s.values.data() + first[t], *eo = s.values.data() + first[t + 1];
        const size_t nso = first[t + 1] - first[t], neo = first[t + 2] - first[t + 1];
        const size_t n = std::max(nso, neo);
        for (size_t k = (tag.hsub - tag.lsub) / 2 + 1; k > 0 && s.sizes.size() < nmatch; --k) {
            if (n == 0) {
                s.sizes.push_back(1);
                s.offs.push_back(regmatch_t{-1, -1});
                continue;
            }
            s.sizes.push_back(n);
            for (size_t j = 0; j < n; ++j) {
                s.offs.push_back(regmatch_t{j < nso ? so[j] : -1, j < neo ? eo[j] : -1});
            }
        }
    }

    while (s.sizes.size() < nmatch) {
        s.sizes.push_back(1);
        s.offs.push_back(regmatch_t{-1, -1});
    }
}

void tagged_string(const char *string, regoff_t len, const std::vector<tag_event_t> &events,
                   std::vector<uint16_t> &units)
{
    units.clear();
    units.push_back(TSTRING_TAG | 1);
    size_t e = 0;
    for (regoff_t i = 0;; ++i) {
        for (; e < events.size() && events[e].pos == i; ++e) {
            if (!events[e].neg) units.push_back(static_cast<uint16_t>(TSTRING_TAG | (events[e].tag + 3)));
        }
        if (i == len) break;
        units.push_back(static_cast<unsigned char>(string[i]));
    }
    units.push_back(TSTRING_TAG | 2);
}

} // namespace libtarvo
} // namespace tarvo
